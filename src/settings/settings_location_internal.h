// What each platform's file gives the shared rule of where the settings live.
#pragma once

#include "settings_location.h"

#include <filesystem>

namespace kovrel::settings::detail {

// Whether the executable sits in an installed layout whose settings belong in
// the user's folder even when its own folder could be written.
bool installedLayout(const std::filesystem::path& executableFolder);

// The settings file in the user's own folder.
std::filesystem::path userSettingsFile(const SettingsPlaces& places);

// The user's own data folder for Kovrel; empty when the system names none.
std::filesystem::path userDataFolder();

// The places of this process's user: the configuration home and the home.
SettingsPlaces userPlaces();

// Whether a file can be created in the folder: tried, as permission bits say
// nothing on a read-only file system or to an administrator.
bool canCreateFilesIn(const std::filesystem::path& folder);

}  // namespace kovrel::settings::detail
