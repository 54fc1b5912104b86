// The walk that copies a tree for the WTF snapshots: what it copies, what it
// leaves out, and how an entry that cannot be copied stops it or is counted.
#include "maintenance/tree_copy.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kovrel::maintenance;
using namespace kovrel::testing;

namespace {

std::vector<std::string> walkedNames(const detail::TreeWalk& walk)
{
    std::vector<std::string> names;
    for (const detail::WalkedEntry& entry : walk.entries)
        names.push_back(entry.relative.generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TreeCopy, CopiesFoldersAndFilesAndCountsTheirBytes)
{
    TempFolder folder;
    writeBytes(folder / "WTF" / "Config.wtf", "SET realmList \"127.0.0.1\"\r\n");
    writeBytes(folder / "WTF" / "Account" / "NAME" / "bindings-cache.wtf", "bindings");
    fs::create_directories(folder / "WTF" / "Empty");
    fs::create_directories(folder / "copy");

    const fs::path destination = folder / "copy";
    const detail::TreeWalk copied = detail::walkTree(folder / "WTF", &destination, false, {});

    EXPECT_TRUE(copied.error.empty()) << copied.error;
    EXPECT_FALSE(copied.cancelled);
    EXPECT_EQ(copied.files, 2u);
    EXPECT_EQ(copied.bytes, 27u + 8u);
    EXPECT_EQ(walkedNames(copied),
              (std::vector<std::string>{"Account", "Account/NAME", "Account/NAME/bindings-cache.wtf",
                                        "Config.wtf", "Empty"}));
    EXPECT_EQ(readBytes(destination / "Config.wtf"), "SET realmList \"127.0.0.1\"\r\n");
    EXPECT_EQ(readBytes(destination / "Account" / "NAME" / "bindings-cache.wtf"), "bindings");
    EXPECT_TRUE(fs::is_directory(destination / "Empty"));

    // Without a destination the same tree is only listed.
    const detail::TreeWalk listed = detail::walkTree(folder / "WTF", nullptr, false, {});
    EXPECT_EQ(walkedNames(listed), walkedNames(copied));
    EXPECT_EQ(listed.bytes, copied.bytes);
}

TEST(TreeCopy, AFolderThereAlreadyStopsTheWalkOrIsCountedAsAFailure)
{
    TempFolder folder;
    writeBytes(folder / "WTF" / "Account" / "a.wtf", "a");
    writeBytes(folder / "WTF" / "b.wtf", "b");
    fs::create_directories(folder / "copy" / "Account");
    const fs::path destination = folder / "copy";

    const detail::TreeWalk stopped = detail::walkTree(folder / "WTF", &destination, false, {});
    EXPECT_NE(stopped.error.find((folder / "WTF" / "Account").string()), std::string::npos) << stopped.error;

    // Restoring into a folder may meet what is there: counted, and the walk goes on.
    fs::remove_all(destination);
    fs::create_directories(destination / "Account");
    ClearResult failures;
    const detail::TreeWalk restored = detail::walkTree(folder / "WTF", &destination, false, {}, &failures);
    EXPECT_TRUE(restored.error.empty());
    EXPECT_TRUE(failures.failed);
    EXPECT_EQ(failures.firstFailure, destination / "Account");
    EXPECT_EQ(readBytes(destination / "b.wtf"), "b");

    // A folder there already is no failure where it may be.
    fs::remove(destination / "b.wtf");
    const detail::TreeWalk into = detail::walkTree(folder / "WTF", &destination, true, {});
    EXPECT_TRUE(into.error.empty()) << into.error;
}

TEST(TreeCopy, StopsWhenTheProgressSaysSo)
{
    TempFolder folder;
    for (int i = 0; i < 5; ++i)
        writeBytes(folder / "WTF" / ("f" + std::to_string(i)), "x");
    int calls = 0;
    const detail::TreeWalk walk =
        detail::walkTree(folder / "WTF", nullptr, false, [&calls] { return ++calls < 2; });
    EXPECT_TRUE(walk.cancelled);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(walk.entries.size(), 2u);
}

}  // namespace
