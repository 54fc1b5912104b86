// The command line, through real processes of the built program, with no
// display: listing, playing, usage errors, and where the settings are found.
#include "client/pe_builder.h"
#include "settings/settings_location.h"
#include "support/process_fixture.h"
#include "support/running_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>

namespace fs = std::filesystem;
using namespace kovrel::testing;

extern char** environ;

namespace {

// What one finished process left. A status of -1 means there was no normal exit: the pipes could
// not be made, or a signal ended the child. 127 is what run()'s child gives when the program
// cannot be executed.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads until the end of the stream, which comes only once every write end of the pipe is closed,
// so the caller must close its own first. Takes over the descriptor and closes it. A read error
// ends the loop like the end of the stream and keeps the bytes read so far.
std::string drain(int fd)
{
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

// Runs the program with the arguments; the environment is this one without a
// display, with the changes given (an empty value removes a variable).
Result run(const fs::path& program, const std::vector<std::string>& arguments,
           const std::map<std::string, std::string>& changes = {})
{
    // Kept by name so that a change replaces the inherited value instead of adding a second entry
    // for the same variable.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        // The first '=' divides name from value, so "A=b=c" gives A the value "b=c". An entry
        // without one becomes a name with an empty value, as substr up to npos takes the whole
        // text.
        variables[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    // Removed before the changes are applied, so a test could still set one of them.
    // QT_QPA_PLATFORM goes too, because it can select a Qt platform that needs no display, and the
    // window would then open where the tests expect it to fail.
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        variables.erase(display);
    for (const auto& [name, value] : changes) {
        if (value.empty())
            variables.erase(name);
        else
            variables[name] = value;
    }
    // The strings are all in place before pointers to them are taken. A vector that grows moves
    // its strings, and a short string keeps its characters inside itself, so pointers gathered
    // while adding would dangle.
    std::vector<std::string> environment;
    for (const auto& [name, value] : variables)
        environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    // execve finds the end of both arrays by a null pointer; it is given no count.
    envp.push_back(nullptr);
    // The first word is both argv[0] and the file execve runs. There is no search of PATH, so
    // callers give a full path, as with /usr/bin/setpriv.
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // Two pipes, so that a message on the wrong stream shows up as a failure. In each pair [0] is
    // the end to read and [1] the end to write.
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    // Everything the child needs is built before the fork, which leaves it only descriptor calls
    // and execve. If execve returns, the program did not start, and _exit ends the child without
    // running the exit handlers or flushing the stream buffers it has copied from the test
    // process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent has closed its write ends by now; with them open, drain would wait for ever. The
    // output is read before waitpid because a child blocked on a full pipe could not exit.
    Result result;
    result.out = drain(out[0]);
    result.err = drain(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal gives -1, which differs from each status the tests expect, so a
    // crash cannot pass for an ordinary error.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

const fs::path kKovrel = KOVREL_EXECUTABLE;

// A copy of the program installed under folder/usr, with its desktop entry
// beside it, as a package puts it; gives the prefix.
fs::path installedCopy(const fs::path& folder)
{
    // An executable in bin with the desktop entry in share/applications of the same prefix is the
    // layout that sends the settings to the user's configuration. The entry is empty, as its
    // presence is enough; without it the copy would count as a build folder and keep its settings
    // beside itself.
    const fs::path prefix = folder / "usr";
    fs::create_directories(prefix / "bin");
    fs::copy_file(kKovrel, prefix / "bin" / "kovrel");
    writeBytes(prefix / "share" / "applications" / (std::string(kovrel::settings::kDesktopId) + ".desktop"),
               "");
    return prefix;
}

// A Windows game started through the stand-in wine, and a settings file.
struct Installation {
    TempFolder folder;
    StandInWine wine{folder};
    fs::path settings = folder / "kovrel.ini";
    fs::path game = folder / "game" / "Wow.exe";

    // Without the game the settings still name its path, which is how a missing executable is
    // tested.
    explicit Installation(bool withGame = true)
    {
        // Only the two letters a Windows executable begins with. Tests that depend on the game's
        // version or on its being 32-bit write a whole one over it with buildPe.
        if (withGame)
            writeBytes(game, "MZ");
        // [main] stands between the two servers on purpose: a listing has to pass over it and
        // still keep the order of the others.
        writeBytes(settings, "[First realm]\r\nAddress=127.0.0.1:1\r\n[main]\r\nwowpath=" + game.string() +
                                 "\r\n[Second realm]\r\nAddress=127.0.0.1:3724\r\n");
    }
    // Puts --settings in front of the test's own arguments, so the program never looks for the
    // player's real settings file. PATH must be set in the test's environment, since a string is
    // made from what getenv returns.
    Result kovrel(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--settings", settings.string()});
        return run(kKovrel, arguments, {{"PATH", std::getenv("PATH")}});
    }
};

TEST(KovrelProgram, ListsTheServersInFileOrder)
{
    Installation install;
    const Result listed = install.kovrel({"--list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // The whole output is compared, so neither [main] nor a heading may appear among the names.
    EXPECT_EQ(listed.out, "First realm\nSecond realm\n");
    EXPECT_EQ(listed.err, "");
}

TEST(KovrelProgram, PlaysAServerAsThePlayButtonDoes)
{
    Installation install;
    const Result played =
        install.kovrel({"--play", "second REALM"});  // names match as the store matches them
    EXPECT_EQ(played.status, 0) << played.err;
    // The file holds just this command, with the port and without a line ending; later tests
    // compare the same exact bytes.
    EXPECT_EQ(readBytes(install.game.parent_path() / "realmlist.wtf"), "set realmlist 127.0.0.1:3724");
    // The game is a process of its own, which Kovrel does not wait for to the end, so its record
    // may appear after Kovrel has exited and is waited for.
    const std::string recorded = waitForMarker(install.wine.marker());
    EXPECT_NE(recorded.find(install.game.string() + "\n"), std::string::npos) << recorded;
    // The game's streams are not the pipes this test reads Kovrel's output
    // from: its input is /dev/null, its output and errors go to the start log.
    const auto streams = recorded.find("streams=/dev/null pipe:[");
    // Must stop the test here: the positions computed next make no sense when nothing was found.
    ASSERT_NE(streams, std::string::npos) << recorded;
    const auto from = streams + std::string_view("streams=/dev/null ").size();
    // Cuts out the name of the output stream, up to the next space. From "streams=/dev/null
    // pipe:[71] pipe:[71]" it takes "pipe:[71]".
    const std::string pipe = recorded.substr(from, recorded.find(' ', from) - from);
    // The same name must follow twice, for output and errors. run() gives Kovrel two different
    // pipes, so a game that had simply inherited them would show two different names.
    EXPECT_NE(recorded.find("streams=/dev/null " + pipe + " " + pipe + "\n"), std::string::npos) << recorded;
    EXPECT_TRUE(fs::exists(install.folder / "start.log"));
}

// A Config.wtf of a terabyte (sparse: it takes no room) is refused by name,
// never read into memory: --check and --play exit 1 and nothing is written.
TEST(KovrelProgram, AFileTooLargeIsRefusedByName)
{
    Installation install;
    const fs::path config = install.game.parent_path() / "WTF" / "Config.wtf";
    fs::create_directories(config.parent_path());
    writeBytes(config, "SET realmList \"old.example.org\"\r\n");
    fs::resize_file(config, std::uintmax_t{1} << 40);
    // The size in the message is 2^40 bytes divided by 2^20, which gives 1048576.
    const std::string tooLarge = config.string() + " is too large (1048576 MB)";

    const Result checked = install.kovrel({"--check", "Second realm"});
    EXPECT_EQ(checked.status, 1) << checked.err;
    // --check reports the file on standard output, as part of its findings about the places, while
    // --play below gives it as an error on standard error.
    EXPECT_NE(checked.out.find(tooLarge), std::string::npos) << checked.out;

    const Result played = install.kovrel({"--play", "Second realm"});
    EXPECT_EQ(played.status, 1);
    EXPECT_EQ(played.err, "kovrel: " + tooLarge + "\n");
    // Play writes realmlist.wtf too, so its absence shows that the size was found out before the
    // first write, not halfway through.
    EXPECT_FALSE(fs::exists(install.game.parent_path() / "realmlist.wtf"));
    EXPECT_FALSE(fs::exists(install.wine.marker()));

    // The same for a realmlist.wtf of a terabyte, though Play never reads it:
    // its old bytes would be kept while it is written.
    fs::remove(config);
    // With Config.wtf removed, this is the one oversized file left, so the refusal can only be
    // about it.
    const fs::path realmlist = install.game.parent_path() / "realmlist.wtf";
    writeBytes(realmlist, "set realmlist old.example.org");
    fs::resize_file(realmlist, std::uintmax_t{1} << 40);
    const Result fixed = install.kovrel({"--fix", "--check", "Second realm"});
    EXPECT_EQ(fixed.status, 1);
    EXPECT_NE(fixed.err.find(realmlist.string() + " is too large (1048576 MB)"), std::string::npos)
        << fixed.err;
    // The size is unchanged, so --fix neither replaced nor shortened the file it refused.
    EXPECT_EQ(fs::file_size(realmlist), std::uintmax_t{1} << 40);
}

// A Wine that cannot run the game ends at once: --play says so with what it
// wrote, and exits 1, though the files were written.
TEST(KovrelProgram, PlayFailsWhenTheProgramEndsAtOnce)
{
    Installation install;
    writeBytes(install.folder / "bin" / "wine",
               "#!/bin/sh\necho 'wine: could not load kernel32.dll, status c0000135' >&2\nexit 53\n");
    const Result played = install.kovrel({"--play", "Second realm"});
    EXPECT_EQ(played.status, 1);
    // Here the failure shows only after the game was started, so the address is already written. A
    // program that cannot be started at all is refused earlier, before any write; see
    // AFailedStartIsReported.
    EXPECT_EQ(readBytes(install.game.parent_path() / "realmlist.wtf"), "set realmlist 127.0.0.1:3724");
    // Compared whole, so the order counts too: the general message, how the program ended, its
    // last words, the advice for this kind of prefix, and where the full log is.
    EXPECT_EQ(
        played.err,
        "kovrel: Unable to execute WoW or preloader/C-D.\n"
        "kovrel: " +
            install.game.string() +
            " ended at once with exit status 53.\n"
            "kovrel: It wrote last:\n"
            "kovrel: wine: could not load kernel32.dll, status c0000135\n"
            "kovrel: This Wine prefix was made without Wine's 32-bit part, and installing it later "
            "does not mend the prefix: make a new prefix for this game (README, \"32-bit Wine on Debian\").\n"
            "kovrel: All it wrote is kept in " +
            (install.folder / "start.log").string() + ".\n");
}

// A 3.3.5 client in two locales, run in deDE, whose deDE realmlist names
// another server: --check reports it and exits 1, --check --fix makes every
// place right without starting the game, and --check then exits 0.
TEST(KovrelProgram, CheckReportsAStalePlaceAndFixMakesThemRightWithoutStartingTheGame)
{
    Installation install;
    const fs::path folder = install.game.parent_path();
    PeOptions pe;
    // The version is read from the executable, so a whole one is built in place of the two letters
    // Installation writes.
    pe.fileVersion = {3, 3, 5, 12340};
    writeBytes(install.game, buildPe(pe).bytes);
    writeBytes(folder / "realmlist.wtf", "set realmlist 127.0.0.1:3724");
    writeBytes(folder / "Data" / "enUS" / "realmlist.wtf", "set realmlist 127.0.0.1:3724");
    writeBytes(folder / "Data" / "deDE" / "realmlist.wtf", "set realmlist old.example.org\r\n");
    writeBytes(folder / "WTF" / "Config.wtf", "SET locale \"deDE\"\r\n");
    // Kept to show at the end that neither checking nor fixing touches the settings file.
    const std::string settingsBefore = readBytes(install.settings);

    const Result stale = install.kovrel({"--check", "second realm"});
    EXPECT_EQ(stale.status, 1) << stale.err;
    EXPECT_NE(stale.out.find("* Data/deDE/realmlist.wtf: old.example.org (stale)\n"), std::string::npos)
        << stale.out;
    EXPECT_NE(stale.out.find("  Data/enUS/realmlist.wtf: 127.0.0.1:3724 (points here)\n"), std::string::npos)
        << stale.out;
    // The three places are the realmlist.wtf beside the game and those of enUS and deDE; only the
    // last names another server. Config.wtf has no realmList line and is not counted.
    EXPECT_NE(stale.out.find("1 of 3 places does not point at Second realm."), std::string::npos)
        << stale.out;
    // Byte for byte as before, with its line ending: --check without --fix only reads.
    EXPECT_EQ(readBytes(folder / "Data" / "deDE" / "realmlist.wtf"), "set realmlist old.example.org\r\n");

    const Result fixed = install.kovrel({"--check", "Second realm", "--fix"});
    EXPECT_EQ(fixed.status, 0) << fixed.err << fixed.out;
    EXPECT_NE(fixed.out.find("Every place points at Second realm."), std::string::npos) << fixed.out;
    // The fix replaces the whole content, so the old line ending is gone as well.
    EXPECT_EQ(readBytes(folder / "Data" / "deDE" / "realmlist.wtf"), "set realmlist 127.0.0.1:3724");
    EXPECT_FALSE(fs::exists(install.wine.marker())) << "the game was started";

    // Run once more without --fix, so that the 0 comes from what is now in the files and not from
    // the run that repaired them.
    EXPECT_EQ(install.kovrel({"--check", "Second realm"}).status, 0);
    EXPECT_EQ(readBytes(install.settings), settingsBefore);
}

// Tells apart the two kinds of failure: 1 when the check ran into something wrong with the places
// or the game, 2 when the command itself could not be carried out as given.
TEST(KovrelProgram, CheckExitStatuses)
{
    Installation install;
    // A modern client whose portal still names the default.
    PeOptions pe;
    pe.fileVersion = {7, 3, 5, 26972};
    writeBytes(install.game, buildPe(pe).bytes);
    const fs::path folder = install.game.parent_path();
    writeBytes(folder / "realmlist.wtf", "set realmlist 127.0.0.1:3724");
    // realmlist.wtf and the realmList line already name the server, which leaves the portal as the
    // only possible cause of status 1.
    writeBytes(folder / "WTF" / "Config.wtf", "SET realmList \"127.0.0.1:3724\"\r\nSET portal \"us\"\r\n");
    const Result portal = install.kovrel({"--check", "Second realm"});
    EXPECT_EQ(portal.status, 1);
    EXPECT_NE(portal.out.find("* WTF/Config.wtf: SET portal: us (stale)\n"), std::string::npos) << portal.out;

    // Three usage errors: a server that is not in the list, --fix without --check, and two
    // commands at once.
    EXPECT_EQ(install.kovrel({"--check", "Third realm"}).status, 2);
    EXPECT_EQ(install.kovrel({"--fix"}).status, 2);
    EXPECT_EQ(install.kovrel({"--check", "Second realm", "--play", "Second realm"}).status, 2);
    // A place that cannot be read: a folder where the realmlist should be.
    fs::remove(folder / "realmlist.wtf");
    fs::create_directories(folder / "realmlist.wtf");
    // One place that cannot be read does not stop the report: it is listed with its reason, and
    // the status is 1.
    const Result unreadable = install.kovrel({"--check", "Second realm"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_NE(unreadable.out.find("realmlist.wtf: (nothing) (unreadable: "), std::string::npos)
        << unreadable.out;
    // Removed last, because the checks above need the game's version to know which places to look
    // at.
    fs::remove(install.game);
    const Result missing = install.kovrel({"--check", "Second realm"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "kovrel: " + install.game.string() + " does not exist!\n");
    EXPECT_FALSE(fs::exists(install.wine.marker()));
}

TEST(KovrelProgram, ImportAndExportCarryNamesAddressesAndCommentsOnly)
{
    Installation install;
    const fs::path list = install.folder / "list.txt";
    // Holds one of each thing an import must tell apart: names and comments that belong to the
    // next address, a key that must not be carried over, a realmlist line that is commented out,
    // and a portal line that counts as an address. "Second realm" is already listed with another
    // address, so the new one is added as "Second realm (2)".
    writeBytes(list, "# Name: Shared\n# Comment: from a forum\nset realmlist shared.example.org\n"
                     "Preloader=/tmp/evil.sh\n#set realmlist old.example.org\n# Name: Second realm\n"
                     "SET portal \"logon.example.org:3724\"\n");
    const Result imported = install.kovrel({"--import", list.string()});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "Added Shared\nAdded Second realm (2)\n");
    EXPECT_EQ(install.kovrel({"--list"}).out, "First realm\nSecond realm\nShared\nSecond realm (2)\n");
    // Looks for a piece of the Preloader value anywhere in the settings, so it would be found
    // under whatever key it had been stored.
    EXPECT_EQ(readBytes(install.settings).find("evil"), std::string::npos);
    // The same list again adds nothing, and says why.
    const Result again = install.kovrel({"--import", list.string()});
    EXPECT_EQ(again.status, 0) << again.err;
    // The second entry is recognised although it was stored as "Second realm (2)", so a match on
    // the stored name alone would not be enough.
    EXPECT_EQ(again.out, "2 already in your list\n");
    EXPECT_EQ(again.err, "");

    const fs::path exported = install.folder / "exported.txt";
    EXPECT_EQ(install.kovrel({"--export", exported.string()}).status, 0);
    const std::string text = readBytes(exported);
    // The export ends its lines with "\r\n" although the imported list used "\n": the text is
    // written anew from the settings, not copied.
    EXPECT_NE(text.find("# Name: Shared\r\n# Comment: from a forum\r\nset realmlist shared.example.org\r\n"),
              std::string::npos)
        << text;
    // A list that is not there is a failure of the work, status 1, not a usage error.
    EXPECT_EQ(install.kovrel({"--import", (install.folder / "nothing-here.txt").string()}).status, 1);
}

TEST(KovrelProgram, AnUnknownServerIsAUsageErrorAndWritesNothing)
{
    Installation install;
    // Taken before the run, so that even a rewrite of the settings that kept the same servers but
    // changed a byte would be noticed.
    const std::string before = readBytes(install.settings);
    const Result played = install.kovrel({"--play", "Third realm"});
    EXPECT_EQ(played.status, 2);
    EXPECT_NE(played.err.find("Third realm"), std::string::npos) << played.err;
    EXPECT_FALSE(fs::exists(install.game.parent_path() / "realmlist.wtf"));
    EXPECT_EQ(readBytes(install.settings), before);
    EXPECT_FALSE(fs::exists(install.wine.marker()));
}

TEST(KovrelProgram, AServerWithoutAnAddressIsNotPlayed)
{
    Installation install;
    // Replaces the installation's settings with a server that has a comment but no Address line.
    // The game exists, so the missing address is the only reason left to refuse.
    writeBytes(install.settings,
               "[main]\r\nwowpath=" + install.game.string() + "\r\n[Realm]\r\nComments=x\r\n");
    const Result played = install.kovrel({"--play", "Realm"});
    EXPECT_EQ(played.status, 1);
    EXPECT_EQ(played.err, "kovrel: Server Realm has no address; give it one with Edit.\n");
    EXPECT_FALSE(fs::exists(install.game.parent_path() / "realmlist.wtf"));
    EXPECT_FALSE(fs::exists(install.wine.marker()));
}

TEST(KovrelProgram, AMissingGameIsReportedInTheProgramsWords)
{
    // Only the game file is left out. The settings name it and the server has an address, so the
    // message must be about the game.
    Installation install(false);
    const Result played = install.kovrel({"--play", "Second realm"});
    EXPECT_EQ(played.status, 1);
    EXPECT_EQ(played.err, "kovrel: " + install.game.string() + " does not exist!\n");
}

TEST(KovrelProgram, AFailedStartIsReported)
{
    Installation install;
    // The preloader is a plain text file without execute permission, which can be found out before
    // starting anything. That is why realmlist.wtf must not exist afterwards.
    writeBytes(install.settings, "[main]\r\nwowpath=" + install.game.string() +
                                     "\r\n[Realm]\r\nAddress=127.0.0.1\r\nPreloader=" +
                                     (install.folder / "readme.txt").string() + "\r\n");
    writeBytes(install.folder / "readme.txt", "not a program");
    const Result played = install.kovrel({"--play", "Realm"});
    EXPECT_EQ(played.status, 1);
    EXPECT_EQ(
        played.err,
        "kovrel: Unable to execute WoW or preloader/C-D.\nkovrel: not a program (no execute permission)\n");
    EXPECT_FALSE(fs::exists(install.game.parent_path() / "realmlist.wtf"))
        << "written before the start was refused";
}

// Refusals found before anything is written: a 32-bit game for a Wine without
// its 32-bit part, and a game that is running (it would rewrite Config.wtf).
TEST(KovrelProgram, PlayRefusesBeforeWriting)
{
    const struct {
        const char* name;
        bool running;
        std::string err;  // "<game>" stands for the game's path
    } cases[] = {
        {"a 32-bit game without Wine's 32-bit part", false,
         "kovrel: Unable to execute WoW or preloader/C-D.\n"
         "kovrel: This 32-bit game needs the 32-bit part of Wine: dpkg --add-architecture i386 && apt update "
         "&& apt "
         "install wine32:i386\n"},
        {"a running game", true,
         "kovrel: <game> is running; it rewrites WTF/Config.wtf when it exits. Close it first.\n"},
    };
    for (const auto& c : cases) {
        Installation install;
        // A whole 32-bit executable, because the first refusal depends on what the game's headers
        // say.
        writeBytes(install.game, kovrel::testing::buildPe().bytes);
        const fs::path wine = install.folder / "usr" / "bin" / "wine";
        writeRecordingScript(wine, install.folder / "debian-wine.marker");
        // An ELF file begins with 0x7f and "ELF"; the next byte is 2 for 64-bit and 1 for 32-bit.
        // The first byte is a literal of its own because E is a hexadecimal digit and "\x7fELF"
        // would read it as part of the escape.
        writeBytes(install.folder / "usr" / "lib" / "wine" / "wine64", std::string("\x7f") + "ELF\x02");
        // The running case gets the 32-bit loader as well. Without it the refusal of the first
        // case would apply, and the check for a running game would not be what is tested.
        if (c.running)
            writeBytes(install.folder / "usr" / "lib" / "wine" / "wine", std::string("\x7f") + "ELF\x01");
        writeBytes(install.settings, "[main]\r\nwowpath=" + install.game.string() + "\r\nWine=" +
                                         wine.string() + "\r\n[Realm]\r\nAddress=127.0.0.1:3724\r\n");
        // Optional, as only one case needs a running game, and declared outside the if so that the
        // process lives until the end of the round, past the run of Kovrel.
        std::optional<RunningProgram> game;
        if (c.running) {
            RunningProgramOptions options;
            // The process carries the game's full path as its name, by which it can be taken for
            // this game and not for another Wow.exe.
            options.name = install.game.string();
            game.emplace(options);
            ASSERT_TRUE(game->started()) << c.name;
        }

        const Result played = install.kovrel({"--play", "Realm"});

        std::string err = c.err;
        // 6 is the length of "<game>". The path differs in each round, so it is filled in here and
        // not in the table.
        if (const auto at = err.find("<game>"); at != std::string::npos)
            err.replace(at, 6, install.game.string());
        EXPECT_EQ(played.status, 1) << c.name;
        EXPECT_EQ(played.err, err) << c.name;
        EXPECT_FALSE(fs::exists(install.game.parent_path() / "realmlist.wtf")) << c.name;
        EXPECT_FALSE(fs::exists(install.folder / "debian-wine.marker")) << c.name;
    }
}

// What a player reads on the command line: every message begins with
// "kovrel: " and names options with their dashes; the exit status says what
// happened.
TEST(KovrelProgram, UsageHelpVersionAndMessages)
{
    // Each row is one command line. "-hv" is taken as -h and -v together, so the complaint names
    // -v, and the valid -h before it does not turn the result into help.
    const struct {
        std::vector<std::string> arguments;  // "<missing>" stands for a file that is not there
        int status;
        std::string out;  // the start of standard output; empty: none at all
        std::string err;  // standard error, whole; "...": only its start
    } cases[] = {
        {{"--version"}, 0, "Kovrel 1.04\n", ""},
        {{"--help"}, 0, "Usage: kovrel [options]\n", ""},
        {{"--bogus"}, 2, "", "kovrel: unknown option '--bogus'\n\nUsage: kovrel [options]\n..."},
        {{"-hv"}, 2, "", "kovrel: unknown option '-v'\n\nUsage: kovrel [options]\n..."},
        {{"--play"}, 2, "", "kovrel: missing value after '--play'\n\n..."},
        {{"--list", "--play", "x"}, 2, "", "kovrel: --list and --play cannot be used together\n\n..."},
        {{"stray"}, 2, "", "kovrel: unexpected argument 'stray'\n\n..."},
        // A settings file named outright that is not there: a misspelt name.
        {{"--settings", "<missing>", "--list"},
         1,
         "",
         "kovrel: the settings file <missing> does not exist\n"},
        {{"--settings", "<missing>", "--play", "Realm"},
         1,
         "",
         "kovrel: the settings file <missing> does not exist\n"},
        // Without options the window opens, which needs a display; the
        // player is told what works without one.
        {{},
         1,
         "",
         "kovrel: cannot open a window: no display\n"
         "kovrel: without a window, 'kovrel --list' lists the servers and 'kovrel --play <name>' plays "
         "one\n"},
        {{"--settings", "<missing>"},
         1,
         "",
         "kovrel: cannot open a window: no display\n"
         "kovrel: without a window, 'kovrel --list' lists the servers and 'kovrel --play <name>' plays "
         "one\n"},
    };
    // The folder exists but the file in it does not, so the errors are about the file alone.
    TempFolder folder;
    const fs::path missing = folder / "misspelt.ini";
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // Works on a copy, as the table is constant. Every "<missing>" among the arguments is
        // replaced, while in the expected message the first one is enough.
        for (std::string& argument : arguments) {
            if (argument == "<missing>")
                argument = missing.string();
        }
        std::string err = c.err;
        if (const auto at = err.find("<missing>"); at != std::string::npos)
            err.replace(at, 9, missing.string());
        const Result result = run(kKovrel, arguments);
        // Names the row in a failure message. The row without arguments needs a word of its own,
        // since back() must not be called on an empty vector.
        const std::string name = arguments.empty() ? "(none)" : arguments.back();
        EXPECT_EQ(result.status, c.status) << name;
        // An empty expectation has to be compared for equality: every text starts with the empty
        // one, so starts_with would accept any output.
        if (c.out.empty())
            EXPECT_EQ(result.out, "") << name;
        else
            EXPECT_TRUE(result.out.starts_with(c.out)) << result.out;
        // The three dots are cut off and the rest must be the beginning of the output, which keeps
        // the table free of the whole help text.
        if (err.ends_with("..."))
            EXPECT_TRUE(result.err.starts_with(err.substr(0, err.size() - 3))) << result.err;
        else
            EXPECT_EQ(result.err, err) << name;
        // Neither --list, --play nor the window that did not open made the file.
        EXPECT_FALSE(fs::exists(missing)) << name;
    }
}

// The help names the settings file the program would use, the exit
// statuses and the manual page.
TEST(KovrelProgram, TheHelpNamesTheSettingsFileTheExitStatusesAndTheManual)
{
    TempFolder folder;
    const fs::path prefix = installedCopy(folder.path());
    // Deliberately not created: the checks at the end of each round look for folders the program
    // might have made under it.
    const fs::path home = folder / "home";
    // An empty XDG_CONFIG_HOME removes the variable, as run() does for any empty value, so the
    // first row falls back to .config under HOME. The last row shows that --settings counts for
    // the help too, and that the file it names need not exist.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        fs::path settings;
    } cases[] = {
        {"installed, no XDG_CONFIG_HOME",
         {"--help"},
         {{"HOME", home.string()}, {"XDG_CONFIG_HOME", ""}},
         home / ".config" / "kovrel" / "kovrel.ini"},
        {"installed, XDG_CONFIG_HOME",
         {"--help"},
         {{"HOME", home.string()}, {"XDG_CONFIG_HOME", (folder / "xdg").string()}},
         folder / "xdg" / "kovrel" / "kovrel.ini"},
        {"named outright",
         {"--settings", "/somewhere/else.ini", "-h"},
         {{"HOME", home.string()}},
         "/somewhere/else.ini"},
    };
    for (const auto& c : cases) {
        const Result result = run(prefix / "bin" / "kovrel", c.arguments, c.environment);
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        // The line breaks on both sides make this a match of the whole line, so a longer path that
        // merely contains the expected one would fail.
        EXPECT_NE(result.out.find("\nSettings file: " + c.settings.string() + "\n"), std::string::npos)
            << c.name << "\n"
            << result.out;
        for (const char* line :
             {"\nExit status:\n", "\n  0  ", "\n  1  ", "\n  2  ", "\nManual: man kovrel\n"})
            EXPECT_NE(result.out.find(line), std::string::npos) << c.name << ": " << line;
        // The help only says where the settings would be; it makes no folder.
        EXPECT_FALSE(fs::exists(home / ".config")) << c.name;
        EXPECT_FALSE(fs::exists(folder / "xdg")) << c.name;
    }
}

// Where the settings live, for each kind of installation.
TEST(SettingsLocation, TheRuleAsATable)
{
    // Three layouts on disk: an installed prefix, a folder with its own kovrel.ini, and a bin
    // folder without share beside it. Only these have to exist, as the home and configuration
    // folders are plain text to the rule.
    TempFolder folder;
    const fs::path prefix = folder / "usr";
    writeBytes(prefix / "share" / "applications" / (std::string(kovrel::settings::kDesktopId) + ".desktop"),
               "");
    fs::create_directories(prefix / "bin");
    writeBytes(folder / "portable" / "kovrel.ini", "[main]\r\n");
    fs::create_directories(folder / "build" / "bin");
    // The rows go by precedence. The last two use the same folder and differ only in whether it
    // can be written: if so, the settings stay beside the executable, if not, they move to the
    // configuration folder.
    const struct {
        const char* name;
        fs::path executableFolder;
        std::string xdg;
        bool writable;
        fs::path expected;
    } cases[] = {
        {"a file beside the executable wins", folder / "portable", "/xdg", false,
         folder / "portable" / "kovrel.ini"},
        {"installed layout", prefix / "bin", "/xdg", true, "/xdg/kovrel/kovrel.ini"},
        {"installed layout, no XDG_CONFIG_HOME", prefix / "bin", "", true,
         "/home/p/.config/kovrel/kovrel.ini"},
        {"a relative XDG_CONFIG_HOME is ignored", prefix / "bin", "relative", true,
         "/home/p/.config/kovrel/kovrel.ini"},
        {"a folder that cannot be written", folder / "build" / "bin", "/xdg", false,
         "/xdg/kovrel/kovrel.ini"},
        {"a build folder (bin without share)", folder / "build" / "bin", "/xdg", true,
         folder / "build" / "bin" / "kovrel.ini"},
    };
    for (const auto& c : cases) {
        // The writable flag is given and not found out from the folder, so the result does not
        // depend on the rights of the user running the tests.
        kovrel::settings::SettingsPlaces places{c.executableFolder, c.xdg, "/home/p", c.writable};
        EXPECT_EQ(kovrel::settings::settingsFileFor(places), c.expected) << c.name;
    }
}

TEST(SettingsLocation, AnInstalledProgramKeepsItsSettingsInTheUsersConfiguration)
{
    TempFolder folder;
    const fs::path prefix = installedCopy(folder.path());
    const fs::path home = folder / "home";
    fs::create_directories(home);

    // First start: the folder is made, nothing else.
    Result listed =
        run(prefix / "bin" / "kovrel", {"--list"}, {{"HOME", home.string()}, {"XDG_CONFIG_HOME", ""}});
    // No settings file exists yet, and that is an empty list, not an error. Only a file named with
    // --settings has to be there already.
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(fs::is_directory(home / ".config" / "kovrel"));
    EXPECT_FALSE(fs::exists(prefix / "bin" / "kovrel.ini"));

    // Placed in XDG_CONFIG_HOME while the folder made under HOME by the first start is still
    // there, so the listing shows which of the two is used.
    writeBytes(folder / "xdg" / "kovrel" / "kovrel.ini",
               "[main]\r\n[From the configuration]\r\nAddress=x\r\n");
    listed = run(prefix / "bin" / "kovrel", {"--list"},
                 {{"HOME", home.string()}, {"XDG_CONFIG_HOME", (folder / "xdg").string()}});
    EXPECT_EQ(listed.out, "From the configuration\n");

    // A kovrel.ini beside the executable always wins.
    writeBytes(prefix / "bin" / "kovrel.ini", "[main]\r\n[Portable]\r\nAddress=x\r\n");
    listed = run(prefix / "bin" / "kovrel", {"--list"},
                 {{"HOME", home.string()}, {"XDG_CONFIG_HOME", (folder / "xdg").string()}});
    EXPECT_EQ(listed.out, "Portable\n");
}

// A settings file that is there but cannot be read is an error, never an
// empty list; the file stays as it was.
TEST(KovrelProgram, ASettingsFileThatCannotBeReadIsAnError)
{
    // Things that exist at the path but are no ordinary file. They must be refused before reading:
    // opening a FIFO that nobody writes to blocks, and /dev/zero has no end.
    const struct {
        const char* name;
        // Given the round's own folder, in which it makes what it needs; the device needs nothing
        // and ignores it.
        std::function<fs::path(const fs::path&)> make;  // returns the settings path to name
        std::string reason;
    } cases[] = {
        {"a folder",
         [](const fs::path& folder) {
             fs::create_directories(folder / "kovrel.ini");
             return folder / "kovrel.ini";
         },
         "not a regular file"},
        {"a FIFO",
         [](const fs::path& folder) {
             ::mkfifo((folder / "kovrel.ini").c_str(), 0644);
             return folder / "kovrel.ini";
         },
         "not a regular file"},
        {"a device", [](const fs::path&) { return fs::path("/dev/zero"); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const fs::path settings = c.make(folder.path());
        // Both commands read the settings first, so even --play with a server that exists nowhere
        // must report the file and not the name.
        for (const char* option : {"--list", "--play"}) {
            std::vector<std::string> arguments{"--settings", settings.string(), option};
            if (std::string(option) == "--play")
                arguments.push_back("Realm");
            const Result result = run(kKovrel, arguments);
            EXPECT_EQ(result.status, 1) << c.name << " " << option;
            EXPECT_EQ(result.out, "") << c.name;
            EXPECT_EQ(result.err, "kovrel: cannot read " + settings.string() + ": " + c.reason + "\n")
                << c.name << " " << option;
        }
    }

    // Unreadable for the player, who runs Kovrel as an ordinary user.
    Installation install;
    // The program runs as another user below, who must be able to reach the file through this
    // folder; otherwise the folder, not the file, would be the reason for the refusal.
    fs::permissions(install.folder.path(), fs::perms::all);
    fs::permissions(install.settings, fs::perms::none);
    // Even the owner has no right to read the file now, so the right is given for the moment of
    // reading and taken away again before the program runs.
    const std::string before = [&] {
        fs::permissions(install.settings, fs::perms::owner_read);
        std::string bytes = readBytes(install.settings);
        fs::permissions(install.settings, fs::perms::none);
        return bytes;
    }();
    // setpriv changes to an unprivileged user and group and then becomes the program. Root may
    // read a file whatever its permissions, so without this step a test run as root would see no
    // error. Changing the user needs that privilege itself.
    const Result listed =
        run("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", kKovrel.string(),
                                 "--settings", install.settings.string(), "--list"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.err, "kovrel: cannot read " + install.settings.string() + ": Permission denied\n");
    fs::permissions(install.settings, fs::perms::owner_read);
    EXPECT_EQ(readBytes(install.settings), before);
}

// Names and paths are bytes: a server or a settings file whose name is not
// valid UTF-8 can still be named.
TEST(KovrelProgram, NamesAndPathsAreTakenAsBytes)
{
    Installation install;
    // 0xe1 here, like 0xe9 in the server's name, would begin a longer sequence in UTF-8, but an
    // ordinary letter follows, so neither text is valid. A conversion on the way would lose the
    // byte and with it the file or the server.
    const fs::path settings = install.folder / "n\xe1stroje.ini";
    writeBytes(settings,
               "[main]\r\nwowpath=" + install.game.string() + "\r\n[Sv\xe9t]\r\nAddress=127.0.0.9\r\n");
    const Result listed = run(kKovrel, {"--settings", settings.string(), "--list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "Sv\xe9t\n");
    // The ASCII letters differ in case from the stored name while the byte 0xe9 is the same. The
    // settings are given in the joined form "--settings=" this time.
    const Result played = run(kKovrel, {"--settings=" + settings.string(), "--play", "sv\xe9T"},
                              {{"PATH", std::getenv("PATH")}});
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(readBytes(install.game.parent_path() / "realmlist.wtf"), "set realmlist 127.0.0.9");
}

// Past a file size limit the write fails with its reason; the program is not killed.
TEST(KovrelProgram, AFileSizeLimitIsAnErrorNotADeath)
{
    Installation install;
    // prlimit sets the limit and then becomes the program, so the status is Kovrel's own. The line
    // to be written has 28 bytes, over the limit of 4. By default the system ends such a process
    // with a signal, which run() would report as -1; status 1 with a message shows that the write
    // itself failed and was handled.
    const Result played = run(
        "/usr/bin/prlimit",
        {"--fsize=4", kKovrel.string(), "--settings", install.settings.string(), "--play", "Second realm"},
        {{"PATH", std::getenv("PATH")}});
    EXPECT_EQ(played.status, 1) << played.err;
    EXPECT_EQ(played.err, "kovrel: Unable to write " +
                              (install.game.parent_path() / "realmlist.wtf").string() + ": File too large\n");
}

}  // namespace
