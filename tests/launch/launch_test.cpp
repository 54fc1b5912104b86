#include "launch/program_start.h"
#include "launch/realmlist.h"
#include "support/file_size_limit.h"
#include "support/process_fixture.h"
#include "support/start_through_plan.h"
#include "text/path_text.h"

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

#ifndef _WIN32
// A write that fails part of the way (a full disk; here a size limit) leaves
// the file as it was: nothing is truncated before the new bytes are in.
TEST(Realmlist, AFailedWriteLeavesTheOldBytes)
{
    const std::string old = "set realmlist 127.0.0.1";
    const struct {
        const char* name;
        std::size_t limit;  // bytes the process may write into a file
    } cases[] = {{"nothing can be written", 0}, {"the write stops part of the way", old.size() + 4}};
    for (const auto& c : cases) {
        TempFolder folder;
        const auto file = folder / "realmlist.wtf";
        writeBytes(file, old);
        std::string message;
        {
            FileSizeLimit fullDisk(c.limit);
            try {
                writeRealmlist(file, "127.0.0.1:3724 and a good many bytes more");
            } catch (const std::runtime_error& error) {
                message = error.what();
            }
        }
        EXPECT_EQ(message, "Unable to write " + file.string() + ": File too large") << c.name;
        EXPECT_EQ(readBytes(file), old) << c.name;
    }
}
#endif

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

#ifdef _WIN32
// Some launchers leave realmlist.wtf hidden and system: an ordinary
// truncating open refuses such a file, and the player's attributes stay.
TEST(Realmlist, AHiddenSystemFileIsWrittenAndStaysHidden)
{
    TempFolder folder;
    const auto file = folder / "realmlist.wtf";
    writeBytes(file, "set realmlist old.example\r\n# a longer previous content\r\n");
    constexpr DWORD kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), kHiddenSystem));
    if ((GetFileAttributesW(file.c_str()) & kHiddenSystem) != kHiddenSystem)
        GTEST_SKIP() << "the attributes do not stay on this file system (Wine keeps them in extended "
                        "attributes)";
    writeRealmlist(file, "127.0.0.1");
    EXPECT_EQ(readBytes(file), "set realmlist 127.0.0.1");
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & kHiddenSystem, kHiddenSystem);
}

