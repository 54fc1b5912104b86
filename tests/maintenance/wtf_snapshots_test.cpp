// The WTF snapshots: the copy kept before a clearing, checked before anything
// is deleted, and put back byte for byte.
#include "maintenance/wtf_snapshots.h"
#include "support/go_on.h"
#include "support/platform.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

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
    // The iterator does not descend into linked folders, so a link is one entry and nothing behind
    // it is listed.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        // Worked out from the text of the path alone; fs::relative would resolve a link and give
        // the name of its target.
        const std::string name = it->path().lexically_relative(folder).generic_string();
        // Links have to be tested first, as is_directory and is_regular_file answer for the target
        // of a link.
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
    // The zero byte in the middle would end a plain C string, so the length is given; 34 takes in
    // the literal's closing zero too. The bytes \xff and \xc3\xa9 would show any change of
    // encoding, \r\n any change of line ends.
    writeBytes(wtf / "Account" / "NAME" / "SavedVariables" / "Bagnon.lua",
               std::string("BagnonDB = {\r\n\t[\"x\"] = \"\xc3\xa9\0\xff\",\n}\n", 34));
    // The large file makes up nearly all of the tree's size; the failing copies below rely on it
    // being smaller than their size limit.
    writeBytes(wtf / "Account" / "NAME" / "SavedVariables" / "DBM-Core.lua", std::string(100000, 'd'));
    writeBytes(wtf / "Account" / "NAME" / "macros-cache.txt", "MACRO 1 \"a\"\nEND\n");
    // A folder without files: it comes back only if folders are recorded for themselves and not
    // just as parents of files.
    fs::create_directories(wtf / "Account" / "NAME" / "Realm" / "Character");
}

// Gives clearFolderContents, which can take a folder callback as a third argument, the
// two-argument form that clearKeepingSnapshot is handed.
ClearResult clearForReal(const fs::path& folder, const Progress& progress)
{
    return clearFolderContents(folder, progress);
}

TEST(WtfSnapshots, ClearingKeepsACopyThatRestoringPutsBackByteForByte)
{
    TempFolder temp;
    const fs::path wtf = temp / "World of Warcraft" / "WTF";
    // The place depends on the data folder and the game folder, not on WTF, so it can be found
    // again after WTF is gone.
    const fs::path place = snapshotsFolderFor(temp / "data", temp / "World of Warcraft");
    writeWtf(wtf);
    const auto before = treeOf(wtf);

    const KeptClearResult cleared = clearKeepingSnapshot(wtf, place, clearForReal, kGoOn);
    // An assertion, because everything after it needs the snapshot.
    ASSERT_TRUE(cleared.snapshot.taken) << cleared.snapshot.error;
    EXPECT_FALSE(cleared.cleared.failed);
    EXPECT_TRUE(fs::is_empty(wtf));
    EXPECT_EQ(cleared.snapshot.snapshot.folder.parent_path(), place);
    const std::vector<Snapshot> kept = listSnapshots(place);
    ASSERT_EQ(kept.size(), 1u);
    // Adds up file contents only. The four files have 53, 34, 100000 and 16 bytes, 100103
    // together.
    std::uintmax_t bytes = 0;
    for (const auto& [name, content] : before)
        bytes += content == "<folder>" ? 0 : content.size();
    EXPECT_EQ(kept[0].files, 4u);
    EXPECT_EQ(kept[0].bytes, bytes);
    // 100103 bytes are shown as 100.1 kB, so a kB is 1000 bytes here; with 1024 it would read
    // 97.8.
    EXPECT_NE(describeSnapshot(kept[0]).find(", 4 files, 100.1 kB"), std::string::npos)
        << describeSnapshot(kept[0]);

    // The client made a new configuration meanwhile; the restore keeps it as a copy of its own.
    writeBytes(wtf / "Config.wtf", "SET realmList \"other\"\r\n");
    // WTF was emptied, so this tree holds the new Config.wtf and nothing else.
    const auto changed = treeOf(wtf);
    const RestoreResult restored = restoreSnapshot(kept[0], wtf, place, kGoOn);
    EXPECT_TRUE(restored.done) << restored.restored.firstReason;
    // Equality of the whole tree shows that the old files are back and that nothing of the newer
    // state is mixed in.
    EXPECT_EQ(treeOf(wtf), before);

    // And that one can be put back in turn: a restore is never beyond recall.
    const std::vector<Snapshot> afterRestore = listSnapshots(place);
    // Two copies: the one from the clearing and the one the restore took of WTF before changing
    // it, returned in its before member.
    ASSERT_EQ(afterRestore.size(), 2u);
    EXPECT_EQ(afterRestore[1].folder, kept[0].folder) << "the newest first";
    EXPECT_EQ(afterRestore[0].folder, restored.before.snapshot.folder);
    EXPECT_TRUE(restoreSnapshot(afterRestore[0], wtf, place, kGoOn).done);
    // Going back to a tree of one file means that the restore also removed everything the earlier
    // one had put in.
    EXPECT_EQ(treeOf(wtf), changed);

    // A WTF folder the player deleted is made anew and filled.
    fs::remove_all(wtf);
    // kept[0] is still usable after two more restores: restoring reads a snapshot and does not use
    // it up.
    EXPECT_TRUE(restoreSnapshot(kept[0], wtf, place, kGoOn).done);
    EXPECT_EQ(treeOf(wtf), before);
}

