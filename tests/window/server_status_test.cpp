// The selected server's status as the main window shows it: its probe and its repeats.
#include "support/temp_folder.h"
#include "window/fake_main_window.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace kovrel::window;
using kovrel::testing::FakeView;
using kovrel::testing::kThree;
using kovrel::testing::readBytes;
using kovrel::testing::TempFolder;
using kovrel::testing::Window;
using kovrel::testing::writeBytes;

namespace {

TEST(ServerStatus, TheSelectedServersStatusIsNeverStale)
{
    Window window(kThree);
    window.logic->ServerListEnter(true);
    window.logic->probeFinished(1, {ProbeOutcome::Online, std::chrono::milliseconds(5), ""});
    EXPECT_EQ(window.view.repeatAfter, MainWindowLogic::kRepeatInterval);

    // A repeat that finds the same outcome shows no "Connecting" in between.
    window.view.statusesShown.clear();
    window.logic->repeatProbe();
    EXPECT_EQ(window.probes.started.size(), 2u);
    window.logic->probeFinished(2, {ProbeOutcome::Online, std::chrono::milliseconds(7), ""});
    EXPECT_TRUE(window.view.statusesShown.empty());
    EXPECT_EQ(window.view.latency, "7 ms");

    // The server stops answering: the next repeat shows it.
    window.logic->repeatProbe();
    window.logic->probeFinished(3, {ProbeOutcome::Offline, std::chrono::milliseconds(1), "refused"});
    EXPECT_EQ(window.view.statusesShown, std::vector<std::string>{"Offline"});
    EXPECT_EQ(window.view.reason, "refused");

    // Minimised: no repeat; activated again: a repeat at once.
    window.logic->windowMinimised();
    EXPECT_EQ(window.view.repeatAfter, std::chrono::milliseconds(0));
    window.logic->windowActivated();
    EXPECT_EQ(window.probes.started.size(), 4u);
    window.logic->probeFinished(4, {ProbeOutcome::Online, std::chrono::milliseconds(2), ""});
    EXPECT_EQ(window.view.status, "Online");

    // A new selection cancels the repeat and starts over with "Connecting".
    window.view.row = 1;
    window.logic->ServerListClick();
    EXPECT_EQ(window.view.repeatAfter, std::chrono::milliseconds(0));
    EXPECT_EQ(window.view.status, "Connecting - N/A");
    window.logic->repeatProbe();  // a repeat asked before the first result does nothing
    EXPECT_EQ(window.probes.started.size(), 5u);
}

}  // namespace
