// Where a started program runs, which Wine prefix it may be given, and what
// killed replacements of the game's configuration leave behind.
#include "files/file_replace.h"
#include "launch/client_files.h"
#include "launch/program_start.h"
#include "support/process_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kovrel::launch;
using namespace kovrel::testing;

namespace {

constexpr uid_t kNobody = 65534;

// The game finds Data and WTF from its working folder, and a preloader starts
// Wow.exe by its plain name: both run in their own folder, wherever Kovrel runs.
TEST(ProgramStart, EachProgramRunsInItsOwnFolder)
{
    TempFolder folder;
    StandInWine wine(folder);
    const fs::path native = folder / "native game" / "start.sh";
    writeRecordingScript(native, folder / "native.marker");
    const fs::path windows = folder / "windows game" / "Wow.exe";
    writeBytes(windows, "MZ");
    fs::create_directories(folder / "elsewhere");
    const fs::path before = fs::current_path();
    fs::current_path(folder / "elsewhere");

    EXPECT_EQ(startProgram(native), "");
    EXPECT_EQ(startProgram(windows), "");
    fs::current_path(before);

    EXPECT_NE(waitForMarker(folder / "native.marker").find("\ncwd=" + native.parent_path().string() + "\n"),
              std::string::npos);
    EXPECT_NE(waitForMarker(wine.marker()).find("\ncwd=" + windows.parent_path().string() + "\n"),
              std::string::npos);
}

// A prefix is only adopted when it is the player's alone: another user's
// registry and drive_c would otherwise run the player's game.
TEST(ProgramStart, OnlyThePlayersOwnPrefixIsAdopted)
{
    const struct {
        const char* name;
        std::function<void(const fs::path& prefix)> change;
        bool adopted;
    } cases[] = {
        {"the player's own", [](const fs::path&) {}, true},
        {"writable by the group", [](const fs::path& prefix) { fs::permissions(prefix, fs::perms(0775)); },
         false},
        {"drive_c writable by others",
         [](const fs::path& prefix) { fs::permissions(prefix / "drive_c", fs::perms(0757)); }, false},
        {"system.reg of another user",
         [](const fs::path& prefix) {
             [[maybe_unused]] int r = ::chown((prefix / "system.reg").c_str(), kNobody, -1);
         },
         false},
        {"a prefix of another user",
         [](const fs::path& prefix) { [[maybe_unused]] int r = ::chown(prefix.c_str(), kNobody, -1); },
         false},
        // The search stops at the first folder the player does not own.
        {"above a folder of another user",
         [](const fs::path& prefix) {
             [[maybe_unused]] int r = ::chown((prefix / "drive_c" / "Games").c_str(), kNobody, -1);
         },
         false},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const fs::path prefix = folder / "wow-prefix";
        fs::create_directories(prefix / "drive_c" / "Games" / "WoW");
        writeBytes(prefix / "system.reg", "WINE REGISTRY Version 2\n");
        for (const fs::path& path : {prefix, prefix / "drive_c", prefix / "drive_c" / "Games"})
            fs::permissions(path, fs::perms(0755));
        fs::permissions(prefix / "system.reg", fs::perms(0644));
        const fs::path game = prefix / "drive_c" / "Games" / "WoW" / "Wow.exe";
        writeBytes(game, "MZ");
        c.change(prefix);
        EXPECT_EQ(winePrefixFor(game), c.adopted ? std::optional<fs::path>(prefix) : std::nullopt) << c.name;
    }
}

// A replacement of Config.wtf killed half-way leaves its temporary file in
// WTF; the next one removes those whose process is gone, and only those.
TEST(ClientFiles, KilledConfigReplacementsLeaveNothingBehind)
{
    TempFolder folder;
    const fs::path wtf = folder / "WTF";
    writeBytes(wtf / "Config.wtf", std::string(4 << 20, 'x') + "\r\nSET realmList \"old\"\r\n");

    // A replacement killed while it writes: a child that is killed as soon as
    // its temporary file exists.
    const pid_t child = ::fork();
    if (child == 0) {
        kovrel::files::replaceFileContents(wtf / "Config.wtf", std::string(64 << 20, 'y'));
        ::_exit(0);
    }
    bool seen = false;
    for (int i = 0; i < 100000 && !seen; ++i)
        for (const auto& entry : fs::directory_iterator(wtf))
            seen = seen || entry.path().filename().string().starts_with(".Config.wtf.tmp-");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(seen) << "the replacement ended before it could be killed";
    // One of a process that is still running (this one) stays.
    const fs::path running = wtf / (".Config.wtf.tmp-" + std::to_string(::getppid()) + "-0");
    writeBytes(running, "a replacement in progress");

    setConfigRealmList(folder.path(), "127.0.0.1");

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(wtf))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{running.filename().string(), "Config.wtf"}));
    EXPECT_TRUE(readBytes(wtf / "Config.wtf").ends_with("SET realmList \"127.0.0.1\"\r\n"));
}

}  // namespace