TEST(WtfSnapshots, EachGameFolderHasItsOwnPlaceAndAnEmptyFolderNeedsNoCopy)
{
    TempFolder temp;
    const fs::path data = temp / "data";
    // Both games have the same folder name, so the place has to depend on the whole path.
    EXPECT_NE(snapshotsFolderFor(data, temp / "a" / "World of Warcraft"),
              snapshotsFolderFor(data, temp / "b" / "World of Warcraft"));
    // Appending an empty path adds a trailing separator, which must not lead to a second place for
    // the same game.
    EXPECT_EQ(snapshotsFolderFor(data, temp / "a" / "World of Warcraft"),
              snapshotsFolderFor(data, temp / "a" / "World of Warcraft" / ""));
    // The place starts with the game folder's own name, for a person looking through the data
    // folder; what follows the space tells equal names apart. Searching backwards from position 0
    // finds a match only at the start.
    EXPECT_EQ(snapshotsFolderFor(data, temp / "a" / "World of Warcraft")
                  .filename()
                  .string()
                  .rfind("World of Warcraft ", 0),
              0u);

    fs::create_directories(temp / "game" / "WTF");
    const fs::path place = snapshotsFolderFor(data, temp / "game");
    const KeptClearResult cleared = clearKeepingSnapshot(temp / "game" / "WTF", place, clearForReal, kGoOn);
    // For an empty WTF taken is true but the snapshot's folder is an empty path: there was nothing
    // to lose, so the clearing may go on. Code using the snapshot has to check for that path.
    EXPECT_TRUE(cleared.snapshot.taken);
    EXPECT_TRUE(cleared.snapshot.snapshot.folder.empty());
    EXPECT_TRUE(listSnapshots(place).empty());
}

// Ways a copy can fail part of the way through; in each, nothing is deleted
// and no unfinished copy stays.
struct FailingCopy {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores. The
    // test also compares it to decide where the file size limit applies, so renaming that case
    // means changing both places.
    const char* name;
    // Sets the failure up in the WTF folder; returns what undoes it (may be empty).
    std::function<std::function<void()>(const fs::path& wtf)> arrange;
    // Runs the clearing (some cases as another user).
    bool asNobody = false;
};

#ifdef _WIN32
// Kept at namespace scope because the undo function captures nothing; it holds a valid handle only
// between arrange and undo.
HANDLE heldOpen = INVALID_HANDLE_VALUE;
#endif

