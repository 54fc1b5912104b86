// Finding installed game clients without the player browsing for them: a
// bounded walk of the folders where players keep their games. Nothing is
// chosen for the player; the clients found are offered as places to look.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <vector>

namespace kovrel::client {

// Whether a file's name is that of a game client's executable (Wow.exe,
// WoW.exe, Wow-64.exe, WowClassic.exe, their test and beta builds), letter
// case ignored.
bool isGameClientName(const std::filesystem::path& file);

struct SearchLimits {
    int depth =
        7;  // folders below a root: <root>/Games/x/drive_c/Program Files (x86)/World of Warcraft/_retail_
    std::size_t clients = 32;     // the search stops once it has found this many
    std::size_t folders = 20000;  // ... or looked into this many folders
    std::chrono::steady_clock::duration time = std::chrono::seconds(5);
};

// The game clients under the roots, the shallowest first, each root in turn
// searched breadth first. Links are never followed (a link named like a client
// is not one, a linked folder is not entered), files are never opened (a FIFO
// is only a name), a prefix's "windows" folder under drive_c is skipped, and
// a root reached twice is searched once. Stops at the limits, or when
// cancelled turns true.
std::vector<std::filesystem::path> findGameClients(const std::vector<std::filesystem::path>& roots,
                                                   const SearchLimits& limits = {},
                                                   const std::atomic<bool>* cancelled = nullptr);

// The folders holding the clients, each once, in the clients' order.
std::vector<std::filesystem::path> clientFolders(const std::vector<std::filesystem::path>& clients);

}  // namespace kovrel::client
