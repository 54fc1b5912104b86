// What a started program does in its first moments: the watch that tells a
// start from a program that ended at once, and the start log it writes.
#include "launch/program_start.h"
#include "support/process_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kovrel::launch;
using namespace kovrel::testing;
using namespace std::chrono_literals;

namespace {

// Long enough for any loaded machine: a wait that ends sooner ends because the program did.
constexpr auto kGenerous = 60s;

// A script that records its process id, then runs the body.
fs::path script(const TempFolder& folder, const std::string& name, const std::string& body)
{
    const fs::path file = folder / name;
    writeBytes(file, "#!/bin/sh\necho $$ > '" + (folder / (name + ".pid")).string() + "'\n" + body + "\n");
    fs::permissions(file, fs::perms(0755));
    return file;
}

// Ends a program the test left running.
void endProgram(const TempFolder& folder, const std::string& name)
{
    const std::string pid = waitForMarker(folder / (name + ".pid"));
    if (!pid.empty())
        ::kill(std::stoi(pid), SIGKILL);
}

StartedProgram start(const fs::path& program, const fs::path& log)
{
    const StartPlan plan = planStart(program);
    EXPECT_EQ(plan.refusal, "") << program;
    StartedProgram started = startWatched(plan, log);
    EXPECT_EQ(started.failure, "") << program;
    EXPECT_TRUE(started.watch) << program;
    return started;
}

TEST(StartWatch, TellsAStartFromAProgramThatEndedAtOnce)
{
    struct Case {
        const char* name;
        std::string body;
        bool endedAtOnce;
        int status;
        bool signalled;
        std::string lastLines;
    };
    const Case cases[] = {
        // A preloader that hands over to the game ends with 0: a start.
        {"hands-over", "echo handing over\nexit 0", false, 0, false, ""},
        // What a Wine does in a prefix without its 32-bit side.
        {"wine-fails",
         "echo 'fixme: one' >&2\necho 'wine: could not load kernel32.dll, status c0000135' >&2\nexit 53",
         true, 53, false, "fixme: one\nwine: could not load kernel32.dll, status c0000135\n"},
        {"killed", "echo going >&2\nkill -9 $$", true, 9, true, "going\n"},
        // Only the last five lines, blank ones and carriage returns left out.
        {"talkative", "for n in 1 2 3 4 5 6 7; do printf 'line %s\\r\\n\\n' $n; done\nexit 1", true, 1, false,
         "line 3\nline 4\nline 5\nline 6\nline 7\n"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        StartedProgram started = start(script(folder, c.name, c.body), folder / "data" / "start.log");
        ASSERT_TRUE(started.watch) << c.name;
        const StartReport report = started.watch->wait(kGenerous);
        EXPECT_EQ(report.endedAtOnce, c.endedAtOnce) << c.name;
        EXPECT_EQ(report.status, c.status) << c.name;
        EXPECT_EQ(report.signalled, c.signalled) << c.name;
        EXPECT_EQ(report.lastLines, c.lastLines) << c.name;
    }
}

TEST(StartWatch, AProgramStillRunningWhenTheTimeIsUpIsAStart)
{
    TempFolder folder;
    StartedProgram started =
        start(script(folder, "game", "echo up >&2\nexec sleep 600"), folder / "start.log");
    ASSERT_TRUE(started.watch);
    const StartReport report = started.watch->wait(200ms);
    EXPECT_FALSE(report.endedAtOnce);
    EXPECT_EQ(report.lastLines, "");
    // Watching ends; the program goes on.
    const std::string pid = waitForMarker(folder / "game.pid");
    started.watch.reset();
    ASSERT_FALSE(pid.empty());
    EXPECT_EQ(::kill(std::stoi(pid), 0), 0) << "the program ended with its watch";
    endProgram(folder, "game");
}

TEST(StartWatch, CancelEndsAWaitAtOnce)
{
    TempFolder folder;
    StartedProgram started = start(script(folder, "game", "exec sleep 600"), folder / "start.log");
    ASSERT_TRUE(started.watch);
    auto waited = std::async(std::launch::async, [&] { return started.watch->wait(kGenerous); });
    waitForMarker(folder / "game.pid");
    started.watch->cancel();
    ASSERT_EQ(waited.wait_for(kGenerous / 2), std::future_status::ready) << "the wait went on after cancel";
    EXPECT_FALSE(waited.get().endedAtOnce);
    endProgram(folder, "game");
}

// The log holds what the program wrote, is new at each start, and keeps the
// end of a long output within its bound.
TEST(StartWatch, TheStartLogIsReplacedAtEachStartAndStaysSmall)
{
    TempFolder folder;
    const fs::path log = folder / "data" / "start.log";
    auto first = start(script(folder, "first", "echo first start\nexit 3"), log);
    ASSERT_TRUE(first.watch);
    EXPECT_TRUE(first.watch->wait(kGenerous).endedAtOnce);
    EXPECT_EQ(readBytes(log), "first start\n");

    // 600 KiB of lines, then the one that says why.
    auto second = start(script(folder, "second",
                               "i=0; while [ $i -lt 6000 ]; do printf '%0100d\\n' $i; i=$((i+1)); done\n"
                               "echo 'the reason' >&2\nexit 2"),
                        log);
    ASSERT_TRUE(second.watch);
    const StartReport report = second.watch->wait(kGenerous);
    EXPECT_TRUE(report.endedAtOnce);
    EXPECT_TRUE(report.lastLines.ends_with("the reason\n")) << report.lastLines;
    // The watcher may still be copying the end of the output after the report: wait for the line.
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (!readBytes(log).ends_with("the reason\n") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    const std::string bytes = readBytes(log);
    EXPECT_TRUE(bytes.ends_with("the reason\n"));
    EXPECT_LE(bytes.size(), 256u * 1024u + 64u);
    EXPECT_EQ(bytes.find("first start"), std::string::npos);
    EXPECT_TRUE(bytes.starts_with("(earlier lines left out)\n")) << bytes.substr(0, 40);
}

// The process that watches the game lives as long as the game: it must hold
// none of Kovrel's files, or a lock Kovrel took would stay held by it.
TEST(StartWatch, TheWatcherHoldsNoneOfThisProcesssFiles)
{
    TempFolder folder;
    const fs::path lockFile = folder / "kovrel.ini.lock";
    writeBytes(lockFile, "");
    const int held = ::open(lockFile.c_str(), O_RDWR);  // inherited by a plain fork
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    StartedProgram started = start(script(folder, "game", "exec sleep 600"), folder / "start.log");
    ASSERT_TRUE(started.watch);
    EXPECT_FALSE(started.watch->wait(100ms).endedAtOnce);
    ::close(held);
    const int again = ::open(lockFile.c_str(), O_RDWR);
    ASSERT_GE(again, 0);
    EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0) << "the game's watcher still holds the lock";
    ::close(again);
    endProgram(folder, "game");
}

TEST(StartWatch, LastLinesOfATail)
{
    EXPECT_EQ(lastLines("", false), "");
    EXPECT_EQ(lastLines("one", false), "one\n");
    EXPECT_EQ(lastLines("cut line\nwhole\n", true), "whole\n");
    EXPECT_EQ(lastLines("only a cut line", true), "");
    EXPECT_EQ(lastLines("a\r\n\r\nb\r\n", false), "a\nb\n");
}

}  // namespace
