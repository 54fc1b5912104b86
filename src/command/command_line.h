// The command line: list the servers, or play one without opening the window.
// Every front end runs it first; it needs no display.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::command {

// The exit statuses.
// --check: 0 when every place the client reads points at the server, 1 when
// one does not or cannot be read.
inline constexpr int kStatusDone = 0;  // started, listed, printed, checked, or the window closed
inline constexpr int kStatusFailed =
    1;  // could not play, check, import, export, read the settings or open the window
inline constexpr int kStatusUsage = 2;  // a usage error, or no server of that name

// Where the player finds the manual, as the help names it: the manual page
// on Linux, the README beside the program on Windows.
std::string_view manualReference();

struct Invocation {
    std::filesystem::path settings;  // the settings file to use
    bool openWindow = true;          // false: the command has run, exit with status
    int status = 0;
};

// What the arguments did, and the texts for standard output and standard error.
struct CommandLineResult {
    Invocation invocation;
    std::string out;
    std::string err;
};

// Runs the arguments that follow the program's name, taken as bytes (names and
// paths in the program's 8-bit text), and writes nothing itself; its status
// is one of the three above.
CommandLineResult runArguments(const std::vector<std::string>& arguments);

// runArguments on the program's arguments, writing its texts to standard
// output and standard error.
Invocation runCommandLine(int argc, char** argv);

}  // namespace kovrel::command
