/*
 * Collects the search folders by testing candidates one after another and keeping those that are
 * directories, in the order tried. The candidates come from WINEPREFIX, HOME and
 * lutrisGamePrefixes(). Results are not compared, so a prefix reached in two ways is listed twice.
 */
#include "game_places.h"

#include "wine_choice.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace kovrel::launch {

namespace {

// Folders of one kind (Proton's compatdata, Bottles' bottles) are many at most
// in the hundreds; a folder far fuller is not one of them.
constexpr int kMaxPrefixes = 256;

void addIfFolder(std::vector<fs::path>& roots, const fs::path& folder)
{
    std::error_code ec;
    // With the error_code overload a missing folder counts as no directory instead of throwing.
    if (!folder.empty() && fs::is_directory(folder, ec))
        roots.push_back(folder);
}

// <folder>/*/<below> for each entry of the folder, links not followed.
void addEach(std::vector<fs::path>& roots, const fs::path& folder, const fs::path& below)
{
    std::error_code ec;
    int seen = 0;
    // A folder that cannot be opened sets ec, so the body never runs. The limit counts entries of
    // every kind, plain files too.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end && seen < kMaxPrefixes;
         it.increment(ec)) {
        ++seen;
        // An error left in ec here is overwritten by increment(ec), so one unreadable entry does
        // not end the walk.
        if (it->symlink_status(ec).type() == fs::file_type::directory)
            addIfFolder(roots, it->path() / below);
    }
}

}  // namespace

std::vector<fs::path> gameSearchRoots()
{
    std::vector<fs::path> roots;
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && fs::path(prefix).is_absolute())
        addIfFolder(roots, fs::path(prefix) / "drive_c");
    const char* homeVariable = std::getenv("HOME");
    // An unset or relative HOME leaves this empty, which turns off the places below it; joined to
    // an empty path they would depend on the working directory.
    const fs::path home =
        homeVariable && fs::path(homeVariable).is_absolute() ? fs::path(homeVariable) : fs::path();
    if (!home.empty())
        addIfFolder(roots, home / ".wine" / "drive_c");
    for (const fs::path& prefix : lutrisGamePrefixes())
        addIfFolder(roots, prefix / "drive_c");
    if (!home.empty()) {
        for (const fs::path& steam :
             {home / ".steam" / "steam", home / ".local" / "share" / "Steam",
              home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam"})
            addEach(roots, steam / "steamapps" / "compatdata", fs::path("pfx") / "drive_c");
        for (const fs::path& bottles :
             {home / ".local" / "share" / "bottles" / "bottles",
              home / ".var" / "app" / "com.usebottles.bottles" / "data" / "bottles" / "bottles"})
            addEach(roots, bottles, "drive_c");
        addIfFolder(roots, home / "Games");
    }
    return roots;
}

}  // namespace kovrel::launch
