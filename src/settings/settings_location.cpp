/*
 * Decides which settings file the process uses and which data folder goes with it. The rule itself
 * works on a filled SettingsPlaces and the file system, and the process's own places are gathered
 * separately, with platform differences left to the detail functions.
 */
#include "settings_location.h"

#include "settings_location_internal.h"

#include <system_error>

namespace fs = std::filesystem;

namespace kovrel::settings {

fs::path settingsFileFor(const SettingsPlaces& places)
{
    fs::path beside = places.executableFolder / "kovrel.ini";
    std::error_code ec;
    // symlink_status does not follow links, so a kovrel.ini that is a dangling link still counts
    // as present. A failed lookup counts as absent.
    if (fs::exists(fs::symlink_status(beside, ec)))
        return beside;
    if (!detail::installedLayout(places.executableFolder) && places.executableFolderWritable)
        return beside;
    return detail::userSettingsFile(places);
}

SettingsPlaces placesOfThisProcess()
{
    SettingsPlaces places = detail::userPlaces();
    places.executableFolder = executableFolder();
    // Needs the folder set just above, since the test creates a file there.
    places.executableFolderWritable = detail::canCreateFilesIn(places.executableFolder);
    return places;
}

fs::path defaultSettingsFile()
{
    // A kovrel.ini beside the executable always wins: nothing else is looked
    // up then (no write test in the program's folder, no user folder).
    fs::path beside = executableFolder() / "kovrel.ini";
    std::error_code ec;
    if (fs::exists(fs::symlink_status(beside, ec)))
        return beside;
    const SettingsPlaces places = placesOfThisProcess();
    fs::path file = settingsFileFor(places);
    if (file.parent_path() != places.executableFolder) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
    }
    return file;
}

fs::path dataFolderFor(const fs::path& settingsFile)
{
    std::error_code ec;
    const fs::path userFile = detail::userSettingsFile(detail::userPlaces());
    fs::path userData = detail::userDataFolder();
    // equivalent needs existing files, so the comparison of normalized absolute paths covers a
    // settings file not yet written.
    if (!userData.empty() &&
        (fs::equivalent(settingsFile, userFile, ec) ||
         fs::absolute(settingsFile, ec).lexically_normal() == fs::absolute(userFile, ec).lexically_normal()))
        return userData;
    // Made absolute first: a bare "kovrel.ini" would otherwise have an empty parent.
    return fs::absolute(settingsFile, ec).parent_path();
}

}  // namespace kovrel::settings
