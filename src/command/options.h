// The command line's options in one table, which the parser reads and the
// help lists, and the help and usage texts built from it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kovrel::command {

// The name the usage and the messages show, whatever the executable is called.
inline constexpr std::string_view kProgramName = "kovrel";

struct Option {
    std::string_view shortName;  // one character, or empty
    std::string_view longName;
    std::string_view valueName;  // empty: the option takes no value
    std::string_view description;
};

// In the order the help lists them.
enum OptionId : std::size_t {
    Help,
    Version,
    List,
    Long,
    Play,
    Check,
    Fix,
    Import,
    Export,
    RestoreWtf,
    Settings,
    OptionCount
};
inline constexpr std::array<Option, OptionCount> kOptions{{
    {"h", "help", "", "Shows this help and exits."},
    {"", "version", "", "Shows the version and exits."},
    {"", "list", "", "Lists the servers' names, one a line."},
    {"", "long", "",
     "With --list: after each name, a tab and its address, then for each login name kept for it a tab and "
     "\"account <name>\" or \"realm <name>\" (never a password)."},
    {"", "play", "name",
     "Writes the realmlist for the server and starts its game or preloader, without the window."},
    {"", "check", "name",
     "Lists every place the server's game client reads its server from, what each holds and which one it "
     "uses, and what the client needs beyond them (a patched executable or a launcher); exits 1 when one "
     "does not point at the server or a need is unmet. Only reads."},
    {"", "fix", "",
     "With --check: first makes every place point at the server, as Play does, without "
     "starting the game."},
    {"", "import", "file",
     "Adds a server for every set realmlist or SET portal line of the file (a realmlist.wtf or an exported "
     "list): names, addresses and comments only."},
    {"", "export", "file",
     "Writes every server's name, address and comment to the file, in the form --import reads."},
    {"", "restore-wtf", "",
     "Lists the copies kept of the game's WTF folder, newest first; with a number from that list (or a "
     "copy's name) after it, puts that copy back."},
    {"", "settings", "file", "Uses this settings file instead of the usual one."},
}};
// "-abc" is read as "-a -b -c"; a short option with a value would also need
// its value read from the rest of the word ("-pname").
static_assert(std::ranges::none_of(kOptions, [](const Option& option) {
    return !option.shortName.empty() && !option.valueName.empty();
}));

// The usage and the options: what a usage error shows.
std::string usageText();

// The whole help: the usage, the exit statuses, the settings file this
// command would use and where the manual is.
std::string helpText(const std::filesystem::path& settingsFile);

}  // namespace kovrel::command
