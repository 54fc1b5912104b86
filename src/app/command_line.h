// The command line: list the servers, or play one without opening the window.
#pragma once

#include <filesystem>
#include <optional>

namespace kovrel::app {

struct Invocation {
    std::filesystem::path settings;  // the settings file to use
    bool openWindow = true;          // false: the command has run, exit with status
    int status = 0;
};

// Reads the arguments; runs --list, --play, --help and --version, which need
// no display. Exit statuses: 0 done or started, 1 could not play, 2 usage
// errors and unknown servers.
Invocation runCommandLine(int argc, char** argv);

}  // namespace kovrel::app
