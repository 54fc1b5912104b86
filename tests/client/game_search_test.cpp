// The search for installed clients, over a fake tree in a temporary folder.
#include "client/game_search.h"
#include "support/platform.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using kovrel::client::clientFolders;
using kovrel::client::findGameClients;
using kovrel::client::isGameClientName;
using kovrel::client::SearchLimits;
using kovrel::testing::TempFolder;
using kovrel::testing::writeBytes;

namespace {

// Creates the parent folders before the file, then returns the path unchanged so a test can put it
// straight into its expected list. The file holds two bytes, so the searches below turn on a
// file's name and place, not on a complete executable.
fs::path client(const fs::path& at)
{
    fs::create_directories(at.parent_path());
    writeBytes(at, "MZ");
    return at;
}

struct NameCase {
    const char* name;
    bool client;
};

class ClientNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ClientNames, AreTheGamesExecutables)
{
    // The name is streamed into the failure message because gtest numbers the rows and the number
    // alone would not show which name failed.
    EXPECT_EQ(isGameClientName(GetParam().name), GetParam().client) << GetParam().name;
}

// The accepted rows show that case is ignored and that a suffix may stand between "Wow" and
// ".exe". The refused ones fix both ends: "MyWow.exe" does not start with the name, and
// "Wow.exe.bak" and "Wow" do not end in ".exe".
INSTANTIATE_TEST_SUITE_P(Rows, ClientNames,
                         ::testing::Values(NameCase{"Wow.exe", true}, NameCase{"WoW.exe", true},
                                           NameCase{"WOW.EXE", true}, NameCase{"Wow-64.exe", true},
                                           NameCase{"WowClassic.exe", true}, NameCase{"WowT.exe", true},
                                           NameCase{"WowB.exe", true}, NameCase{"WowClassicT.exe", true},
                                           NameCase{"Launcher.exe", false}, NameCase{"Wow.exe.bak", false},
                                           NameCase{"Wow", false}, NameCase{"MyWow.exe", false},
                                           NameCase{"Battle.net.exe", false}));

TEST(GameSearch, FindsTheClientsOfEveryRootShallowestFirstAndSkipsWinesOwnFolder)
{
    TempFolder home;
    const fs::path prefix = home / "prefix" / "drive_c";
    const fs::path retail =
        client(prefix / "Program Files (x86)" / "World of Warcraft" / "_retail_" / "Wow.exe");
    const fs::path classic =
        client(prefix / "Program Files (x86)" / "World of Warcraft" / "_classic_" / "WowClassic.exe");
    const fs::path old = client(prefix / "WoW 3.3.5" / "Wow.exe");
    client(prefix / "windows" / "system32" / "Wow.exe");
    writeBytes(prefix / "WoW 3.3.5" / "Launcher.exe", "MZ");
    const fs::path games = home / "Games";
    const fs::path other = client(games / "vanilla" / "WoW.exe");

    // The prefix is passed twice, yet its clients must be listed once.
    const auto found = findGameClients({prefix, games, prefix});
    // Depth orders the clients within one root, not across roots. The old client is one folder
    // below the prefix and comes first; the other two are three folders below, with "_classic_"
    // before "_retail_". The vanilla client is also one folder deep but comes last, because its
    // root was given second.
    EXPECT_EQ(found, (std::vector<fs::path>{old, classic, retail, other}));
    // The repeated last client adds no second folder, and the folders keep the order in which
    // their clients first appear.
    EXPECT_EQ(clientFolders({old, classic, retail, other, old}),
              (std::vector<fs::path>{old.parent_path(), classic.parent_path(), retail.parent_path(),
                                     other.parent_path()}));
}

struct DepthCase {
    int depth;
    std::size_t found;
};

class SearchDepth : public ::testing::TestWithParam<DepthCase> {};