const FailingCopy kFailingCopies[] = {
#ifndef _WIN32
    {"AFifoCannotBeKept",
     [](const fs::path& wtf) {
         // A FIFO is neither file, folder nor link, and reading it would wait for a writer, so the
         // copy has to refuse it instead of opening it.
         makeFifo(wtf / "Account" / "NAME" / "pipe");
         // An empty function tells the test that there is nothing to undo.
         return std::function<void()>();
     }},
    {"AFileBeyondTheDisksRoom",
     [](const fs::path& wtf) {
         // 200000 bytes are beyond the limit of 150000 set for this case, while the 100000 of
         // DBM-Core.lua fit below it, so it is this file that fails.
         writeBytes(wtf / "Account" / "zz-big.lua", std::string(200000, 'b'));
         return std::function<void()>();
     }},
    {"AnUnreadableFile",
     [](const fs::path& wtf) {
         writeBytes(wtf / "Account" / "NAME" / "SavedVariables" / "secret.lua", "x");
         // Root may read a file whatever its permission bits say, so this case also asks to run as
         // another user.
         fs::permissions(wtf / "Account" / "NAME" / "SavedVariables" / "secret.lua", fs::perms::none);
         return std::function<void()>();
     },
     true},
#else
    {"AFileHeldOpenByAnotherProgram",
     [](const fs::path& wtf) {
         const fs::path locked = wtf / "Account" / "NAME" / "SavedVariables" / "DBM-Core.lua";
         // A share mode of 0 makes other attempts to open the file fail until the handle is
         // closed.
         heldOpen = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         return std::function<void()>([] {
             CloseHandle(heldOpen);
             heldOpen = INVALID_HANDLE_VALUE;
         });
     }},
#endif
};

// Carries only the parameter; each case builds its own temporary folder, so nothing is shared
// between them.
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
    // The failure is set up first here, so that the listing to compare with already holds the file
    // or FIFO it adds.
    const std::function<void()> undo = c.arrange(wtf);
    const auto before = treeOf(wtf);
#endif
    std::string outcome;
    // Brings the result down to one string, so that the outcome is the same kind of value whether
    // it runs directly or as the other user. The text begins with taken or refused, and the error
    // follows.
    const auto run = [&] {
        const KeptClearResult result = clearKeepingSnapshot(wtf, place, clearForReal, kGoOn);
        return std::string(result.snapshot.taken ? "taken" : "refused: ") + result.snapshot.error;
    };
#ifndef _WIN32
    if (c.asNobody) {
        std::error_code ec;
        // Everything is handed over to the other user, who has to write beside the game folder as
        // well as read it. The iterator leaves out the top folder itself, which is why it gets a
        // call of its own.
        for (const auto& entry : fs::recursive_directory_iterator(temp.path()))
            ::lchown(entry.path().c_str(), kNobody, kNogroup);
        ::chown(temp.path().c_str(), kNobody, kNogroup);
        outcome = asUnprivilegedUser(run);
    } else if (std::string(c.name) == "AFileBeyondTheDisksRoom") {
        // Lives only in this branch, so the limit covers the clearing and not the later checks.
        const FileSizeLimit full(150000);
        outcome = run();
    } else {
        outcome = run();
    }
#else
    outcome = run();
#endif
    // Undone before the tree is read again: on Windows the held file could not be opened until
    // then.
    if (undo)
        undo();
    EXPECT_EQ(outcome.rfind("refused: ", 0), 0u) << outcome;
    // The message has to contain the path of WTF, so the player can tell which entry stopped the
    // clearing.
    EXPECT_NE(outcome.find(wtf.string()), std::string::npos) << "the entry is named: " << outcome;
    EXPECT_EQ(treeOf(wtf), before);
    // The list alone could pass over an unfinished folder, so the place itself is also checked for
    // being empty.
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
    // Three rounds more than are kept: rounds 0, 1 and 2 must be pruned, leaving round 3 as the
    // oldest. The files are tiny, so the count is the bound that matters here.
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

