/*
 * Picks the client's cache folder by trying a fixed list of places in order below the game folder.
 */
#include "cache_folder.h"

#include "maintenance/folder_clearing.h"
#include "text/path_text.h"

namespace kovrel::launch {

std::vector<const char*> cacheFolderPlaces()
{
    return {"Cache/WDB", "WDB"};
}

std::optional<std::filesystem::path> cacheFolderOf(const std::string& gameFolderText)
{
    std::vector<std::filesystem::path> paths;
    // Joined as plain text, so gameFolderText has to end in its separator.
    for (const char* place : cacheFolderPlaces())
        paths.push_back(text::pathFromText(gameFolderText + place));
    return maintenance::firstPresentFolder(paths);
}

}  // namespace kovrel::launch
