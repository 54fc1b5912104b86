// The search for installed clients beside the window.
#include "support/temp_folder.h"
#include "window/fake_main_window.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using namespace kovrel::window;
using kovrel::testing::FakeView;
using kovrel::testing::kThree;
using kovrel::testing::readBytes;
using kovrel::testing::TempFolder;
using kovrel::testing::Window;
using kovrel::testing::writeBytes;

namespace {

TEST(GameSearchLogic, TheFoldersOfTheClientsFoundBesideTheWindowAreOfferedAndNothingIsChosen)
{
    std::thread::id searchedOn;
    const auto search = [&searchedOn](const std::atomic<bool>&) {
        searchedOn = std::this_thread::get_id();
        return std::vector<fs::path>{"/games/wotlk/Wow.exe", "/games/retail/_retail_/Wow.exe",
                                     "/games/wotlk/WowT.exe"};
    };
    Window window(kThree, nullptr, {}, search);
    window.logic->windowShown();
    EXPECT_TRUE(window.view.gameFolders.empty()) << "the search's result comes through the window's thread";
    ASSERT_TRUE(window.posted.runNext());
    EXPECT_NE(searchedOn, std::this_thread::get_id());
    EXPECT_EQ(window.view.gameFolders, (std::vector<std::string>{"/games/wotlk", "/games/retail/_retail_"}));
    EXPECT_EQ(window.view.gamePath, "/g/Wow.exe");
    EXPECT_EQ(readBytes(window.settings), kThree);
}

TEST(GameSearchLogic, ClosingStopsTheSearchForClientsAndNothingIsShown)
{
    std::atomic<bool> started{false};
    const auto search = [&started](const std::atomic<bool>& cancelled) {
        started = true;
        // A search that only ends when told to.
        while (!cancelled)
            std::this_thread::yield();
        return std::vector<fs::path>{"/games/wotlk/Wow.exe"};
    };
    Window window(kThree, nullptr, {}, search);
    window.logic->windowShown();
    while (!started)
        std::this_thread::yield();
    window.logic->FormClose();
    window.logic->FormDestroy();
    EXPECT_TRUE(window.view.gameFolders.empty());
}

// A search stuck in a call on a path that does not answer (a dead network
// mount) hears no cancel: closing leaves it behind at once, and when it ends
// at last it shows nothing.
TEST(GameSearchLogic, ClosingNeverWaitsForASearchStuckInACall)
{
    struct Stuck {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
    };
    auto stuck = std::make_shared<Stuck>();
    const std::weak_ptr<Stuck> inUse = stuck;
    {
        const auto search = [stuck](const std::atomic<bool>&) {
            std::unique_lock lock(stuck->mutex);
            stuck->entered = true;
            stuck->changed.notify_all();
            stuck->changed.wait(lock, [&] { return stuck->released; });
            return std::vector<fs::path>{"/games/wotlk/Wow.exe"};
        };
        Window window(kThree, nullptr, {}, search);
        window.logic->windowShown();
        {
            std::unique_lock lock(stuck->mutex);
            stuck->changed.wait(lock, [&] { return stuck->entered; });
        }
        window.logic->FormClose();  // would wait here for as long as the call hangs
        window.logic->FormDestroy();
        EXPECT_TRUE(window.view.gameFolders.empty());
        const std::lock_guard lock(stuck->mutex);
        stuck->released = true;
        stuck->changed.notify_all();
    }
    stuck.reset();
    // The search's worker ends on its own, its copy of the search with it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!inUse.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(inUse.expired());
}

}  // namespace