// Rewrites a snapshot's record as an older Kovrel, or one whose clock was
// later set back, would have left it.
void rewriteRecord(const fs::path& snapshot, std::chrono::system_clock::time_point taken,
                   std::uintmax_t bytes, bool numbered)
{
    // Only the record changes and the copied files stay as they are. It holds one entry per line,
    // a key and its value, so it can be rewritten line by line and unknown lines pass through.
    std::istringstream in(readBytes(snapshot / "record.txt"));
    std::string text;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("time ", 0) == 0)
            line =
                "time " +
                std::to_string(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(taken.time_since_epoch()).count());
        else if (line.rfind("bytes ", 0) == 0)
            line = "bytes " + std::to_string(bytes);
        else if (line.rfind("sequence ", 0) == 0 && !numbered)
            continue;
        // getline drops the line end, so it is put back on each line that is kept.
        text += line + "\n";
    }
    writeBytes(snapshot / "record.txt", text);
}

// A set leaves the order out of the comparison, for checks that ask only which copies exist.
std::set<fs::path> foldersOf(const std::vector<Snapshot>& snapshots)
{
    std::set<fs::path> folders;
    for (const Snapshot& snapshot : snapshots)
        folders.insert(snapshot.folder);
    return folders;
}

// The clock was set back after a copy was taken, so that copy's time lies
// ahead of every new one, and it alone fills the bound.
TEST(WtfSnapshots, ACopyAheadOfTheClockNeverCostsTheCopyJustTaken)
{
    const struct {
        const char* name;
        bool numbered;  // taken by a Kovrel that numbers its snapshots
        bool restore;   // else a clearing
    } cases[] = {
        {"RestoringANumberedCopy", true, true},
        {"RestoringACopyOfAnOlderKovrel", false, true},
        {"ClearingBesideACopyOfAnOlderKovrel", false, false},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        const fs::path wtf = temp / "game" / "WTF";
        const fs::path place = snapshotsFolderFor(temp / "data", temp / "game");
        writeWtf(wtf);
        const auto old = treeOf(wtf);
        const SnapshotResult ahead = takeSnapshot(wtf, place, kGoOn);
        ASSERT_TRUE(ahead.taken) << c.name << ": " << ahead.error;
        // The record claims the whole byte bound for a copy of about 100 kB, so any further copy
        // goes beyond it. Its time is a year ahead, so sorting by time would take the new copy for
        // the oldest and prune it.
        rewriteRecord(ahead.snapshot.folder, std::chrono::system_clock::now() + std::chrono::hours(24 * 365),
                      kKeptSnapshotBytes, c.numbered);
        writeBytes(wtf / "Config.wtf", "SET realmList \"played since\"\r\n");
        // The added file makes the present tree differ from the old one in names as well as
        // contents, so the two cannot be confused below.
        writeBytes(wtf / "Account" / "NAME" / "new.lua", "new");
        const auto live = treeOf(wtf);

        SnapshotResult taken;
        if (c.restore) {
            const RestoreResult restored = restoreSnapshot(listSnapshots(place).at(0), wtf, place, kGoOn);
            EXPECT_TRUE(restored.done) << c.name << ": " << restored.before.error;
            EXPECT_EQ(treeOf(wtf), old) << c.name;
            // The copy that a restore takes of WTF before it changes anything; the clearing
            // returns the same kind of result, so both are checked alike from here on.
            taken = restored.before;
        } else {
            const KeptClearResult cleared = clearKeepingSnapshot(wtf, place, clearForReal, kGoOn);
            EXPECT_TRUE(fs::is_empty(wtf)) << c.name;
            taken = cleared.snapshot;
        }
        ASSERT_TRUE(taken.taken) << c.name << ": " << taken.error;
        EXPECT_EQ(treeOf(taken.snapshot.folder / "WTF"), live) << c.name << ": what WTF held is kept";
        const std::vector<Snapshot> kept = listSnapshots(place);
        // Both stay, although together they are beyond the byte bound.
        ASSERT_EQ(kept.size(), 2u) << c.name;
        // The new copy comes first despite its earlier time, even beside a copy without a sequence
        // line, so the order cannot rest on the recorded times alone.
        EXPECT_EQ(kept[0].folder, taken.snapshot.folder) << c.name << ": the newest, whatever its time";
        EXPECT_EQ(kept[1].folder, ahead.snapshot.folder) << c.name;
    }
}

