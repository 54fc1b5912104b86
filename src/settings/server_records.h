// The server records kept in the settings file, and the one current server.
#pragma once

#include "ini_file.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::settings {

inline constexpr std::string_view kMainSection = "main";

// The settings file, for the window or a command: the temporary files that
// saves killed half-way left beside it are removed first.
std::unique_ptr<IniFile> openSettings(const std::filesystem::path& file);

// The game executable chosen under "Path to WoW"; empty until chosen.
std::string GamePath(const IniFile& store);
void SetGamePath(IniFile& store, std::string_view path);

// Whether the main window shows its detail panel.
bool DetailPanelShown(const IniFile& store);
void SetDetailPanelShown(IniFile& store, bool shown);

// Whether every listed server is checked, not only the selected one; off
// unless the player turned it on.
bool CheckEveryServer(const IniFile& store);
void SetCheckEveryServer(IniFile& store, bool on);

// The server last loaded; never cleared once loaded.
struct TWoWServer {
    std::string name;
    std::string address;
    std::string comments;
    std::string preloader;
    std::string altPath;
};

// Writes an empty "wowpath" into section "main"; used when that section has no entries.
void EnsureMainSection(IniFile& store);

// The section names without the first "main"; nullopt when the file has no
// "main" section, so that a caller's list keeps its old entries.
std::optional<std::vector<std::string>> ListServerNames(const IniFile& store);

void LoadServer(const IniFile& store, const std::string& name, TWoWServer& server);

// Writes the four keys of the server in one replacement of the file.
void SaveServer(IniFile& store, std::string_view name, std::string_view address, std::string_view comments,
                std::string_view preloader, std::string_view altPath);

void EraseServer(IniFile& store, std::string_view name);

// The Wine that starts Windows programs on Linux: the "Wine" setting of
// section "main", a path or a name on PATH; empty when unset.
std::string WineProgram(const IniFile& store);

}  // namespace kovrel::settings
