#include "wtf_snapshots.h"

#include "files/file_lock.h"
#include "text/hash.h"
#include "text/path_text.h"
#include "tree_copy.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <tuple>

namespace fs = std::filesystem;

namespace kovrel::maintenance {

using detail::EntryKind;

namespace {

constexpr char kRecordName[] = "record.txt";
constexpr char kContentsName[] = "WTF";
constexpr char kUnfinished[] = ".partial";
constexpr char kRecordHeader[] = "Kovrel WTF snapshot 1";
// Named for the lock on the snapshots folder: on Linux the folder itself is
// locked, on Windows a mutex named after this path.
constexpr char kLockName[] = "lock";

// A path in the record: its UTF-8 bytes, with the ones a line or a word
// would break on written as %XX.
std::string escape(const std::string& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == '%' || byte == 0x7f) {
            text += '%';
            text += hex[byte >> 4];
            text += hex[byte & 15];
        } else {
            text += c;
        }
    }
    return text;
}

std::string recordPath(const fs::path& relative)
{
    const std::u8string utf8 = relative.generic_u8string();
    return escape(std::string(utf8.begin(), utf8.end()));
}

struct RecordEntry {
    EntryKind kind = EntryKind::File;
    std::string path;  // as the record writes it
    std::uintmax_t size = 0;
    std::string target;  // a link's, escaped
    bool operator==(const RecordEntry&) const = default;
    bool operator<(const RecordEntry& other) const
    {
        return std::tie(path, kind, size, target) <
               std::tie(other.path, other.kind, other.size, other.target);
    }
};

// What a walk of a tree found (or copied), as the record lists it.
struct Walk {
    std::vector<RecordEntry> entries;
    std::uintmax_t bytes = 0;
    std::size_t files = 0;
    std::string error;
    bool cancelled = false;
};

// Walks (and copies) the tree as detail::walkTree does, its entries as the
// record writes them, in the record's order.
Walk recordedWalk(const fs::path& source, const fs::path* destination, bool mayExist,
                  const Progress& progress, ClearResult* failures = nullptr)
{
    detail::TreeWalk done = detail::walkTree(source, destination, mayExist, progress, failures);
    Walk walk{{}, done.bytes, done.files, std::move(done.error), done.cancelled};
    walk.entries.reserve(done.entries.size());
    for (const detail::WalkedEntry& entry : done.entries)
        walk.entries.push_back({entry.kind, recordPath(entry.relative), entry.size,
                                entry.kind == EntryKind::Link ? escape(entry.target) : std::string()});
    std::sort(walk.entries.begin(), walk.entries.end());
    return walk;
}

char kindLetter(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Folder:
        return 'D';
    case EntryKind::Link:
        return 'L';
    default:
        return 'F';
    }
}

using Taken = std::chrono::system_clock::time_point;

long long nanosecondsOf(Taken taken)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(taken.time_since_epoch()).count();
}

// The sequence orders the snapshots, whatever their names and the clock; the
// time to the nanosecond orders those taken before there was one. Readers that
// know no sequence pass over its line.
bool writeRecord(const fs::path& file, const Walk& walk, Taken taken, std::uint64_t sequence,
                 std::string& error)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << kRecordHeader << "\ntime " << nanosecondsOf(taken) << "\nsequence " << sequence << "\nfiles "
        << walk.files << "\nbytes " << walk.bytes << "\n";
    for (const RecordEntry& entry : walk.entries) {
        out << kindLetter(entry.kind) << ' ' << entry.path;
        if (entry.kind == EntryKind::File)
            out << ' ' << entry.size;
        if (entry.kind == EntryKind::Link)
            out << ' ' << entry.target;
        out << '\n';
    }
    out << "end\n";
    out.close();
    if (!out) {
        error = text::textFromPath(file) + ": the record could not be written";
        return false;
    }
    return true;
}

struct ReadRecord {
    bool complete = false;
    Taken taken{};
    std::uint64_t sequence = 0;
    std::uintmax_t bytes = 0;
    std::size_t files = 0;
    std::vector<RecordEntry> entries;
};

