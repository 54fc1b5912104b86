// Where the settings file lives.
#pragma once

#include <filesystem>
#include <string>

namespace kovrel::settings {

// The program's desktop id: the name of its desktop entry, icon and metadata.
inline constexpr char kDesktopId[] = "org.kovrel.Kovrel";

struct SettingsPlaces {
    std::filesystem::path executableFolder;
    std::string xdgConfigHome;   // $XDG_CONFIG_HOME, empty when unset (Linux)
    std::filesystem::path home;  // $HOME on Linux; the roaming application data folder on Windows
    bool executableFolderWritable = true;
};

// A kovrel.ini beside the executable always wins (the portable use, and the
// build folder). Otherwise a program run from an installed layout (<p>/bin with
// its desktop entry under <p>/share), or from a folder it cannot write, keeps
// its settings in $XDG_CONFIG_HOME/kovrel/kovrel.ini (~/.config/kovrel/ when
// unset), on Windows in <home>\Kovrel\kovrel.ini; any other keeps them beside
// the executable.
std::filesystem::path settingsFileFor(const SettingsPlaces& places);

// This process's places: its executable's folder, whether a file can be made
// there, and its user's folders (from the environment on Linux, from the
// system's known folders on Windows).
SettingsPlaces placesOfThisProcess();

// The rule above for this process; the folder of a settings file under the
// user's configuration is created when missing.
std::filesystem::path defaultSettingsFile();

// The folder of the running executable.
std::filesystem::path executableFolder();

// Where Kovrel keeps data of its own (the WTF snapshots) for a settings file:
// the user's data folder ($XDG_DATA_HOME/kovrel, ~/.local/share/kovrel when
// unset; %LOCALAPPDATA%\Kovrel on Windows) when the file is the one in the
// user's configuration folder, else the settings file's own folder: a
// portable install keeps everything together.
std::filesystem::path dataFolderFor(const std::filesystem::path& settingsFile);

}  // namespace kovrel::settings
