// The command line's outcomes and texts, run as a function: usage, help and
// version, listing and playing from a settings file, and which settings file
// a window opens with.
#include "client/pe_builder.h"
#include "client/stand_in_install.h"
#include "command/command_line.h"
#include "kovrel/version.h"
#include "maintenance/wtf_snapshots.h"
#include "settings/settings_location.h"
#include "support/temp_folder.h"
#include "text/path_text.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kovrel::command::CommandLineResult;
using kovrel::command::runArguments;
using namespace kovrel::testing;

namespace {

// The usage as the player reads it: the names in one column, the descriptions
// wrapped to stay within 79 columns. A usage error shows it.
const std::string kUsage =
    "Usage: kovrel [options]\n"
    "Keeps your list of World of Warcraft servers, writes the realmlist for the one\n"
    "you pick and starts the game. Without options it opens its window.\n"
    "\n"
    "Options:\n"
    "  -h, --help         Shows this help and exits.\n"
    "  --version          Shows the version and exits.\n"
    "  --list             Lists the servers' names, one a line.\n"
    "  --long             With --list: after each name, a tab and its address, then\n"
    "                     for each login name kept for it a tab and \"account <name>\"\n"
    "                     or \"realm <name>\" (never a password).\n"
    "  --play <name>      Writes the realmlist for the server and starts its game or\n"
    "                     preloader, without the window.\n"
    "  --check <name>     Lists every place the server's game client reads its\n"
    "                     server from, what each holds and which one it uses, and\n"
    "                     what the client needs beyond them (a patched executable or\n"
    "                     a launcher); exits 1 when one does not point at the server\n"
    "                     or a need is unmet. Only reads.\n"
    "  --fix              With --check: first makes every place point at the server,\n"
    "                     as Play does, without starting the game.\n"
    "  --import <file>    Adds a server for every set realmlist or SET portal line\n"
    "                     of the file (a realmlist.wtf or an exported list): names,\n"
    "                     addresses and comments only.\n"
    "  --export <file>    Writes every server's name, address and comment to the\n"
    "                     file, in the form --import reads.\n"
    "  --restore-wtf      Lists the copies kept of the game's WTF folder, newest\n"
    "                     first; with a number from that list (or a copy's name)\n"
    "                     after it, puts that copy back.\n"
    "  --settings <file>  Uses this settings file instead of the usual one.\n";

// The help: the usage, then the exit statuses, the settings file in use and
// where the manual is.
std::string helpNaming(const fs::path& settings)
{
    // Starts from kUsage, so an option's description is kept in one place for both the help and
    // the usage errors. The settings path goes through textFromPath because the help is compared
    // as text.
    return kUsage +
           "\n"
           "Exit status:\n"
           "  0  The game or preloader was started, the list, help or version was printed,\n"
           "     every place --check looked at points at the server and the client needs\n"
           "     nothing more, the servers were imported or exported, the WTF folder's\n"
           "     copies were listed or one was put back, or the window was closed.\n"
           "  1  The game or preloader could not be started, a place --check looked at does\n"
           "     not point at the server or cannot be read, its client still needs a\n"
           "     patched executable, a launcher or a host name, the import or export\n"
           "     failed, the WTF folder could not be restored, the settings file could not\n"
           "     be read (or the one named by --settings does not exist), or the window\n"
           "     could not open.\n"
           "  2  A usage error, or no server (or kept WTF copy) of that name.\n"
           "\n"
           "Settings file: " +
           kovrel::text::textFromPath(settings) +
           "\nManual: " + std::string(kovrel::command::manualReference()) + "\n";
}

// Help and version are answered before a command is carried out: "--play Realm --version" prints
// the version without looking for a server. When both are asked for, help wins whichever comes
// first, and with two --settings the help names the last, here /b.ini.
TEST(CommandLine, HelpAndVersionAreWrittenToStandardOutput)
{
    // Without --settings, the file the rules give this program.
    const std::string kHelp =
        helpNaming(kovrel::settings::settingsFileFor(kovrel::settings::placesOfThisProcess()));
    // Built from kVersion, so a new version number needs no change here.
    const std::string version = "Kovrel " + std::string(kovrel::kVersion) + "\n";
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"--help"}, kHelp},
        {{"-h"}, kHelp},
        {{"-hh"}, kHelp},
        {{"--h"}, kHelp},
        {{"--version"}, version},
        // Help wins over everything else that reads no file.
        {{"--version", "--help"}, kHelp},
        {{"--list", "--help"}, kHelp},
        {{"--play", "Realm", "--version"}, version},
        // The file named, whether or not it is there: the one the command would use.
        {{"--settings", "/nowhere/my servers.ini", "--help"}, helpNaming("/nowhere/my servers.ini")},
        {{"--help", "--settings=/a.ini", "--settings=/b.ini"}, helpNaming("/b.ini")},
    };
    for (const auto& c : cases) {
        const CommandLineResult result = runArguments(c.arguments);
        // Labels the failures with the row's first argument. A row must therefore hold at least
        // one argument, as front() on an empty vector is undefined.
        const std::string& first = c.arguments.front();
        EXPECT_EQ(result.invocation.status, 0) << first;
        // Status 0 is also what a run that opens the window returns, so the status alone would not
        // show that help stays out of the window.
        EXPECT_FALSE(result.invocation.openWindow) << first;
        EXPECT_EQ(result.out, c.out) << first;
        EXPECT_EQ(result.err, "") << first;
    }
}