ReadRecord readRecord(const fs::path& file, bool withEntries)
{
    ReadRecord record;
    // Only a regular file is opened: a FIFO put in its place would wait for a writer.
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec)))
        return record;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kRecordHeader)
        return record;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "end") {
            record.complete = true;
            break;
        }
        if (word == "time") {
            long long nanoseconds = 0;
            words >> nanoseconds;
            record.taken =
                Taken(std::chrono::duration_cast<Taken::duration>(std::chrono::nanoseconds(nanoseconds)));
        } else if (word == "sequence") {
            words >> record.sequence;
        } else if (word == "files") {
            words >> record.files;
        } else if (word == "bytes") {
            words >> record.bytes;
        } else if (withEntries && (word == "D" || word == "F" || word == "L")) {
            RecordEntry entry;
            entry.kind = word == "D" ? EntryKind::Folder : word == "L" ? EntryKind::Link : EntryKind::File;
            words >> entry.path;
            if (entry.kind == EntryKind::File)
                words >> entry.size;
            if (entry.kind == EntryKind::Link)
                words >> entry.target;
            record.entries.push_back(std::move(entry));
        }
    }
    std::sort(record.entries.begin(), record.entries.end());
    return record;
}

std::string localTimeName(std::time_t when, bool forFolder)
{
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &when);
#else
    localtime_r(&when, &parts);
#endif
    char text[32];
    std::strftime(text, sizeof text, forFolder ? "%Y-%m-%d %H-%M-%S" : "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

void removeTree(const fs::path& folder)
{
    // Only Kovrel's own unfinished copy: remove_all removes links, never what they lead to.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// Newest first by sequence: the two newest always stay, and so do the ones
// the running work needs (the snapshot just taken, the one being restored),
// whatever the bounds and the times recorded say.
void prune(const fs::path& snapshotsFolder, const std::vector<fs::path>& needed)
{
    const std::vector<Snapshot> kept = listSnapshots(snapshotsFolder);
    std::size_t count = 0;
    std::uintmax_t bytes = 0;
    for (std::size_t at = 0; at < kept.size(); ++at) {
        const bool always =
            at < 2 || std::find(needed.begin(), needed.end(), kept[at].folder) != needed.end();
        const bool within = count < kKeptSnapshots && bytes + kept[at].bytes <= kKeptSnapshotBytes;
        if (always || within) {
            ++count;
            bytes += kept[at].bytes;
            continue;
        }
        removeTree(kept[at].folder);
    }
}

// The snapshots folder, made when missing, and its lock; busy when another
// Kovrel held it beyond the wait. The unfinished copies found under the lock
// are those of a Kovrel ended part of the way (no other writer runs): removed.
struct SnapshotsLock {
    std::optional<files::ChangeLock> lock;
    SnapshotResult refused;  // why there is no lock
};

void lockSnapshots(SnapshotsLock& held, const fs::path& snapshotsFolder)
{
    std::error_code ec;
    fs::create_directories(snapshotsFolder, ec);
    if (ec) {
        held.refused.error = text::textFromPath(snapshotsFolder) + ": " + ec.message();
        return;
    }
    try {
        held.lock.emplace(snapshotsFolder / kLockName, kSnapshotsLockWait);
    } catch (const std::system_error&) {
        held.refused.busy = true;
        held.refused.error = kSnapshotsBusy;
        return;
    }
    std::vector<fs::path> unfinished;
    for (fs::directory_iterator it(snapshotsFolder, ec), end; !ec && it != end; it.increment(ec))
        if (text::textFromPath(it->path().filename()).ends_with(kUnfinished) &&
            it->symlink_status(ec).type() == fs::file_type::directory)
            unfinished.push_back(it->path());
    for (const fs::path& folder : unfinished)
        removeTree(folder);
}

// The player may keep WTF on another disk behind a link: the copy, the
// clearing and the restore go through it to its target, and the link stays.
fs::path throughLink(const fs::path& folder)
{
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(folder, ec)) || !fs::is_directory(fs::status(folder, ec)))
        return folder;
    fs::path target = fs::canonical(folder, ec);
    return ec ? folder : target;
}

