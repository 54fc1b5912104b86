/*
 * Walks a folder tree without recursion and, when given a destination, copies each entry as it
 * meets it. Folders wait on a stack of paths relative to the root; each one popped is listed by a
 * TreeReader, and its subfolders are pushed in turn. The platform's file calls do the reading and
 * copying and hand back a reason on failure. A failure either ends the walk or is recorded and
 * stepped over, as the caller chose. Only entries that were handled in full enter the result.
 */
#include "tree_copy.h"

#include "text/path_text.h"

namespace fs = std::filesystem;

namespace kovrel::maintenance::detail {

TreeWalk walkTree(const fs::path& source, const fs::path* destination, bool mayExist,
                  const Progress& progress, ClearResult* failures)
{
    TreeWalk walk;
    const TreeReader reader(source);
    // The empty path stands for the root. The destination's own root is not made by the walk, so
    // it must exist before anything is copied.
    std::vector<fs::path> pending{fs::path()};
    // Returns true when the walk must end. With a failures list it records the entry there and
    // returns false, leaving walk.error empty.
    const auto stop = [&](const fs::path& relative, const std::string& why) {
        if (failures) {
            failures->fail(destination ? *destination / relative : source / relative, why);
            return false;
        }
        walk.error = text::textFromPath(source / relative) + ": " + why;
        return true;
    };
    // Last in, first out: if the root holds folders a and b, listed in that order, both are
    // recorded first, then b's contents, then a's. A folder therefore precedes its contents in the
    // result.
    while (!pending.empty()) {
        const fs::path folder = std::move(pending.back());
        pending.pop_back();
        std::string error;
        // Joining an empty path would add a trailing separator to the source, so the root is
        // passed as it is.
        const auto entries = reader.list(folder.empty() ? source : source / folder, error);
        if (!entries) {
            if (stop(folder, error))
                return walk;
            continue;
        }
        for (const ListedEntry& entry : *entries) {
            const fs::path relative = folder / entry.name;
            const fs::path from = source / relative;
            WalkedEntry walked{relative, entry.kind, 0, {}};
            bool kept = true;
            switch (entry.kind) {
            case EntryKind::Skipped:
                kept = false;
                break;
            case EntryKind::Unsupported:
                if (stop(relative, entry.why))
                    return walk;
                kept = false;
                break;
            case EntryKind::Folder:
                // The folder is made before it is queued, so it exists when its contents are
                // copied. One that could not be made is not queued, and nothing below it is
                // visited.
                if (destination && !makeFolder(*destination / relative, mayExist, error)) {
                    if (stop(relative, error))
                        return walk;
                    kept = false;
                    break;
                }
                pending.push_back(relative);
                break;
            case EntryKind::File:
                walked.size = entry.size;
                if (destination) {
                    const auto copied = copyFile(from, *destination / relative, error);
                    // A file listed at 100 bytes of which 140 were copied has grown since the
                    // listing, so it is treated as a failure and not counted.
                    if (!copied || *copied != entry.size) {
                        // A file the client writes meanwhile, or one that cannot be read.
                        if (stop(relative, copied ? "it changed while it was copied" : error))
                            return walk;
                        kept = false;
                        break;
                    }
                }
                walk.bytes += entry.size;
                ++walk.files;
                break;
            case EntryKind::Link: {
                auto target = readLink(from, error);
                // Without a destination the link is still read, as its target is part of the
                // result.
                if (!target || (destination && !makeLink(*target, *destination / relative, error))) {
                    if (stop(relative, error))
                        return walk;
                    kept = false;
                    break;
                }
                walked.target = std::move(*target);
                break;
            }
            }
            if (kept)
                walk.entries.push_back(std::move(walked));
            // Asked after every listed entry, skipped and failed ones included. Cancelling keeps
            // what was recorded so far and leaves the error empty.
            if (progress && !progress()) {
                walk.cancelled = true;
                return walk;
            }
        }
    }
    return walk;
}

}  // namespace kovrel::maintenance::detail
