// Which Wine starts a Windows program on Linux: the facts that choice rests
// on, each readable without starting anything.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovrel::launch {

// The home folder: HOME, or the password database's entry when it is unset.
std::filesystem::path homeFolder();

// Whether the Wine at the path can run 32-bit programs, told by its loaders: a
// "wine64" loader named outright when a 32-bit "wine" loader is beside it;
// for Debian's layout (<bin>/../lib/wine/wine and wine64) whether the 32-bit
// loader is there; for a runner folder whether <bin>/wine is a 32-bit ELF
// file, or a 64-bit one beside 32-bit Windows libraries (lib/wine/i386-windows).
// nullopt when the files do not tell.
std::optional<bool> wineRuns32BitPrograms(const std::filesystem::path& wine);

// True when the Wine at the path is laid out as Debian's (/usr/bin/wine
// choosing between /usr/lib/wine/wine and wine64), whose 32-bit part is the
// wine32:i386 package.
bool isDebianWine(const std::filesystem::path& wine);

// The Wine runner of the Lutris game the file belongs to: a games/*.yml of
// Lutris's data or configuration folder ($XDG_DATA_HOME/lutris or
// ~/.local/share/lutris and $XDG_CONFIG_HOME/lutris or ~/.config/lutris, then
// the Flatpak's data/lutris and config/lutris under ~/.var/app/net.lutris.Lutris)
// whose game's prefix holds the file on its drive_c, or whose exe is the file;
// its "wine: version:", else Lutris's default in runners/wine.yml, installed
// as <data>/runners/wine/<version>/bin/wine. nullopt otherwise.
std::optional<std::filesystem::path> lutrisWineFor(const std::filesystem::path& file);

// The prefixes of the Lutris games (their "game: prefix:"), in the order of
// their files' names, each once.
std::vector<std::filesystem::path> lutrisGamePrefixes();

// The Steam application id of a Proton prefix ".../compatdata/<digits>/pfx";
// nullopt for any other folder.
std::optional<std::string> protonAppId(const std::filesystem::path& prefix);

}  // namespace kovrel::launch