// Taken with the snapshots folder's lock held.
SnapshotResult snapshotOf(const fs::path& folder, const fs::path& snapshotsFolder, const Progress& progress,
                          const fs::path& restoring)
{
    SnapshotResult result;
    std::error_code ec;
    std::uint64_t sequence = 1;
    for (const Snapshot& kept : listSnapshots(snapshotsFolder))
        sequence = std::max(sequence, kept.sequence + 1);
    const Taken now = std::chrono::system_clock::now();
    std::string name = localTimeName(std::chrono::system_clock::to_time_t(now), true);
    fs::path unfinished;
    std::string error;
    for (int attempt = 1;; ++attempt) {
        const std::string candidate = attempt == 1 ? name : name + " (" + std::to_string(attempt) + ")";
        unfinished = snapshotsFolder / text::pathFromText(candidate + kUnfinished);
        if (!fs::exists(snapshotsFolder / text::pathFromText(candidate), ec) &&
            detail::makeFolder(unfinished, false, error)) {
            name = candidate;
            break;
        }
        if (attempt == 100) {
            result.error = text::textFromPath(unfinished) + ": " + error;
            return result;
        }
    }
    const fs::path contents = unfinished / kContentsName;
    const auto fail = [&](std::string why) {
        removeTree(unfinished);
        result.error = std::move(why);
        return result;
    };
    if (!detail::makeFolder(contents, false, error))
        return fail(text::textFromPath(contents) + ": " + error);
    const Walk copied = recordedWalk(folder, &contents, false, progress);
    if (copied.cancelled) {
        result.cancelled = true;
        return fail("stopped");
    }
    if (!copied.error.empty())
        return fail(copied.error);
    // The copy is read back and must hold exactly what the walk recorded.
    const Walk check = recordedWalk(contents, nullptr, false, {});
    if (!check.error.empty())
        return fail(check.error);
    if (check.entries != copied.entries || check.bytes != copied.bytes)
        return fail(text::textFromPath(contents) + ": the copy does not hold what was read");
    if (!writeRecord(unfinished / kRecordName, copied, now, sequence, error) ||
        !detail::syncTree(unfinished, error))
        return fail(error);
    const fs::path finished = snapshotsFolder / text::pathFromText(name);
    fs::rename(unfinished, finished, ec);
    if (ec)
        return fail(text::textFromPath(finished) + ": " + ec.message());
    detail::syncTree(snapshotsFolder, error);
    prune(snapshotsFolder, {finished, restoring});
    // A copy that is not kept after all (removed meanwhile by hand) lets nothing go on.
    if (!readRecord(finished / kRecordName, false).complete) {
        result.error = text::textFromPath(finished) + ": the copy is no longer there";
        return result;
    }
    result.taken = true;
    result.snapshot = {finished, name, now, copied.bytes, copied.files, sequence};
    return result;
}

}  // namespace

fs::path snapshotsFolderFor(const fs::path& dataFolder, const fs::path& gameFolder)
{
    std::error_code ec;
    fs::path full = fs::absolute(gameFolder, ec).lexically_normal();
    if (!full.has_filename())  // the game folder as it is written, with its final separator
        full = full.parent_path();
    const std::u8string utf8 = full.generic_u8string();
    std::string shown = text::textFromPath(full.filename());
    // Only plain characters in the folder's name; the hash tells folders apart.
    for (char& c : shown)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_' || c == '.'))
            c = '_';
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(text::fnv1a64(std::string(utf8.begin(), utf8.end()))));
    return dataFolder / "WTF snapshots" / text::pathFromText((shown.empty() ? "game" : shown) + " " + hash);
}