// What a kill part of the way through a copy leaves: an unfinished folder
// with some of the files and a record without its end.
fs::path leaveUnfinishedCopy(const fs::path& place)
{
    // The .partial ending marks a folder whose copy was not completed.
    const fs::path unfinished = place / "2027-01-02 03-51-52.partial";
    writeBytes(unfinished / "WTF" / "Config.wtf", "SET realmList \"half\"\r\n");
    // The record stops after its time line, so it has no bytes entry such as a complete one holds.
    writeBytes(unfinished / "record.txt", "Kovrel WTF snapshot 1\ntime 0\n");
    return unfinished;
}

TEST(WtfSnapshots, AnUnfinishedCopyIsRemovedByTheNextClearingOrRestore)
{
    const struct {
        const char* name;
        std::function<bool(const fs::path& wtf, const fs::path& place)> run;
    } cases[] = {
        {"Clearing",
         [](const fs::path& wtf, const fs::path& place) {
             return clearKeepingSnapshot(wtf, place, clearForReal, kGoOn).snapshot.taken;
         }},
        {"Restoring",
         [](const fs::path& wtf, const fs::path& place) {
             return restoreSnapshot(listSnapshots(place).at(0), wtf, place, kGoOn).done;
         }},
        {"TakingASnapshot",
         [](const fs::path& wtf, const fs::path& place) { return takeSnapshot(wtf, place, kGoOn).taken; }},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        const fs::path wtf = temp / "game" / "WTF";
        const fs::path place = snapshotsFolderFor(temp / "data", temp / "game");
        writeWtf(wtf);
        // Gives the restoring case something to restore. It has to come before the unfinished copy
        // is laid down, as taking a snapshot would remove that one.
        ASSERT_TRUE(takeSnapshot(wtf, place, kGoOn).taken);
        const fs::path unfinished = leaveUnfinishedCopy(place);
        EXPECT_TRUE(c.run(wtf, place)) << c.name;
        EXPECT_FALSE(fs::exists(unfinished)) << c.name;
        // Checks the whole place, because the run writes a copy of its own and must not leave an
        // unfinished one either.
        for (const auto& entry : fs::directory_iterator(place))
            EXPECT_FALSE(entry.path().string().ends_with(".partial")) << c.name << ": " << entry.path();
    }
}

