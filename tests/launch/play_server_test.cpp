// Playing a server on the clients players run: the root realmlist, the locale
// realmlists and Config.wtf of the newer clients, and the Wine prefix.
#include "launch/play_server.h"
#include "support/process_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace fs = std::filesystem;
using namespace kovrel::launch;
using namespace kovrel::settings;
using namespace kovrel::testing;

namespace {

constexpr char kAddress[] = "127.0.0.1:3724";
constexpr char kWritten[] = "set realmlist 127.0.0.1:3724";

// A Windows game at <folder>/game/Wow.exe: on Linux a file started through the
// stand-in wine, on Windows a small program that records its start.
struct Client {
    TempFolder folder;
    StandInWine wine{folder};
    fs::path game = folder / "game";

    void makeGame()
    {
#ifdef _WIN32
        fs::create_directories(game);
        fs::copy_file(KOVREL_RECORDING_GAME, game / "Wow.exe");
#else
        writeBytes(game / "Wow.exe", "MZ");
#endif
    }
    fs::path startMarker() const
    {
#ifdef _WIN32
        return game / "Wow.exe.marker";
#else
        return wine.marker();
#endif
    }

    PlayOutcome play(const std::string& address, const fs::path& executable)
    {
        IniFile store(folder / "kovrel.ini");
        store.WriteString("main", "wowpath", executable.string());
        TWoWServer server;
        server.name = "Realm";
        server.address = address;
        return playServer(store, server);
    }
    PlayOutcome play(const std::string& address = kAddress)
    {
        return play(address, game / "Wow.exe");
    }
};

struct LayoutCase {
    const char* name;
    std::function<void(const fs::path& game)> layout;
    std::string address;
    PlayResult result;
    std::map<std::string, std::string> files;  // relative to the game folder: the bytes after playing
    std::vector<std::string> absent;           // files that must not have been made
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& c)
{
    return out << c.name;
}

const std::string kConfigCrLf =
    "SET gxResolution \"1024x768\"\r\nSET realmList \"old\"\r\nSET accountName \"x\"\r\n";
const std::string kConfigLf = "SET gxResolution \"1024x768\"\nSET realmList \"old\"\nSET accountName \"x\"";
const std::string kConfigWithout = "SET realmListbn \"eu.old\"\r\nSET portal \"eu\"\r\n";

const LayoutCase kLayouts[] = {
    {"RootOnly",
     [](const fs::path&) {},
     kAddress,
     PlayResult::Started,
     {{"realmlist.wtf", kWritten}},
     {"Data"}},
    {"LocaleFolders",
     [](const fs::path& game) {
         writeBytes(game / "Data" / "enUS" / "realmlist.wtf", "set realmlist old\r\nset patchlist old\r\n");
         fs::create_directories(game / "Data" / "deDE");
         fs::create_directories(game / "Data" / "Interface");
         fs::create_directories(game / "Data" / "en_US");
         writeBytes(game / "Data" / "frFR", "a file, not a folder");
     },
     kAddress,
     PlayResult::Started,
     {{"realmlist.wtf", kWritten},
      {"Data/enUS/realmlist.wtf", kWritten},
      {"Data/deDE/realmlist.wtf", kWritten}},
     {"Data/Interface/realmlist.wtf", "Data/en_US/realmlist.wtf"}},
    {"LinkedLocaleRealmlist",
     [](const fs::path& game) {
         writeBytes(game / "shared" / "realmlist.wtf", "set realmlist old");
         fs::create_directories(game / "Data" / "enGB");
         if (!makeLink(game / "shared" / "realmlist.wtf", game / "Data" / "enGB" / "realmlist.wtf")) {
             // Where no link can be made the locale realmlist is an ordinary file.
             fs::remove_all(game / "Data");
             writeBytes(game / "shared" / "realmlist.wtf", kWritten);
         }
     },
     kAddress,
     PlayResult::Started,
     {{"shared/realmlist.wtf", kWritten}},
     {}},
    {"ConfigInCrLf",
     [](const fs::path& game) { writeBytes(game / "WTF" / "Config.wtf", kConfigCrLf); },
     kAddress,
     PlayResult::Started,
     {{"WTF/Config.wtf",
       "SET gxResolution \"1024x768\"\r\nSET realmList \"127.0.0.1:3724\"\r\nSET accountName \"x\"\r\n"}},
     {}},
    {"ConfigInLf",
     [](const fs::path& game) { writeBytes(game / "WTF" / "Config.wtf", kConfigLf); },
     kAddress,
     PlayResult::Started,
     {{"WTF/Config.wtf",
       "SET gxResolution \"1024x768\"\nSET realmList \"127.0.0.1:3724\"\nSET accountName \"x\""}},
     {}},
    {"ConfigUnquotedInAnyCase",
     [](const fs::path& game) { writeBytes(game / "WTF" / "Config.wtf", "  set REALMLIST old \n"); },
     kAddress,
     PlayResult::Started,
     {{"WTF/Config.wtf", "  set REALMLIST \"127.0.0.1:3724\"\n"}},
     {}},
    {"ConfigWithoutTheLineIsUntouched",
     [](const fs::path& game) { writeBytes(game / "WTF" / "Config.wtf", kConfigWithout); },
     kAddress,
     PlayResult::Started,
     {{"WTF/Config.wtf", kConfigWithout}},
     {}},
#ifndef _WIN32
    {"ConfigFifoIsRefused",
     [](const fs::path& game) {
         fs::create_directories(game / "WTF");
         ASSERT_TRUE(makeFifo(game / "WTF" / "Config.wtf"));
     },
     kAddress,
     PlayResult::RealmlistNotWritable,
     {},
     {"realmlist.wtf"}},
#endif
    {"AnAddressWithAQuoteStaysOutOfConfig",
     [](const fs::path& game) { writeBytes(game / "WTF" / "Config.wtf", kConfigCrLf); },
     "evil\" SET accountName \"x",
     PlayResult::RealmlistNotWritable,
     {{"WTF/Config.wtf", kConfigCrLf}},
     {"realmlist.wtf"}},
};

class ClientLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ClientLayouts, EveryFileTheClientReadsNamesTheServer)
{
    const LayoutCase& c = GetParam();
    Client client;
    client.makeGame();
    c.layout(client.game);