// A usage error names the problem, shows the help on standard error and
// exits with 2; nothing is read or written.
TEST(CommandLine, UsageErrors)
{
    // The rows also fix which problem is named when there are several. A missing or unexpected
    // value comes before unknown options, and those come before a stray word: "stray --bogus"
    // reports --bogus. Two clashing commands are named in a fixed order, not as typed, so "--play
    // x --list" still says "--list and --play". In "-help" the h is known, so just e, l and p are
    // reported. The two bytes of "\xc3\xa9" are one character and must not be split into two
    // options.
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=3"}, "unknown option '--bogus'"},
        {{"--bogus", "--list", "--other=1"}, "unknown options '--bogus', '--other'"},
        {{"--LIST"}, "unknown option '--LIST'"},
        {{"---list"}, "unknown option '---list'"},
        {{"--=x"}, "unknown option '--'"},
        {{"--=x", "--bogus"}, "unknown options '--', '--bogus'"},
        // A single dash starts one-letter options, written together.
        {{"-help"}, "unknown options '-e', '-l', '-p'"},
        {{"-hv"}, "unknown option '-v'"},
        {{"-x=y"}, "unknown options '-x', '-=', '-y'"},
        {{"-\xc3\xa9"}, "unknown option '-\xc3\xa9'"},
        {{"--play"}, "missing value after '--play'"},
        {{"--settings"}, "missing value after '--settings'"},
        {{"--play=x", "--play"}, "missing value after '--play'"},
        // A missing or unexpected value is named before unknown options.
        {{"--bogus", "--play"}, "missing value after '--play'"},
        {{"--help=1"}, "unexpected value after '--help'"},
        {{"--list=", "--bogus"}, "unexpected value after '--list'"},
        {{"-h=x"}, "unexpected value after '-h'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"-"}, "unexpected argument '-'"},
        {{""}, "unexpected argument ''"},
        {{"--list", "stray", "other"}, "unexpected argument 'stray'"},
        {{"--list", "--", "--help"}, "unexpected argument '--help'"},
        {{"stray", "--bogus"}, "unknown option '--bogus'"},
        {{"--list", "--play", "x"}, "--list and --play cannot be used together"},
        {{"--play", "x", "--list"}, "--list and --play cannot be used together"},
        // The word after --play is its value, even "--"; the words after it are options again.
        {{"--play", "--", "--list"}, "--list and --play cannot be used together"},
        {{"--export", "x", "--check", "y"}, "--check and --export cannot be used together"},
        {{"--import", "x", "--play", "y"}, "--play and --import cannot be used together"},
        {{"--fix"}, "--fix goes with --check"},
        {{"--play", "x", "--fix"}, "--fix goes with --check"},
        {{"--long"}, "--long goes with --list"},
        {{"--play", "x", "--long"}, "--long goes with --list"},
        {{"--long", "--check", "x"}, "--long goes with --list"},
        {{"--long=1", "--list"}, "unexpected value after '--long'"},
        {{"--check"}, "missing value after '--check'"},
        {{"--restore-wtf", "--list"}, "--list and --restore-wtf cannot be used together"},
        {{"--restore-wtf", "1", "2"}, "unexpected argument '2'"},
    };
    for (const auto& c : cases) {
        const CommandLineResult result = runArguments(c.arguments);
        const std::string& first = c.arguments.front();
        EXPECT_EQ(result.invocation.status, 2) << first;
        EXPECT_FALSE(result.invocation.openWindow) << first;
        EXPECT_EQ(result.out, "") << first;
        // The problem, a blank line and then kUsage alone: the exit statuses and the settings path
        // belong to the help asked for with --help. Comparing the whole text also catches a second
        // message slipping in.
        EXPECT_EQ(result.err, "kovrel: " + c.error + "\n\n" + kUsage) << first;
    }
}

