/*
 * Maps the program's settings onto sections and keys of the INI store: program-wide values go in
 * the main section, and each server has a section of its own. Nothing is cached here, so every
 * getter asks the store again and every setter hands its value straight to it. Operations that
 * write several keys together group them in an IniFile::Update, so that the file gets all of them
 * or none. The server list is simply the store's sections with the main one taken out.
 */
#include "server_records.h"

#include "files/file_replace.h"
#include "text/hash.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <system_error>
#include <utility>

namespace kovrel::settings {

namespace {

// The names as they stand in users' files: a value saved under an old name is no longer found once
// its constant changes.
constexpr std::string_view kGamePathKey = "wowpath";
constexpr std::string_view kDetailPanelKey = "FullInfo";
constexpr std::string_view kCheckEveryServerKey = "CheckAll";
constexpr std::string_view kClearCacheOnSwitchKey = "ClearCacheOnSwitch";
constexpr std::string_view kAccountNameKey = "AccountName";
constexpr std::string_view kRealmNameKey = "RealmName";

// The value in double quotes, which ReadString takes off again: names may
// begin or end with blanks or quotes that it would otherwise trim.
std::string quoted(std::string_view value)
{
    return "\"" + std::string(value) + "\"";
}

}  // namespace

std::unique_ptr<IniFile> openSettings(const std::filesystem::path& file)
{
    files::removeLeftoverTemporaryFiles(file);
    return std::make_unique<IniFile>(file);
}

std::string GamePath(const IniFile& store)
{
    return store.ReadString(kMainSection, kGamePathKey);
}

void SetGamePath(IniFile& store, std::string_view path)
{
    store.WriteString(kMainSection, kGamePathKey, path);
}

// A file without the key reads as false, as with the two other switches below.
bool DetailPanelShown(const IniFile& store)
{
    return store.ReadBool(kMainSection, kDetailPanelKey, false);
}

void SetDetailPanelShown(IniFile& store, bool shown)
{
    // Written under "Main", which names the same section.
    store.WriteBool("Main", kDetailPanelKey, shown);
}

bool CheckEveryServer(const IniFile& store)
{
    return store.ReadBool(kMainSection, kCheckEveryServerKey, false);
}

void SetCheckEveryServer(IniFile& store, bool on)
{
    store.WriteBool(kMainSection, kCheckEveryServerKey, on);
}

bool ClearCacheOnSwitch(const IniFile& store)
{
    return store.ReadBool(kMainSection, kClearCacheOnSwitchKey, false);
}

void SetClearCacheOnSwitch(IniFile& store, bool on)
{
    store.WriteBool(kMainSection, kClearCacheOnSwitchKey, on);
}

// The game folder's full path, as the WTF snapshots name it: absolute, its
// final separator left out, hashed in UTF-8 so that the key is the same
// whatever the system's code page.
std::string LastPlayedKey(const std::filesystem::path& gameFolder)
{
    // The error code overload keeps a failure here from throwing. Normalizing works on the text
    // alone, so a folder reached through a symbolic link gets a key of its own.
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(gameFolder, ec).lexically_normal();
    // A path ending in a separator has an empty file name: "/games/wow/" becomes "/games/wow", so
    // both spellings give one key.
    if (!full.has_filename())
        full = full.parent_path();
    const std::u8string utf8 = full.generic_u8string();
    // Sixteen hex digits, padded with zeros, and the terminating NUL.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(text::fnv1a64(std::string(utf8.begin(), utf8.end()))));
    return std::string("LastPlayed.") + hash;
}

std::string LastPlayedServer(const IniFile& store, const std::filesystem::path& gameFolder)
{
    return store.ReadString(kMainSection, LastPlayedKey(gameFolder));
}

void SetLastPlayedServer(IniFile& store, const std::filesystem::path& gameFolder, std::string_view server)
{
    // No server is kept as no key at all, not as an empty value.
    if (server.empty())
        store.EraseKey(kMainSection, LastPlayedKey(gameFolder));
    else
        store.WriteString(kMainSection, LastPlayedKey(gameFolder), quoted(server));
}

bool KeepableLoginName(std::string_view value)
{
    // The length 4 is given because the NUL would otherwise end the literal early. The 2 is for
    // the quotes added on saving, so the longest name kept has 2045 bytes.
    return value.find_first_of(std::string_view("\"\r\n\0", 4)) == std::string_view::npos &&
           value.size() + 2 <= kMaxValueLength;
}

LoginNames LoadLoginNames(const IniFile& store, std::string_view server)
{
    return {store.ReadString(server, kAccountNameKey), store.ReadString(server, kRealmNameKey)};
}

void SaveLoginNames(IniFile& store, std::string_view server, const LoginNames& names)
{
    IniFile::Update update(store);
    for (const auto& [key, value] : {std::pair{kAccountNameKey, std::string_view(names.accountName)},
                                     std::pair{kRealmNameKey, std::string_view(names.realmName)}}) {
        // A name that is empty or cannot be kept erases the old entry, so a stale name never stays
        // beside a new one.
        if (!value.empty() && KeepableLoginName(value))
            store.WriteString(server, key, quoted(value));
        else
            store.EraseKey(server, key);
    }
    update.commit();
}

bool IsListedServer(const IniFile& store, std::string_view name)
{
    // A section with a header but no entries does not count as a server.
    return !name.empty() && !equalsIgnoreCase(name, kMainSection) && store.SectionExists(name);
}

// Overwrites the game path with an empty one, so call it only after SectionExists has found no
// main section.
void EnsureMainSection(IniFile& store)
{
    store.WriteString(kMainSection, kGamePathKey, "");
}

// Returns nullopt when there is no main section, but an empty list when main is the only one.
std::optional<std::vector<std::string>> ListServerNames(const IniFile& store)
{
    std::vector<std::string> names = store.ListSections();
    const auto main = std::find_if(names.begin(), names.end(), [](const std::string& name) {
        return equalsIgnoreCase(name, kMainSection);
    });
    if (main == names.end())
        return std::nullopt;
    names.erase(main);
    return names;
}

void LoadServer(const IniFile& store, const std::string& name, TWoWServer& server)
{
    server.name = name;
    server.address = store.ReadString(name, kAddressKey);
    server.comments = store.ReadString(name, kCommentsKey);
    server.preloader = store.ReadString(name, kPreloaderKey);
    server.altPath = store.ReadString(name, kAltPathKey);
}

std::string ServerAddress(const IniFile& store, std::string_view name)
{
    return store.ReadString(name, kAddressKey);
}

void SaveServer(IniFile& store, std::string_view name, std::string_view address, std::string_view comments,
                std::string_view preloader, std::string_view altPath)
{
    IniFile::Update update(store);
    // Without a main section ListServerNames would give no list, even with this server saved.
    if (!store.SectionExists(kMainSection))
        EnsureMainSection(store);
    store.WriteString(name, kAddressKey, address);
    store.WriteString(name, kPreloaderKey, preloader);
    store.WriteString(name, kAltPathKey, altPath);
    store.WriteString(name, kCommentsKey, comments);
    update.commit();
    store.Flush();
}

// Login names go with the section; a LastPlayed entry naming the server stays in the main section.
void EraseServer(IniFile& store, std::string_view name)
{
    store.EraseSection(name);
}

std::string WineProgram(const IniFile& store)
{
    return store.ReadString(kMainSection, kWineKey);
}

void SetWineProgram(IniFile& store, std::string_view program)
{
    store.WriteString(kMainSection, kWineKey, program);
}

void EraseWineProgram(IniFile& store)
{
    store.EraseKey(kMainSection, kWineKey);
}

}  // namespace kovrel::settings
