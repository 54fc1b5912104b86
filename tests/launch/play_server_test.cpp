// Playing a server on the clients players run: the root realmlist, the locale
// realmlists and Config.wtf of the newer clients, and the Wine prefix.
#include "client/pe_builder.h"
#include "launch/client_places.h"
#include "launch/play_messages.h"
#include "launch/play_server.h"
#include "support/process_fixture.h"
#include "support/running_program.h"
#include "support/scoped_environment.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace kovrel::launch;
using namespace kovrel::settings;
using namespace kovrel::testing;
using kovrel::testing::PeOptions;

namespace {

// Every case plays this address unless it names another, so the expected file contents below spell
// it out and have to change with it.
constexpr char kAddress[] = "127.0.0.1:3724";
// The whole content of a realmlist file after a play: one line with no line end. The files are
// compared byte for byte, so an added newline or a second line kept from the old file would fail.
constexpr char kWritten[] = "set realmlist 127.0.0.1:3724";

// A Windows game at <folder>/game/Wow.exe: on Linux a file started through the
// stand-in wine, on Windows a small program that records its start.
struct Client {
    // Has to stay the first member: wine and game are initialised from it, and members are built
    // in the order they are declared and destroyed in reverse.
    TempFolder folder;
    StandInWine wine{folder};
    fs::path game = folder / "game";

