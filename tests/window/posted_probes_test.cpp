// The status probes whose results come to the window's thread as posted work.
#include "window/fake_main_window.h"
#include "window/posted_probes.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace kovrel::window;
using kovrel::testing::PostedWork;

namespace {

// Probe results come to the window's thread as posted work, and only so.
TEST(PostedStatusProbes, ResultsArriveAsPostedWork)
{
    PostedWork posted;
    std::vector<std::pair<std::uint64_t, ProbeReport>> received;
    kovrel::probe::ProbeSeams seams;
    seams.guard = [](const kovrel::probe::Address&) { return false; };  // nothing is connected to
    PostedStatusProbes probes(
        posted.poster(),
        [&received](std::uint64_t probe, const ProbeReport& report) { received.emplace_back(probe, report); },
        std::chrono::milliseconds(4000), seams);
    const std::uint64_t probe = probes.start("127.0.0.1:1");
    EXPECT_NE(probe, 0u);
    ASSERT_TRUE(posted.runNext());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, probe);
    EXPECT_EQ(received[0].second.outcome, ProbeOutcome::Offline) << "an address kept out is offline";
    EXPECT_FALSE(received[0].second.reason.empty());
}

}  // namespace