// Two Kovrels (two windows, or a window and kovrel --restore-wtf) at one game
// folder's WTF: while a restore runs, the other's work is refused, and no
// copy is lost, the one being written included.
TEST(WtfSnapshots, WhileARestoreRunsAnotherIsRefusedAndNoCopyIsLost)
{
    enum class Phase { Copying, PuttingBack };
    const struct {
        const char* name;
        Phase phase;         // where the first restore is when the other comes
        bool otherRestores;  // else it clears
    } cases[] = {
        {"ARestoreWhileTheFirstKeepsWhatWtfHolds", Phase::Copying, true},
        {"ARestoreWhileTheFirstPutsACopyBack", Phase::PuttingBack, true},
        {"AClearingWhileTheFirstPutsACopyBack", Phase::PuttingBack, false},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        const fs::path wtf = temp / "game" / "WTF";
        const fs::path place = snapshotsFolderFor(temp / "data", temp / "game");
        writeWtf(wtf);
        // Fills the place exactly to its count bound, so the copy made by the first restore is one
        // too many.
        for (std::size_t round = 0; round < kKeptSnapshots; ++round) {
            writeBytes(wtf / "Config.wtf", "round " + std::to_string(round));
            ASSERT_TRUE(takeSnapshot(wtf, place, kGoOn).taken);
        }
        // Differs from each round, so the copy made before the restore can be recognised and the
        // test can see when the chosen Config.wtf arrives.
        writeBytes(wtf / "Config.wtf", "played since");
        const std::vector<Snapshot> before = listSnapshots(place);
        ASSERT_EQ(before.size(), kKeptSnapshots);
        // The oldest: the next copy beyond the bound would prune it, but for its restore.
        const Snapshot& first = before.back();
        // The fourth newest, a copy other than the oldest, so the two restores would leave
        // different contents in WTF. The index needs at least four kept snapshots. Both references
        // point into before, which therefore must outlive the thread.
        const Snapshot& second = before[3];
        const auto firstContent = treeOf(first.folder / "WTF");
        const auto secondContent = treeOf(second.folder / "WTF");

        const auto unfinishedCopies = [&place] {
            std::size_t count = 0;
            for (const auto& entry : fs::directory_iterator(place))
                count += entry.path().string().ends_with(".partial") ? 1 : 0;
            return count;
        };
        // Putting back: past the clearing (whose open folders Windows would not
        // let the test read), once the chosen copy's files come in.
        const auto inPhase = [&] {
            // While copying, the first restore has one .partial folder in the place. Config.wtf
            // said played since, so finding the oldest copy's round 0 in it means that the files
            // are being put back.
            return c.phase == Phase::Copying ? unfinishedCopies() == 1
                                             : readBytes(wtf / "Config.wtf") == firstContent.at("Config.wtf");
        };
        std::mutex mutex;
        std::condition_variable changed;
        bool inside = false;
        bool released = false;
        // Runs on the restoring thread at each progress call and holds it there once, in the
        // wanted phase; inside keeps later calls from waiting again. Waiting gives up the mutex,
        // so the test can take it, and the 60 seconds keep a failing test from hanging.
        const Progress holdInPhase = [&] {
            std::unique_lock lock(mutex);
            if (!inside && inPhase()) {
                inside = true;
                changed.notify_all();
                changed.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
            }
            return true;
        };
        // Written by the thread and read only after the join, so it needs no lock.
        RestoreResult firstResult;
        std::thread firstRestore([&] { firstResult = restoreSnapshot(first, wtf, place, holdInPhase); });
        {
            std::unique_lock lock(mutex);
            // An expectation and not an assertion: returning here would destroy a thread that has
            // not been joined, which ends the whole program. The same holds for the checks up to
            // the join.
            EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return inside; })) << c.name;
        }
        // Read while the first restore is held still, so any later difference would come from the
        // second attempt.
        const auto wtfThen = treeOf(wtf);
        // A refused restore reports it in the snapshot it meant to take first, so both kinds of
        // work give a SnapshotResult to check.
        const SnapshotResult other = c.otherRestores
                                         ? restoreSnapshot(second, wtf, place, kGoOn).before
                                         : clearKeepingSnapshot(wtf, place, clearForReal, kGoOn).snapshot;
        EXPECT_TRUE(other.busy) << c.name << ": " << other.error;
        EXPECT_EQ(other.error, kSnapshotsBusy) << c.name;
        EXPECT_EQ(treeOf(wtf), wtfThen) << c.name << ": the other changed nothing";
        if (c.phase == Phase::Copying) {
            // A newcomer removes unfinished copies left by a kill; this one belongs to a running
            // restore and must not be taken for such a leftover.
            EXPECT_EQ(unfinishedCopies(), 1u) << c.name << ": the copy being written stays";
        }
        {
            // Set under the mutex, so the change cannot fall between the waiting thread's check
            // and its going to sleep and be missed.
            const std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        }
        firstRestore.join();

        EXPECT_TRUE(firstResult.done)
            << c.name << ": " << firstResult.restored.firstFailure << " " << firstResult.restored.firstReason;
        EXPECT_EQ(treeOf(wtf), firstContent) << c.name;
        // One copy more than the bound stays: the earlier ones, the oldest among them because it
        // is being restored, and the one of what WTF held.
        std::set<fs::path> expected = foldersOf(before);
        expected.insert(firstResult.before.snapshot.folder);
        EXPECT_EQ(foldersOf(listSnapshots(place)), expected) << c.name << ": every copy is still kept";
        EXPECT_EQ(treeOf(first.folder / "WTF"), firstContent) << c.name;
        EXPECT_EQ(treeOf(second.folder / "WTF"), secondContent) << c.name;
        // The copy holds the state from before the restore, not a mixture with the files put back.
        EXPECT_EQ(readBytes(firstResult.before.snapshot.folder / "WTF" / "Config.wtf"), "played since")
            << c.name;
    }
}

