// Reading a regular file without waiting on anything else, and replacing a
// file in one step; each platform's calls in a file of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kovrel::files {

struct FileIdentity {
    bool exists = false;
    std::uintmax_t size = 0;
    std::int64_t mtimeNs = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Size, modification time and identity of the file a path leads to (links followed).
FileIdentity identifyFile(const std::filesystem::path& path);

// Replaces the file's content in one step: a temporary file in the same folder
// is written, synced and renamed over the target, then the folder is synced.
// A symbolic link keeps its place and its target gets the new content; the
// target's permissions are kept. A file this user may not write is refused
// (the folder's permissions alone would allow the rename). Anything but a regular file (a FIFO, a device,
// a folder) is refused. Throws std::system_error and leaves the old content in
// place when anything fails.
void replaceFileContents(const std::filesystem::path& path, std::string_view bytes);

// The bytes of a regular file, read without ever waiting on a FIFO; nullopt
// when nothing is there. Throws std::system_error when it cannot be read, or
// is not a regular file (its message then "not a regular file").
std::optional<std::string> readRegularFile(const std::filesystem::path& path);

// The size of the buffer readRegularFileInPieces reads through: every piece it
// hands over has this size, but the last, which may be shorter.
#ifdef _WIN32
inline constexpr std::size_t kReadPieceSize = std::size_t{64} * 1024;
#else
inline constexpr std::size_t kReadPieceSize = std::size_t{16} * 1024;
#endif

// The same, reading the file through a small buffer: each piece of its bytes
// goes to the callback, in order. Returns what the opened file was, or nullopt
// when nothing is there; throws as readRegularFile does.
std::optional<FileIdentity> readRegularFileInPieces(const std::filesystem::path& path,
                                                    const std::function<void(std::string_view)>& piece);

// Length bytes from the offset of the file, provided it is still the file that
// was read (same identity, size and modification time); nullopt when it is
// not, or cannot be read.
std::optional<std::string> readRangeOfSameFile(const std::filesystem::path& path,
                                               const FileIdentity& expected, std::uint64_t offset,
                                               std::size_t length);

// The whole file, or an empty string when it is absent, unreadable or not a
// regular file.
std::string readWholeFile(const std::filesystem::path& path);

// Throws std::system_error with the reason when this user could not write the
// file: anything but a regular file where it is, a file without write
// permission for this user (the read-only attribute on Windows), or, when it
// does not exist yet, a folder that does not let it be made. Never opens it.
void checkWritable(const std::filesystem::path& path);

// Creates or truncates the file in place and writes the bytes: a linked file
// stays a link and its target gets them. Anything but a regular file (a FIFO,
// a device, a folder) is refused before anything is truncated, never waited on.
// Throws std::system_error with the system's reason.
void writeFileInPlace(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary files that replacements of this file left behind when
// their process was killed: those whose process is no longer running. A file
// of a running process (a second Kovrel saving right now) is left alone.
void removeLeftoverTemporaryFiles(const std::filesystem::path& path);

}  // namespace kovrel::files
