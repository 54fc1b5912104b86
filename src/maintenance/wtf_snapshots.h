// Snapshots of a game's WTF folder: taken before the folder is emptied, so
// that a player's configuration and addon settings can be put back.
#pragma once

#include "folder_clearing.h"
#include "text/translation.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kovrel::maintenance {

// Where one game folder's snapshots live: "<data>/WTF snapshots/<game folder's
// name> <hash of its path>", each snapshot a folder named by its local time.
// Clearing, restoring and pruning hold that folder's lock, so one game
// folder's WTF work runs in one Kovrel at a time.
std::filesystem::path snapshotsFolderFor(const std::filesystem::path& dataFolder,
                                         const std::filesystem::path& gameFolder);

struct Snapshot {
    std::filesystem::path folder;  // the snapshot's own folder
    std::string name;              // its folder's name: "2027-01-02 03-51-52"
    std::chrono::system_clock::time_point taken;
    std::uintmax_t bytes = 0;  // of the files kept
    std::size_t files = 0;
    // Counts up with each snapshot of the game folder; 0 for those taken
    // before snapshots were numbered. The clock may be set back, this never is.
    std::uint64_t sequence = 0;
};

// The snapshots kept, newest first (by sequence, then by time for the
// unnumbered older ones); one not finished (a copy that failed or was
// stopped) is never listed.
std::vector<Snapshot> listSnapshots(const std::filesystem::path& snapshotsFolder);

// "2027-01-02 03:51:52, 12 files, 1.4 MB": a snapshot as the player sees it.
std::string describeSnapshot(const Snapshot& snapshot, const text::Translation& language = text::english());

// Each game folder keeps at most this many snapshots and this many bytes; the
// newest two are kept whatever their size, and so are the snapshot a clearing
// or a restore has just taken and the one being restored.
inline constexpr std::size_t kKeptSnapshots = 10;
inline constexpr std::uintmax_t kKeptSnapshotBytes = std::uintmax_t{256} * 1024 * 1024;

// How long a clearing or a restore waits for another Kovrel's work on the same
// game folder's WTF to end before it is refused.
inline constexpr std::chrono::milliseconds kSnapshotsLockWait{1500};

// What the player is told, in the window and by kovrel --restore-wtf, when
// another Kovrel holds the game folder's WTF work: nothing was done.
inline constexpr char kSnapshotsBusy[] =
    "Another Kovrel is clearing or restoring this game's WTF folder. Try again when it has finished.";

struct SnapshotResult {
    bool taken = false;
    bool cancelled = false;
    bool busy = false;  // another Kovrel held the game folder's WTF work: the error is kSnapshotsBusy
    Snapshot snapshot;
    std::string error;  // why no snapshot was taken: the entry and the system's reason
};

// Copies the folder's contents into a new snapshot, and checks the copy
// against what the walk read (every entry, every file's size) before it is
// listed. Links inside are kept as links (never followed) on Linux; on Windows
// a link or junction stops the snapshot. Hidden folders and other file systems
// mounted inside are left out: the clearing leaves them in place. Any failure
// removes the unfinished copy. Older snapshots beyond the bounds are removed,
// and so are unfinished copies that a Kovrel ended part of the way left. A
// folder that is a link to a folder is copied as its target.
SnapshotResult takeSnapshot(const std::filesystem::path& folder, const std::filesystem::path& snapshotsFolder,
                            const Progress& progress);

// What clearing WTF did: the snapshot first, the clearing only once it was
// taken (a link to a folder is cleared through it, the link kept).
struct KeptClearResult {
    SnapshotResult snapshot;
    ClearResult cleared;  // untouched when no snapshot was taken
};
using ClearFolder = std::function<ClearResult(const std::filesystem::path&, const Progress&)>;
KeptClearResult clearKeepingSnapshot(const std::filesystem::path& folder,
                                     const std::filesystem::path& snapshotsFolder, const ClearFolder& clear,
                                     const Progress& progress);

struct RestoreResult {
    SnapshotResult before;  // what the folder held before, kept first
    ClearResult cleared;
    ClearResult restored;  // the entries that could not be put back
    bool done = false;     // every entry of the chosen snapshot is back
};

// Puts a snapshot back: what the folder holds now is kept as a snapshot of its
// own first (nothing is touched when that fails), then the folder is cleared
// and the chosen snapshot's contents are copied in, around what the clearing
// keeps (a hidden folder, a write-protected file). The chosen snapshot stays;
// one that is no longer kept changes nothing. A folder that is a link to a
// folder is restored through it, the link kept.
RestoreResult restoreSnapshot(const Snapshot& chosen, const std::filesystem::path& folder,
                              const std::filesystem::path& snapshotsFolder, const Progress& progress);

}  // namespace kovrel::maintenance
