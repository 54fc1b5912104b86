/*
 * Searches folder trees breadth first for files with known client names, within limits on time,
 * folders, depth and results. Each root gets its own queue, while the deadline, the folder count
 * and the list of clients are shared by all roots. A search that hits a limit or is cancelled
 * returns what it has found so far. clientFolders then reduces such a list to its distinct
 * folders.
 */
#include "game_search.h"

#include "text/ascii_case.h"

#include "game_search_internal.h"

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace kovrel::client {

namespace {

// Wine's own files: thousands of them, and never a game.
bool isPrefixSystemFolder(const fs::path& folder)
{
    return text::equalsIgnoreCase(folder.filename().string(), "windows") &&
           text::equalsIgnoreCase(folder.parent_path().filename().string(), "drive_c");
}

}  // namespace

bool isGameClientName(const fs::path& file)
{
    static constexpr std::string_view kNames[] = {"wow.exe",        "wow-64.exe",     "wowt.exe",
                                                  "wowb.exe",       "wowclassic.exe", "wowclassict.exe",
                                                  "wowclassicb.exe"};
    const std::string name = file.filename().string();
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [&name](std::string_view known) { return text::equalsIgnoreCase(name, known); });
}

std::vector<fs::path> findGameClients(const std::vector<fs::path>& roots, const SearchLimits& limits,
                                      const std::atomic<bool>* cancelled)
{
    // A steady clock keeps the deadline unaffected by changes to the system time.
    const auto end = std::chrono::steady_clock::now() + limits.time;
    std::vector<fs::path> clients;
    std::vector<fs::path> searched;
    std::size_t folders = 0;
    const auto stop = [&] {
        return clients.size() >= limits.clients || (cancelled && cancelled->load()) ||
               std::chrono::steady_clock::now() >= end;
    };
    for (const fs::path& root : roots) {
        std::error_code ec;
        // Roots are compared by canonical path, so one folder given twice or through a link is
        // searched once. The search starts from the path as given, so results keep the caller's
        // spelling.
        const fs::path real = fs::canonical(root, ec);
        if (ec || !fs::is_directory(real, ec) ||
            std::find(searched.begin(), searched.end(), real) != searched.end())
            continue;
        searched.push_back(real);
        std::deque<std::pair<fs::path, int>> pending{{root, 0}};
        while (!pending.empty() && folders < limits.folders && !stop()) {
            // The pair is copied out before pop_front destroys the element it came from.
            const auto [folder, depth] = pending.front();
            pending.pop_front();
            ++folders;
            std::vector<fs::path> found;
            std::vector<fs::path> below;
            for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), last;
                 !ec && it != last && !stop(); it.increment(ec)) {
                // The entry itself, never what a link points to.
                const fs::file_status status = it->symlink_status(ec);
                if (ec || isLink(*it)) {
                    // The loop runs only while ec is clear, so without this one unreadable entry
                    // would end the whole folder.
                    ec.clear();
                    continue;
                }
                // The root has depth 0, so a depth limit of 0 searches the roots' own files and
                // nothing below them.
                if (fs::is_directory(status) && depth < limits.depth && pending.size() < limits.folders &&
                    !isPrefixSystemFolder(it->path()))
                    below.push_back(it->path());
                else if (fs::is_regular_file(status) && isGameClientName(it->path()))
                    found.push_back(it->path());
            }
            ec.clear();
            // A folder's entries come in no order: its clients and folders are taken by name.
            std::sort(found.begin(), found.end());
            std::sort(below.begin(), below.end());
            // Appending at the back while taking from the front finishes each level before the
            // next, so clients nearer the root come first and survive when the result limit cuts
            // the list.
            for (fs::path& next : below)
                pending.emplace_back(std::move(next), depth + 1);
            for (fs::path& client : found)
                if (clients.size() < limits.clients)
                    clients.push_back(std::move(client));
        }
    }
    return clients;
}

// Folders keep the order in which their first client appears; a folder holding both "Wow.exe" and
// "Wow-64.exe" is listed once. Paths are compared as written, without resolving links.
std::vector<fs::path> clientFolders(const std::vector<fs::path>& clients)
{
    std::vector<fs::path> folders;
    for (const fs::path& client : clients)
        if (std::find(folders.begin(), folders.end(), client.parent_path()) == folders.end())
            folders.push_back(client.parent_path());
    return folders;
}

}  // namespace kovrel::client
