// Starting the game or a preloader as a program of its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovrel::launch {

// The command that starts the file. On Linux: a native program directly, a
// Windows program through Wine ("wine <file>"), a batch file through Wine's
// command interpreter ("wine cmd /c <file>"). On Windows: a program (.exe,
// .com) itself, a batch file (.bat, .cmd) through cmd.exe. The file is always
// one argument. nullopt when the file cannot be started (anything else, not
// executable, no wine on PATH).
std::optional<std::vector<std::string>> commandFor(const std::filesystem::path& file);

// The Wine prefix a Windows program is installed in: the nearest folder above
// it that holds both "drive_c" and "system.reg"; nullopt outside any prefix.
std::optional<std::filesystem::path> winePrefixFor(const std::filesystem::path& file);

// Starts the file detached, with this process's current folder and
// environment and no arguments; a program started through Wine gets the
// prefix it is installed in as WINEPREFIX unless that is set already. True
// when the program is running; otherwise the system's error code stays in
// errno (GetLastError() on Windows).
bool startProgram(const std::filesystem::path& file);

}  // namespace kovrel::launch
