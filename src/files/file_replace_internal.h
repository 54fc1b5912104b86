// What the platform files and the shared part of the file code give each other.
#pragma once

#include <filesystem>
#include <system_error>

namespace kovrel::files {

// The system's last error (errno, or GetLastError on Windows) as an exception.
[[noreturn]] void throwLastError(const char* what);

// "not a regular file": a FIFO, device or folder where a file should be.
std::error_code notARegularFile();

// A fresh name beside the target for its replacement: ".<name>.tmp-<pid>-<n>".
std::filesystem::path temporarySibling(const std::filesystem::path& target);

// Where the new content of a file must go: the end of its chain of links.
std::filesystem::path resolveTarget(const std::filesystem::path& path);

unsigned long currentProcessId();

// False only when the system says no process has this id.
bool processRunning(unsigned long pid);

}  // namespace kovrel::files
