// Each server remembers its own login: Play keeps the account and realm names
// the client left in Config.wtf with the server last played in that game
// folder and gives the next server its own; with ClearCacheOnSwitch it also
// empties the cache before a switch.
#include "client/pe_builder.h"
#include "launch/cache_folder.h"
#include "launch/client_files.h"
#include "launch/play_messages.h"
#include "launch/play_server.h"
#include "support/process_fixture.h"
#include "support/stand_in_client.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace fs = std::filesystem;
using namespace kovrel::launch;
using namespace kovrel::settings;
using namespace kovrel::testing;
using kovrel::client::ClientVersion;

namespace {

constexpr std::chrono::seconds kGameEnds{30};

// A game folder with two listed servers, A and B. On Linux the game is a
// versioned PE started through a stand-in wine that records what the game
// finds at its start: Config.wtf and the entries of Cache/WDB and WDB. On
// Windows it is the tests' recording game, its version named by the
// install's .build.info.
struct Game {
    TempFolder folder;
    StandInWine wine{folder};
    fs::path game = folder / "game";
    fs::path executable = game / "Wow.exe";
    fs::path config = game / "WTF" / "Config.wtf";
    fs::path settings = folder / "kovrel.ini";
    fs::path seen = folder / "seen.marker";

    explicit Game(bool clearCache = false)
    {
#ifdef _WIN32
        fs::create_directories(game);
        fs::copy_file(KOVREL_RECORDING_GAME, executable);
        // The recording game has no version of its own: the install names it.
        writeBytes(game / ".build.info", "Branch!STRING:0|Active!DEC:1|Version!STRING:0|Product!STRING:0\n"
                                         "eu|1|3.3.5.12340|wow\n");
#else
        PeOptions pe;
        pe.machine = 0x8664;  // 64-bit, so no Wine's 32-bit part is asked for
        pe.pe32Plus = true;
        pe.fileVersion = {3, 3, 5, 12340};
        writeBytes(executable, buildPe(pe).bytes);
        writeStartReadingScript(folder / "bin" / "wine", seen, {config},
                                {game / "Cache" / "WDB", game / "WDB"});
#endif
        IniFile store(settings);
        SetGamePath(store, executable.string());
        SetClearCacheOnSwitch(store, clearCache);
        SaveServer(store, "A", "127.0.0.1:3724", "", "", "");
        SaveServer(store, "B", "127.0.0.2:3724", "", "", "");
    }

    fs::path startMarker() const
    {
#ifdef _WIN32
        return game / "Wow.exe.marker";
#else
        return seen;
#endif
    }

    // Plays the listed server as the window does, and waits until the
    // started game has ended (a game still running would be refused next).
    // Played anyway beside a running client, the game is that client's
    // stand-in, which records nothing.
    PlayOutcome play(const std::string& name, bool allowRunningClient = false)
    {
        fs::remove(startMarker());
        IniFile store(settings);
        TWoWServer server;
        LoadServer(store, name, server);
        PlayOutcome outcome = playServer(store, server, allowRunningClient);
        if (outcome.result == PlayResult::Started && !allowRunningClient) {
            seenAtStart = waitForMarker(startMarker());
            outcome = confirmStart(outcome, kGameEnds);
        }
        return outcome;
    }

    // What the game found at its start: on Linux as it recorded it, on
    // Windows the files as Play left them (nothing else writes them).
    std::string configAtStart() const
    {
#ifdef _WIN32
        return fs::exists(config) ? readBytes(config) : "(missing)";
#else
        const std::string head = "== " + config.string() + "\n";
        const std::size_t begin = seenAtStart.find(head);
        if (begin == std::string::npos)
            return "(missing)";
        const std::size_t end = seenAtStart.find("\n== ", begin + head.size());
        return seenAtStart.substr(begin + head.size(), end - begin - head.size());
#endif
    }