    const PlayOutcome outcome = client.play(c.address);

    EXPECT_EQ(outcome.result, c.result) << outcome.reason;
    for (const auto& [file, bytes] : c.files)
        EXPECT_EQ(readBytes(client.game / file), bytes) << file;
    for (const auto& file : c.absent)
        EXPECT_FALSE(fs::exists(client.game / file)) << file;
    if (c.result == PlayResult::Started) {
        EXPECT_NE(waitForMarker(client.startMarker()), "");
    } else {
        EXPECT_TRUE(outcome.reason.starts_with("Unable to write " +
                                               (client.game / "WTF" / "Config.wtf").string() + ": "))
            << outcome.reason;
        EXPECT_FALSE(fs::exists(client.startMarker())) << "something was started";
    }
    if (std::string(c.name) == "LinkedLocaleRealmlist" && fs::exists(client.game / "Data" / "enGB")) {
        EXPECT_TRUE(fs::is_symlink(client.game / "Data" / "enGB" / "realmlist.wtf"));
    }
}

INSTANTIATE_TEST_SUITE_P(Play, ClientLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32

// Where the game is, whether WINEPREFIX is set already, and what the started
// program sees.
struct PrefixCase {
    const char* name;
    const char* game;  // relative to the test folder
    bool prefixHere;   // "prefix" holds drive_c and system.reg
    const char* preset;
    const char* seen;  // "<prefix>" for the test's prefix folder
};

std::ostream& operator<<(std::ostream& out, const PrefixCase& c)
{
    return out << c.name;
}

const PrefixCase kPrefixes[] = {
    {"GameInsideAPrefix", "prefix/drive_c/Games/WoW/Wow.exe", true, nullptr, "<prefix>"},
    {"ThePlayersPrefixWins", "prefix/drive_c/Games/WoW/Wow.exe", true, "/home/player/.wine-wow",
     "/home/player/.wine-wow"},
    {"AFolderWithoutSystemRegIsNoPrefix", "prefix/drive_c/Games/WoW/Wow.exe", false, nullptr, "<unset>"},
    {"GameOutsideAnyPrefix", "games/WoW/Wow.exe", true, nullptr, "<unset>"},
    {"ANativeGameGetsNoPrefix", "prefix/drive_c/Games/WoW/wow.sh", true, nullptr, "<unset>"},
};

class WinePrefixes : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(WinePrefixes, AWindowsGameRunsInThePrefixItIsInstalledIn)
{
    const PrefixCase& c = GetParam();
    Client client;
    const fs::path prefix = client.folder / "prefix";
    fs::create_directories(prefix / "drive_c");
    if (c.prefixHere)
        writeBytes(prefix / "system.reg", "WINE REGISTRY Version 2\n");
    const fs::path game = client.folder / c.game;
    const bool native = game.extension() == ".sh";
    const fs::path marker = native ? client.folder / "native.marker" : client.wine.marker();
    if (native)
        writeRecordingScript(game, marker);
    else
        writeBytes(game, "MZ");
    const char* before = std::getenv("WINEPREFIX");
    const std::string saved = before ? before : "";
    setEnvironment("WINEPREFIX", c.preset);

    const PlayOutcome outcome = client.play(kAddress, game);

    setEnvironment("WINEPREFIX", before ? saved.c_str() : nullptr);
    ASSERT_EQ(outcome.result, PlayResult::Started) << outcome.reason;
    const std::string recorded = waitForMarker(marker);
    const std::string seen = std::string(c.seen) == "<prefix>" ? prefix.string() : c.seen;
    EXPECT_NE(recorded.find("\nWINEPREFIX=" + seen + "\n"), std::string::npos) << recorded;
}

INSTANTIATE_TEST_SUITE_P(Play, WinePrefixes, ::testing::ValuesIn(kPrefixes),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

}  // namespace