// A settings file with three servers whose game is not installed.
struct Installation {
    // Has to stay the first member. Members are initialised in the order they are declared, and
    // game is built from folder, and names from both; moved below them, it would be used before it
    // is constructed.
    TempFolder folder;
    // A path and nothing more: neither the file nor its folder is created, so playing a server
    // ends with "does not exist!" before a game could start.
    fs::path game = folder / "game" / "Wow.exe";
    // The temporary folder's path is known only at run time, so the tables write these marks and
    // expand() puts the real paths in.
    std::map<std::string, std::string> names{
        {"<ini>", kovrel::text::textFromPath(folder / "kovrel.ini")},
        {"<by hand>", kovrel::text::textFromPath(folder / "by hand.ini")},
        {"<missing>", kovrel::text::textFromPath(folder / "missing.ini")},
        {"<folder>", kovrel::text::textFromPath(folder / "folder.ini")},
        {"<game>", kovrel::text::textFromPath(game)},
    };

    Installation()
    {
        // The [main] section stands between two servers to show that it is skipped wherever it is
        // and does not end the list. The byte \xe9 is not valid UTF-8 on its own and has to come
        // through the listing unchanged. A hex escape takes in every hex digit after it, so the
        // letter following it must not be one; "t" is not.
        writeBytes(folder / "kovrel.ini",
                   "[First realm]\r\nAddress=127.0.0.1:1\r\n[main]\r\nwowpath=" + names["<game>"] +
                       "\r\n[Second realm]\r\nAddress=127.0.0.1:3724\r\n"
                       "[Sv\xe9t]\r\nAddress=127.0.0.9\r\n");
        // Edited by hand, without the program's own section: every section is a server.
        writeBytes(folder / "by hand.ini", "[Alpha]\r\nAddress=127.0.0.1\r\n[Beta]\r\nAddress=127.0.0.2\r\n");
        // A folder with a settings file's name exists but cannot be read as a file, which
        // separates "not a regular file" from "does not exist".
        fs::create_directories(folder / "folder.ini");
    }
    // The text with each "<name>" replaced by its path.
    std::string expand(std::string text)
    {
        // Each mark is searched for from the start of the text again after every replacement,
        // until none is left. This ends because the paths do not contain the mark they replace;
        // one that did would loop forever.
        for (const auto& [name, path] : names) {
            for (std::size_t at; (at = text.find(name)) != std::string::npos;)
                text.replace(at, name.size(), path);
        }
        return text;
    }
};

