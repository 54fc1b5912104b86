#include "settings_location_internal.h"

#include "known_folder_win.h"

#include <cstdlib>
#include <string>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace fs = std::filesystem;

namespace kovrel::settings {

namespace {

// Any length of path reaches the file calls in the "\\?\" form.
std::wstring extendedForm(const fs::path& full)
{
    const std::wstring& path = full.native();
    if (path.size() < MAX_PATH - 12 || path.starts_with(L"\\\\?\\"))
        return path;
    if (path.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

}  // namespace

namespace detail {

// Windows has no desktop entries; a program under Program Files finds its
// folder not writable instead.
bool installedLayout(const fs::path&)
{
    return false;
}

// The roaming application data folder; beside the executable when the system
// names none.
fs::path userSettingsFile(const SettingsPlaces& places)
{
    if (places.home.empty())
        return places.executableFolder / "kovrel.ini";
    return places.home / "Kovrel" / "kovrel.ini";
}

// The shell's and COM's libraries are loaded here, when the settings are not
// beside the program or a snapshot is kept, not at every start.
fs::path knownFolder(REFKNOWNFOLDERID which)
{
    const auto find = reinterpret_cast<decltype(&SHGetKnownFolderPath)>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"shell32.dll"), "SHGetKnownFolderPath")));
    const auto freeMemory = reinterpret_cast<decltype(&CoTaskMemFree)>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"ole32.dll"), "CoTaskMemFree")));
    if (!find || !freeMemory)
        return {};
    fs::path found;
    wchar_t* folder = nullptr;
    if (SUCCEEDED(find(which, KF_FLAG_DEFAULT, nullptr, &folder)) && folder)
        found = fs::path(folder);
    freeMemory(folder);
    return found;
}

SettingsPlaces userPlaces()
{
    SettingsPlaces places;
    places.home = knownFolder(FOLDERID_RoamingAppData);
    return places;
}

// %LOCALAPPDATA% as the process has it (a test sets its own), else the
// known folder: the snapshots are large and stay on this machine.
fs::path userDataFolder()
{
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local && fs::path(local).is_absolute())
        return fs::path(local) / "Kovrel";
    const fs::path local = knownFolder(FOLDERID_LocalAppData);
    return local.empty() ? fs::path() : local / "Kovrel";
}

bool canCreateFilesIn(const fs::path& folder)
{
    const fs::path probe = folder / (L".kovrel-write-test-" + std::to_wstring(GetCurrentProcessId()));
    HANDLE file = CreateFileW(extendedForm(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

}  // namespace detail

// Grown until the whole name fits: a long path has more than MAX_PATH characters.
fs::path executableFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return fs::path(path).parent_path();
}

}  // namespace kovrel::settings
