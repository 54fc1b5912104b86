// Where players keep their game clients: the folders the search for clients
// (client/game_search.h) starts from, those that exist on this system.
#pragma once

#include <filesystem>
#include <vector>

namespace kovrel::launch {

// On Linux: the drive_c of WINEPREFIX's prefix and of ~/.wine, of every
// Lutris game's prefix, Proton's (Steam's compatdata) and Bottles' bottles,
// then ~/Games (where Lutris and Heroic make their prefixes). On Windows: the
// Program Files folders, then the Games folders of the system drive and of
// the user's profile.
std::vector<std::filesystem::path> gameSearchRoots();

}  // namespace kovrel::launch