#ifndef _WIN32
// The player keeps WTF on another disk, behind a link where the game looks.
TEST(WtfSnapshots, AWtfLinkedToAFolderIsClearedAndRestoredThroughTheLink)
{
    TempFolder temp;
    const fs::path target = temp / "other disk" / "WTF";
    const fs::path wtf = temp / "game" / "WTF";
    const fs::path place = snapshotsFolderFor(temp / "data", temp / "game");
    writeWtf(target);
    const auto before = treeOf(target);
    // Only the parent is created, as the link itself takes the name WTF.
    fs::create_directories(wtf.parent_path());
    fs::create_directory_symlink(target, wtf);

    const KeptClearResult cleared = clearKeepingSnapshot(wtf, place, clearForReal, kGoOn);
    ASSERT_TRUE(cleared.snapshot.taken) << cleared.snapshot.error;
    EXPECT_FALSE(cleared.cleared.failed)
        << cleared.cleared.firstFailure << ": " << cleared.cleared.firstReason;
    EXPECT_TRUE(fs::is_symlink(wtf)) << "the link stays";
    EXPECT_TRUE(fs::is_empty(target));
    // The copy holds the contents of the linked folder; a copy of the link alone would have
    // nothing left to restore after the clearing.
    EXPECT_EQ(treeOf(cleared.snapshot.snapshot.folder / "WTF"), before);

    const RestoreResult restored = restoreSnapshot(listSnapshots(place).at(0), wtf, place, kGoOn);
    EXPECT_TRUE(restored.done) << restored.before.error << restored.restored.firstReason;
    EXPECT_TRUE(fs::is_symlink(wtf)) << "the link stays";
    // A restore that replaced the link by a real folder would move the player's files back to the
    // first disk without a word.
    EXPECT_EQ(fs::read_symlink(wtf), target);
    EXPECT_EQ(treeOf(target), before);
}

TEST(WtfSnapshots, LinksAreKeptAsLinksAndOtherFileSystemsAndHiddenFoldersStayOut)
{
    TempFolder temp;
    const fs::path wtf = temp / "game" / "WTF";
    const fs::path place = snapshotsFolderFor(temp / "data", temp / "game");
    writeBytes(temp / "outside" / "big.lua", std::string(1000, 'o'));
    writeBytes(wtf / "Config.wtf", "c");
    // Hidden by its dot, so the clearing leaves the folder where it is and the copy does not need
    // it.
    writeBytes(wtf / ".svn" / "entries", "kept in place by the clearing");
    fs::create_directory_symlink(temp / "outside", wtf / "Account");

    const KeptClearResult cleared = clearKeepingSnapshot(wtf, place, clearForReal, kGoOn);
    // Only the snapshot is checked, not the clearing's failed flag, as a hidden folder that stays
    // is reported as a failure.
    ASSERT_TRUE(cleared.snapshot.taken) << cleared.snapshot.error;
    const fs::path copy = cleared.snapshot.snapshot.folder / "WTF";
    EXPECT_EQ(treeOf(copy), (std::map<std::string, std::string>{
                                {"Account", "-> " + (temp / "outside").string()}, {"Config.wtf", "c"}}));
    // The one byte is that of Config.wtf; following the link would have added the 1000 bytes of
    // big.lua.
    EXPECT_EQ(cleared.snapshot.snapshot.bytes, 1u) << "the link's target is not copied";
    EXPECT_EQ(readBytes(temp / "outside" / "big.lua"), std::string(1000, 'o'));

    const RestoreResult restored = restoreSnapshot(listSnapshots(place).front(), wtf, place, kGoOn);
    // The restore counts as done although .svn was in WTF all along: a hidden folder that stays
    // must not stop the copy from being put back.
    ASSERT_TRUE(restored.done) << restored.restored.firstFailure << ": " << restored.restored.firstReason
                               << restored.before.error << restored.cleared.firstReason;
    EXPECT_TRUE(fs::is_symlink(wtf / "Account"));
    EXPECT_EQ(readBytes(wtf / "Config.wtf"), "c");
    EXPECT_EQ(readBytes(wtf / ".svn" / "entries"), "kept in place by the clearing");
}
#endif

}  // namespace
