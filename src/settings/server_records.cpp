#include "server_records.h"

#include "files/file_replace.h"

#include <algorithm>

namespace kovrel::settings {

namespace {

constexpr std::string_view kGamePathKey = "wowpath";
constexpr std::string_view kDetailPanelKey = "FullInfo";
constexpr std::string_view kCheckEveryServerKey = "CheckAll";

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

void EnsureMainSection(IniFile& store)
{
    store.WriteString(kMainSection, kGamePathKey, "");
}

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
    server.address = store.ReadString(name, "Address");
    server.comments = store.ReadString(name, "Comments");
    server.preloader = store.ReadString(name, "Preloader");
    server.altPath = store.ReadString(name, "AltPath");
}

void SaveServer(IniFile& store, std::string_view name, std::string_view address, std::string_view comments,
                std::string_view preloader, std::string_view altPath)
{
    IniFile::Update update(store);
    if (!store.SectionExists(kMainSection))
        EnsureMainSection(store);
    store.WriteString(name, "Address", address);
    store.WriteString(name, "Preloader", preloader);
    store.WriteString(name, "AltPath", altPath);
    store.WriteString(name, "Comments", comments);
    update.commit();
    store.Flush();
}

void EraseServer(IniFile& store, std::string_view name)
{
    store.EraseSection(name);
}

std::string WineProgram(const IniFile& store)
{
    return store.ReadString(kMainSection, "Wine");
}

}  // namespace kovrel::settings