TEST(CommandLine, ListsAndPlaysFromTheSettingsFileNamed)
{
    // In these rows status 1 means that a file or game is missing or unreadable, and 2 that the
    // file was read but has no server of that name. In the last row "--settings=<missing>" is the
    // value of --play, so the file in use stays <ini> and the message quotes the option as a
    // server name.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--settings", "<ini>", "--list"}, 0, "First realm\nSecond realm\nSv\xe9t\n", ""},
        {{"--list", "--settings=<ini>", "--list"}, 0, "First realm\nSecond realm\nSv\xe9t\n", ""},
        {{"--settings", "<by hand>", "--list"}, 0, "Alpha\nBeta\n", ""},
        // The last --settings wins.
        {{"--settings", "<by hand>", "--settings", "<ini>", "--list"},
         0,
         "First realm\nSecond realm\nSv\xe9t\n",
         ""},
        // A file named outright that is not there is a misspelt name, not an empty list.
        {{"--settings", "<missing>", "--list"},
         1,
         "",
         "kovrel: the settings file <missing> does not exist\n"},
        {{"--settings", "<missing>", "--play", "First realm"},
         1,
         "",
         "kovrel: the settings file <missing> does not exist\n"},
        {{"--settings", "<ini>", "--settings", "<missing>", "--list"},
         1,
         "",
         "kovrel: the settings file <missing> does not exist\n"},
        {{"--settings", "<folder>", "--list"}, 1, "", "kovrel: cannot read <folder>: not a regular file\n"},
        {{"--settings", "<folder>", "--play", "First realm"},
         1,
         "",
         "kovrel: cannot read <folder>: not a regular file\n"},
        {{"--settings", "<ini>", "--play", "Third realm"},
         2,
         "",
         "kovrel: no server named \"Third realm\" in <ini>\n"},
        // A server that is found, in any case, is played: here its game is missing.
        {{"--settings", "<ini>", "--play", "second REALM"}, 1, "", "kovrel: <game> does not exist!\n"},
        {{"--settings", "<ini>", "--play=sv\xe9T"}, 1, "", "kovrel: <game> does not exist!\n"},
        {{"--settings", "<ini>", "--play=Third realm", "--play", "First realm"},
         1,
         "",
         "kovrel: <game> does not exist!\n"},
        // A value that looks like an option is the value all the same.
        {{"--settings", "<ini>", "--play", "--settings=<missing>"},
         2,
         "",
         "kovrel: no server named \"--settings=<missing>\" in <ini>\n"},
    };
    for (const auto& c : cases) {
        // Built anew for each row, so a file that one row wrote or created by mistake cannot
        // change the outcome of the next.
        Installation install;
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments)
            arguments.push_back(install.expand(argument));
        // Taken before the run, to be compared byte for byte after it.
        const std::string before = readBytes(install.folder / "kovrel.ini");

        const CommandLineResult result = runArguments(arguments);

        // The last argument is the label here, because the first is "--settings" in nearly every
        // row and would not tell them apart.
        const std::string& last = c.arguments.back();
        EXPECT_EQ(result.invocation.status, c.status) << last;
        EXPECT_FALSE(result.invocation.openWindow) << last;
        EXPECT_EQ(result.out, c.out) << last;
        // Only the error text is expanded: the expected lists hold server names and no paths.
        EXPECT_EQ(result.err, install.expand(c.err)) << last;
        // Holds for the failed plays too: a server that was found but whose game is missing leaves
        // no trace in the settings.
        EXPECT_EQ(readBytes(install.folder / "kovrel.ini"), before) << last;
        // Naming a file that does not exist must not create it, or the same misspelt name would
        // pass as an empty list the next time.
        EXPECT_FALSE(fs::exists(install.folder / "missing.ini")) << last;
        // The game's folder must not appear either, so a failed play has not made it in order to
        // write a realmlist there.
        EXPECT_FALSE(fs::exists(install.game.parent_path())) << last;
    }
}

