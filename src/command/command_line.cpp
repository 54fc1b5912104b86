#include "command_line.h"

#include "kovrel/version.h"
#include "launch/client_check.h"
#include "launch/play_messages.h"
#include "launch/play_server.h"
#include "launch/realmlist.h"
#include "launch/running_client.h"
#include "maintenance/wtf_snapshots.h"
#include "settings/ini_file.h"
#include "settings/server_list_file.h"
#include "settings/server_records.h"
#include "settings/settings_location.h"
#include "text/path_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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
enum OptionId : std::size_t {
    Help,
    Version,
    List,
    Play,
    Check,
    Fix,
    Import,
    Export,
    RestoreWtf,
    Settings,
    OptionCount
};
constexpr std::array<Option, OptionCount> kOptions{{
    {"h", "help", "", "Shows this help and exits."},
    {"", "version", "", "Shows the version and exits."},
    {"", "list", "", "Lists the servers' names, one a line."},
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

// Descriptions are wrapped to keep the help within this many columns.
constexpr std::size_t kHelpWidth = 79;

// What each exit status means, as the help lists them.
struct ExitStatus {
    int status;
    std::string_view meaning;
};
constexpr std::array<ExitStatus, 3> kExitStatuses{{
    {kStatusDone, "The game or preloader was started, the list, help or version was printed, every place "
                  "--check looked at points at the server and the client needs nothing more, the servers "
                  "were imported or exported, the WTF "
                  "folder's copies were listed or one was put back, or the window was closed."},
    {kStatusFailed, "The game or preloader could not be started, a place --check looked at does not point "
                    "at the server or cannot be read, its client still needs a patched executable, a "
                    "launcher or a host name, the import or export failed, the WTF folder could not "
                    "be restored, the settings file could "
                    "not be read (or the one named by --settings does not exist), or the window could not "
                    "open."},
    {kStatusUsage, "A usage error, or no server (or kept WTF copy) of that name."},
}};

// The text's lines within lineLength columns: broken at the last space that
// keeps a line short enough; a word longer than a line is cut.
std::vector<std::string_view> wrapped(std::string_view rest, std::size_t lineLength)
{
    std::vector<std::string_view> lines;
    do {
        std::size_t length = rest.size();
        std::size_t next = length;
        if (rest.size() > lineLength) {
            const std::size_t space = rest.rfind(' ', lineLength);
            length = space == std::string_view::npos ? lineLength : space;
            next = space == std::string_view::npos ? lineLength : space + 1;
        }
        lines.push_back(rest.substr(0, length));
        rest.remove_prefix(next);
    } while (!rest.empty());
    return lines;
}

struct Row {
    std::string label;
    std::string_view description;
};

// Two columns, each row indented by two spaces: the labels, then the
// descriptions wrapped to keep within kHelpWidth.
std::string rows(const std::vector<Row>& table)
{
    std::size_t column = 0;
    for (const Row& row : table)
        column = std::max(column, row.label.size() + 1);
    const std::size_t lineLength = kHelpWidth - (2 + column + 1);
    std::string text;
    for (const Row& row : table) {
        std::string label = row.label;
        for (const std::string_view line : wrapped(row.description, lineLength)) {
            label.resize(column, ' ');
            text += "  " + label + " " + std::string(line) + "\n";
            label.clear();
        }
    }
    return text;
}

// The usage and the options: what a usage error shows.
std::string usageText()
{
    std::vector<Row> options;
    options.reserve(kOptions.size());
    for (const Option& option : kOptions) {
        std::string name;
        if (!option.shortName.empty())
            name += "-" + std::string(option.shortName) + ", ";
        name += "--" + std::string(option.longName);
        if (!option.valueName.empty())
            name += " <" + std::string(option.valueName) + ">";
        options.push_back({name, option.description});
    }
    std::string text = "Usage: " + std::string(kProgramName) + " [options]\n";
    for (const std::string_view line : wrapped(kDescription, kHelpWidth))
        text += std::string(line) + "\n";
    return text + "\nOptions:\n" + rows(options);
}

// The whole help: the usage, the exit statuses, the settings file this
// command would use and where the manual is.
std::string helpText(const std::filesystem::path& settingsFile)
{
    std::vector<Row> statuses;
    statuses.reserve(kExitStatuses.size());
    for (const ExitStatus& status : kExitStatuses)
        statuses.push_back({std::to_string(status.status), status.meaning});
    return usageText() + "\nExit status:\n" + rows(statuses) +
           "\nSettings file: " + text::textFromPath(settingsFile) + "\n" +
           "Manual: " + std::string(manualReference()) + "\n";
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
                if (const Option* option = found("--", name))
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
        if (unknown_.empty())
            return {};
        std::string names = "'" + unknown_.front() + "'";
        for (std::size_t at = 1; at < unknown_.size(); ++at)
            names += ", '" + unknown_[at] + "'";
        return (unknown_.size() == 1 ? "unknown option " : "unknown options ") + names;
    }

private:
    static std::size_t idOf(const Option& option)
    {
        return static_cast<std::size_t>(&option - kOptions.data());
    }

    // The option of that name, now set; null for an unknown name, which is
    // kept as it was written: with its dashes.
    const Option* found(const std::string& dashes, const std::string& name)
    {
        const auto option = std::ranges::find_if(kOptions, [&name](const Option& known) {
            return !name.empty() && (known.shortName == name || known.longName == name);
        });
        if (option == kOptions.end()) {
            unknown_.push_back(dashes + name);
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
                valueError_ = "unexpected value after '" + argument.substr(0, assign) + "'";
        } else if (assign != std::string::npos) {
            values_[id] = argument.substr(assign + 1);
        } else if (at_ + 1 < arguments_.size()) {
            values_[id] = arguments_[++at_];
        } else {
            valueError_ = "missing value after '" + argument + "'";
        }
    }

    // The last option named takes the word's "=value", or the next argument.
    void readShortOptions(const std::string& argument)
    {
        const Option* last = nullptr;
        for (std::size_t at = 1; at < argument.size();) {
            const std::size_t length = characterLength(std::string_view(argument).substr(at));
            last = found("-", argument.substr(at, length));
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

// Every line of a message as the command line writes it: "kovrel: " first,
// the line end last. Nothing for an empty text.
std::string messageLines(std::string_view text)
{
    std::string lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines += std::string(kProgramName) + ": " + std::string(text.substr(0, end)) + "\n";
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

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

// The listed server of that name, letter case ignored; nullopt, and the
// message said, when there is none.
std::optional<settings::TWoWServer> findServer(const settings::IniFile& store, const std::string& wanted,
                                               std::string& err)
{
    for (const std::string& name : serverNames(store)) {
        if (settings::equalsIgnoreCase(name, wanted)) {
            settings::TWoWServer server;
            settings::LoadServer(store, name, server);
            return server;
        }
    }
    err += "kovrel: no server named \"" + wanted + "\" in " + text::textFromPath(store.path()) + "\n";
    return std::nullopt;
}

int play(const settings::IniFile& store, const std::string& wanted, std::string& err)
{
    const std::optional<settings::TWoWServer> found = findServer(store, wanted, err);
    if (!found)
        return kStatusUsage;
    const settings::TWoWServer& server = *found;
    // Done only once the program is on its way: one that ends at once with a
    // failure (a Wine that cannot run the game) is reported with what it wrote.
    const launch::PlayOutcome outcome = launch::confirmStart(launch::playServer(store, server));
    if (outcome.result == launch::PlayResult::Started)
        return kStatusDone;
    const launch::PlayMessage message = launch::describePlayOutcome(outcome);
    err += messageLines(message.text) + messageLines(message.details);
    return kStatusFailed;
}

// Where the client looks, one place a line: "*" before the one it uses; then
// what the client needs beyond the files, one a line.
int check(const settings::IniFile& store, const std::string& wanted, bool fix, std::string& out,
          std::string& err)
{
    const std::optional<settings::TWoWServer> found = findServer(store, wanted, err);
    if (!found)
        return kStatusUsage;
    const settings::TWoWServer& server = *found;
    if (fix) {
        const launch::PlayOutcome written = launch::writeServerFiles(store, server);
        if (written.result != launch::PlayResult::Written) {
            const launch::PlayMessage message = launch::describePlayOutcome(written);
            err += messageLines(message.text);
            return kStatusFailed;
        }
    }
    const launch::CheckOutcome outcome = launch::checkServer(store, server);
    if (outcome.result != launch::CheckResult::Checked) {
        err += messageLines(launch::checkRefusal(outcome, server.name));
        return kStatusFailed;
    }
    const launch::ClientReport& report = outcome.report;
    out += server.name + ": " + server.address + "\n";
    out += "Client: " + (report.client.empty() ? std::string("version unknown") : report.client) +
           (report.locale.empty() ? std::string() : ", locale " + report.locale) + " (" +
           outcome.gameExecutable + ")\n";
    for (const launch::ClientPlace& place : report.places)
        out += std::string(place.used ? "* " : "  ") + launch::placeName(place) + ": " +
               launch::heldText(place) + " (" + launch::stateText(place) + ")\n";
    out += "(* the place the client uses)\n";
    if (!report.needs.empty())
        out += "Needs beyond the files:\n";
    for (const launch::ClientNeed& need : report.needs)
        out += need.informative ? "  (" + need.text + ")\n"
                                : "  " + need.text + ": " + launch::needStateText(need) +
                                      (need.by.empty() ? std::string() : ", " + need.by) + "\n";
    out += launch::summaryText(report, server.name) + "\n";
    return report.nothingMissing() ? kStatusDone : kStatusFailed;
}

int importList(settings::IniFile& store, const std::string& file, std::string& out, std::string& err)
{
    try {
        const settings::ImportResult result = settings::importServerList(store, text::pathFromText(file));
        for (const std::string& name : result.added)
            out += "Added " + name + "\n";
        if (result.leftOut > 0)
            err += "kovrel: left out " + std::to_string(result.leftOut) +
                   (result.leftOut == 1 ? " server whose name holds" : " servers whose names hold") +
                   " a line break or a NUL\n";
        if (result.added.empty())
            err += "kovrel: " + file + " names no server (no set realmlist or SET portal line)\n";
        return kStatusDone;
    } catch (const settings::WriteError& error) {
        err += "kovrel: " + std::string(error.what()) + ": " + error.reason() + "\n";
        return kStatusFailed;
    } catch (const std::exception& error) {
        err += "kovrel: " + std::string(error.what()) + "\n";
        return kStatusFailed;
    }
}

int exportList(const settings::IniFile& store, const std::string& file, std::string& err)
{
    try {
        const settings::ExportResult result = settings::exportServerList(store, text::pathFromText(file));
        for (const std::string& name : result.leftOut)
            err += "kovrel: left out " + name + ": its address cannot be written as a set realmlist line\n";
        return kStatusDone;
    } catch (const std::exception& error) {
        err += "kovrel: " + std::string(error.what()) + "\n";
        return kStatusFailed;
    }
}

// The game folder of the "wowpath" setting: its WTF snapshots listed, or one put back.
int restoreWtf(const settings::IniFile& store, const std::vector<std::string>& chosen, std::string& out,
               std::string& err)
{
    const std::string game = settings::GamePath(store);
    if (game.empty()) {
        err += "kovrel: no game executable is set; choose one under Path to WoW\n";
        return kStatusFailed;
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
        return kStatusDone;
    }
    const std::string& wanted = chosen.front();
    std::optional<std::size_t> index;
    for (std::size_t at = 0; at < kept.size(); ++at)
        if (wanted == kept[at].name || wanted == std::to_string(at + 1))
            index = at;
    if (!index) {
        err += "kovrel: no kept copy \"" + wanted + "\" of the WTF folder of " + gameFolder +
               "; kovrel --restore-wtf lists them\n";
        return kStatusUsage;
    }
    if (launch::clientRunning(text::pathFromText(game))) {
        err += "kovrel: " + game + " is running. Close it before the WTF folder is restored.\n";
        return kStatusFailed;
    }
    const fs::path folder = text::pathFromText(gameFolder + "WTF");
    const maintenance::RestoreResult result = maintenance::restoreSnapshot(kept[*index], folder, place, {});
    const std::string before =
        result.before.snapshot.folder.empty()
            ? std::string()
            : "What it held before is kept in " + text::textFromPath(result.before.snapshot.folder) + ".\n";
    const auto firstFailure = [](const maintenance::ClearResult& failed) {
        return text::textFromPath(failed.firstFailure) + ": " + failed.firstReason + " (" +
               std::to_string(failed.failures) + (failed.failures == 1 ? " entry" : " entries") + ")\n";
    };
    if (result.before.busy) {
        err += messageLines(result.before.error);
        return kStatusFailed;
    }
    if (!result.before.taken) {
        err += "kovrel: the WTF folder could not be copied, so nothing was changed: " + result.before.error +
               "\n";
        return kStatusFailed;
    }
    if (!result.done) {
        err += messageLines("not everything could be put back.\n" + firstFailure(result.restored) + before);
        return kStatusFailed;
    }
    out += text::textFromPath(folder) + " was restored from " + kept[*index].name + ".\n" + before;
    return kStatusDone;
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
    invocation.status = kStatusUsage;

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
        return usageError("unexpected argument '" + parsed.positional()[wordsAllowed] + "'");
    constexpr std::array<OptionId, 6> kCommands{List, Play, Check, Import, Export, RestoreWtf};
    std::vector<std::string> commands;
    for (const OptionId id : kCommands)
        if (parsed.isSet(id))
            commands.push_back("--" + std::string(kOptions[id].longName));
    if (commands.size() > 1)
        return usageError(commands[0] + " and " + commands[1] + " cannot be used together");
    if (parsed.isSet(Fix) && !parsed.isSet(Check))
        return usageError("--fix goes with --check");

    invocation.status = kStatusDone;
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
        // A file named outright that is not there is a mistake (a misspelt
        // name), not an empty list; the window makes it as its first save.
        std::error_code ec;
        if (parsed.isSet(Settings) && std::filesystem::status(invocation.settings, ec).type() ==
                                          std::filesystem::file_type::not_found) {
            result.err = messageLines("the settings file " + text::textFromPath(invocation.settings) +
                                      " does not exist");
            invocation.status = kStatusFailed;
            return result;
        }
        const auto opened = settings::openSettings(invocation.settings);
        settings::IniFile& store = *opened;
        if (!readable(store, result.err)) {
            invocation.status = kStatusFailed;
            return result;
        }
        if (parsed.isSet(List)) {
            for (const std::string& name : serverNames(store))
                result.out += name + "\n";
        } else if (parsed.isSet(RestoreWtf)) {
            invocation.status = restoreWtf(store, parsed.positional(), result.out, result.err);
        } else if (parsed.isSet(Play)) {
            invocation.status = play(store, parsed.value(Play), result.err);
        } else if (parsed.isSet(Check)) {
            invocation.status = check(store, parsed.value(Check), parsed.isSet(Fix), result.out, result.err);
        } else if (parsed.isSet(Import)) {
            invocation.status = importList(store, parsed.value(Import), result.out, result.err);
        } else {
            invocation.status = exportList(store, parsed.value(Export), result.err);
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
