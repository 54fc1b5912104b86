// Telling that the game is running already on Windows: a process whose image
// is the game's file, whatever name reaches it.
#include "launch/running_client.h"
#include "support/stand_in_client.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace kovrel::launch;
using namespace kovrel::testing;

namespace {

TEST(RunningClient, IsFoundThroughTheProcessList)
{
    TempFolder folder;
    const fs::path game = folder / "World of Warcraft" / "Wow.exe";
    const fs::path other = folder / "Other" / "Wow.exe";
    fs::create_directories(other.parent_path());
    fs::copy_file(KOVREL_WAITING_GAME, other);
    {
        StandInClient client(game);
        ASSERT_TRUE(client.started());
        EXPECT_TRUE(clientRunning(game));
        // Another letter case and a longer way to the same file name it too.
        std::wstring upper = game.wstring();
        for (wchar_t& c : upper)
            c = static_cast<wchar_t>(towupper(c));
        EXPECT_TRUE(clientRunning(fs::path(upper)));
        EXPECT_TRUE(clientRunning(folder / "World of Warcraft" / ".." / "World of Warcraft" / "Wow.exe"));
        EXPECT_FALSE(clientRunning(other)) << "a file of the same name elsewhere";
    }
    EXPECT_FALSE(clientRunning(game)) << "once it ended";
}

}  // namespace