// Clients one, two and three folders below the root.
TEST_P(SearchDepth, EndsAtTheDepthLimit)
{
    TempFolder root;
    client(root / "a" / "Wow.exe");
    client(root / "a" / "b" / "Wow.exe");
    client(root / "a" / "b" / "c" / "Wow.exe");
    SearchLimits limits;
    // A client in a folder directly below the root needs depth 1, so depth 0 finds none. Depth 7
    // still gives 3, as the tree ends there.
    limits.depth = GetParam().depth;
    EXPECT_EQ(findGameClients({root.path()}, limits).size(), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Rows, SearchDepth,
                         ::testing::Values(DepthCase{0, 0}, DepthCase{1, 1}, DepthCase{2, 2}, DepthCase{3, 3},
                                           DepthCase{7, 3}));

TEST(GameSearch, StopsAtTheCountAndTheFolderLimits)
{
    TempFolder root;
    for (const char* name : {"a", "b", "c", "d", "e"})
        client(root / name / "Wow.exe");
    // Each limit is tightened in its own object, so the others keep their defaults and cannot be
    // what ends the search.
    SearchLimits fewClients;
    fewClients.clients = 2;
    EXPECT_EQ(findGameClients({root.path()}, fewClients).size(), 2u);
    SearchLimits fewFolders;
    fewFolders.folders = 3;  // the root and two of its folders
    // The root counts as a visited folder but holds no client itself, so three folders yield two
    // clients out of five.
    EXPECT_EQ(findGameClients({root.path()}, fewFolders).size(), 2u);
    SearchLimits noTime;
    // A budget of zero is already spent when the search starts, so not even the first client is
    // returned.
    noTime.time = std::chrono::seconds(0);
    EXPECT_TRUE(findGameClients({root.path()}, noTime).empty());
    // The flag is set before the call, and the empty braces leave the limits at their defaults, so
    // the flag alone explains the empty result.
    const std::atomic<bool> cancelled{true};
    EXPECT_TRUE(findGameClients({root.path()}, {}, &cancelled).empty());
}

TEST(GameSearch, FollowsNoLinks)
{
    // The second folder lies outside the searched root, so its client can be reached through a
    // link and in no other way.
    TempFolder root, outside;
    const fs::path outsideClient = client(outside / "elsewhere" / "Wow.exe");
    const fs::path own = client(root / "game" / "Wow.exe");
    // Making the link may report success without giving something the system shows as a link, so
    // both are asked before the test relies on it.
    if (!kovrel::testing::makeLink(outside / "elsewhere", root / "linked folder") ||
        !kovrel::testing::isLink(root / "linked folder"))
        GTEST_SKIP() << "no folder link can be made here";
    EXPECT_EQ(findGameClients({root.path()}), std::vector<fs::path>{own});
    // A link to a file is seen as one where the system says so (not under
    // Wine, whose links to files look like the files themselves).
    fs::create_directories(root / "linked file");
    // The folder around this link is a real one, so the search does enter it and has to refuse the
    // file entry itself.
    if (!kovrel::testing::makeLink(outsideClient, root / "linked file" / "Wow.exe") ||
        !kovrel::testing::isLink(root / "linked file" / "Wow.exe"))
        GTEST_SKIP() << "no file link can be told apart here";
    EXPECT_EQ(findGameClients({root.path()}), std::vector<fs::path>{own});
}

TEST(GameSearch, TakesAFifoForNoClientAndNeverOpensIt)
{
    TempFolder root;
    fs::create_directories(root / "game");
    // The FIFO bears an accepted client name, so its name cannot be the reason it is left out.
    if (!kovrel::testing::makeFifo(root / "game" / "Wow.exe"))
        GTEST_SKIP() << "this system has no FIFOs";
    // A regular client beside it shows that the search carries on past the FIFO instead of giving
    // up.
    const fs::path real = client(root / "other" / "Wow.exe");
    // Opening the FIFO would wait for a writer that never comes.
    EXPECT_EQ(findGameClients({root.path()}), std::vector<fs::path>{real});
}

}  // namespace
