/*
 * Builds the list of search folders from environment variables, keeping in a fixed order the
 * candidates that are absolute and exist as directories.
 */
#include "game_places.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace kovrel::launch {

namespace {

fs::path variable(const wchar_t* name)
{
    // Unset and empty variables both give an empty path, which the loop below skips.
    const wchar_t* value = _wgetenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

}  // namespace

std::vector<fs::path> gameSearchRoots()
{
    std::vector<fs::path> roots;
    const fs::path systemDrive = variable(L"SystemDrive");
    for (const fs::path& folder :
         {variable(L"ProgramFiles(x86)"), variable(L"ProgramW6432"), variable(L"ProgramFiles"),
          systemDrive.empty() ? fs::path() : systemDrive / "Games",
          variable(L"USERPROFILE").empty() ? fs::path() : variable(L"USERPROFILE") / "Games"}) {
        std::error_code ec;
        // The error_code overload makes a folder that cannot be queried drop out instead of
        // throwing.
        if (!folder.empty() && folder.is_absolute() && fs::is_directory(folder, ec))
            roots.push_back(folder);
    }
    return roots;
}

}  // namespace kovrel::launch
