// The client's cache folder: what "Clear WDB folder" empties, and what Play
// empties before a switch of servers when the player asks for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovrel::launch {

// Its places below the game folder, the first one there taken: clients
// before 3.0 keep their cache in WDB beside the game, later ones in Cache/WDB.
std::vector<const char*> cacheFolderPlaces();

// The first of those places that is a folder, below the game folder as
// gameFolder gives it (up to and including its last separator); nullopt when
// none is there.
std::optional<std::filesystem::path> cacheFolderOf(const std::string& gameFolderText);

}  // namespace kovrel::launch