std::vector<Snapshot> listSnapshots(const fs::path& snapshotsFolder)
{
    std::vector<Snapshot> found;
    std::error_code ec;
    for (fs::directory_iterator it(snapshotsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path folder = it->path();
        const std::string name = text::textFromPath(folder.filename());
        if (name.ends_with(kUnfinished) || !it->is_directory(ec))
            continue;
        const ReadRecord record = readRecord(folder / kRecordName, false);
        if (!record.complete)
            continue;
        found.push_back({folder, name, record.taken, record.bytes, record.files, record.sequence});
    }
    // A numbered snapshot is newer than every unnumbered one.
    std::sort(found.begin(), found.end(), [](const Snapshot& a, const Snapshot& b) {
        return std::make_tuple(a.sequence != 0, a.sequence, a.taken, std::cref(a.name)) >
               std::make_tuple(b.sequence != 0, b.sequence, b.taken, std::cref(b.name));
    });
    return found;
}

std::string describeSnapshot(const Snapshot& snapshot, const text::Translation& language)
{
    const std::string when = localTimeName(std::chrono::system_clock::to_time_t(snapshot.taken), false);
    const std::string files = snapshot.files == 1
                                  ? text::say(language, "1 file")
                                  : text::say(language, "%1 files", {std::to_string(snapshot.files)});
    char size[32];
    const double bytes = static_cast<double>(snapshot.bytes);
    if (snapshot.bytes < 1000)
        return when + ", " + files + ", " + text::say(language, "%1 bytes", {std::to_string(snapshot.bytes)});
    if (snapshot.bytes < std::uintmax_t{1000} * 1000)
        std::snprintf(size, sizeof size, "%.1f kB", bytes / 1e3);
    else
        std::snprintf(size, sizeof size, "%.1f MB", bytes / 1e6);
    return when + ", " + files + ", " + size;
}

SnapshotResult takeSnapshot(const fs::path& folder, const fs::path& snapshotsFolder, const Progress& progress)
{
    SnapshotsLock held;
    lockSnapshots(held, snapshotsFolder);
    if (!held.lock)
        return held.refused;
    return snapshotOf(throughLink(folder), snapshotsFolder, progress, {});
}

namespace {

// An empty folder has nothing to keep: no snapshot is needed to go on.
SnapshotResult snapshotUnlessEmpty(const fs::path& folder, const fs::path& snapshotsFolder,
                                   const Progress& progress, const fs::path& restoring)
{
    std::error_code ec;
    if (fs::is_empty(folder, ec) && !ec) {
        SnapshotResult nothing;
        nothing.taken = true;
        return nothing;
    }
    return snapshotOf(folder, snapshotsFolder, progress, restoring);
}

}  // namespace

KeptClearResult clearKeepingSnapshot(const fs::path& given, const fs::path& snapshotsFolder,
                                     const ClearFolder& clear, const Progress& progress)
{
    KeptClearResult result;
    SnapshotsLock held;
    lockSnapshots(held, snapshotsFolder);
    if (!held.lock) {
        result.snapshot = held.refused;
        return result;
    }
    const fs::path folder = throughLink(given);
    result.snapshot = snapshotUnlessEmpty(folder, snapshotsFolder, progress, {});
    if (result.snapshot.taken)
        result.cleared = clear(folder, progress);
    return result;
}

RestoreResult restoreSnapshot(const Snapshot& chosen, const fs::path& given, const fs::path& snapshotsFolder,
                              const Progress& progress)
{
    RestoreResult result;
    SnapshotsLock held;
    lockSnapshots(held, snapshotsFolder);
    if (!held.lock) {
        result.before = held.refused;
        return result;
    }
    // The list it was chosen from was read before the lock: another Kovrel may have pruned it since.
    if (!readRecord(chosen.folder / kRecordName, false).complete) {
        result.before.error = text::textFromPath(chosen.folder) + ": the copy is no longer kept";
        return result;
    }
    const fs::path folder = throughLink(given);
    // A WTF folder the player deleted is made anew to be filled.
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        fs::create_directory(folder, ec);
    // Neither the chosen one nor the one taken now is pruned by that snapshot.
    result.before = snapshotUnlessEmpty(folder, snapshotsFolder, progress, chosen.folder);
    if (!result.before.taken)
        return result;
    // What the clearing keeps (a hidden folder, a write-protected file) was
    // never in a snapshot, or is left as it is: the copy goes on around it.
    result.cleared = clearFolderContents(folder, progress);
    if (result.cleared.cancelled)
        return result;
    const fs::path contents = chosen.folder / kContentsName;
    const Walk copied = recordedWalk(contents, &folder, true, progress, &result.restored);
    if (copied.cancelled) {
        result.restored.cancelled = true;
        return result;
    }
    const ReadRecord record = readRecord(chosen.folder / kRecordName, true);
    if (!record.complete || record.entries != copied.entries)
        result.restored.fail(chosen.folder, "the snapshot does not hold what its record lists");
    result.done = !result.restored.failed;
    return result;
}

}  // namespace kovrel::maintenance
