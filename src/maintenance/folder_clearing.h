// Emptying one of the game's folders: everything inside goes, the folder stays.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kovrel::maintenance {

// The first candidate that is a folder the process could enter; links are
// followed here, since the player may keep the folder on another disk.
std::optional<std::filesystem::path> firstPresentFolder(const std::vector<std::filesystem::path>& candidates);

struct ClearResult {
    bool failed = false;                 // some entry could not be removed
    bool cancelled = false;              // the progress callback asked to stop
    std::size_t failures = 0;            // entries kept: not removed, or not entered
    std::filesystem::path firstFailure;  // the first of them
    std::string firstReason;             // and why it was kept

    void fail(std::filesystem::path entry, std::string reason)
    {
        failed = true;
        if (failures++ == 0) {
            firstFailure = std::move(entry);
            firstReason = std::move(reason);
        }
    }
};

// Called after each entry; returning false stops the walk.
using Progress = std::function<bool()>;

// Deletes the folder's contents depth first, removing each subfolder once it
// is empty. Hidden folders (names beginning with "." on Linux, the hidden or
// system attribute on Windows) are not entered and count as a
// failure, as does anything that cannot be removed; the walk goes on. Links
// inside are removed as links and never followed, and every entry is handled
// relative to its parent's open handle, so nothing outside the folder is touched
// even if the tree is changed while the walk runs. Entries that vanish meanwhile
// count as removed.
// beforeEnter, when given, is called with a subfolder's full path just before
// it is entered (tests change the tree there).
using BeforeEnter = std::function<void(const std::filesystem::path&)>;
ClearResult clearFolderContents(const std::filesystem::path& folder, const Progress& progress,
                                const BeforeEnter& beforeEnter = {});

}  // namespace kovrel::maintenance
