#include "launch/program_start.h"
#include "launch/realmlist.h"
#include "support/process_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace kovrel::launch;
using namespace kovrel::testing;

namespace {

TEST(Realmlist, GoesIntoTheGameExecutablesFolder)
{
    EXPECT_EQ(realmlistPath("/games/World of Warcraft/Wow.exe"),
              fs::path("/games/World of Warcraft/realmlist.wtf"));
    EXPECT_EQ(realmlistPath("/Wow.exe"), fs::path("/realmlist.wtf"));
    EXPECT_EQ(realmlistPath("Wow.exe"), fs::path("realmlist.wtf"));
    EXPECT_EQ(gameFolder("/games/wow/Wow.exe"), "/games/wow/");
}

TEST(Realmlist, IsOneLineWithoutLineEndReplacingWhatWasThere)
{
    TempFolder folder;
    const auto file = folder / "realmlist.wtf";
    writeRealmlist(file, "127.0.0.10:80");
    EXPECT_EQ(readBytes(file), "set realmlist 127.0.0.10:80");

    writeBytes(
        file,
        "set realmlist old.example\r\nset patchlist old.example\r\n# a much longer previous content\r\n");
    writeRealmlist(file, "127.0.0.1");
    EXPECT_EQ(readBytes(file), "set realmlist 127.0.0.1");
}

TEST(Realmlist, ALinkedFileStaysALink)
{
    TempFolder folder;
    writeBytes(folder / "shared" / "realmlist.wtf", "set realmlist old");
    if (!makeLink(folder / "shared" / "realmlist.wtf", folder / "realmlist.wtf"))
        GTEST_SKIP() << "links to files cannot be made here (Windows without the privilege)";
    writeRealmlist(folder / "realmlist.wtf", "new");
    EXPECT_TRUE(linksTo(folder / "realmlist.wtf", folder / "shared" / "realmlist.wtf"));
    EXPECT_EQ(readBytes(folder / "shared" / "realmlist.wtf"), "set realmlist new");
}

TEST(Realmlist, AFileThatCannotBeWrittenNamesItselfAndTheReason)
{
    TempFolder folder;
    fs::create_directory(folder / "realmlist.wtf");
    writeBytes(folder / "file", "x");
#ifdef _WIN32
    const std::pair<fs::path, std::string> cases[] = {
        {folder / "realmlist.wtf", "not a regular file"},
        {folder / "missing" / "realmlist.wtf", std::system_category().message(ERROR_PATH_NOT_FOUND)},
    };
#else
    // A FIFO nobody reads would block an ordinary open for ever; one that is
    // read, and a device, would swallow the line.
    ASSERT_TRUE(makeFifo(folder / "fifo.wtf"));
    fs::create_symlink(folder / "fifo.wtf", folder / "link to fifo.wtf");
    fs::create_symlink("/dev/null", folder / "device.wtf");
    const std::pair<fs::path, std::string> cases[] = {
        {folder / "realmlist.wtf", "Is a directory"},
        {folder / "missing" / "realmlist.wtf", "No such file or directory"},
        {folder / "fifo.wtf", "not a regular file"},
        {folder / "link to fifo.wtf", "not a regular file"},
        {folder / "device.wtf", "not a regular file"},
        {folder / "file" / "realmlist.wtf", "Not a directory"},
    };
#endif
    for (const auto& [file, reason] : cases) {
        try {
            writeRealmlist(file, "x");
            ADD_FAILURE() << "no error for " << file;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write " + file.string() + ": " + reason);
        }
    }
}

// Folders with accented, Czech and Japanese names: the path reaches the
// system whole, never as bytes in another encoding.
TEST(Realmlist, IsWrittenUnderFoldersWithAnyName)
{
    TempFolder folder;
    for (const char8_t* name :
         {u8"Jeux \u00e9t\u00e9", u8"Hry \u0159\u00ed\u0161e", u8"\u30b2\u30fc\u30e0"}) {
        const fs::path game = folder.path() / fs::path(name);
        fs::create_directories(game);
        writeRealmlist(game / "realmlist.wtf", "127.0.0.1");
        EXPECT_EQ(readBytes(game / "realmlist.wtf"), "set realmlist 127.0.0.1");
    }
#ifdef _WIN32
    // The settings hold paths in the system's 8-bit code page.
    if (GetACP() != 1252)
        GTEST_SKIP() << "the code page here is " << GetACP() << ", not Western (1252)";
    const std::string ansi = folder.path().string() + "\\Jeux \xe9t\xe9\\Wow.exe";
    EXPECT_EQ(realmlistPath(ansi), folder.path() / fs::path(u8"Jeux \u00e9t\u00e9") / "realmlist.wtf");
#endif
}

// The command a file would be started with; nullopt when it is refused.
std::optional<std::vector<std::string>> commandFor(const fs::path& file)
{
    const StartPlan plan = planStart(file);
    if (!plan.refusal.empty())
        return std::nullopt;
    return plan.command;
}

#ifdef _WIN32

// Only programs start: a document or a folder would open in whatever the
// system associates with it, and count as a started game.
TEST(ProgramStart, OnlyProgramsAndBatchFilesStart)
{
    TempFolder folder;
    writeBytes(folder / "notes.txt", "plain");
    fs::create_directories(folder / "a folder");
    writeBytes(folder / "Wow.exe", "not really a program");
    EXPECT_EQ(commandFor(folder / "notes.txt"), std::nullopt);
    EXPECT_EQ(commandFor(folder / "a folder"), std::nullopt);
    EXPECT_NE(startProgram(folder / "notes.txt"), "");
    EXPECT_NE(startProgram(folder / "a folder"), "");
    EXPECT_NE(startProgram(folder / "Wow.exe"), "");  // known at once: no start
    EXPECT_NE(startProgram(folder / "missing.exe"), "");
    writeBytes(folder / "100%.bat", "@echo off\r\n");
    EXPECT_EQ(commandFor(folder / "100%.bat"), std::nullopt) << "cmd.exe would expand the %";
}

TEST(ProgramStart, StartsExactlyTheNamedProgram)
{
    TempFolder folder;
    const fs::path game = folder.path() / fs::path(u8"World of & Warcraft \u00e9") / "Wow.exe";
    fs::create_directories(game.parent_path());
    fs::copy_file(KOVREL_RECORDING_GAME, game);
    ASSERT_EQ(startProgram(game), "");
    fs::path marker = game;
    marker += ".marker";
    const std::string recorded = waitForMarker(marker);
    EXPECT_FALSE(recorded.empty()) << "the program did not run";
}

#else

// Which command starts which file.
TEST(ProgramStart, CommandsByKindOfFile)
{
    TempFolder folder;
    StandInWine wine(folder);
    const auto wineExe = (folder / "bin" / "wine").string();
    const auto make = [&](const char* name, const std::string& bytes, bool executable) {
        const auto path = folder / "game dir" / name;
        writeBytes(path, bytes);
        fs::permissions(path, executable ? fs::perms(0755) : fs::perms(0644));
        return path;
    };
    const auto script = make("start.sh", "#!/bin/sh\n", true);
    const auto exe = make("Wow.exe", "anything", false);
    const auto upper = make("WOW.EXE", "anything", false);
    const auto com = make("tool.com", "anything", false);
    const auto mz = make("Wow", "MZ\x90", false);
    const auto bat = make("Launch.bat", "@echo off\r\n", false);
    const auto text = make("notes.txt", "plain", false);

    using Command = std::optional<std::vector<std::string>>;
    EXPECT_EQ(commandFor(script), Command({script.string()}));
    EXPECT_EQ(commandFor(exe), Command({wineExe, exe.string()}));
    EXPECT_EQ(commandFor(upper), Command({wineExe, upper.string()}));
    EXPECT_EQ(commandFor(com), Command({wineExe, com.string()}));
    EXPECT_EQ(commandFor(mz), Command({wineExe, mz.string()}));
    EXPECT_EQ(commandFor(bat), Command({wineExe, "cmd", "/c", bat.string()}));
    EXPECT_EQ(commandFor(text), std::nullopt);
    EXPECT_EQ(commandFor(folder / "game dir"), std::nullopt);
    EXPECT_EQ(commandFor(folder / "missing.exe"), std::nullopt);

    // A relative path becomes absolute, so "-name.exe" never reads as an option to wine.
    const auto cwd = fs::current_path();
    fs::current_path(folder / "game dir");
    make("-v.exe", "MZ", false);
    EXPECT_EQ(commandFor("-v.exe"), Command({wineExe, (fs::current_path() / "-v.exe").string()}));
    fs::current_path(cwd);
}

TEST(ProgramStart, NoWineOnPathMeansNoStart)
{
    TempFolder folder;
    writeBytes(folder / "Wow.exe", "MZ");
    const std::string oldPath = std::getenv("PATH");
    setEnvironment("PATH", (folder / "empty").string().c_str());
    EXPECT_EQ(commandFor(folder / "Wow.exe"), std::nullopt);
    EXPECT_EQ(startProgram(folder / "Wow.exe"), "Wine is not installed (no wine on PATH)");
    setEnvironment("PATH", oldPath.c_str());
}

TEST(ProgramStart, StartsExactlyTheNamedFileDetachedWithNoArguments)
{
    TempFolder folder;
    // Blanks, quotes and shell characters in the path run nothing else.
    const auto dir = folder / "World of $HOME; touch pwned & 'x'";
    const auto game = dir / "game `id`.sh";
    const auto marker = folder / "game.marker";
    writeRecordingScript(game, marker);
    ASSERT_EQ(startProgram(game), "");
    const std::string recorded = waitForMarker(marker);
    EXPECT_EQ(recorded.substr(0, recorded.find("ppid=")), game.string() + "\n");
    EXPECT_EQ(recorded.find("ppid=" + std::to_string(getpid()) + "\n"), std::string::npos)
        << "the game is still this process's child";
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(ProgramStart, WindowsProgramsGoThroughWine)
{
    TempFolder folder;
    StandInWine wine(folder);
    const auto game = folder / "Games & more" / "Wow.exe";
    writeBytes(game, "MZ");
    ASSERT_EQ(startProgram(game), "");
    const std::string recorded = waitForMarker(wine.marker());
    EXPECT_EQ(recorded.substr(0, recorded.find("ppid=")),
              (folder / "bin" / "wine").string() + "\n" + game.string() + "\n");
}

TEST(ProgramStart, AFailedExecIsKnownAtOnce)
{
    TempFolder folder;
    const auto broken = folder / "broken";
    writeBytes(broken, "neither a script nor a binary");
    fs::permissions(broken, fs::perms(0755));
    EXPECT_EQ(startProgram(broken), std::strerror(ENOEXEC));
    writeBytes(folder / "plain.txt", "not executable");
    EXPECT_EQ(startProgram(folder / "plain.txt"), "not a program (no execute permission)");
    EXPECT_EQ(startProgram(folder / "missing"), std::strerror(ENOENT));
    fs::create_directories(folder / "a folder");
    EXPECT_EQ(startProgram(folder / "a folder"), std::strerror(EISDIR));
}

#endif

}  // namespace
