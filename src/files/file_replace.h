// Replacing a file in one step, and writing one in place; each platform's
// calls in a file of its own.
#pragma once

#include "file_read.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kovrel::files {

// Replaces the file's content in one step: a temporary file in the same folder
// is written, synced and renamed over the target, then the folder is synced.
// A symbolic link keeps its place and its target gets the new content; the
// target's permissions are kept. A file this user may not write is refused
// (the folder's permissions alone would allow the rename). Anything but a regular file (a FIFO, a device,
// a folder) is refused. Throws std::system_error and leaves the old content in
// place when anything fails.
void replaceFileContents(const std::filesystem::path& path, std::string_view bytes);

// Throws std::system_error with the reason when this user could not write the
// file: anything but a regular file where it is, a file without write
// permission for this user (the read-only attribute on Windows), or, when it
// does not exist yet, a folder that does not let it be made. Never opens it.
void checkWritable(const std::filesystem::path& path);

// Creates or truncates the file in place and writes the bytes: a linked file
// stays a link and its target gets them. Anything but a regular file (a FIFO,
// a device, a folder) is refused before anything is truncated, never waited on.
// The old bytes are kept to be put back when the write fails: a file over
// kMaxConfigSize is refused (FileTooLarge) before anything is written.
// Throws std::system_error with the system's reason.
void writeFileInPlace(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary files that replacements of this file left behind when
// their process was killed: those whose process is no longer running. A file
// of a running process (a second Kovrel saving right now) is left alone.
void removeLeftoverTemporaryFiles(const std::filesystem::path& path);

}  // namespace kovrel::files