    std::string seenAtStart;
};

// What the client leaves in Config.wtf as it exits; every one of them holds
// other settings and a password line, which no server may ever get. The login
// lines last, where Play adds a missing one.
std::string leftByClient(const std::string& loginLines)
{
    return "SET gxResolution \"1024x768\"\r\nSET password \"hunter2\"\r\n" + loginLines;
}

struct Step {
    std::optional<std::string> left;  // the login lines the client left before this play; none: as it was
    const char* server;
    std::string atStart;  // the login lines Config.wtf holds when the game starts
};

struct LoginCase {
    const char* name;
    std::vector<Step> steps;
    std::map<std::string, LoginNames> kept;  // what each server keeps at the end
};

std::ostream& operator<<(std::ostream& out, const LoginCase& c)
{
    return out << c.name;
}

const std::string kAlice = "SET accountName \"alice\"\r\nSET realmName \"Icecrown\"\r\n";
const std::string kBob = "SET accountName \"bob\"\r\n";

const LoginCase kLoginCases[] = {
    {"SwitchingBackGivesEachServerItsOwnLogin",
     {{kAlice, "A", kAlice}, {std::nullopt, "B", ""}, {kBob, "A", kAlice}, {std::nullopt, "B", kBob}},
     {{"A", {"alice", "Icecrown"}}, {"B", {"bob", ""}}}},
    {"AFirstPlayLeavesTheFilesNamesAsTheyAre", {{kAlice, "B", kAlice}}, {{"A", {}}, {"B", {}}}},
    {"TheFirstPlaysNamesBecomeThatServers",
     {{kAlice, "B", kAlice}, {std::nullopt, "A", ""}, {std::nullopt, "B", kAlice}},
     {{"A", {}}, {"B", {"alice", "Icecrown"}}}},
    {"TheSameServerAgainKeepsWhatTheClientLeft",
     {{kAlice, "A", kAlice}, {kBob, "A", kBob}},
     {{"A", {}}, {"B", {}}}},
    {"NamesInAnyLetterCaseKeepTheirSpelling",
     {{"set ACCOUNTNAME alice\r\n", "A", "set ACCOUNTNAME alice\r\n"},
      {std::nullopt, "B", ""},
      {"set ACCOUNTNAME bob\r\n", "B", "set ACCOUNTNAME bob\r\n"},
      {std::nullopt, "A", "set ACCOUNTNAME \"alice\"\r\n"}},
     {{"A", {"alice", ""}}, {"B", {"bob", ""}}}},
    {"ANameWithAQuoteIsNotKept",
     {{"SET accountName ev\"il\r\nSET realmName \"Kel'Thuzad \"\r\n", "A",
       "SET accountName ev\"il\r\nSET realmName \"Kel'Thuzad \"\r\n"},
      {std::nullopt, "B", ""},
      {std::nullopt, "A", "SET realmName \"Kel'Thuzad \"\r\n"}},
     {{"A", {"", "Kel'Thuzad "}}, {"B", {}}}},
};

class LoginMemory : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginMemory, EachServerGetsTheNamesTheClientLeftForIt)
{
    const LoginCase& c = GetParam();
    Game game;
    for (const Step& step : c.steps) {
        SCOPED_TRACE(std::string("playing ") + step.server);
        if (step.left)
            writeBytes(game.config, leftByClient(*step.left));

        const PlayOutcome outcome = game.play(step.server);

        ASSERT_EQ(outcome.result, PlayResult::Started) << outcome.reason;
        // Every other line, the password's included, as the client left it.
        EXPECT_EQ(game.configAtStart(), leftByClient(step.atStart));
        IniFile store(game.settings);
        EXPECT_EQ(LastPlayedServer(store, game.game), step.server);
    }
    IniFile store(game.settings);
    for (const auto& [server, names] : c.kept) {
        const LoginNames kept = LoadLoginNames(store, server);
        EXPECT_EQ(kept.accountName, names.accountName) << server;
        EXPECT_EQ(kept.realmName, names.realmName) << server;
    }
    // Nothing else of Config.wtf ever reaches the settings: no other setting, no password.
    const std::string ini = readBytes(game.settings);
    for (const char* foreign : {"gxResolution", "1024x768", "assword", "hunter2", "SET ", "set "})
        EXPECT_EQ(ini.find(foreign), std::string::npos) << foreign << " in\n" << ini;
}