// --list --long: each server's address and the login names kept for it, as
// Play keeps them; a password is never shown, since none is kept.
TEST(CommandLine, ListLongShowsEachServersAddressAndKeptNames)
{
    TempFolder folder;
    const fs::path file = folder / "kovrel.ini";
    // Covers a server with both names, one with a realm only, one with neither and one without an
    // address. The Password line is put in by hand to show that a key the program does not keep is
    // not printed.
    writeBytes(file, "[main]\r\nwowpath=\r\n"
                     "[Home]\r\nAddress=logon.example.org\r\nAccountName=\"alice\"\r\n"
                     "RealmName=\"Icecrown\"\r\nPassword=hunter2\r\n"
                     "[Only a realm]\r\nAddress=127.0.0.1:3724\r\nRealmName=\" Kel'Thuzad \"\r\n"
                     "[Nothing kept]\r\nAddress=127.0.0.2\r\n"
                     "[No address]\r\nAccountName=bob\r\n");
    const std::string before = readBytes(file);

    const CommandLineResult result =
        runArguments({"--settings", kovrel::text::textFromPath(file), "--list", "--long"});

    EXPECT_EQ(result.invocation.status, 0);
    EXPECT_EQ(result.err, "");
    // Quotes around a value are removed but spaces inside them stay, so " Kel'Thuzad " gives two
    // spaces after "realm": the separator and its own. A missing address leaves an empty field,
    // which is why bob follows two tabs and the names always start in the third column. A server
    // with nothing kept ends after its address, with no tab behind it.
    EXPECT_EQ(result.out, "Home\tlogon.example.org\taccount alice\trealm Icecrown\n"
                          "Only a realm\t127.0.0.1:3724\trealm  Kel'Thuzad \n"
                          "Nothing kept\t127.0.0.2\n"
                          "No address\t\taccount bob\n");
    // The comparison above already rules this out; the separate check keeps the rule standing if
    // the expected text is ever changed.
    EXPECT_EQ(result.out.find("hunter2"), std::string::npos);
    // In any order of the options.
    EXPECT_EQ(runArguments({"--long", "--settings", kovrel::text::textFromPath(file), "--list"}).out,
              result.out);
    // Without --long, the names alone, as before.
    EXPECT_EQ(runArguments({"--settings", kovrel::text::textFromPath(file), "--list"}).out,
              "Home\nOnly a realm\nNothing kept\nNo address\n");
    // Listing must not rewrite the file, not even to drop the Password line it does not show.
    EXPECT_EQ(readBytes(file), before);
}

// Without a command the window opens, with the settings file named.
TEST(CommandLine, TheWindowOpensWithTheSettingsFileNamed)
{
    // A missing file is no error here, unlike with --list or --play: the window opens with the
    // path as given. "--settings=" counts as a value that is empty, not as a missing one, so the
    // window gets an empty path. A lone "--" with nothing after it changes nothing.
    const struct {
        std::vector<std::string> arguments;
        std::string settings;
    } cases[] = {
        {{"--settings", "<ini>"}, "<ini>"},
        {{"--settings=<missing>"}, "<missing>"},
        {{"--settings", "<ini>", "--settings=<by hand>"}, "<by hand>"},
        {{"--settings", "<ini>", "--"}, "<ini>"},
        {{"--settings="}, ""},
    };
    for (const auto& c : cases) {
        Installation install;
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments)
            arguments.push_back(install.expand(argument));

        const CommandLineResult result = runArguments(arguments);

        const std::string& last = c.arguments.back();
        EXPECT_TRUE(result.invocation.openWindow) << last;
        EXPECT_EQ(result.invocation.status, 0) << last;
        // The invocation holds a path, so the expected text goes through pathFromText instead of
        // being compared as a string.
        EXPECT_EQ(result.invocation.settings, kovrel::text::pathFromText(install.expand(c.settings))) << last;
        EXPECT_EQ(result.out, "") << last;
        EXPECT_EQ(result.err, "") << last;
    }
}

