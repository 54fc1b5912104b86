// Where a started program runs, which Wine prefix it may be given, and what
// killed replacements of the game's configuration leave behind.
#include "files/file_replace.h"
#include "launch/client_files.h"
#include "launch/program_start.h"
#include "support/process_fixture.h"
#include "support/scoped_environment.h"
#include "support/start_through_plan.h"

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

    EXPECT_EQ(whyNotStarted(native), "");
    EXPECT_EQ(whyNotStarted(windows), "");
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

// A 64-bit prefix made while Wine had no 32-bit part cannot run a 32-bit
// game (Wine ends at once): such a start is refused before anything is
// written, the prefix named, with the commands that make a new one.
TEST(ProgramStart, AThirtyTwoBitGameIsRefusedInAPrefixWithoutItsThirtyTwoBitSide)
{
    enum class Prefix { Player, Own, Home };
    const struct {
        const char* name;
        Prefix prefix;
        bool syswow64;
        bool kernel32;
        bool refused;
    } cases[] = {
        {"WINEPREFIX made with the 32-bit part", Prefix::Player, true, true, false},
        {"WINEPREFIX made without it", Prefix::Player, true, false, true},
        {"a 32-bit prefix", Prefix::Player, false, false, false},
        {"~/.wine made without it", Prefix::Home, true, false, true},
        {"~/.wine not made yet", Prefix::Home, false, false, false},
        {"the game's own prefix made without it", Prefix::Own, true, false, true},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        StandInWine wine(folder);
        ScopedEnvironment environment;
        const fs::path home = folder / "it's home";
        const fs::path prefix = c.prefix == Prefix::Home  ? home / ".wine"
                                : c.prefix == Prefix::Own ? folder / "wow prefix"
                                                          : folder / "player's prefix";
        environment.set("HOME", home.c_str());
        environment.set("WINEPREFIX", c.prefix == Prefix::Player ? prefix.c_str() : nullptr);
        const fs::path windows = prefix / "drive_c" / "windows";
        fs::create_directories(windows / "system32");
        writeBytes(prefix / "system.reg", "WINE REGISTRY Version 2\n");
        if (c.syswow64)
            fs::create_directories(windows / "syswow64");
        if (c.kernel32)
            writeBytes(windows / "syswow64" / "kernel32.dll", "MZ");
        if (c.prefix == Prefix::Home && !c.syswow64)
            fs::remove_all(prefix);
        const fs::path game = c.prefix == Prefix::Own ? prefix / "drive_c" / "Games" / "WoW" / "Wow.exe"
                                                      : folder / "Games" / "WoW" / "Wow.exe";
        writeBytes(game, "MZ");
        for (const fs::path& path : {folder.path(), prefix, prefix / "drive_c"})
            if (fs::exists(path))
                fs::permissions(path, fs::perms(0755));

        StartOptions options;
        options.needs32Bit = true;
        const StartPlan plan = planStart(game, options);
        if (!c.refused) {
            EXPECT_EQ(plan.refusal, "") << c.name;
            continue;
        }
        EXPECT_TRUE(plan.command.empty()) << c.name;
        EXPECT_NE(plan.refusal.find("cannot run in the Wine prefix " + prefix.string() + ":"),
                  std::string::npos)
            << c.name << ": " << plan.refusal;
        // The commands work as typed, whatever the paths hold: run by a shell,
        // they keep the old prefix and make the new one.
        const auto lineStart = plan.refusal.find('\n');
        ASSERT_NE(lineStart, std::string::npos) << plan.refusal;
        const std::string commands =
            plan.refusal.substr(lineStart + 1, plan.refusal.find('\n', lineStart + 1) - lineStart - 1);
        const fs::path made = folder / "wineboot.marker";
        writeBytes(folder / "bin" / "wineboot", "#!/bin/sh\nprintf '%s' \"$WINEPREFIX\" > '" + made.string() +
                                                    "'\nmkdir -p \"$WINEPREFIX\"\n");
        fs::permissions(folder / "bin" / "wineboot", fs::perms(0755));
        const pid_t shell = ::fork();
        if (shell == 0) {
            ::execl("/bin/sh", "sh", "-c", commands.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(shell, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << commands;
        if (c.prefix == Prefix::Own) {
            const fs::path fresh = folder / "wow prefix-32bit";
            EXPECT_EQ(readBytes(made), fresh.string()) << commands;
            EXPECT_TRUE(fs::exists(fresh / "drive_c" / "Games" / "WoW" / "Wow.exe")) << commands;
            EXPECT_NE(plan.refusal.find("then choose " +
                                        (fresh / "drive_c" / "Games" / "WoW" / "Wow.exe").string() +
                                        " under Path to WoW."),
                      std::string::npos)
                << plan.refusal;
        } else {
            EXPECT_EQ(readBytes(made), prefix.string()) << commands;
            EXPECT_TRUE(fs::exists(prefix.string() + "-64bit-only/system.reg")) << commands;
        }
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

    const auto update = configRealmListUpdate(folder.path(), "127.0.0.1");
    ASSERT_TRUE(update);
    writeConfig(*update);

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(wtf))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{running.filename().string(), "Config.wtf"}));
    EXPECT_TRUE(readBytes(wtf / "Config.wtf").ends_with("SET realmList \"127.0.0.1\"\r\n"));
}

}  // namespace
