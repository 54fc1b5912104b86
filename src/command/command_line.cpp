#include "command_line.h"

#include "kovrel/version.h"
#include "launch/play_messages.h"
#include "launch/play_server.h"
#include "launch/realmlist.h"
#include "launch/running_client.h"
#include "maintenance/wtf_snapshots.h"
#include "settings/ini_file.h"
#include "settings/server_records.h"
#include "settings/settings_location.h"
#include "text/path_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace kovrel::command {

namespace {

// The name the usage shows, whatever the executable is called.
constexpr std::string_view kProgramName = "kovrel";

constexpr std::string_view kDescription =
    "Keeps your list of World of Warcraft servers, writes the realmlist for the one you pick and starts "
    "the game. Without options it opens its window.";

struct Option {
    std::string_view shortName;  // one character, or empty
    std::string_view longName;
    std::string_view valueName;  // empty: the option takes no value
    std::string_view description;
};

// In the order the help lists them.
enum OptionId : std::size_t { Help, Version, List, Play, RestoreWtf, Settings, OptionCount };
constexpr std::array<Option, OptionCount> kOptions{{
    {"h", "help", "", "Shows this help and exits."},
    {"", "version", "", "Shows the version and exits."},
    {"", "list", "", "Lists the servers' names, one a line."},
    {"", "play", "name",
     "Writes the realmlist for the server and starts its game or preloader, without the window."},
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

// Descriptions are wrapped to keep the help within this many columns.
constexpr std::size_t kHelpWidth = 79;

std::string usageText()
{
    std::array<std::string, OptionCount> names;
    std::size_t column = 0;
    for (std::size_t id = 0; id < OptionCount; ++id) {
        const Option& option = kOptions[id];
        std::string& text = names[id];
        if (!option.shortName.empty())
            text += "-" + std::string(option.shortName) + ", ";
        text += "--" + std::string(option.longName);
        if (!option.valueName.empty())
            text += " <" + std::string(option.valueName) + ">";
        column = std::max(column, text.size() + 1);
    }
    const std::size_t lineLength = kHelpWidth - (2 + column + 1);

    std::string text =
        "Usage: " + std::string(kProgramName) + " [options]\n" + std::string(kDescription) + "\n\nOptions:\n";
    for (std::size_t id = 0; id < OptionCount; ++id) {
        std::string_view rest = kOptions[id].description;
        std::string label = names[id];
        do {
            // Broken at the last space that keeps the line short enough; a
            // word longer than a line is cut.
            std::size_t length = rest.size();
            std::size_t next = length;
            if (rest.size() > lineLength) {
                const std::size_t space = rest.rfind(' ', lineLength);
                length = space == std::string_view::npos ? lineLength : space;
                next = space == std::string_view::npos ? lineLength : space + 1;
            }
            label.resize(column, ' ');
            text += "  " + label + " " + std::string(rest.substr(0, length)) + "\n";
            label.clear();
            rest.remove_prefix(next);
        } while (!rest.empty());
    }
    return text;
}

// The bytes of one character at the start of text: a whole UTF-8 sequence,
// or a single byte where there is none (a Windows code page's text).
std::size_t characterLength(std::string_view text)
{
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(0);
    std::size_t length = 1;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;   // no overlong forms
        high = lead == 0xed ? 0x9f : 0xbf;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;  // nothing past U+10FFFF
    }
    if (length > text.size())
        return 1;
    for (std::size_t at = 1; at < length; ++at) {
        const unsigned char next = byte(at);
        if (next < (at == 1 ? low : 0x80) || next > (at == 1 ? high : 0xbf))
            return 1;
    }
    return length;
}

// What the arguments say. As is usual for such tools: "--name=value" or
// "--name value" (the value may start with a dash; the last one wins), "-abc"
// for "-a -b -c", "-" alone is an argument, and after "--" every word is one.
class ParsedArguments {
public:
    explicit ParsedArguments(const std::vector<std::string>& arguments) : arguments_(arguments)
    {
        bool onlyPositional = false;
        for (at_ = 0; at_ < arguments_.size(); ++at_) {
            const std::string& argument = arguments_[at_];
            if (onlyPositional || argument == "-" || !argument.starts_with('-')) {
                positional_.push_back(argument);
            } else if (argument == "--") {
                onlyPositional = true;
            } else if (argument.starts_with("--")) {
                const std::size_t assign = argument.find('=');
                const std::string name =
                    argument.substr(2, assign == std::string::npos ? assign : assign - 2);
                if (const Option* option = found(name))
                    readValue(*option, argument);
            } else {
                readShortOptions(argument);
            }
        }
    }

    bool isSet(OptionId id) const { return set_[id]; }
    // The option's last value; empty when it was not given.
    const std::string& value(OptionId id) const { return values_[id]; }
    const std::vector<std::string>& positional() const { return positional_; }

    // Empty when the arguments could be read. A missing or unexpected value
    // is named before unknown options.
    std::string error() const
    {
        if (!valueError_.empty())
            return valueError_;
        if (unknown_.size() == 1)
            return "Unknown option '" + unknown_.front() + "'.";
        if (unknown_.empty())
            return {};
        std::string names = unknown_.front();
        for (std::size_t at = 1; at < unknown_.size(); ++at)
            names += ", " + unknown_[at];
        return "Unknown options: " + names + ".";
    }

private:
    static std::size_t idOf(const Option& option)
    {
        return static_cast<std::size_t>(&option - kOptions.data());
    }

    // The option of that name, now set; null for an unknown name.
    const Option* found(const std::string& name)
    {
        const auto option = std::ranges::find_if(kOptions, [&name](const Option& known) {
            return !name.empty() && (known.shortName == name || known.longName == name);
        });
        if (option == kOptions.end()) {
            unknown_.push_back(name);
            return nullptr;
        }
        set_[idOf(*option)] = true;
        return &*option;
    }

    // The option's value from the argument that names it: after its "=",
    // else the next argument.
    void readValue(const Option& option, const std::string& argument)
    {
        const std::size_t id = idOf(option);
        const std::size_t assign = argument.find('=');
        if (option.valueName.empty()) {
            if (assign != std::string::npos)
                valueError_ = "Unexpected value after '" + argument.substr(0, assign) + "'.";
        } else if (assign != std::string::npos) {
            values_[id] = argument.substr(assign + 1);
        } else if (at_ + 1 < arguments_.size()) {
            values_[id] = arguments_[++at_];
        } else {
            valueError_ = "Missing value after '" + argument + "'.";
        }
    }

    // The last option named takes the word's "=value", or the next argument.
    void readShortOptions(const std::string& argument)
    {
        const Option* last = nullptr;
        for (std::size_t at = 1; at < argument.size();) {
            const std::size_t length = characterLength(std::string_view(argument).substr(at));
            last = found(argument.substr(at, length));
            at += length;
            if (last && at < argument.size() && argument[at] == '=')
                break;
        }
        if (last)
            readValue(*last, argument);
    }

    const std::vector<std::string>& arguments_;
    std::size_t at_ = 0;
    std::array<bool, OptionCount> set_{};
    std::array<std::string, OptionCount> values_;
    std::vector<std::string> positional_;
    std::vector<std::string> unknown_;
    std::string valueError_;
};

// A settings file that is there but cannot be read is reported, never taken
// for an empty list.
bool readable(const settings::IniFile& store, std::string& err)
{
    if (store.readError().empty())
        return true;
    err += "kovrel: cannot read " + text::textFromPath(store.path()) + ": " + store.readError() + "\n";
    return false;
}

// The servers in file order: every section but the first "main".
// A file without "main" (edited by hand) has no list to keep, unlike the
// window's: every section is a server then.
std::vector<std::string> serverNames(const settings::IniFile& store)
{
    if (auto names = settings::ListServerNames(store))
        return std::move(*names);
    return store.ListSections();
}

int play(const settings::IniFile& store, const std::string& wanted, std::string& err)
{
    std::optional<std::string> found;
    for (const std::string& name : serverNames(store)) {
        if (settings::equalsIgnoreCase(name, wanted)) {
            found = name;
            break;
        }
    }
    if (!found) {
        err += "kovrel: no server named \"" + wanted + "\" in " + text::textFromPath(store.path()) + "\n";
        return 2;
    }
    settings::TWoWServer server;
    settings::LoadServer(store, *found, server);
    const launch::PlayOutcome outcome = launch::playServer(store, server);
    if (outcome.result == launch::PlayResult::Started)
        return 0;
    const launch::PlayMessage message = launch::describePlayOutcome(outcome);
    const bool ours = outcome.result == launch::PlayResult::NothingToPlay ||
                      outcome.result == launch::PlayResult::NoAddress ||
                      outcome.result == launch::PlayResult::ClientRunning;
    err += (ours ? "kovrel: " : "") + message.text + "\n" +
           (message.details.empty() ? std::string() : message.details + "\n");
    return 1;
}

// The game folder of the "wowpath" setting: its WTF snapshots listed, or one put back.
int restoreWtf(const settings::IniFile& store, const std::vector<std::string>& chosen, std::string& out,
               std::string& err)
{
    const std::string game = settings::GamePath(store);
    if (game.empty()) {
        err += "kovrel: no game executable is set; choose one under Path to WoW\n";
        return 1;
    }
    const std::string gameFolder = launch::gameFolder(game);
    const fs::path place = maintenance::snapshotsFolderFor(
        settings::dataFolderFor(store.path()), text::pathFromText(gameFolder.empty() ? "." : gameFolder));
    const std::vector<maintenance::Snapshot> kept = maintenance::listSnapshots(place);
    if (chosen.empty()) {
        if (kept.empty())
            err += "kovrel: no copy of the WTF folder of " + gameFolder + " has been kept yet\n";
        for (std::size_t at = 0; at < kept.size(); ++at)
            out += std::to_string(at + 1) + "  " + kept[at].name + "  " +
                   maintenance::describeSnapshot(kept[at]) + "\n";
        return 0;
    }
    const std::string& wanted = chosen.front();
    std::optional<std::size_t> index;
    for (std::size_t at = 0; at < kept.size(); ++at)
        if (wanted == kept[at].name || wanted == std::to_string(at + 1))
            index = at;
    if (!index) {
        err += "kovrel: no kept copy \"" + wanted + "\" of the WTF folder of " + gameFolder +
               "; kovrel --restore-wtf lists them\n";
        return 2;
    }
    if (launch::clientRunning(text::pathFromText(game))) {
        err += "kovrel: " + game + " is running. Close it before the WTF folder is restored.\n";
        return 1;
    }
    const fs::path folder = text::pathFromText(gameFolder + "WTF");
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        fs::create_directory(folder, ec);
    const maintenance::RestoreResult result = maintenance::restoreSnapshot(kept[*index], folder, place, {});
    const std::string before =
        result.before.snapshot.folder.empty()
            ? std::string()
            : "What it held before is kept in " + text::textFromPath(result.before.snapshot.folder) + ".\n";
    const auto firstFailure = [](const maintenance::ClearResult& failed) {
        return text::textFromPath(failed.firstFailure) + ": " + failed.firstReason + " (" +
               std::to_string(failed.failures) + (failed.failures == 1 ? " entry" : " entries") + ")\n";
    };
    if (!result.before.taken) {
        err += "kovrel: the WTF folder could not be copied, so nothing was changed: " + result.before.error +
               "\n";
        return 1;
    }
    if (!result.done) {
        err += "kovrel: not everything could be put back.\n" + firstFailure(result.restored) + before;
        return 1;
    }
    out += text::textFromPath(folder) + " was restored from " + kept[*index].name + ".\n" + before;
    return 0;
}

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
    invocation.openWindow = false;
    invocation.status = 2;

    const ParsedArguments parsed(arguments);
    const auto usageError = [&result](const std::string& error) {
        result.err = "kovrel: " + error + "\n\n" + usageText();
        return result;
    };
    if (const std::string error = parsed.error(); !error.empty())
        return usageError(error);
    // Only --restore-wtf takes a word after it: the copy to put back.
    const std::size_t wordsAllowed = parsed.isSet(RestoreWtf) ? 1 : 0;
    if (parsed.positional().size() > wordsAllowed)
        return usageError("unexpected argument: " + parsed.positional()[wordsAllowed]);
    if ((parsed.isSet(List) ? 1 : 0) + (parsed.isSet(Play) ? 1 : 0) + (parsed.isSet(RestoreWtf) ? 1 : 0) > 1)
        return usageError("--list, --play and --restore-wtf cannot be used together");

    invocation.status = 0;
    if (parsed.isSet(Help)) {
        result.out = usageText();
        return result;
    }
    if (parsed.isSet(Version)) {
        result.out = std::string(kApplicationTitle) + "\n";
        return result;
    }
    invocation.settings =
        parsed.isSet(Settings) ? text::pathFromText(parsed.value(Settings)) : settings::defaultSettingsFile();
    if (parsed.isSet(List) || parsed.isSet(Play) || parsed.isSet(RestoreWtf)) {
        const auto opened = settings::openSettings(invocation.settings);
        const settings::IniFile& store = *opened;
        if (!readable(store, result.err)) {
            invocation.status = 1;
            return result;
        }
        if (parsed.isSet(List)) {
            for (const std::string& name : serverNames(store))
                result.out += name + "\n";
        } else if (parsed.isSet(RestoreWtf)) {
            invocation.status = restoreWtf(store, parsed.positional(), result.out, result.err);
        } else {
            invocation.status = play(store, parsed.value(Play), result.err);
        }
        return result;
    }
    invocation.openWindow = true;
    return result;
}

Invocation runCommandLine(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const CommandLineResult result = runArguments(arguments);
    print(stdout, result.out);
    print(stderr, result.err);
    return result.invocation;
}

}  // namespace kovrel::command