// Another program holding the file without sharing it (an editor, the
// game) is waited on for a moment, then reported with the system's reason;
// the file keeps its content.
TEST(Realmlist, AFileHeldWithoutSharingIsReportedWithTheSystemsReason)
{
    TempFolder folder;
    const auto file = folder / "realmlist.wtf";
    writeBytes(file, "set realmlist old.example");
    HANDLE holder =
        CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    std::string message;
    try {
        writeRealmlist(file, "127.0.0.1");
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    CloseHandle(holder);
    EXPECT_EQ(message, "Unable to write " + kovrel::text::textFromPath(file) + ": " +
                           std::system_category().message(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(readBytes(file), "set realmlist old.example");
    writeRealmlist(file, "127.0.0.1");
    EXPECT_EQ(readBytes(file), "set realmlist 127.0.0.1");
}
#endif

// The command a file would be started with; nullopt when it is refused.
std::optional<std::vector<std::string>> commandFor(const fs::path& file)
{
    const StartPlan plan = planStart(file);
    if (!plan.refusal.empty())
        return std::nullopt;
    return plan.command;
}

#ifdef _WIN32

// Any Windows call takes a full path of any length in this form.
std::wstring extendedForm(const fs::path& path)
{
    return L"\\\\?\\" + fs::absolute(path).wstring();
}

// A path's long form, for comparing paths given as short names.
std::wstring longName(const std::wstring& path)
{
    const std::wstring extended = extendedForm(path);
    std::wstring name(32768, L'\0');
    name.resize(GetLongPathNameW(extended.c_str(), name.data(), static_cast<DWORD>(name.size())));
    return name.starts_with(L"\\\\?\\") ? name.substr(4) : name;
}

bool samePath(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Makes the folders of a path of any length, and copies the stand-in game there.
void copyRecordingGame(const fs::path& game)
{
    std::wstring folder;
    for (const fs::path& part : fs::absolute(game).parent_path()) {
        folder = (fs::path(folder) / part).wstring();
        CreateDirectoryW(extendedForm(folder).c_str(), nullptr);
    }
    ASSERT_TRUE(CopyFileW(fs::path(KOVREL_RECORDING_GAME).c_str(), extendedForm(game).c_str(), TRUE))
        << GetLastError();
}

// What the stand-in game recorded, one line an entry (its command line, its
// working folder); waits up to ten seconds, watching the game's folder.
std::vector<std::wstring> recordedLines(const fs::path& game)
{
    const std::wstring folder = extendedForm(game.parent_path());
    const std::wstring marker = extendedForm(game) + L".marker";
    HANDLE watch = FindFirstChangeNotificationW(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    if (watch == INVALID_HANDLE_VALUE)
        return {};
    while (GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES &&
           WaitForSingleObject(watch, 10000) == WAIT_OBJECT_0 && FindNextChangeNotification(watch)) {
    }
    FindCloseChangeNotification(watch);
    HANDLE file =
        CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::wstring text(32768, L'\0');
    DWORD read = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
    CloseHandle(file);
    text.resize(read / sizeof(wchar_t));
    std::vector<std::wstring> lines;
    for (std::size_t begin = 0, end; (end = text.find(L'\n', begin)) != std::wstring::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    return lines;
}

// The system's text for an error, as a refusal gives it: in the user's
// language, without the closing full stop, "%1" naming the file.
std::string systemText(DWORD error, const fs::path& file = {})
{
    wchar_t* buffer = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = buffer ? buffer : L"";
    LocalFree(buffer);
    text.erase(text.find_last_not_of(L".\r\n") + 1);
    if (const auto insert = text.find(L"%1"); insert != std::wstring::npos)
        text.replace(insert, 2, fs::absolute(file).wstring());
    return kovrel::text::textFromPath(text);
}

// The start is watched: a game that ends with 0 is on its way, one that ends
// at once with another status is told with what it wrote, kept in the log.
TEST(ProgramStart, AStartIsWatchedForItsFirstMoments)
{
    TempFolder folder;
    const struct {
        const char* name;
        bool endedAtOnce;
        int status;
        std::string lastLines;
    } cases[] = {
        {"Wow.exe", false, 0, ""},
        {"Wow fails.exe", true, 53, "could not load kernel32.dll\n"},
    };
    for (const auto& c : cases) {
        const fs::path game = folder / c.name / c.name;
        copyRecordingGame(game);
        const fs::path log = folder / (std::string(c.name) + ".log");
        StartedProgram started = startWatched(planStart(game), log);
        ASSERT_EQ(started.failure, "") << c.name;
        ASSERT_TRUE(started.watch) << c.name;
        // Generous for a loaded machine: the wait ends when the program does.
        const StartReport report = started.watch->wait(std::chrono::seconds(60));
        EXPECT_EQ(report.endedAtOnce, c.endedAtOnce) << c.name;
        EXPECT_EQ(report.status, c.status) << c.name;
        EXPECT_EQ(report.lastLines, c.lastLines) << c.name;
        EXPECT_EQ(readBytes(log), c.lastLines) << c.name;
    }
}

// Why a file does not start, for each kind of file that must not: a document
// or a folder would open in whatever the system associates with it and count
// as a started game.
TEST(ProgramStart, EachRefusalNamesItsReason)
{
    TempFolder folder;
    writeBytes(folder / "notes.txt", "plain");
    writeBytes(folder / "Wow", "MZ");
    fs::create_directories(folder / "a folder");
    fs::create_directories(folder / "Games.exe");
    writeBytes(folder / "100%.bat", "@echo off\r\n");
    writeBytes(folder / "Wow.exe", "not really a program");
    // Every name already short, so no shorter name brings it under MAX_PATH.
    fs::path deep = folder.path();
    while (deep.native().size() < MAX_PATH + 10)
        deep /= "abcdefgh";
    deep /= "Wow.exe";
    copyRecordingGame(deep);

    const struct {
        fs::path file;
        std::string reason;
        bool knownBeforeStart;  // planStart refuses it already
    } cases[] = {
        {folder / "missing.exe", systemText(ERROR_FILE_NOT_FOUND), true},
        {folder / "missing" / "Wow.exe", systemText(ERROR_PATH_NOT_FOUND), true},
        {folder / "notes.txt", "not a program (only .exe, .com, .bat and .cmd start)", true},
        {folder / "Wow", "not a program (only .exe, .com, .bat and .cmd start)", true},
        {folder / "a folder", "a folder, not a program", true},
        {folder / "Games.exe", "a folder, not a program", true},
        {folder / "100%.bat", "the command interpreter would change a path holding %", true},
        {deep,
         underWine() ? "the path is too long for Wine to start (260 characters or more)"
                     : "the path is too long for Windows to start (no short name)",
         true},
        {folder / "Wow.exe", systemText(ERROR_BAD_EXE_FORMAT, folder / "Wow.exe"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commandFor(c.file).has_value(), !c.knownBeforeStart) << c.file;
        EXPECT_EQ(whyNotStarted(c.file), c.reason) << c.file;
    }
}

// Starts the stand-in game at that path: the program named runs, in its own folder.
void expectStartsInItsOwnFolder(const fs::path& game)
{
    ASSERT_EQ(whyNotStarted(game), "") << game;
    const std::vector<std::wstring> lines = recordedLines(game);
    ASSERT_EQ(lines.size(), 2u) << "the program did not run: " << game;
    const std::wstring& commandLine = lines[0];
    ASSERT_TRUE(commandLine.size() > 2 && commandLine.front() == L'"' && commandLine.back() == L'"')
        << kovrel::text::textFromPath(commandLine);
    EXPECT_TRUE(samePath(longName(commandLine.substr(1, commandLine.size() - 2)), longName(game)))
        << kovrel::text::textFromPath(commandLine);
    EXPECT_TRUE(samePath(longName(lines[1]), longName(game.parent_path())))
        << kovrel::text::textFromPath(lines[1]);
}

TEST(ProgramStart, StartsTheNamedProgramInItsOwnFolder)
{
    TempFolder folder;
    const fs::path game = folder.path() / fs::path(u8"World of & Warcraft \u00e9") / "Wow.exe";
    copyRecordingGame(game);
    expectStartsInItsOwnFolder(game);
}

// Windows starts no program and takes no working folder of MAX_PATH
// characters or more, so such a path goes by its short name.
TEST(ProgramStart, StartsAProgramWhosePathIsLongerThanMaxPath)
{
    TempFolder folder;
    fs::path game = folder.path();
    for (int i = 0; game.native().size() < 300; ++i)
        game /= "World of Warcraft, a folder with a long name " + std::to_string(i);
    game /= "Wow.exe";
    copyRecordingGame(game);
    // Wine's CreateProcessW puts the program's long name into a MAX_PATH
    // buffer and fails when it does not fit: there, such a path is refused
    // before anything is written, with the reason.
    if (underWine()) {
        EXPECT_EQ(planStart(game).refusal, "the path is too long for Wine to start (260 characters or more)");
        EXPECT_EQ(whyNotStarted(game), "the path is too long for Wine to start (260 characters or more)");
        return;
    }
    EXPECT_EQ(planStart(game).refusal, "");
    expectStartsInItsOwnFolder(game);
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
    EXPECT_EQ(whyNotStarted(folder / "Wow.exe"), "Wine is not installed (no wine on PATH)");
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
    ASSERT_EQ(whyNotStarted(game), "");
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
    ASSERT_EQ(whyNotStarted(game), "");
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
    EXPECT_EQ(whyNotStarted(broken), std::strerror(ENOEXEC));
    writeBytes(folder / "plain.txt", "not executable");
    EXPECT_EQ(whyNotStarted(folder / "plain.txt"), "not a program (no execute permission)");
    EXPECT_EQ(whyNotStarted(folder / "missing"), std::strerror(ENOENT));
    fs::create_directories(folder / "a folder");
    EXPECT_EQ(whyNotStarted(folder / "a folder"), std::strerror(EISDIR));
}

#endif

}  // namespace
