/*
 * Turns the program's arguments into at most one command and tells the caller whether to open the
 * window or exit. runArguments refuses wrong combinations before it touches any settings, then
 * answers help or version, and only then opens the settings file and runs the command. Texts
 * gather in the result, and runCommandLine prints them once the run is over, standard output
 * before standard error.
 */
#include "command_line.h"

#include "command_support.h"
#include "commands.h"
#include "kovrel/version.h"
#include "options.h"
#include "parser.h"
#include "settings/settings_location.h"
#include "text/path_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kovrel::command {

namespace {

// Writes by length rather than as a C string, so a zero byte in the text would not end it early.
// The flush puts the text out before the caller goes on.
void print(std::FILE* to, const std::string& text)
{
    if (text.empty())
        return;
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

}  // namespace

CommandLineResult runArguments(const std::vector<std::string>& arguments)
{
    CommandLineResult result;
    Invocation& invocation = result.invocation;
    // The result starts as a usage error without a window, so that each early return through
    // usageError carries the right status. It becomes kStatusDone only after all the checks below
    // have passed.
    invocation.openWindow = false;
    invocation.status = kStatusUsage;

    const ParsedArguments parsed(arguments);
    // Fills in the shared result and returns a copy of it, which lets a check report and leave in
    // one statement.
    const auto usageError = [&result](const std::string& error) {
        result.err = "kovrel: " + error + "\n\n" + usageText();
        return result;
    };
    if (const std::string error = parsed.error(); !error.empty())
        return usageError(error);
    // Only --restore-wtf takes a word after it: the copy to put back.
    const std::size_t wordsAllowed = parsed.isSet(RestoreWtf) ? 1 : 0;
    // The first word beyond the allowed number is the one named. With "--restore-wtf 2 5" one word
    // is allowed, so the message names positional()[1], "5".
    if (parsed.positional().size() > wordsAllowed)
        return usageError("unexpected argument '" + parsed.positional()[wordsAllowed] + "'");
    constexpr std::array<OptionId, 6> kCommands{List, Play, Check, Import, Export, RestoreWtf};
    std::vector<std::string> commands;
    // Names are gathered in the order of kCommands, not as typed: "--check --list" is refused as
    // "--list and --check".
    for (const OptionId id : kCommands)
        if (parsed.isSet(id))
            commands.push_back("--" + std::string(kOptions[id].longName));
    if (commands.size() > 1)
        return usageError(commands[0] + " and " + commands[1] + " cannot be used together");
    if (parsed.isSet(Fix) && !parsed.isSet(Check))
        return usageError("--fix goes with --check");
    if (parsed.isSet(Long) && !parsed.isSet(List))
        return usageError("--long goes with --list");

    invocation.status = kStatusDone;
    // Help and version come before the settings are opened, so both work when the settings file is
    // missing or unreadable. Given together, help wins.
    if (parsed.isSet(Help)) {
        // Where the settings would be, without making their folder.
        result.out =
            helpText(parsed.isSet(Settings) ? text::pathFromText(parsed.value(Settings))
                                            : settings::settingsFileFor(settings::placesOfThisProcess()));
        return result;
    }
    if (parsed.isSet(Version)) {
        result.out = std::string(kApplicationTitle) + "\n";
        return result;
    }
    invocation.settings =
        parsed.isSet(Settings) ? text::pathFromText(parsed.value(Settings)) : settings::defaultSettingsFile();
    if (!commands.empty()) {
        // Only a command opens the file here; when the window is wanted, just the path is handed
        // on in the invocation.
        const std::unique_ptr<settings::IniFile> opened =
            openCommandSettings(invocation.settings, parsed.isSet(Settings), result.err);
        if (!opened) {
            invocation.status = kStatusFailed;
            return result;
        }
        settings::IniFile& store = *opened;
        if (parsed.isSet(List)) {
            invocation.status = listServers(store, parsed.isSet(Long), result.out);
        } else if (parsed.isSet(RestoreWtf)) {
            invocation.status = restoreWtf(store, parsed.positional(), result.out, result.err);
        } else if (parsed.isSet(Play)) {
            invocation.status = play(store, parsed.value(Play), result.err);
        } else if (parsed.isSet(Check)) {
            invocation.status = check(store, parsed.value(Check), parsed.isSet(Fix), result.out, result.err);
        } else if (parsed.isSet(Import)) {
            // Import is the one command here that can change the store, which is why store is not
            // const.
            invocation.status = importList(store, parsed.value(Import), result.out, result.err);
        } else {
            // Only Export is left at this point: commands holds exactly one name, and the other
            // five were tested above. A new entry in kCommands needs its own branch before this
            // one.
            invocation.status = exportList(store, parsed.value(Export), result.err);
        }
        return result;
    }
    // No command was given, so the status stays kStatusDone and the caller opens the window.
    invocation.openWindow = true;
    return result;
}

Invocation runCommandLine(int argc, char** argv)
{
    // Skips the program's name. With argc 0 both ends of the range are argv, which gives an empty
    // list instead of a range that runs backwards.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const CommandLineResult result = runArguments(arguments);
    print(stdout, result.out);
    print(stderr, result.err);
    return result.invocation;
}

}  // namespace kovrel::command
