// The WTF snapshots: the copy kept before a clearing, checked before anything
// is deleted, and put back byte for byte.
#include "maintenance/wtf_snapshots.h"
#include "support/go_on.h"
#include "support/platform.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#ifdef _WIN32
#include <windows.h>
#else
#include "support/file_size_limit.h"
#include "support/unprivileged.h"
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace kovrel::maintenance;
using namespace kovrel::testing;

namespace {

// Every entry under the folder: a file's bytes, "<folder>" or "-> target" for a link.
std::map<std::string, std::string> treeOf(const fs::path& folder)
{
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(folder).generic_string();
        if (it->is_symlink())
            tree[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            tree[name] = "<folder>";
        else if (!it->is_regular_file())
            tree[name] = "<special>";  // a FIFO: opening it would wait for a writer
        else
            tree[name] = readBytes(it->path());
    }
    return tree;
}

// A player's WTF: the client's configuration and an addon's saved variables,
// with bytes no text conversion may touch.
void writeWtf(const fs::path& wtf)
{
    writeBytes(wtf / "Config.wtf", "SET realmList \"logon.example.org\"\r\nSET gxWindow \"1\"\r\n");
    writeBytes(wtf / "Account" / "NAME" / "SavedVariables" / "Bagnon.lua",
               std::string("BagnonDB = {\r\n\t[\"x\"] = \"\xc3\xa9\0\xff\",\n}\n", 34));
    writeBytes(wtf / "Account" / "NAME" / "SavedVariables" / "DBM-Core.lua", std::string(100000, 'd'));
    writeBytes(wtf / "Account" / "NAME" / "macros-cache.txt", "MACRO 1 \"a\"\nEND\n");
    fs::create_directories(wtf / "Account" / "NAME" / "Realm" / "Character");
}

ClearResult clearForReal(const fs::path& folder, const Progress& progress)
{
    return clearFolderContents(folder, progress);
}

TEST(WtfSnapshots, ClearingKeepsACopyThatRestoringPutsBackByteForByte)
{
    TempFolder temp;
    const fs::path wtf = temp / "World of Warcraft" / "WTF";
    const fs::path place = snapshotsFolderFor(temp / "data", temp / "World of Warcraft");
    writeWtf(wtf);
    const auto before = treeOf(wtf);

    const KeptClearResult cleared = clearKeepingSnapshot(wtf, place, clearForReal, kGoOn);
    ASSERT_TRUE(cleared.snapshot.taken) << cleared.snapshot.error;
    EXPECT_FALSE(cleared.cleared.failed);
    EXPECT_TRUE(fs::is_empty(wtf));
    EXPECT_EQ(cleared.snapshot.snapshot.folder.parent_path(), place);
    const std::vector<Snapshot> kept = listSnapshots(place);
    ASSERT_EQ(kept.size(), 1u);
    std::uintmax_t bytes = 0;
    for (const auto& [name, content] : before)
        bytes += content == "<folder>" ? 0 : content.size();
    EXPECT_EQ(kept[0].files, 4u);
    EXPECT_EQ(kept[0].bytes, bytes);
    EXPECT_NE(describeSnapshot(kept[0]).find(", 4 files, 100.1 kB"), std::string::npos)
        << describeSnapshot(kept[0]);

    // The client made a new configuration meanwhile; the restore keeps it as a copy of its own.
    writeBytes(wtf / "Config.wtf", "SET realmList \"other\"\r\n");
    const auto changed = treeOf(wtf);
    const RestoreResult restored = restoreSnapshot(kept[0], wtf, place, kGoOn);
    EXPECT_TRUE(restored.done) << restored.restored.firstReason;
    EXPECT_EQ(treeOf(wtf), before);

    // And that one can be put back in turn: a restore is never beyond recall.
    const std::vector<Snapshot> afterRestore = listSnapshots(place);
    ASSERT_EQ(afterRestore.size(), 2u);
    EXPECT_EQ(afterRestore[1].folder, kept[0].folder) << "the newest first";
    EXPECT_EQ(afterRestore[0].folder, restored.before.snapshot.folder);
    EXPECT_TRUE(restoreSnapshot(afterRestore[0], wtf, place, kGoOn).done);
    EXPECT_EQ(treeOf(wtf), changed);

    // A WTF folder the player deleted is made anew and filled.
    fs::remove_all(wtf);
    EXPECT_TRUE(restoreSnapshot(kept[0], wtf, place, kGoOn).done);
    EXPECT_EQ(treeOf(wtf), before);
}

TEST(WtfSnapshots, EachGameFolderHasItsOwnPlaceAndAnEmptyFolderNeedsNoCopy)
{
    TempFolder temp;
    const fs::path data = temp / "data";
    EXPECT_NE(snapshotsFolderFor(data, temp / "a" / "World of Warcraft"),
              snapshotsFolderFor(data, temp / "b" / "World of Warcraft"));
    EXPECT_EQ(snapshotsFolderFor(data, temp / "a" / "World of Warcraft"),
              snapshotsFolderFor(data, temp / "a" / "World of Warcraft" / ""));
    EXPECT_EQ(snapshotsFolderFor(data, temp / "a" / "World of Warcraft")
                  .filename()
                  .string()
                  .rfind("World of Warcraft ", 0),
              0u);

    fs::create_directories(temp / "game" / "WTF");
    const fs::path place = snapshotsFolderFor(data, temp / "game");
    const KeptClearResult cleared = clearKeepingSnapshot(temp / "game" / "WTF", place, clearForReal, kGoOn);
    EXPECT_TRUE(cleared.snapshot.taken);
    EXPECT_TRUE(cleared.snapshot.snapshot.folder.empty());
    EXPECT_TRUE(listSnapshots(place).empty());
}

// Ways a copy can fail part of the way through; in each, nothing is deleted
// and no unfinished copy stays.
struct FailingCopy {
    const char* name;
    // Sets the failure up in the WTF folder; returns what undoes it (may be empty).
    std::function<std::function<void()>(const fs::path& wtf)> arrange;
    // Runs the clearing (some cases as another user).
    bool asNobody = false;
};

#ifdef _WIN32
HANDLE heldOpen = INVALID_HANDLE_VALUE;
#endif

const FailingCopy kFailingCopies[] = {
#ifndef _WIN32
    {"AFifoCannotBeKept",
     [](const fs::path& wtf) {
         makeFifo(wtf / "Account" / "NAME" / "pipe");
         return std::function<void()>();
     }},
    {"AFileBeyondTheDisksRoom",
     [](const fs::path& wtf) {
         writeBytes(wtf / "Account" / "zz-big.lua", std::string(200000, 'b'));
         return std::function<void()>();
     }},
    {"AnUnreadableFile",
     [](const fs::path& wtf) {
         writeBytes(wtf / "Account" / "NAME" / "SavedVariables" / "secret.lua", "x");
         fs::permissions(wtf / "Account" / "NAME" / "SavedVariables" / "secret.lua", fs::perms::none);
         return std::function<void()>();
     },
     true},
#else
    {"AFileHeldOpenByAnotherProgram",
     [](const fs::path& wtf) {
         const fs::path locked = wtf / "Account" / "NAME" / "SavedVariables" / "DBM-Core.lua";
         heldOpen = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         return std::function<void()>([] {
             CloseHandle(heldOpen);
             heldOpen = INVALID_HANDLE_VALUE;
         });
     }},
#endif
};

class CopyFailures : public ::testing::TestWithParam<FailingCopy> {};

TEST_P(CopyFailures, ACopyThatFailsDeletesNothing)
{
    const FailingCopy& c = GetParam();
    TempFolder temp;
    const fs::path wtf = temp / "game" / "WTF";
    const fs::path place = snapshotsFolderFor(temp / "data", temp / "game");
    writeWtf(wtf);
#ifdef _WIN32
    // A file held open cannot be read by the test either: it is looked at first.
    const auto before = treeOf(wtf);
    const std::function<void()> undo = c.arrange(wtf);
#else
    const std::function<void()> undo = c.arrange(wtf);
    const auto before = treeOf(wtf);
#endif
    std::string outcome;
    const auto run = [&] {
        const KeptClearResult result = clearKeepingSnapshot(wtf, place, clearForReal, kGoOn);
        return std::string(result.snapshot.taken ? "taken" : "refused: ") + result.snapshot.error;
    };
#ifndef _WIN32
    if (c.asNobody) {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(temp.path()))
            ::lchown(entry.path().c_str(), kNobody, kNogroup);
        ::chown(temp.path().c_str(), kNobody, kNogroup);
        outcome = asUnprivilegedUser(run);
    } else if (std::string(c.name) == "AFileBeyondTheDisksRoom") {
        const FileSizeLimit full(150000);
        outcome = run();
    } else {
        outcome = run();
    }
#else
    outcome = run();
#endif
    if (undo)
        undo();
    EXPECT_EQ(outcome.rfind("refused: ", 0), 0u) << outcome;
    EXPECT_NE(outcome.find(wtf.string()), std::string::npos) << "the entry is named: " << outcome;
    EXPECT_EQ(treeOf(wtf), before);
    EXPECT_TRUE(listSnapshots(place).empty());
    EXPECT_TRUE(fs::is_empty(place)) << "no unfinished copy stays";
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyFailures, ::testing::ValuesIn(kFailingCopies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WtfSnapshots, OldCopiesArePrunedByCountTheNewestNever)
{
    TempFolder temp;
    const fs::path wtf = temp / "game" / "WTF";
    const fs::path place = snapshotsFolderFor(temp / "data", temp / "game");
    for (std::size_t round = 0; round < kKeptSnapshots + 3; ++round) {
        writeBytes(wtf / "Config.wtf", "round " + std::to_string(round));
        ASSERT_TRUE(takeSnapshot(wtf, place, kGoOn).taken);
    }
    const std::vector<Snapshot> kept = listSnapshots(place);
    ASSERT_EQ(kept.size(), kKeptSnapshots);
    EXPECT_EQ(readBytes(kept.front().folder / "WTF" / "Config.wtf"),
              "round " + std::to_string(kKeptSnapshots + 2));
    EXPECT_EQ(readBytes(kept.back().folder / "WTF" / "Config.wtf"), "round 3");
}

#ifndef _WIN32
TEST(WtfSnapshots, LinksAreKeptAsLinksAndOtherFileSystemsAndHiddenFoldersStayOut)
{
    TempFolder temp;
    const fs::path wtf = temp / "game" / "WTF";
    const fs::path place = snapshotsFolderFor(temp / "data", temp / "game");
    writeBytes(temp / "outside" / "big.lua", std::string(1000, 'o'));
    writeBytes(wtf / "Config.wtf", "c");
    writeBytes(wtf / ".svn" / "entries", "kept in place by the clearing");
    fs::create_directory_symlink(temp / "outside", wtf / "Account");

    const KeptClearResult cleared = clearKeepingSnapshot(wtf, place, clearForReal, kGoOn);
    ASSERT_TRUE(cleared.snapshot.taken) << cleared.snapshot.error;
    const fs::path copy = cleared.snapshot.snapshot.folder / "WTF";
    EXPECT_EQ(treeOf(copy), (std::map<std::string, std::string>{
                                {"Account", "-> " + (temp / "outside").string()}, {"Config.wtf", "c"}}));
    EXPECT_EQ(cleared.snapshot.snapshot.bytes, 1u) << "the link's target is not copied";
    EXPECT_EQ(readBytes(temp / "outside" / "big.lua"), std::string(1000, 'o'));

    const RestoreResult restored = restoreSnapshot(listSnapshots(place).front(), wtf, place, kGoOn);
    ASSERT_TRUE(restored.done) << restored.restored.firstFailure << ": " << restored.restored.firstReason
                               << restored.before.error << restored.cleared.firstReason;
    EXPECT_TRUE(fs::is_symlink(wtf / "Account"));
    EXPECT_EQ(readBytes(wtf / "Config.wtf"), "c");
    EXPECT_EQ(readBytes(wtf / ".svn" / "entries"), "kept in place by the clearing");
}
#endif

}  // namespace
