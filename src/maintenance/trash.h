// Moving a folder's contents to the desktop's trash, where the player can get
// them back: the freedesktop.org trash on Linux, the Recycle Bin on Windows.
#pragma once

#include "folder_clearing.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace kovrel::maintenance {

// How the Linux trash finds its places; the system's unless a test passes others.
struct TrashPlaces {
    std::filesystem::path homeTrash;  // empty: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash
    // The file system an entry is on (lstat's device).
    std::function<std::uint64_t(const std::filesystem::path&)> deviceOf;
    // The top folder of the file system an entry is on (its mount point).
    std::function<std::filesystem::path(const std::filesystem::path&)> topFolderOf;
};

struct TrashResult {
    std::size_t moved = 0;
    bool cancelled = false;
    // The entries no trash could take: they are where they were.
    ClearResult kept;
};

// Moves every entry of the folder (the folder itself stays) to the trash: on
// Linux the home trash when the entry is on the home trash's file system,
// else that file system's own ($topdir/.Trash/$uid, or $topdir/.Trash-$uid),
// each with its .trashinfo; on Windows the Recycle Bin.
TrashResult moveContentsToTrash(const std::filesystem::path& folder, const Progress& progress,
                                const TrashPlaces& places = {});

}  // namespace kovrel::maintenance
