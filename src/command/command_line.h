// The command line: list the servers, or play one without opening the window.
// Every front end runs it first; it needs no display.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kovrel::command {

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
// paths in the program's 8-bit text), and writes nothing itself. Exit
// statuses: 0 done or started (--check: every place points at the server),
// 1 could not play, check, import or export (--check: a place does not point
// at the server or cannot be read), 2 usage errors and unknown
// servers.
CommandLineResult runArguments(const std::vector<std::string>& arguments);

// runArguments on the program's arguments, writing its texts to standard
// output and standard error.
Invocation runCommandLine(int argc, char** argv);

}  // namespace kovrel::command
