// The check of every listed server: its pace, its order, its marks.
#include "window/server_checks_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace kovrel::window;
using kovrel::testing::answerOf;
using kovrel::testing::answerOneCheck;
using kovrel::testing::CheckClock;
using kovrel::testing::kThree;
using kovrel::testing::readBytes;
using kovrel::testing::serversFile;
using kovrel::testing::Window;

namespace {

// The test moves the clock by hand and counts the probes started. It goes through four stages: the
// checks are off, one starts in each gap until three are under way, answers let the rest of the
// list through, and the second round waits for the interval.
TEST(ServerChecks, EveryServerGetsItsMarkOneAGapAFewAtATimeAndOnceAnInterval)
{
    // The timing holds a lambda that reads this clock, so the clock is declared before the window
    // and outlives it.
    CheckClock clock;
    Window window(serversFile(8), nullptr, clock.timing());
    window.logic->ServerListEnter(true);
    EXPECT_FALSE(window.logic->checkEveryServer()) << "off unless the player turns it on";
    ASSERT_EQ(window.probes.started, std::vector<std::string>{"127.0.0.1:1"});

    window.logic->setCheckEveryServer(true);
    EXPECT_TRUE(window.logic->checkEveryServer());
    EXPECT_NE(readBytes(window.settings).find("CheckAll=1\r\n"), std::string::npos);
    const auto firstCheck = clock.now;
    // One check a gap, never two at once however often the window asks, and
    // at most three under way: the selected server's probe and three checks.
    for (int gap = 0; gap < 6; ++gap) {
        // Turning the checks on has already started one, so the first round counts two probes
        // here. The counts then go 2, 3, 4 and stay at 4 until something answers.
        const auto started = window.probes.started.size();
        // While fewer than three checks run, the next wake-up is one gap away. With three under
        // way it is the moment the oldest is given up: at gap 2 that check is 500 ms old, which
        // leaves 10000 - 500 = 9500 ms.
        EXPECT_EQ(window.view.checkAfter,
                  gap < 2 ? CheckClock::kGap : CheckClock::kGiveUp - gap * CheckClock::kGap)
            << gap;
        window.logic->timerElapsed(Timer::ServerChecks);
        EXPECT_EQ(window.probes.started.size(), started) << "two checks within a gap";
        clock.nextGap(window);
        EXPECT_EQ(window.probes.started.size(), std::min<std::size_t>(started + 1, 4)) << gap;
    }
    EXPECT_EQ(window.probes.mostRunning, 4u);
    // The selected server answers: that is its check, it is not probed again.
    window.finish(1, answerOf("127.0.0.1:1"));
    // Probes are numbered from 1, so 0 leaves none out. Seven checks, probes 2 to 8, are answered
    // here, and each answer frees a place for the next server until the list is through.
    while (answerOneCheck(window, 0))
        clock.nextGap(window);

    std::map<std::string, int> probesTo;
    for (const auto& address : window.probes.started)
        ++probesTo[address];
    ASSERT_EQ(probesTo.size(), 8u);
    for (const auto& [address, count] : probesTo)
        EXPECT_EQ(count, 1) << address;
    // A row's port is its number plus one: row 1 is port 2, online after 2 ms, and row 0 is port
    // 1, refused. Row 0 has its mark from the selected server's own probe.
    for (std::size_t row = 0; row < 8; ++row) {
        const std::string latency = std::to_string(row + 1) + " ms";
        const ServerMark expected =
            (row + 1) % 2 == 0 ? ServerMark{ServerState::Online, kGreen, latency, "Online, " + latency}
                               : ServerMark{ServerState::Offline, kRed, "", "Offline: refused"};
        EXPECT_EQ(window.view.marks[row], expected) << row;
    }

    // Nothing more until a minute has passed since the first check began.
    ASSERT_GT(window.view.checkAfter, std::chrono::milliseconds(0));
    // The interval counts from the start of a check, not from its answer. The clock has moved 6 +
    // 7 gaps, 3250 ms, so 56750 ms are left to wait.
    EXPECT_EQ(clock.now + window.view.checkAfter, firstCheck + CheckClock::kInterval);
    // One millisecond short of the interval nothing may start; at the full interval one check
    // must.
    clock.now = firstCheck + CheckClock::kInterval - std::chrono::milliseconds(1);
    window.logic->timerElapsed(Timer::ServerChecks);
    EXPECT_EQ(window.probes.started.size(), 8u);
    clock.now += std::chrono::milliseconds(1);
    window.logic->timerElapsed(Timer::ServerChecks);
    EXPECT_EQ(window.probes.started.size(), 9u);
    // Port 2 was checked first in the round before, so it is the first one due again.
    EXPECT_EQ(window.probes.started.back(), "127.0.0.1:2");
}

// The rows the player sees go first, then the list in turn from where it was.
TEST(ServerChecks, TheRowsThePlayerSeesGoFirst)
{
    CheckClock clock;
    Window window(serversFile(40), nullptr, clock.timing());
    window.logic->ServerListEnter(true);
    // This is set before the checks are turned on, because that call starts the first check at
    // once. Rows 20 to 23 are ports 21 to 24.
    window.view.visible = {20, 23};
    window.logic->setCheckEveryServer(true);
    for (int gap = 0; gap < 5; ++gap) {
        // Probe 1, the selected server's, stays unanswered. Answering the check under way keeps a
        // place free, so only the gap holds back the next one.
        answerOneCheck(window, 1);
        clock.nextGap(window);
    }
    const std::vector<std::string> expected{"127.0.0.1:1",  "127.0.0.1:21", "127.0.0.1:22", "127.0.0.1:23",
                                            "127.0.0.1:24", "127.0.0.1:2",  "127.0.0.1:3"};
    EXPECT_EQ(window.probes.started, expected);

    // Scrolled on: the rows now shown come next.
    window.view.visible = {30, 30};
    answerOneCheck(window, 1);
    clock.nextGap(window);
    EXPECT_EQ(window.probes.started.back(), "127.0.0.1:31");
    answerOneCheck(window, 1);
    clock.nextGap(window);
    // The turn goes on at port 4, after port 3, where the rows scrolled into view had interrupted
    // it.
    EXPECT_EQ(window.probes.started.back(), "127.0.0.1:4");
}

// With an interval shorter than a round of the rows shown, the row whose
// check is oldest goes first: the top rows do not take every turn.
TEST(ServerChecks, AShortIntervalStillReachesEveryRowShown)
{
    CheckClock clock;
    CheckTiming timing = clock.timing();
    // With 500 ms between two checks of a server, port 2 is due again when the third check may
    // start, while ports 4 to 6 have had none. Taking the topmost row that is due would go round
    // between ports 2 and 3 for good.
    timing.interval = 2 * CheckClock::kGap;
    Window window(serversFile(6), nullptr, timing);
    window.logic->ServerListEnter(true);
    window.view.visible = {0, 5};
    window.logic->setCheckEveryServer(true);
    for (int gap = 0; gap < 10; ++gap) {
        answerOneCheck(window, 1);
        clock.nextGap(window);
    }
    // The first probe is the selected server's and is left out. It never answers here, and port 1
    // gets no check beside it.
    std::set<std::string> checked(window.probes.started.begin() + 1, window.probes.started.end());
    EXPECT_EQ(checked, (std::set<std::string>{"127.0.0.1:2", "127.0.0.1:3", "127.0.0.1:4", "127.0.0.1:5",
                                              "127.0.0.1:6"}));
}

// The second window is built from the settings the first one wrote, so the switch has to come from
// the file. Both windows read the same clock.
TEST(ServerChecks, NoneBeforeTheWindowIsShownNorWhileItIsMinimised)
{
    CheckClock clock;
    Window window(serversFile(8), nullptr, clock.timing());
    window.logic->ServerListEnter(true);
    window.logic->setCheckEveryServer(true);
    window.logic->FormDestroy();

    // Remembered: the next start has it on, and checks once the list is shown.
    Window again(readBytes(window.settings), nullptr, clock.timing());
    EXPECT_TRUE(again.logic->checkEveryServer());
    // The switch is on, yet a timer that fires before the list is entered must start nothing.
    again.logic->timerElapsed(Timer::ServerChecks);
    EXPECT_TRUE(again.probes.started.empty());
    again.logic->ServerListEnter(true);
    clock.nextGap(again);
    EXPECT_EQ(again.probes.running.size(), 3u) << "the selected server's probe and two checks";

    again.logic->windowMinimised();
    EXPECT_EQ(again.probes.running, std::set<std::uint64_t>{1}) << "only the selected server's first probe";
    // A wait of zero means that no check is planned. The timer is fired below all the same, two
    // intervals later when servers are due again, and the count of probes stays at three.
    EXPECT_EQ(again.view.checkAfter, std::chrono::milliseconds(0));
    clock.now += 2 * CheckClock::kInterval;
    again.logic->timerElapsed(Timer::ServerChecks);
    EXPECT_EQ(again.probes.started.size(), 3u);

    again.logic->windowActivated();
    // No timer runs between the activation and this count, so the checks resume within the call
    // itself.
    EXPECT_EQ(again.probes.running.size(), 2u);
}

TEST(ServerChecks, TurningItOffStopsTheChecksAndRemovesTheMarks)
{
    CheckClock clock;
    Window window(serversFile(8), nullptr, clock.timing());
    window.logic->ServerListEnter(true);
    window.logic->setCheckEveryServer(true);
    // Port 2 answers online and port 3 refuses, so there is a mark of each kind to remove. The
    // second gap then leaves probe 4 under way.
    answerOneCheck(window, 1);
    clock.nextGap(window);
    answerOneCheck(window, 1);
    clock.nextGap(window);
    ASSERT_EQ(window.view.marks[1].state, ServerState::Online);
    ASSERT_EQ(window.view.marks[2].state, ServerState::Offline);
    // This is a copy, since turning the checks off changes the set of running probes.
    const auto underWay = window.probes.running;
    ASSERT_EQ(underWay.size(), 2u) << "the selected server's probe and a check";

    window.logic->setCheckEveryServer(false);
    EXPECT_NE(readBytes(window.settings).find("CheckAll=0\r\n"), std::string::npos);
    EXPECT_EQ(window.probes.running, std::set<std::uint64_t>{1}) << "the selected server's probe goes on";
    // The check must be stopped exactly once, and the selected server's probe not at all.
    for (const auto probe : underWay) {
        const auto stops = std::count(window.probes.stopped.begin(), window.probes.stopped.end(), probe);
        EXPECT_EQ(stops, probe == 1 ? 0 : 1) << probe;
    }
    for (const ServerMark& mark : window.view.marks)
        EXPECT_EQ(mark, ServerMark{});
    EXPECT_EQ(window.view.checkAfter, std::chrono::milliseconds(0));
    const auto probed = window.probes.started.size();
    clock.now += 2 * CheckClock::kInterval;
    window.logic->timerElapsed(Timer::ServerChecks);
    // The selected server's answer comes after the switch is off: it must neither start a check
    // nor set a mark.
    window.finish(1, answerOf("127.0.0.1:1"));
    EXPECT_EQ(window.probes.started.size(), probed);
    EXPECT_EQ(window.view.marks[0], ServerMark{}) << "the selected server's status is no mark";
}

TEST(ServerChecks, ACheckWithoutAnAnswerIsGivenUpAndItsTurnPasses)
{
    CheckClock clock;
    Window window(serversFile(5), nullptr, clock.timing());
    window.logic->ServerListEnter(true);
    window.logic->setCheckEveryServer(true);
    const auto firstCheck = clock.now;
    // The checks of ports 2, 3 and 4 are probes 2, 3 and 4, begun at 0, 250 and 500 ms.
    clock.nextGap(window);
    clock.nextGap(window);
    ASSERT_EQ(window.probes.running, (std::set<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(window.view.checkAfter, CheckClock::kGiveUp - 2 * CheckClock::kGap);

    clock.now = firstCheck + CheckClock::kGiveUp;
    window.logic->timerElapsed(Timer::ServerChecks);
    EXPECT_EQ(std::count(window.probes.stopped.begin(), window.probes.stopped.end(), 2), 1);
    // The freed place goes to port 5, not to port 2 again: a check given up has used its server's
    // turn.
    EXPECT_EQ(window.probes.started.back(), "127.0.0.1:5");
    EXPECT_EQ(window.view.marks[1], ServerMark{});
    // At 10500 ms probe 3 is 10250 ms old and probe 4 exactly 10000 ms, so a single timer call has
    // to give up both.
    clock.now = firstCheck + CheckClock::kGiveUp + 2 * CheckClock::kGap;
    window.logic->timerElapsed(Timer::ServerChecks);
    for (const std::uint64_t probe : {3, 4})
        EXPECT_EQ(std::count(window.probes.stopped.begin(), window.probes.stopped.end(), probe), 1) << probe;
}

TEST(ServerChecks, MarksStayWithTheirServersWhenTheListChanges)
{
    CheckClock clock;
    Window window(kThree, nullptr, clock.timing());
    window.logic->ServerListEnter(true);
    window.logic->setCheckEveryServer(true);
    window.finish(1, answerOf("127.0.0.1:1"));
    while (answerOneCheck(window, 0))
        clock.nextGap(window);
    const auto markOfB = window.view.marks[1];
    const auto markOfC = window.view.marks[2];
    ASSERT_EQ(markOfB.state, ServerState::Online);

    // A new server is checked in its turn, the next one; the others keep their marks.
    clock.now += CheckClock::kGap;
    // The fake view hands this out as the dialog's answer, so it is queued before the button is
    // clicked.
    window.view.dialogAnswers.push_back(kovrel::settings::TWoWServer{"D", "127.0.0.1:8", "", "", ""});
    window.logic->addbtnClick();
    EXPECT_EQ(window.view.marks[1], markOfB);
    EXPECT_EQ(window.view.marks[2], markOfC);
    EXPECT_EQ(window.probes.runningTo("127.0.0.1:8").size(), 1u);

    // An edited server moves to the end and is checked at its new address.
    window.view.row = 1;
    window.logic->ServerListClick();
    window.view.dialogAnswers.push_back(kovrel::settings::TWoWServer{"B", "127.0.0.1:6", "", "", ""});
    clock.now += CheckClock::kGap;
    window.logic->editbtnClick();
    ASSERT_EQ(window.view.names, (std::vector<std::string>{"A", "C", "D", "B"}));
    EXPECT_EQ(window.view.marks[1], markOfC);
    const auto newB = window.probes.runningTo("127.0.0.1:6");
    ASSERT_FALSE(newB.empty());
    // More than one probe may run to the new address, so the newest is answered.
    window.finish(newB.back(), answerOf("127.0.0.1:6"));
    EXPECT_EQ(window.view.marks[3].latency, "6 ms");

    // A removed server's check under way is stopped; its answer shows nowhere.
    for (int gap = 0; gap < 40 && window.probes.runningTo("127.0.0.1:8").empty(); ++gap) {
        answerOneCheck(window, 0);
        clock.now += CheckClock::kInterval / 8;
        window.logic->timerElapsed(Timer::ServerChecks);
    }
    const auto checkOfD = window.probes.runningTo("127.0.0.1:8");
    ASSERT_EQ(checkOfD.size(), 1u);
    window.view.row = 2;
    window.logic->ServerListClick();
    window.logic->rembtnClick();
    ASSERT_EQ(window.view.names, (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(std::count(window.probes.stopped.begin(), window.probes.stopped.end(), checkOfD[0]), 1);
    // The answer arrives after the stop. B now stands in row 2, where D was, so an answer filed by
    // row would turn its 6 ms into 8 ms.
    window.finish(checkOfD[0], answerOf("127.0.0.1:8"));
    EXPECT_EQ(window.view.marks[1], markOfC);
    EXPECT_EQ(window.view.marks[2].latency, "6 ms");
}

}  // namespace