    // Puts down a game that names no version. The plays through it therefore follow the rules for
    // an unknown client: the root realmlist and those of the locale folders present are written,
    // and a realmList line in Config.wtf is changed only if it is already there.
    void makeGame()
    {
#ifdef _WIN32
        // copy_file does not make the folder it copies into.
        fs::create_directories(game);
        fs::copy_file(KOVREL_RECORDING_GAME, game / "Wow.exe");
#else
        // Just the two bytes a Windows program begins with. That is enough for the game to go to
        // Wine, but no version can be read from it.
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

    // Plays a server that is built here and not listed in the settings. Its altPath stays empty,
    // so the executable comes from wowpath, and allowRunningClient keeps its default, which
    // refuses a game that is already running. Each Client has fresh settings with no server played
    // before, which is why the accountName lines in the expected Config.wtf contents stay as they
    // were.
    PlayOutcome play(const std::string& address, const fs::path& executable)
    {
        IniFile store(folder / "kovrel.ini");
        store.WriteString("main", "wowpath", executable.string());
        TWoWServer server;
        // This name shows up in what the player is told, such as "Server Realm has no address".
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
    // Runs after makeGame and before the play, and gets the game folder. It returns nothing, so a
    // GoogleTest skip or assertion inside it leaves only the layout and not the test.
    std::function<void(const fs::path& game)> layout;
    std::string address;
    // Any result but Started is taken by the test to be a refusal over Config.wtf, with a reason
    // that names that file. A case refused for something else needs its own check there.
    PlayResult result;
    std::map<std::string, std::string> files;  // relative to the game folder: the bytes after playing
    std::vector<std::string> absent;           // files that must not have been made
};

// GoogleTest prints a failing parameter through this operator. Without it a case would show up as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const LayoutCase& c)
{
    return out << c.name;
}

// The realmList line stands between two others, so a play that moved it to the end or disturbed
// its neighbours would show. The string is built at start-up in order of definition and must stay
// above the tables that copy it.
const std::string kConfigCrLf =
    "SET gxResolution \"1024x768\"\r\nSET realmList \"old\"\r\nSET accountName \"x\"\r\n";
// The same settings with bare line feeds and none after the last line: the rewrite must neither
// turn the line ends into CRLF nor add a final one.
const std::string kConfigLf = "SET gxResolution \"1024x768\"\nSET realmList \"old\"\nSET accountName \"x\"";
// realmListbn begins with realmList but is another setting, so a match on the beginning of the
// name alone would wrongly rewrite it. The portal line also stays, as the game's version is
// unknown.
const std::string kConfigWithout = "SET realmListbn \"eu.old\"\r\nSET portal \"eu\"\r\n";

// Each case is a game folder before the play and the bytes expected after it. In the last one the
// address holds a quote: written into Config.wtf it would close the realmList value early and put
// a SET accountName of its own behind it. The play is refused, and even the root realmlist, which
// has no quotes around its address, is not written.
const LayoutCase kLayouts[] = {
    {"RootOnly",
     [](const fs::path&) {},
     kAddress,
     PlayResult::Started,
     {{"realmlist.wtf", kWritten}},
     {"Data"}},
    {"LocaleFolders",
     [](const fs::path& game) {
         // Two lines before, one after: the file is replaced as a whole, so the patchlist line
         // goes too.
         writeBytes(game / "Data" / "enUS" / "realmlist.wtf", "set realmlist old\r\nset patchlist old\r\n");
         fs::create_directories(game / "Data" / "deDE");
         fs::create_directories(game / "Data" / "ruru");  // as Wine finds it for "ruRU"
         // None of the next four folders is a locale. Interface and en_US have the wrong length,
         // while data and abCD have four letters like a real one. As ruru is accepted in lower
         // case, letter case cannot be what rules data out; the name itself has to be a known
         // locale.
         fs::create_directories(game / "Data" / "Interface");
         fs::create_directories(game / "Data" / "en_US");
         fs::create_directories(game / "Data" / "data");  // the data store of 6.x and later
         fs::create_directories(game / "Data" / "abCD");
         // A locale's name on a plain file: it can hold no realmlist, and it must not make the
         // play fail.
         writeBytes(game / "Data" / "frFR", "a file, not a folder");
     },
     kAddress,
     PlayResult::Started,
     {{"realmlist.wtf", kWritten},
      {"Data/enUS/realmlist.wtf", kWritten},
      {"Data/deDE/realmlist.wtf", kWritten},
      {"Data/ruru/realmlist.wtf", kWritten}},
     {"Data/Interface/realmlist.wtf", "Data/en_US/realmlist.wtf", "Data/data/realmlist.wtf",
      "Data/abCD/realmlist.wtf"}},
    {"LinkedLocaleRealmlist",
     [](const fs::path& game) {
         // The link's target lies inside the game folder, so writing through it is allowed. Only
         // the target's bytes are listed for this case; that the link itself is still a link is
         // checked at the end of the test.
         writeBytes(game / "shared" / "realmlist.wtf", "set realmlist old");
         fs::create_directories(game / "Data" / "enGB");
         if (!makeLink(game / "shared" / "realmlist.wtf", game / "Data" / "enGB" / "realmlist.wtf"))
             GTEST_SKIP() << "links to files cannot be made here (Windows without the privilege)";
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
         // A plain open of a FIFO for reading waits until someone writes to it, so a play that
         // simply read Config.wtf would hang here. It has to look at the kind of file first. The
         // missing realmlist.wtf shows that this happens before the first write.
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

// Lays out the folder, plays once, then compares the listed files byte for byte and looks for
// files that should not exist. A started case must also leave a marker, and a refused one must
// not.
TEST_P(ClientLayouts, EveryFileTheClientReadsNamesTheServer)
{
    const LayoutCase& c = GetParam();
    Client client;
    client.makeGame();
    c.layout(client.game);
    // GTEST_SKIP in a layout returns only from that lambda, so the test has to ask for itself and
    // stop. Otherwise it would go on without the link it is about.
    if (IsSkipped())
        return;

    const PlayOutcome outcome = client.play(c.address);

    EXPECT_EQ(outcome.result, c.result) << outcome.reason;
    for (const auto& [file, bytes] : c.files)
        EXPECT_EQ(readBytes(client.game / file), bytes) << file;
    for (const auto& file : c.absent)
        EXPECT_FALSE(fs::exists(client.game / file)) << file;
    if (c.result == PlayResult::Started) {
        EXPECT_NE(waitForMarker(client.startMarker()), "");
    } else {
        // The reason has to begin with the full path of Config.wtf, so that the player learns
        // which file stood in the way. What follows the colon is left open.
        EXPECT_TRUE(outcome.reason.starts_with("Unable to write " +
                                               (client.game / "WTF" / "Config.wtf").string() + ": "))
            << outcome.reason;
        EXPECT_FALSE(fs::exists(client.startMarker())) << "something was started";
    }
    if (std::string(c.name) == "LinkedLocaleRealmlist") {
        // Reading through the link cannot tell it from a plain file put in its place, so the link
        // is checked on its own.
        EXPECT_TRUE(linksTo(client.game / "Data" / "enGB" / "realmlist.wtf",
                            client.game / "shared" / "realmlist.wtf"));
    }
}

// The name becomes part of the test's name, so each has to be unique in its table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Play, ClientLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// Both paths are plain text here and need not exist: the choice between them looks at no file. A
// server's own altPath wins as soon as it is not empty.
TEST(Play, TheGameExecutableInUseIsTheServersAlternativePathWhenSet)
{
    TempFolder folder;
    writeBytes(folder / "kovrel.ini", "[main]\r\nwowpath=/games/wow/Wow.exe\r\n");
    IniFile store(folder / "kovrel.ini");
    TWoWServer server;
    EXPECT_EQ(GameExecutableInUse(store, server), "/games/wow/Wow.exe");
    server.altPath = "/other/Wow.exe";
    EXPECT_EQ(GameExecutableInUse(store, server), "/other/Wow.exe");
}

#ifndef _WIN32

// Where the game is, whether WINEPREFIX is set already, and what the started
// program sees.
struct PrefixCase {
    const char* name;
    const char* game;  // relative to the test folder
    // Decides on system.reg alone; drive_c is there in every case. So the case with false shows
    // that a drive_c folder by itself does not make a prefix.
    bool prefixHere;   // "prefix" holds drive_c and system.reg
    // The WINEPREFIX the play itself runs with; nullptr means it is not set at all.
    const char* preset;
    // "<unset>" is compared as it stands: it is what the recording shows for a variable the
    // started program did not get.
    const char* seen;  // "<prefix>" for the test's prefix folder
};

std::ostream& operator<<(std::ostream& out, const PrefixCase& c)
{
    return out << c.name;
}

// The first two cases differ only in preset: the same game gets the prefix found above it, or the
// player's own value when there is one. The last has the same prefix around a .sh file, which runs
// without Wine and so gets none.
const PrefixCase kPrefixes[] = {
    {"GameInsideAPrefix", "prefix/drive_c/Games/WoW/Wow.exe", true, nullptr, "<prefix>"},
    {"ThePlayersPrefixWins", "prefix/drive_c/Games/WoW/Wow.exe", true, "/home/player/.wine-wow",
     "/home/player/.wine-wow"},
    {"AFolderWithoutSystemRegIsNoPrefix", "prefix/drive_c/Games/WoW/Wow.exe", false, nullptr, "<unset>"},
    {"GameOutsideAnyPrefix", "games/WoW/Wow.exe", true, nullptr, "<unset>"},
    {"ANativeGameGetsNoPrefix", "prefix/drive_c/Games/WoW/wow.sh", true, nullptr, "<unset>"},
};

class WinePrefixes : public ::testing::TestWithParam<PrefixCase> {};

// Builds the prefix and the game, plays with WINEPREFIX as the case sets it, and reads from the
// marker what the started program saw.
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
    // Copied before the variable changes, because the text getenv points to may not survive that.
    // From here on, before only tells whether the variable was set.
    const std::string saved = before ? before : "";
    setEnvironment("WINEPREFIX", c.preset);

    const PlayOutcome outcome = client.play(kAddress, game);

    // Put back ahead of the first ASSERT, which returns from the test when it fails and would
    // leave the case's value to the tests that follow. The null branch removes the variable again
    // instead of setting it to an empty text.
    setEnvironment("WINEPREFIX", before ? saved.c_str() : nullptr);
    ASSERT_EQ(outcome.result, PlayResult::Started) << outcome.reason;
    const std::string recorded = waitForMarker(marker);
    const std::string seen = std::string(c.seen) == "<prefix>" ? prefix.string() : c.seen;
    // The line feeds on both sides make this a match of a whole line. Without the last one, a
    // value such as the prefix with /drive_c behind it would pass too.
    EXPECT_NE(recorded.find("\nWINEPREFIX=" + seen + "\n"), std::string::npos) << recorded;
}

INSTANTIATE_TEST_SUITE_P(Play, WinePrefixes, ::testing::ValuesIn(kPrefixes),
                         [](const auto& info) { return std::string(info.param.name); });

// Which files each client version gets: the game is a PE file carrying the
// version; Data/enUS is there; Config.wtf as the case has it.
struct VersionCase {
    const char* name;
    std::optional<std::array<std::uint16_t, 4>> version;  // none: a file without a version
    // None: the WTF folder is not made either, which lets the test see whether the play made it.
    std::optional<std::string> configBefore;
    std::vector<std::string> written;        // realmlist files that name the server
    std::vector<std::string> untouched;      // realmlist files not made
    std::optional<std::string> configAfter;  // none: no Config.wtf
};

std::ostream& operator<<(std::ostream& out, const VersionCase& c)
{
    return out << c.name;
}

// Paths below the game folder. kLocale can only be written because the test makes Data/enUS in
// every case.
const std::string kRoot = "realmlist.wtf";
const std::string kLocale = "Data/enUS/realmlist.wtf";
// Holds no realmList or portal line and ends with a line end, so an expected result can be formed
// by putting the added line straight behind it.
const std::string kOtherSettings = "SET gxResolution \"1024x768\"\r\nSET accountName \"x\"\r\n";

const VersionCase kVersions[] = {
    {"Classic1121",
     std::array<std::uint16_t, 4>{1, 12, 1, 5875},
     kConfigCrLf,
     {kRoot},
     {kLocale},
     kConfigCrLf},
    {"BurningCrusade243",
     std::array<std::uint16_t, 4>{2, 4, 3, 8606},
     std::nullopt,
     {kRoot},
     {kLocale},
     std::nullopt},
    {"Wrath335UpdatesItsLine",
     std::array<std::uint16_t, 4>{3, 3, 5, 12340},
     kConfigCrLf,
     {kRoot, kLocale},
     {},
     "SET gxResolution \"1024x768\"\r\nSET realmList \"127.0.0.1:3724\"\r\nSET accountName \"x\"\r\n"},
    {"Cataclysm434AddsNoLine",
     std::array<std::uint16_t, 4>{4, 3, 4, 15595},
     kOtherSettings,
     {kRoot, kLocale},
     {},
     kOtherSettings},
    {"Mists503MakesNoConfig",
     std::array<std::uint16_t, 4>{5, 0, 3, 15882},
     std::nullopt,
     {kRoot, kLocale},
     {},
     std::nullopt},
    {"Mists504MakesConfig",
     std::array<std::uint16_t, 4>{5, 0, 4, 16016},
     std::nullopt,
     {kRoot, kLocale},
     {},
     "SET realmList \"127.0.0.1:3724\"\r\n"},
    {"Mists548AddsTheLine",
     std::array<std::uint16_t, 4>{5, 4, 8, 18414},
     kOtherSettings,
     {kRoot, kLocale},
     {},
     kOtherSettings + "SET realmList \"127.0.0.1:3724\"\r\n"},
    {"Mists548AddsInTheFilesLineEnds",
     std::array<std::uint16_t, 4>{5, 4, 8, 18414},
     "SET a \"1\"\nSET b \"2\"",
     {kRoot, kLocale},
     {},
     "SET a \"1\"\nSET b \"2\"\nSET realmList \"127.0.0.1:3724\"\n"},
    {"Mists548FileWithoutLineEnd",
     std::array<std::uint16_t, 4>{5, 4, 8, 18414},
     "SET a \"1\"",
     {kRoot, kLocale},
     {},
     "SET a \"1\"\r\nSET realmList \"127.0.0.1:3724\"\r\n"},
    {"Draenor602AddsPortal",
     std::array<std::uint16_t, 4>{6, 0, 2, 19034},
     kConfigCrLf,
     {kRoot, kLocale},
     {},
     "SET gxResolution \"1024x768\"\r\nSET realmList \"127.0.0.1:3724\"\r\nSET accountName \"x\"\r\n"
     "SET portal \"127.0.0.1:3724\"\r\n"},
    {"Legion735SetsBoth",
     std::array<std::uint16_t, 4>{7, 3, 5, 26972},
     "SET portal \"eu\"\nSET realmList eu.old\n",
     {kRoot, kLocale},
     {},
     "SET portal \"127.0.0.1:3724\"\nSET realmList \"127.0.0.1:3724\"\n"},
    {"Wrath335ReadsTheFirstLineAfterAByteOrderMark",
     std::array<std::uint16_t, 4>{3, 3, 5, 12340},
     "\xEF\xBB\xBFSET realmList \"old\"\r\nSET a \"1\"\r\n",
     {kRoot, kLocale},
     {},
     "\xEF\xBB\xBFSET realmList \"127.0.0.1:3724\"\r\nSET a \"1\"\r\n"},
    // Within the file a byte-order mark is no mark but part of its line, which
    // is then no SET line: the client's own line is added.
    {"Mists548TakesNoByteOrderMarkInsideTheFile",
     std::array<std::uint16_t, 4>{5, 4, 8, 18414},
     "SET a \"1\"\r\n\xEF\xBB\xBFSET realmList \"old\"\r\n",
     {kRoot, kLocale},
     {},
     "SET a \"1\"\r\n\xEF\xBB\xBFSET realmList \"old\"\r\nSET realmList \"127.0.0.1:3724\"\r\n"},
    {"UnknownVersionKeepsTheOldRules", std::nullopt, kOtherSettings, {kRoot, kLocale}, {}, kOtherSettings},
};

// The id of a process that has ended.
unsigned long endedProcessId()
{
#ifdef _WIN32
    return 4001;  // no process has an id that is not a multiple of four
#else
    const pid_t ended = fork();
    // The child leaves through _exit, so it neither runs the test program's exit handlers nor
    // writes its buffered output a second time.
    if (ended == 0)
        _exit(0);
    // Until it is waited for, an ended child keeps its id as a zombie and still looks like a
    // process that exists. The leftover would then seem to belong to a play still at work.
    waitpid(ended, nullptr, 0);
    return static_cast<unsigned long>(ended);
#endif
}

class ClientVersions : public ::testing::TestWithParam<VersionCase> {};

// Plays once with a game of the case's version, then checks the realmlists, Config.wtf and the
// leftover. Finally it lets checkClientFiles judge the same folder, so what Play writes and what
// the check expects cannot drift apart unnoticed.
TEST_P(ClientVersions, WriteExactlyTheFilesTheClientReads)
{
    const VersionCase& c = GetParam();
    Client client;
    PeOptions pe;
    pe.machine = 0x8664;  // 64-bit, so no Wine's 32-bit part is asked for
    pe.pe32Plus = true;
    // Without a version the file is still a well-formed 64-bit program, unlike the two bytes of
    // makeGame, so the unknown version is the one thing that sets this case apart.
    if (c.version)
        pe.fileVersion = *c.version;
    else
        pe.resources = PeOptions::Resources::withoutVersion;
    writeBytes(client.game / "Wow.exe", buildPe(pe).bytes);
    // The folder alone, without a realmlist in it. For 1.12 and 2.4 it has to stay empty although
    // it is there.
    fs::create_directories(client.game / "Data" / "enUS");
    // What a play killed while it replaced Config.wtf left behind: every play
    // removes it, whether it rewrites Config.wtf or not.
    const fs::path leftover =
        client.game / "WTF" / (".Config.wtf.tmp-" + std::to_string(endedProcessId()) + "-0");
    // The leftover goes in only beside a Config.wtf. In the other cases it would create the WTF
    // folder, and the check below that no such folder was made would fail.
    if (c.configBefore) {
        writeBytes(client.game / "WTF" / "Config.wtf", *c.configBefore);
        writeBytes(leftover, "half a Config.wtf");
    }

    const PlayOutcome outcome = client.play();
    EXPECT_FALSE(fs::exists(leftover));

    ASSERT_EQ(outcome.result, PlayResult::Started) << outcome.reason;
    for (const auto& file : c.written)
        EXPECT_EQ(readBytes(client.game / file), kWritten) << file;
    for (const auto& file : c.untouched)
        EXPECT_FALSE(fs::exists(client.game / file)) << file;
    // With no Config.wtf expected, the folder is looked for rather than the file, so an empty WTF
    // left behind counts as a failure too.
    if (c.configAfter)
        EXPECT_EQ(readBytes(client.game / "WTF" / "Config.wtf"), *c.configAfter);
    else
        EXPECT_FALSE(fs::exists(client.game / "WTF")) << "Config.wtf was made";
    // Where the client looks, after Play: every place names the server.
    const ClientReport report = checkClientFiles((client.game / "Wow.exe").string(), kAddress);
    // This must hold even where Config.wtf still names another server, as for 1.12 with its
    // realmList "old": a place this version does not read must not be reported as wrong.
    EXPECT_TRUE(report.allGood()) << summaryText(report, "Realm");
    EXPECT_NE(waitForMarker(client.startMarker()), "");
}

INSTANTIATE_TEST_SUITE_P(Play, ClientVersions, ::testing::ValuesIn(kVersions),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A game folder unpacked from an archive may hold links: Play writes through
// one that stays inside the game folder, and refuses, before anything is
// written, one that leads out, which would have it replace a file of the
// player's.
TEST(Play, WritesThroughLinksOnlyInsideTheGameFolder)
{
    const struct {
        const char* name;
        // Makes the case's link and whatever it leads to, and returns the link's own path, which
        // the refusal has to name.
        std::function<fs::path(const fs::path& game, const fs::path& outside)> link;  // gives the link
        bool refused;
    } cases[] = {
        {"Data/enUS leads out",
         [](const fs::path& game, const fs::path& outside) {
             fs::create_directories(outside / "folder");
             fs::create_directories(game / "Data");
             fs::create_directory_symlink(outside / "folder", game / "Data" / "enUS");
             return game / "Data" / "enUS";
         },
         true},
        {"realmlist.wtf leads to a file of the player's",
         [](const fs::path& game, const fs::path& outside) {
             writeBytes(outside / "thesis.txt", "years of work");
             fs::create_symlink(outside / "thesis.txt", game / "realmlist.wtf");
             return game / "realmlist.wtf";
         },
         true},
        {"realmlist.wtf leads nowhere outside",
         [](const fs::path& game, const fs::path& outside) {
             // The target does not exist, so fs::exists, which follows links, says false for the
             // link as well. A test for existence alone would take the place for free, and the
             // write would then create a file outside.
             fs::create_symlink(outside / "not yet", game / "realmlist.wtf");
             return game / "realmlist.wtf";
         },
         true},
        {"Config.wtf leads out through a relative link",
         [](const fs::path& game, const fs::path& outside) {
             // A file of the player's that happens to hold a line Play rewrites.
             writeBytes(outside / "settings.conf", "SET realmList \"old.example.org\"\r\n# mine\r\n");
             // WTF has to exist first: the link's text is worked out relative to it, as a relative
             // link is resolved from the folder it lies in.
             fs::create_directories(game / "WTF");
             fs::create_symlink(fs::relative(outside / "settings.conf", game / "WTF"),
                                game / "WTF" / "Config.wtf");
             return game / "WTF" / "Config.wtf";
         },
         true},
        {"Data/enUS leads to another folder inside",
         [](const fs::path& game, const fs::path&) {
             fs::create_directories(game / "Data" / "enGB");
             // "enGB" is read from Data, where the link lies. Both names are locales and lead to
             // one folder, so its realmlist is reached by two ways and must still come out right.
             fs::create_directory_symlink("enGB", game / "Data" / "enUS");
             return game / "Data" / "enUS";
         },
         false},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so no link or file from an earlier one can affect the next.
        Client client;
        client.makeGame();
        const fs::path outside = client.folder / "outside";
        fs::create_directories(outside);
        const fs::path link = c.link(client.game, outside);
        // Takes a picture of everything below outside: each path with its bytes, or "(folder)" for
        // what is no regular file. Comparing two of them shows files that were added, removed or
        // changed.
        const auto filesOutside = [&outside] {
            std::map<fs::path, std::string> files;
            for (const auto& entry : fs::recursive_directory_iterator(outside))
                files[entry.path()] = entry.is_regular_file() ? readBytes(entry.path()) : "(folder)";
            return files;
        };
        // Taken after the link is made, since making it also puts the case's own files outside.
        const auto before = filesOutside();
        const PlayOutcome outcome = client.play();
        if (!c.refused) {
            EXPECT_EQ(outcome.result, PlayResult::Started) << c.name << ": " << outcome.reason;
            // Still a link, and the bytes below are read from the folder it leads to: the play
            // wrote through it and did not replace it.
            EXPECT_TRUE(fs::is_symlink(link)) << c.name;
            EXPECT_EQ(readBytes(client.game / "Data" / "enGB" / "realmlist.wtf"), kWritten) << c.name;
            continue;
        }
        EXPECT_EQ(outcome.result, PlayResult::RealmlistNotWritable) << c.name;
        // The reason has to name the link itself, which is what the player can find and remove,
        // and then say where it leads.
        EXPECT_NE(outcome.reason.find(link.string() + " is a link to "), std::string::npos)
            << c.name << ": " << outcome.reason;
        EXPECT_NE(outcome.reason.find("outside the game folder"), std::string::npos) << c.name;
        EXPECT_TRUE(fs::is_symlink(link)) << c.name;
        // Nothing was written, inside or out.
        EXPECT_FALSE(fs::exists(client.game / "realmlist.wtf") &&
                     !fs::is_symlink(client.game / "realmlist.wtf"))
            << c.name;
        EXPECT_EQ(filesOutside(), before) << c.name << ": a file outside the game folder was written";
    }
}
#endif

// Modern Classic (1.15 in "_classic_era_", 4.4 in "_classic_", WowClassic.exe)
// runs on the engine of 6.0 and later and reads what it reads.
TEST(Play, ModernClassicClientsGetWhatSixPointOhReads)
{
    const struct {
        const char* name;
        // The folder the executable lies in is the game folder, so for the first two cases
        // everything is expected below _classic_era_ or _classic_ and not directly in client.game.
        const char* executable;  // below the game folder
        // By its number alone 1.15 would rank with 1.12 and get neither the locale realmlist nor
        // any Config.wtf line. The folder name marks the first case and the name WowClassic.exe
        // the last, which lies in no such folder.
        std::array<std::uint16_t, 4> version;
    } cases[] = {
        {"1.15 in _classic_era_", "_classic_era_/Wow.exe", {1, 15, 5, 58555}},
        {"4.4 in _classic_", "_classic_/Wow.exe", {4, 4, 1, 58158}},
        {"WowClassic.exe 1.15", "WowClassic.exe", {1, 15, 5, 58555}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Client client;
        PeOptions pe;
        pe.machine = 0x8664;
        pe.pe32Plus = true;
        pe.fileVersion = c.version;
        const fs::path executable = client.game / c.executable;
        writeBytes(executable, buildPe(pe).bytes);
        fs::create_directories(executable.parent_path() / "Data" / "enUS");
        // Only portal is there at first, so the play rewrites that line where it stands and adds
        // realmList behind it. For a file that has just realmList the order comes out the other
        // way round.
        writeBytes(executable.parent_path() / "WTF" / "Config.wtf", "SET portal \"us\"\r\n");

        const PlayOutcome outcome = client.play(kAddress, executable);

        ASSERT_EQ(outcome.result, PlayResult::Started) << outcome.reason;
        EXPECT_EQ(readBytes(executable.parent_path() / "realmlist.wtf"), kWritten);
        EXPECT_EQ(readBytes(executable.parent_path() / "Data" / "enUS" / "realmlist.wtf"), kWritten);
        EXPECT_EQ(readBytes(executable.parent_path() / "WTF" / "Config.wtf"),
                  "SET portal \"127.0.0.1:3724\"\r\nSET realmList \"127.0.0.1:3724\"\r\n");
        EXPECT_TRUE(checkClientFiles(executable.string(), kAddress).allGood());
    }
}

// The text is made from the file alone, without starting it: the version from its resources and
// the bitness from its header.
TEST(DescribeClient, NamesTheVersionAndBitness)
{
    TempFolder folder;
    // The builder's defaults already give a 32-bit 3.3.5.12340, so nothing is set here.
    PeOptions wrath;
    writeBytes(folder / "wrath" / "Wow.exe", buildPe(wrath).bytes);
    PeOptions legion;
    legion.machine = 0x8664;
    legion.pe32Plus = true;
    legion.fileVersion = {7, 3, 5, 26972};
    writeBytes(folder / "legion" / "Wow-64.exe", buildPe(legion).bytes);
    writeBytes(folder / "unknown" / "Wow.exe", "MZ");

    EXPECT_EQ(kovrel::client::describeClient(folder / "wrath" / "Wow.exe"),
              "World of Warcraft 3.3.5.12340, 32-bit");
    EXPECT_EQ(kovrel::client::describeClient(folder / "legion" / "Wow-64.exe"),
              "World of Warcraft 7.3.5.26972, 64-bit");
    // A file without a readable version and a file that is missing both give an empty text, so a
    // caller cannot tell them apart by it.
    EXPECT_EQ(kovrel::client::describeClient(folder / "unknown" / "Wow.exe"), "");
    EXPECT_EQ(kovrel::client::describeClient(folder / "missing.exe"), "");
}

// A 32-bit game and a Wine laid out as Debian's, with or without its 32-bit loader.
TEST(Play, A32BitGameNeedsWinesThirtyTwoBitPart)
{
    // The first five bytes of an ELF file, where the fifth gives its class: 1 for 32-bit, 2 for
    // 64-bit. "\x7f" is a literal of its own because E is a hex digit, and "\x7fELF" would be read
    // as a longer escape.
    const std::string elf32 = std::string("\x7f") + "ELF\x01";
    const std::string elf64 = std::string("\x7f") + "ELF\x02";
    for (const bool with32Bit : {false, true}) {
        Client client;
        // The default program is a 32-bit one, which is what brings up the question of Wine's
        // 32-bit part.
        writeBytes(client.game / "Wow.exe", buildPe().bytes);
        writeBytes(client.game / "WTF" / "Config.wtf", kConfigCrLf);
        const fs::path wine = client.folder / "usr" / "bin" / "wine";
        writeRecordingScript(wine, client.folder / "debian-wine.marker");
        // The 64-bit loader is there in both runs, so the outcome depends only on the 32-bit file
        // beside it.
        writeBytes(client.folder / "usr" / "lib" / "wine" / "wine64", elf64);
        if (with32Bit)
            writeBytes(client.folder / "usr" / "lib" / "wine" / "wine", elf32);
        IniFile store(client.folder / "kovrel.ini");
        store.WriteString("main", "wowpath", (client.game / "Wow.exe").string());
        store.WriteString("main", "Wine", wine.string());
        TWoWServer server;
        server.address = kAddress;

        const PlayOutcome outcome = playServer(store, server);

        if (with32Bit) {
            EXPECT_EQ(outcome.result, PlayResult::Started) << outcome.reason;
            EXPECT_NE(waitForMarker(client.folder / "debian-wine.marker"), "");
            continue;
        }
        EXPECT_EQ(outcome.result, PlayResult::StartFailed);
        EXPECT_EQ(outcome.reason, "This 32-bit game needs the 32-bit part of Wine: dpkg --add-architecture "
                                  "i386 && apt update && apt install wine32:i386");
        // The need is found before anything is written: no realmlist.wtf is made and Config.wtf
        // still holds its old line.
        EXPECT_FALSE(fs::exists(client.game / "realmlist.wtf"));
        EXPECT_EQ(readBytes(client.game / "WTF" / "Config.wtf"), kConfigCrLf);
        EXPECT_FALSE(fs::exists(client.folder / "debian-wine.marker"));
        EXPECT_FALSE(fs::exists(client.wine.marker()));
    }
}

// A running game rewrites Config.wtf when it exits: Play asks first.
TEST(Play, ARunningGameIsReportedUnlessAllowed)
{
    Client client;
    PeOptions pe;
    // A version that gets a Config.wtf even where there is none. So the missing WTF folder after
    // the refusal means something, and the file has to appear after the second play.
    pe.fileVersion = {5, 4, 8, 18414};
    writeBytes(client.game / "Wow.exe", buildPe(pe).bytes);
    RunningProgramOptions running;
    // Wine's Z: drive is by default the root of the file system, so this is the game's path as a
    // program under Wine carries it. Play has to see that it means the same file as wowpath.
    running.name = "Z:" + (client.game / "Wow.exe").string();
    RunningProgram game(running);
    ASSERT_TRUE(game.started());
    IniFile store(client.folder / "kovrel.ini");
    store.WriteString("main", "wowpath", (client.game / "Wow.exe").string());
    TWoWServer server;
    server.address = kAddress;

    // Without the third argument a running game ends the play before any write, so the player can
    // be asked while everything is still as it was.
    PlayOutcome outcome = playServer(store, server);
    EXPECT_EQ(outcome.result, PlayResult::ClientRunning);
    EXPECT_FALSE(fs::exists(client.game / "realmlist.wtf"));
    EXPECT_FALSE(fs::exists(client.game / "WTF"));
    EXPECT_FALSE(fs::exists(client.wine.marker()));

    // The other program is still running here. The argument only says to go on regardless; it
    // neither ends that game nor waits for it.
    outcome = playServer(store, server, true);
    EXPECT_EQ(outcome.result, PlayResult::Started) << outcome.reason;
    EXPECT_EQ(readBytes(client.game / "WTF" / "Config.wtf"), "SET realmList \"127.0.0.1:3724\"\r\n");
    EXPECT_NE(waitForMarker(client.wine.marker()), "");
}

// A Proton prefix reaches umu-run with its prefix and game id, never plain Wine.
TEST(Play, AProtonPrefixGoesThroughUmuOrNowhere)
{
    for (const bool withUmu : {false, true}) {
        Client client;
        ScopedEnvironment environment;
        // Both are cleared so that the values recorded below can only come from Play. A WINEPREFIX
        // already set would win over the prefix found around the game.
        environment.set("WINEPREFIX", nullptr);
        environment.set("GAMEID", nullptr);
        // Only this path marks the prefix as Proton's. The folder above pfx gives the number in
        // the game id: 2280 becomes umu-2280.
        const fs::path prefix = client.folder / "steamapps" / "compatdata" / "2280" / "pfx";
        writeBytes(prefix / "system.reg", "WINE REGISTRY Version 2\n");
        const fs::path game = prefix / "drive_c" / "WoW" / "Wow.exe";
        writeBytes(game, "MZ");
        const fs::path umuMarker = client.folder / "umu.marker";
        // The script records its arguments one to a line, then its working folder and the two
        // variables. It writes to a .tmp file and renames it at the end, so the marker never
        // appears half written.
        if (withUmu)
            writeBytes(client.folder / "bin" / "umu-run",
                       "#!/bin/sh\n{ printf '%s\\n' \"$@\"; pwd; echo \"WINEPREFIX=$WINEPREFIX\"; "
                       "echo \"GAMEID=$GAMEID\"; } > '" +
                           umuMarker.string() + ".tmp'\nmv '" + umuMarker.string() + ".tmp' '" +
                           umuMarker.string() + "'\n");
        // A file can be started as a program only with its execute bit set, so this has to come
        // before the play.
        if (withUmu)
            fs::permissions(client.folder / "bin" / "umu-run", fs::perms(0755));

        const PlayOutcome outcome = client.play(kAddress, game);

        EXPECT_FALSE(fs::exists(client.wine.marker())) << "plain Wine ran a Proton prefix";
        if (!withUmu) {
            EXPECT_EQ(outcome.result, PlayResult::StartFailed);
            // Without umu-run the player is told which package is missing, and the realmlist
            // beside the game is not touched.
            EXPECT_NE(outcome.reason.find("umu-launcher"), std::string::npos) << outcome.reason;
            EXPECT_FALSE(fs::exists(game.parent_path() / "realmlist.wtf"));
            continue;
        }
        ASSERT_EQ(outcome.result, PlayResult::Started) << outcome.reason;
        // Compared as a whole: the game's path is the only argument, the game's folder is the
        // working folder, and both variables are set. One argument more would fail.
        EXPECT_EQ(waitForMarker(umuMarker), game.string() + "\n" + game.parent_path().string() +
                                                "\nWINEPREFIX=" + prefix.string() + "\nGAMEID=umu-2280\n");
    }
}

#endif

// What play answers when it cannot start anything, and what the player is told.
TEST(PlayOutcomes, NothingToPlayAMissingGameAndAFailedStart)
{
    Client client;
    // A game that could be started, so that in the last case the empty address is the one thing
    // wrong.
    client.makeGame();
    writeBytes(client.game / "notes.txt", "not a program");
    const struct {
        const char* name;
        std::string executable;  // the "wowpath" setting
        PlayResult result;
        std::string text;
        bool withDetails;
        // Stands last with a default, so only the case about the missing address has to give one.
        std::string address = kAddress;
    } cases[] = {
        {"no game set", "", PlayResult::NothingToPlay,
         "no game executable is set; choose one under Path to WoW", false},
        {"game missing", (client.game / "missing.exe").string(), PlayResult::GameMissing,
         (client.game / "missing.exe").string() + " does not exist!", false},
        {"a folder as game", client.game.string(), PlayResult::GameMissing,
         client.game.string() + " does not exist!", false},
        {"no program", (client.game / "notes.txt").string(), PlayResult::StartFailed,
         "Unable to execute WoW or preloader/C-D.", true},
        {"no address", (client.game / "Wow.exe").string(), PlayResult::NoAddress,
         "Server Realm has no address; give it one with Edit.", false, ""},
    };
    // All cases share one game folder and its settings, where each play overwrites wowpath. That
    // works because every case is refused before a write: one that started the game would leave a
    // realmlist.wtf and fail the cases after it.
    for (const auto& c : cases) {
        const PlayOutcome outcome = client.play(c.address, c.executable);
        EXPECT_EQ(outcome.result, c.result) << c.name;
        const PlayMessage message = describePlayOutcome(outcome);
        EXPECT_EQ(message.text, c.text) << c.name;
        // Only the failed start carries details. The other messages already say all there is to
        // know.
        EXPECT_EQ(!message.details.empty(), c.withDetails) << c.name << ": " << message.details;
        EXPECT_FALSE(fs::exists(client.game / "realmlist.wtf")) << c.name << ": written before the refusal";
    }
}

}  // namespace