// --check lists what the client needs beyond its files and exits 0 only when
// every place points at the server and nothing known is missing; the reason
// is its last line. Addresses are only written into files.
TEST(CommandLine, CheckNamesWhatTheClientStillNeedsAndExitsByIt)
{
    // The wording of each need is kept once, because it appears twice in the output: in the need's
    // own line and in the closing summary.
    const std::string patched = "a patched executable (one with \"patched\" in its name) or a launcher that "
                                "patches the client, set as this server's preloader";
    const std::string launcher = "a launcher that patches the client as it starts it, set as this server's "
                                 "preloader";
    const std::string hostName =
        "a host name: the launcher accepts a bare IP address only for a server on this machine";
    const std::string good = "Every place points at Realm.\n";
    // An unfinished sentence; a row adds the need and a full stop.
    const std::string needs = "Every place points at Realm, but this client still needs ";
    constexpr std::array<std::uint16_t, 4> legion{7, 3, 5, 26972};
    constexpr std::array<std::uint16_t, 4> classicEra{1, 15, 5, 57638};
    const struct {
        const char* name;
        // Relative to the install folder. With "_retail_/Wow.exe" the .build.info lies one folder
        // above the executable, so the version has to be found from there.
        const char* executable;
        // Without a version resource, the install's .build.info names 10.2.7.
        std::optional<std::array<std::uint16_t, 4>> version;
        // An empty string means the server has no preloader.
        const char* preloader;
        const char* address;
        int status;
        // A selection from the output in the order it must appear, not the whole of it. The list
        // may not be empty, since its last entry is also checked as the end of the output.
        std::vector<std::string> lines;  // lines of the output, the summary last
    } cases[] = {
        {"3.3.5a", "Wow.exe", std::array<std::uint16_t, 4>{3, 3, 5, 12340}, "", "127.0.0.1:3724", 0, {good}},
        {"stock 7.3.5",
         "Wow-64.exe",
         legion,
         "",
         "logon.example.org:1119",
         1,
         {"Needs beyond the files:\n", "  " + patched + ": needed\n", needs + patched + ".\n"}},
        {"patched 7.3.5",
         "Wow_Patched.exe",
         legion,
         "",
         "logon.example.org:1119",
         0,
         {"  " + patched + ": yes, Wow_Patched.exe\n", good}},
        {"retail 10",
         "_retail_/Wow.exe",
         std::nullopt,
         "",
         "logon.example.org:1119",
         1,
         {"  " + launcher + ": needed\n", needs + launcher + ".\n"}},
        {"classic era 1.15",
         "_classic_era_/WowClassic.exe",
         classicEra,
         "",
         "logon.example.org:1119",
         1,
         {"  " + launcher + ": needed\n", needs + launcher + ".\n"}},
        {"retail 10 with a launcher",
         "_retail_/Wow.exe",
         std::nullopt,
         "CustomLauncher.exe",
         "logon.example.org",
         0,
         {"  " + launcher + ": yes, CustomLauncher.exe\n",
          "  (the address names no port: the client connects to port 1119)\n", good}},
        {"classic era 1.15 with a launcher",
         "_classic_era_/WowClassic.exe",
         classicEra,
         "CustomLauncher.exe",
         "logon.example.org:1119",
         0,
         {"  " + launcher + ": yes, CustomLauncher.exe\n", good}},
        {"a launcher and a bare address",
         "_classic_era_/WowClassic.exe",
         classicEra,
         "CustomLauncher.exe",
         "192.0.2.10:1119",
         1,
         {"  " + hostName + ": needed, 192.0.2.10\n", needs + hostName + ".\n"}},
        {"a launcher and this machine",
         "_retail_/Wow.exe",
         std::nullopt,
         "CustomLauncher.exe",
         "127.0.0.1:1119",
         0,
         {"  " + launcher + ": yes, CustomLauncher.exe\n", good}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path install = folder / "install";
        const fs::path game = install / c.executable;
        kovrel::testing::writeClientInstall(install, game, c.version);
        std::string server = "[Realm]\r\nAddress=" + std::string(c.address) + "\r\n";
        // Looks at the first character, which is the terminating zero when no preloader is given;
        // the settings then get no Preloader line at all.
        if (*c.preloader) {
            // An empty file is enough, as neither --check nor --fix starts it and the output
            // merely names it.
            writeBytes(install / c.preloader, "");
            server += "Preloader=" + kovrel::text::textFromPath(install / c.preloader) + "\r\n";
        }
        const fs::path settings = folder / "kovrel.ini";
        writeBytes(settings, "[main]\r\nwowpath=" + kovrel::text::textFromPath(game) + "\r\n" + server);
        // The plain check, with no --fix. The three repairing forms are derived from it, so all
        // four runs share one settings file and one server.
        const std::vector<std::string> check{"--settings", kovrel::text::textFromPath(settings), "--check",
                                             "Realm"};
        // --fix is read wherever it stands: after the name, before --check, or between them.
        const std::vector<std::string> settingsArguments(check.begin(), check.begin() + 2);
        // The first form gets --fix at its end; the other two start from the settings arguments
        // alone and are completed below.
        std::vector<std::vector<std::string>> fixes{check, settingsArguments, settingsArguments};
        fixes[0].push_back("--fix");
        fixes[1].insert(fixes[1].end(), {"--fix", "--check", "Realm"});
        // Here --fix stands where the server's name is expected and must still be read as the
        // option, with "Realm" as the name. This differs from --play, which takes the next word as
        // its value even when it looks like an option.
        fixes[2].insert(fixes[2].end(), {"--check", "--fix", "Realm"});
        CommandLineResult fixed;
        for (const auto& fix : fixes) {
            // The first run does the repairing and the next two find the places already set, so
            // repeating --fix must not change the status. Rows that expect 1 keep it, because
            // --fix writes addresses but cannot supply a launcher or a patched executable. The
            // last result is kept for the comparison below.
            fixed = runArguments(fix);
            EXPECT_EQ(fixed.invocation.status, c.status) << fix.back() << ": " << fixed.out << fixed.err;
        }
        // Has to come after the --fix runs: a check only reads, so it is they that have made the
        // places point at the server.
        const CommandLineResult checked = runArguments(check);
        EXPECT_EQ(checked.invocation.status, c.status) << checked.out << checked.err;
        EXPECT_EQ(checked.err, "");
        // Once everything is repaired, a check and a repair have the same things to report.
        EXPECT_EQ(checked.out, fixed.out);
        EXPECT_NE(checked.out.find("(points here)"), std::string::npos) << checked.out;
        EXPECT_EQ(checked.out.find("(missing)"), std::string::npos) << checked.out;
        // The place where the next search starts. It moves past each line found, so the lines must
        // follow one another in the given order: for the stock 7.3.5 client the heading, then the
        // need, then the summary. When a line is missing it stays put, so the remaining lines are
        // still looked for and reported on their own.
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            const std::size_t found = checked.out.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << " in\n" << checked.out;
            at = found == std::string::npos ? at : found + line.size();
        }
        // Finding the summary is not enough: nothing may follow it, as it gives the reason for the
        // exit status.
        EXPECT_TRUE(checked.out.ends_with(c.lines.back())) << checked.out;
    }
}