INSTANTIATE_TEST_SUITE_P(Play, LoginMemory, ::testing::ValuesIn(kLoginCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The cache folder Play empties before a switch, with the option on.
struct CacheCase {
    const char* name;
    bool option;
    const char* place;  // below the game folder
    std::vector<const char*> plays;
    bool emptied;  // at the last play's start
};

std::ostream& operator<<(std::ostream& out, const CacheCase& c)
{
    return out << c.name;
}

const CacheCase kCacheCases[] = {
    {"ASwitchEmptiesTheCache", true, "Cache/WDB", {"A", "B"}, true},
    {"AnOldClientsWdbToo", true, "WDB", {"A", "B"}, true},
    {"TheSameServerAgainKeepsIt", true, "Cache/WDB", {"A", "A"}, false},
    {"AFirstPlayKeepsIt", true, "Cache/WDB", {"B"}, false},
    {"OffUnlessTheOptionIsOn", false, "Cache/WDB", {"A", "B"}, false},
};

class CacheOnSwitch : public ::testing::TestWithParam<CacheCase> {};

TEST_P(CacheOnSwitch, IsEmptiedBeforeTheGameStartsOnlyForASwitch)
{
    const CacheCase& c = GetParam();
    Game game(c.option);
    const fs::path cache = game.game / c.place;
    for (const char* server : c.plays) {
        SCOPED_TRACE(server);
        writeBytes(cache / "creaturecache.wdb", "from the last server");
        writeBytes(cache / "enUS" / "itemcache.wdb", "from the last server");
        ASSERT_EQ(game.play(server).result, PlayResult::Started);
    }
    EXPECT_TRUE(fs::is_directory(cache)) << "the folder itself stays";
    EXPECT_EQ(fs::is_empty(cache), c.emptied);
#ifndef _WIN32
    // What the game found as it started.
    const std::string entries = c.emptied ? "" : "creaturecache.wdb\nenUS\n";
    EXPECT_NE(game.seenAtStart.find("== " + cache.string() + "/\n" + entries), std::string::npos)
        << game.seenAtStart;
    if (c.emptied) {
        EXPECT_EQ(game.seenAtStart.find("creaturecache.wdb"), std::string::npos) << game.seenAtStart;
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Play, CacheOnSwitch, ::testing::ValuesIn(kCacheCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CacheFolder, IsCacheWdbElseWdbBesideTheGame)
{
    TempFolder folder;
    const std::string gameFolder = (folder / "game").string() + "/";
    EXPECT_EQ(cacheFolderOf(gameFolder), std::nullopt);
    fs::create_directories(folder / "game" / "WDB");
    EXPECT_EQ(cacheFolderOf(gameFolder), fs::path(gameFolder + "WDB"));
    fs::create_directories(folder / "game" / "Cache" / "WDB");
    EXPECT_EQ(cacheFolderOf(gameFolder), fs::path(gameFolder + "Cache/WDB"));
}

#ifndef _WIN32
// A client played anyway while it runs rewrites Config.wtf as it exits, with
// whichever login it holds then: nothing is cleared, its login lines stay,
// and the folder's last-played server is forgotten so that no server is
// given another's names.
TEST(Play, ARunningClientKeepsItsCacheAndLoginAndForgetsTheLastServer)
{
    Game game(true);
    writeBytes(game.config, leftByClient(kAlice));
    ASSERT_EQ(game.play("A").result, PlayResult::Started);
    writeBytes(game.game / "Cache" / "WDB" / "creaturecache.wdb", "cache");
    StandInClient running(game.executable);
    ASSERT_TRUE(running.started());

    PlayOutcome outcome = game.play("B");
    EXPECT_EQ(outcome.result, PlayResult::ClientRunning);
    outcome = game.play("B", true);

    EXPECT_EQ(outcome.result, PlayResult::Started) << outcome.reason;
    EXPECT_TRUE(fs::exists(game.game / "Cache" / "WDB" / "creaturecache.wdb"));
    EXPECT_EQ(readBytes(game.config), leftByClient(kAlice));
    IniFile store(game.settings);
    EXPECT_EQ(LastPlayedServer(store, game.game), "");
    EXPECT_EQ(LoadLoginNames(store, "A"), LoginNames{});
}

// A cache folder that cannot be emptied stops the switch before anything is
// written or started.
TEST(Play, ACacheThatStaysStopsTheSwitchBeforeAnyWrite)
{
    Game game(true);
    writeBytes(game.config, leftByClient(kAlice));
    ASSERT_EQ(game.play("A").result, PlayResult::Started);
    // A hidden folder is never entered, so it stays.
    writeBytes(game.game / "Cache" / "WDB" / ".kept" / "file", "stays");
    const std::string realmlist = readBytes(game.game / "realmlist.wtf");

    const PlayOutcome outcome = game.play("B");

    EXPECT_EQ(outcome.result, PlayResult::CacheNotCleared);
    EXPECT_EQ(outcome.clearedFolder, game.game / "Cache/WDB");
    const PlayMessage message = describePlayOutcome(outcome);
    EXPECT_NE(message.text.find("Nothing was written or started"), std::string::npos) << message.text;
    EXPECT_NE(message.details.find(".kept"), std::string::npos) << message.details;
    EXPECT_EQ(readBytes(game.game / "realmlist.wtf"), realmlist);
    EXPECT_EQ(readBytes(game.config), leftByClient(kAlice));
    EXPECT_FALSE(fs::exists(game.seen)) << "the game was started";
    IniFile store(game.settings);
    EXPECT_EQ(LastPlayedServer(store, game.game), "A");
    EXPECT_EQ(LoadLoginNames(store, "A"), LoginNames{});
}
#endif

// Which clients get their login lines kept: every known version from 1.x up,
// whatever else it reads from Config.wtf; an unknown one only when the file
// holds such a line. Checked on the one new content Play writes.
struct VersionCase {
    const char* name;
    std::optional<ClientVersion> version;
    std::string before;
    std::optional<std::string> after;  // none: nothing written
};

std::ostream& operator<<(std::ostream& out, const VersionCase& c)
{
    return out << c.name;
}

const LoginNames kCarol{"carol", "Lordaeron"};
const std::string kOther = "SET gxResolution \"800x600\"\r\n";
const std::string kCarolLines = "SET accountName \"carol\"\r\nSET realmName \"Lordaeron\"\r\n";

const VersionCase kVersionCases[] = {
    {"Classic112", ClientVersion{1, 12, 1, 5875}, kOther, kOther + kCarolLines},
    {"Wrath335", ClientVersion{3, 3, 5, 12340}, "SET realmList \"old\"\r\n" + kBob,
     "SET realmList \"127.0.0.1:3724\"\r\nSET accountName \"carol\"\r\nSET realmName \"Lordaeron\"\r\n"},
    {"Legion735", ClientVersion{7, 3, 5, 26972}, kOther,
     kOther + "SET realmList \"127.0.0.1:3724\"\r\nSET portal \"127.0.0.1:3724\"\r\n" + kCarolLines},
    {"UnknownWithoutLoginLines", std::nullopt, kOther, std::nullopt},
    {"UnknownWithALoginLine", std::nullopt, kOther + kBob,
     kOther + "SET accountName \"carol\"\r\n" + "SET realmName \"Lordaeron\"\r\n"},
};

class LoginLines : public ::testing::TestWithParam<VersionCase> {};

TEST_P(LoginLines, AreKeptForEveryClientThatKeepsThem)
{
    const VersionCase& c = GetParam();
    TempFolder folder;
    writeBytes(folder / "WTF" / "Config.wtf", c.before);
    const auto targets = kovrel::client::targetsFor(c.version);

    const auto update = configChangeFor(folder.path(), "127.0.0.1:3724", targets, kCarol);

    ASSERT_EQ(update.has_value(), c.after.has_value());
    if (update) {
        EXPECT_EQ(update->bytes, *c.after);
    }
    const auto remembered = rememberedLogin(folder.path(), targets, {});
    EXPECT_EQ(remembered.has_value(), c.after.has_value());
}

INSTANTIATE_TEST_SUITE_P(Play, LoginLines, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoginLines, OnlyTheTwoNamesAreReadAndRemovedLinesTakeTheirLineEnds)
{
    const std::string config =
        "\xEF\xBB\xBFSET accountName \"a\"\r\nSET password \"p\"\r\nSET accountNameX \"n\"\r\n"
        "SET realmName \"r\"\nSET realmList \"l\"\r\n";
    EXPECT_EQ(loginNamesOf(config), (LoginNames{"a", "r"}));
    EXPECT_EQ(withLoginNames(config, {}),
              "\xEF\xBB\xBFSET password \"p\"\r\nSET accountNameX \"n\"\r\nSET realmList \"l\"\r\n");
}

}  // namespace
