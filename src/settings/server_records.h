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

// The keys of a server's section, as the file has always spelt them.
inline constexpr std::string_view kAddressKey = "Address";
inline constexpr std::string_view kCommentsKey = "Comments";
inline constexpr std::string_view kPreloaderKey = "Preloader";
inline constexpr std::string_view kAltPathKey = "AltPath";
// Section "main"'s key of the Wine that starts Windows programs.
inline constexpr std::string_view kWineKey = "Wine";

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

// Whether Play empties the game's cache folder before it starts a server
// other than the one last played in that game folder; off unless the player
// turned it on.
bool ClearCacheOnSwitch(const IniFile& store);
void SetClearCacheOnSwitch(IniFile& store, bool on);

// The server last played in a game folder, kept in "main" under
// LastPlayedKey: a key, not a section, since a section could be a server's
// name, and a key older Kovrels keep as a line they do not know. Empty when
// none was played there (or it was forgotten).
std::string LastPlayedKey(const std::filesystem::path& gameFolder);
std::string LastPlayedServer(const IniFile& store, const std::filesystem::path& gameFolder);
// An empty name forgets it.
void SetLastPlayedServer(IniFile& store, const std::filesystem::path& gameFolder, std::string_view server);

// What the client last remembered of a server's login in WTF/Config.wtf,
// kept with the server's section as AccountName and RealmName: its account
// name and the realm it enters at once. Never a password. Empty when none.
struct LoginNames {
    std::string accountName;
    std::string realmName;

    bool operator==(const LoginNames&) const = default;
};

// Whether the value can be kept and given back to the client exactly: no
// double quote (it would end the client's quoted value), no line break, not
// longer than a settings value.
bool KeepableLoginName(std::string_view value);

// The names kept for the server: what the listing shows and Play writes back.
LoginNames LoadLoginNames(const IniFile& store, std::string_view server);
// Keeps each keepable name (in double quotes, so that blanks and quotes at
// its ends read back as they are); an empty or unkeepable one erases its key.
void SaveLoginNames(IniFile& store, std::string_view server, const LoginNames& names);

// Whether the name is one of the settings' servers: a section of its own that
// holds an entry, not "main".
bool IsListedServer(const IniFile& store, std::string_view name);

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

// A listed server's address alone, as its status check needs it.
std::string ServerAddress(const IniFile& store, std::string_view name);

// Writes the four keys of the server in one replacement of the file.
void SaveServer(IniFile& store, std::string_view name, std::string_view address, std::string_view comments,
                std::string_view preloader, std::string_view altPath);

void EraseServer(IniFile& store, std::string_view name);

// The Wine that starts Windows programs on Linux: the "Wine" setting of
// section "main", a path or a name on PATH; empty when unset.
std::string WineProgram(const IniFile& store);
void SetWineProgram(IniFile& store, std::string_view program);
// Back to the Wine found on its own.
void EraseWineProgram(IniFile& store);

}  // namespace kovrel::settings