TEST(CommandLine, RestoreWtfListsTheKeptCopiesAndPutsOneBack)
{
    TempFolder folder;
    const fs::path game = folder / "World of Warcraft";
    const fs::path wtf = game / "WTF";
    const fs::path settings = folder / "kovrel.ini";
    // The length is given because the text holds a zero byte, and without it the string would end
    // at the opening brace. Together with \xff this shows that copies are handled as bytes and not
    // as text.
    const std::string saved = std::string("BagnonDB = {\0\xff}\r\n", 16);
    writeBytes(wtf / "Account" / "NAME" / "SavedVariables" / "Bagnon.lua", saved);
    writeBytes(wtf / "Config.wtf", "SET realmList \"first\"\r\n");
    writeBytes(game / "Wow.exe", "MZ");
    writeBytes(settings, "[main]\r\nwowpath=" + kovrel::text::textFromPath(game / "Wow.exe") + "\r\n");
    // Takes the words by value, since it puts the settings arguments in front of them.
    const auto run = [&](std::vector<std::string> words) {
        words.insert(words.begin(), {"--settings", kovrel::text::textFromPath(settings)});
        return runArguments(words);
    };

    // Having no copies yet is not a failure: the status is 0, the note goes to standard error and
    // standard output stays empty, so a script reading the list sees no false entry.
    CommandLineResult listed = run({"--restore-wtf"});
    EXPECT_EQ(listed.invocation.status, 0);
    EXPECT_EQ(listed.out, "");
    EXPECT_NE(listed.err.find("No copy of this game's WTF folder has been kept yet."), std::string::npos)
        << listed.err;

    // The window's clearing keeps the copy beside the settings file, where the command line looks.
    using namespace kovrel::maintenance;
    // Worked out from the settings file's folder and the game's folder. The command line must
    // arrive at the same place by itself, or the listing below would stay empty.
    const fs::path place = snapshotsFolderFor(folder.path(), game);
    // An assertion that ends the test, because without a copy the later steps have nothing to list
    // or restore. The clearing is handed in as a function, and the copy holds the folder as it was
    // before that function ran.
    ASSERT_TRUE(
        clearKeepingSnapshot(
            wtf, place, [](const fs::path& f, const Progress& p) { return clearFolderContents(f, p); }, {})
            .snapshot.taken);
    // Gives the cleared folder contents that differ from the copy, so the checks below can tell
    // which of the two states is in place.
    writeBytes(wtf / "Config.wtf", "SET realmList \"second\"\r\n");

    listed = run({"--restore-wtf"});
    EXPECT_EQ(listed.invocation.status, 0);
    const std::vector<Snapshot> kept = listSnapshots(place);
    // Stops the test before kept[0] is read from an empty list.
    ASSERT_EQ(kept.size(), 1u);
    // The number at the start of the line is the one --restore-wtf accepts, counted from 1, so
    // entry 1 is kept[0].
    EXPECT_EQ(listed.out, "1  " + kept[0].name + "  " + describeSnapshot(kept[0]) + "\n");

    // With one copy kept, 2 is out of range. That is status 2, the same as an unknown server name,
    // and the folder must be left as it was.
    const CommandLineResult unknown = run({"--restore-wtf", "2"});
    EXPECT_EQ(unknown.invocation.status, 2);
    EXPECT_EQ(readBytes(wtf / "Config.wtf"), "SET realmList \"second\"\r\n");

    const CommandLineResult restored = run({"--restore-wtf", "1"});
    EXPECT_EQ(restored.invocation.status, 0) << restored.err;
    EXPECT_FALSE(restored.invocation.openWindow);
    EXPECT_EQ(readBytes(wtf / "Config.wtf"), "SET realmList \"first\"\r\n");
    // This file was gone after the clearing and was not written again, so it can only have come
    // from the copy. Its bytes must match exactly, the zero byte included.
    EXPECT_EQ(readBytes(wtf / "Account" / "NAME" / "SavedVariables" / "Bagnon.lua"), saved);

    // The copy of what was there before is the newest now, and named as the listing names it.
    const std::vector<Snapshot> now = listSnapshots(place);
    // Restoring first kept the folder it was about to replace, so there are two copies: the
    // "first" state and, newer, the "second" one.
    ASSERT_EQ(now.size(), 2u);
    // Uses the name instead of the number. The newest copy holds the "second" state, so putting it
    // back undoes the restore before it.
    EXPECT_EQ(run({"--restore-wtf", now[0].name}).invocation.status, 0);
    EXPECT_EQ(readBytes(wtf / "Config.wtf"), "SET realmList \"second\"\r\n");
}

}  // namespace
