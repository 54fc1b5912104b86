// Where the client looks: for each client family, the places its client reads
// its server from, which one it uses, and which are stale; after the writes
// Play makes (here without starting anything), every place points at the server.
#include "client/pe_builder.h"
#include "client/stand_in_install.h"
#include "launch/client_places.h"
#include "launch/play_server.h"
#include "settings/ini_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <tuple>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using namespace kovrel::launch;
using namespace kovrel::settings;
using kovrel::testing::buildPe;
using kovrel::testing::PeOptions;
using kovrel::testing::TempFolder;
using kovrel::testing::writeBytes;

namespace {

// Each test builds a throwaway game install in its own TempFolder, has the launch code report on
// it, and compares that report with what the client of that version should show. Two tables drive
// the parameterized suites: the first checks the places before and after writeServerFiles, the
// second writes the files first and then looks at what is still needed and how the summary words
// it. Both reach the game through an IniFile whose main/wowpath names the executable, so that key
// is set before checkServer runs. The single tests at the end cover the summary's exact words,
// places that cannot be read, and checks that stop early.
constexpr char kServerAddress[] = "127.0.0.1:3724";
// Repeats the address in kServerAddress, as do kModernConfig and some table rows; change them
// together, or places expected to be Good turn Stale.
constexpr char kGood[] = "set realmlist 127.0.0.1:3724";
constexpr char kStale[] = "set realmlist old.example.org";

// A place as the check shows it: its name, its state, whether the client uses it.
using Shown = std::tuple<std::string, PlaceState, bool>;

// One install and the report it should give. The version goes into the executable's version
// resource, and usedAfter is an index into before, so a place added to a row ahead of that index
// means changing the number too.
struct FamilyCase {
    const char* name;
    std::array<std::uint16_t, 4> version;
    const char* executable;                    // relative to the install
    std::map<std::string, std::string> files;  // relative to the executable's folder
    std::vector<std::string> folders;          // made empty: locale folders, the data store
    std::vector<Shown> before;                 // in the check's order
    // The place the client uses once every place is written, when another
    // (a realmList line that Play added wins over the realmlist files).
    std::optional<std::size_t> usedAfter = std::nullopt;
};

// gtest prints a parameter through this overload; without it a failing case would be shown as raw
// bytes instead of its name.
std::ostream& operator<<(std::ostream& out, const FamilyCase& c)
{
    return out << c.name;
}

constexpr auto Good = PlaceState::Good;
constexpr auto Stale = PlaceState::Stale;
constexpr auto Missing = PlaceState::Missing;
constexpr auto Conflicting = PlaceState::Conflicting;
// These strings are compared with what placeName returns, so they must match it to the letter;
// kEnUs and kDeDe also serve as file paths in the rows. They must stay above kFamilies, which
// copies them while the file's globals are initialized in order.
const std::string kRoot = "realmlist.wtf";
const std::string kEnUs = "Data/enUS/realmlist.wtf";
const std::string kDeDe = "Data/deDE/realmlist.wtf";
const std::string kRealmList = "WTF/Config.wtf: SET realmList";
const std::string kPortal = "WTF/Config.wtf: SET portal";
// The realmList line is right and the portal is wrong, so a row using this text has the portal as
// its one stale place.
const std::string kModernConfig = "SET realmList \"127.0.0.1:3724\"\r\nSET portal \"us\"\r\n";

// Rows expect places in the order the check reports them. Every row needs at least one place that
// is not Good, because the test expects allGood to be false at first. In Mop548NoRealmListLine the
// enUS file (index 1) is used before the writes; Play then adds the realmList line, which wins, so
// usedAfter is 2. The Cata root file is Conflicting although its last line is right: two lines
// naming different servers are enough.
const FamilyCase kFamilies[] = {
    // Below 3.0 only the root realmlist is read, even with a locale folder there.
    {"Vanilla1121StaleRoot",
     {1, 12, 1, 5875},
     "Wow.exe",
     {{"realmlist.wtf", kStale}, {kEnUs, kStale}},
     {},
     {{kRoot, Stale, true}}},
    {"Tbc243NoRealmlist", {2, 4, 3, 8606}, "Wow.exe", {}, {}, {{kRoot, Missing, true}}},
    // Two locales: the client runs in the one its Config.wtf names.
    {"Wrath335StaleLocaleOfTheClient",
     {3, 3, 5, 12340},
     "Wow.exe",
     {{"realmlist.wtf", kGood},
      {kEnUs, kGood},
      {kDeDe, kStale},
      {"WTF/Config.wtf", "SET locale \"deDE\"\r\n"}},
     {},
     {{kRoot, Good, false}, {kDeDe, Stale, true}, {kEnUs, Good, false}}},
    // A realmList line in Config.wtf overrides the realmlist files.
    {"Wrath335ConfigLineWins",
     {3, 3, 5, 12340},
     "Wow.exe",
     {{"realmlist.wtf", kGood}, {kEnUs, kGood}, {"WTF/Config.wtf", "SET realmList \"old.example.org\"\r\n"}},
     {},
     {{kRoot, Good, false}, {kEnUs, Good, false}, {kRealmList, Stale, true}}},
    {"Cata434ConflictingRoot",
     {4, 3, 4, 15595},
     "Wow.exe",
     {{"realmlist.wtf", "set realmlist a.example.org\r\nset realmlist 127.0.0.1:3724"}, {kEnUs, kGood}},
     {},
     {{kRoot, Conflicting, false}, {kEnUs, Good, true}}},
    {"Mop548NoRealmListLine",
     {5, 4, 8, 18414},
     "Wow.exe",
     {{"realmlist.wtf", kGood}, {kEnUs, kGood}, {"WTF/Config.wtf", "SET locale \"enUS\"\r\n"}},
     {},
     {{kRoot, Good, false}, {kEnUs, Good, true}, {kRealmList, Missing, false}},
     2},
    // From 6.0 the portal decides; the data store's "Data/data" is no locale.
    {"Wod62StalePortal",
     {6, 2, 4, 21742},
     "Wow-64.exe",
     {{"realmlist.wtf", kGood}, {kEnUs, kGood}, {"WTF/Config.wtf", kModernConfig}},
     {"Data/data"},
     {{kRoot, Good, false}, {kEnUs, Good, false}, {kRealmList, Good, false}, {kPortal, Stale, true}}},
    {"Legion735StalePortal",
     {7, 3, 5, 26972},
     "Wow-64.exe",
     {{"realmlist.wtf", kGood}, {kEnUs, kGood}, {"WTF/Config.wtf", kModernConfig}},
     {"Data/data"},
     {{kRoot, Good, false}, {kEnUs, Good, false}, {kRealmList, Good, false}, {kPortal, Stale, true}}},
    {"Retail10NoConfig",
     {10, 2, 0, 52649},
     "_retail_/Wow.exe",
     {{"realmlist.wtf", kGood}},
     {"Data/data"},
     {{kRoot, Good, false}, {kRealmList, Missing, false}, {kPortal, Missing, true}}},
    // Modern Classic numbers itself 1.x and 4.x but reads what 6.0 reads.
    {"ClassicEra115StalePortal",
     {1, 15, 5, 57638},
     "_classic_era_/WowClassic.exe",
     {{"realmlist.wtf", kGood}, {"WTF/Config.wtf", kModernConfig}},
     {},
     {{kRoot, Good, false}, {kRealmList, Good, false}, {kPortal, Stale, true}}},
    {"Classic44StaleRealmList",
     {4, 4, 0, 56489},
     "_classic_/WowClassic.exe",
     {{"realmlist.wtf", kGood},
      {"WTF/Config.wtf", "SET realmList \"old\"\r\nSET portal \"127.0.0.1:3724\"\r\n"}},
     {},
     {{kRoot, Good, false}, {kRealmList, Stale, false}, {kPortal, Good, true}}},
};

// Keeps the report's order, so comparing the result also checks the order of the places, not just
// which ones are there.
std::vector<Shown> shown(const ClientReport& report)
{
    std::vector<Shown> places;
    for (const ClientPlace& place : report.places)
        places.emplace_back(placeName(place), place.state, place.used);
    return places;
}

class ClientFamilies : public ::testing::TestWithParam<FamilyCase> {};

// Checks the install as the row lays it out, lets writeServerFiles correct it, then checks again
// with the same store and server, so any difference between the two reports comes from the writes.
TEST_P(ClientFamilies, StalePlacesAreReportedAndTheWritesOfPlayMakeEveryPlaceRight)
{
    const FamilyCase& c = GetParam();
    TempFolder folder;
    const fs::path game = folder / "install" / c.executable;
    PeOptions pe;
    // The version tells the families apart here: rows from 1.12 to 5.4 share the name Wow.exe and
    // still expect different places.
    pe.fileVersion = c.version;
    writeBytes(game, buildPe(pe).bytes);
    // Paths hang off the executable's folder, not the install: for _retail_/Wow.exe the realmlist
    // lands in install/_retail_.
    for (const auto& [file, bytes] : c.files)
        writeBytes(game.parent_path() / file, bytes);
    // An empty Data/data looks like a locale folder by its position; it must neither add a place
    // to the report nor receive a realmlist.
    for (const std::string& made : c.folders)
        fs::create_directories(game.parent_path() / made);

    IniFile store(folder / "kovrel.ini");
    store.WriteString("main", "wowpath", game.string());
    TWoWServer server{"Realm", kServerAddress, "", "", ""};
    const CheckOutcome before = checkServer(store, server);
    // Stops the test here, since a report from a check that did not run would only give misleading
    // mismatches below.
    ASSERT_EQ(before.result, CheckResult::Checked);
    EXPECT_EQ(shown(before.report), c.before);
    // Places the client does not use count as well: in Classic44StaleRealmList the used portal is
    // Good, yet the stale realmList line alone makes this false.
    EXPECT_EQ(before.report.allGood(), false);

    const PlayOutcome written = writeServerFiles(store, server);
    ASSERT_EQ(written.result, PlayResult::Written) << written.reason;
    const CheckOutcome after = checkServer(store, server);
    // The list itself must not change: the same places in the same order, all Good now. Missing
    // ones were already listed before the writes, so creating them adds no entry.
    std::vector<Shown> expected = c.before;
    for (std::size_t at = 0; at < expected.size(); ++at) {
        std::get<1>(expected[at]) = Good;
        // Exactly one place is marked used, the one at the given index; without an index the marks
        // from before the writes must still hold.
        if (c.usedAfter)
            std::get<2>(expected[at]) = at == *c.usedAfter;
    }
    EXPECT_EQ(shown(after.report), expected);
    EXPECT_TRUE(after.report.allGood());
    EXPECT_FALSE(fs::exists(game.parent_path() / "Data" / "data" / "realmlist.wtf"));
}

// gtest numbers the cases by their position in the table, so a row inserted in the middle shifts
// the numbers that test filters use for later rows.
INSTANTIATE_TEST_SUITE_P(Check, ClientFamilies, ::testing::ValuesIn(kFamilies));

// What a client needs beyond its files, once every place points at the
// server: told by its family and met by the names of its executable and the
// server's preloader. Addresses are only written into files here.
using Need = std::tuple<NeedKind, bool, std::string>;  // kind, satisfied, by

// One install, server address and preloader, with the needs expected once the files are written.
// nothingMissing is given separately because an unsatisfied need may be only a note.
struct NeedsCase {
    const char* name;
    const char* executable;  // relative to the install
    // The version resource; without one the install's .build.info names 10.2.7.
    std::optional<std::array<std::uint16_t, 4>> version;
    // Must not be null: the test reads its first character to tell whether there is a preloader.
    const char* preloader;  // a file of the install; empty: none
    const char* address;
    std::vector<Need> needs;
    bool nothingMissing;
};

std::ostream& operator<<(std::ostream& out, const NeedsCase& c)
{
    return out << c.name;
}

constexpr auto PatchedOrLauncher = NeedKind::PatchedExecutableOrLauncher;
constexpr auto Launcher = NeedKind::PatchingLauncher;
constexpr auto HostName = NeedKind::HostName;
constexpr auto PortalPort = NeedKind::PortalPort;
constexpr std::array<std::uint16_t, 4> kLegion{7, 3, 5, 26972};
constexpr std::array<std::uint16_t, 4> kClassicEra{1, 15, 5, 57638};

const NeedsCase kNeeds[] = {
    {"Wrath335GoesWhereItsFilesPoint",
     "Wow.exe",
     std::array<std::uint16_t, 4>{3, 3, 5, 12340},
     "",
     "127.0.0.1:3724",
     {},
     true},
    {"Mop548GoesWhereItsFilesPoint",
     "Wow.exe",
     std::array<std::uint16_t, 4>{5, 4, 8, 18414},
     "",
     "logon.example.org",
     {},
     true},
    {"Legion735Stock",
     "Wow-64.exe",
     kLegion,
     "",
     "logon.example.org:1119",
     {{PatchedOrLauncher, false, ""}},
     false},
    {"Legion735Patched",
     "Wow_Patched.exe",
     kLegion,
     "",
     "logon.example.org:1119",
     {{PatchedOrLauncher, true, "Wow_Patched.exe"}},
     true},
    {"Legion735PatchedWithoutUnderscore",
     "WowPATCHED.exe",
     kLegion,
     "",
     "192.0.2.10:1119",
     {{PatchedOrLauncher, true, "WowPATCHED.exe"}},
     true},
    {"Legion735StockWithLauncher",
     "Wow-64.exe",
     kLegion,
     "CustomLauncher.exe",
     "logon.example.org:1119",
     {{PatchedOrLauncher, true, "CustomLauncher.exe"}},
     true},
    {"Legion735StockWithAnotherPreloader",
     "Wow-64.exe",
     kLegion,
     "Updater.exe",
     "logon.example.org:1119",
     {{PatchedOrLauncher, false, ""}},
     false},
    // Without a port the client connects to 1119: a note, never missing.
    {"Legion735PatchedWithoutPort",
     "Wow_Patched.exe",
     kLegion,
     "",
     "logon.example.org",
     {{PatchedOrLauncher, true, "Wow_Patched.exe"}, {PortalPort, false, "1119"}},
     true},
    {"Retail10BuildInfo",
     "_retail_/Wow.exe",
     std::nullopt,
     "",
     "logon.example.org:1119",
     {{Launcher, false, ""}},
     false},
    // A patched executable's name is no launcher for the modern engine.
    {"Retail10PatchedName",
     "_retail_/Wow_Patched.exe",
     std::nullopt,
     "",
     "logon.example.org:1119",
     {{Launcher, false, ""}},
     false},
    {"Retail10WithLauncher",
     "_retail_/Wow.exe",
     std::nullopt,
     "CustomLauncher.exe",
     "logon.example.org:1119",
     {{Launcher, true, "CustomLauncher.exe"}},
     true},
    {"ClassicEra115",
     "_classic_era_/WowClassic.exe",
     kClassicEra,
     "",
     "logon.example.org:1119",
     {{Launcher, false, ""}},
     false},
    {"ClassicEra115WithLauncher",
     "_classic_era_/WowClassic.exe",
     kClassicEra,
     "Patcher.exe",
     "logon.example.org:1119",
     {{Launcher, true, "Patcher.exe"}},
     true},
    // The launchers take a bare IP address only for a server on this machine.
    {"ClassicEra115BareAddress",
     "_classic_era_/WowClassic.exe",
     kClassicEra,
     "CustomLauncher.exe",
     "192.0.2.10:1119",
     {{Launcher, true, "CustomLauncher.exe"}, {HostName, false, "192.0.2.10"}},
     false},
    {"ClassicEra115Loopback",
     "_classic_era_/WowClassic.exe",
     kClassicEra,
     "CustomLauncher.exe",
     "127.0.0.1:1119",
     {{Launcher, true, "CustomLauncher.exe"}},
     true},
    {"Retail10IPv6Loopback",
     "_retail_/Wow.exe",
     std::nullopt,
     "CustomLauncher.exe",
     "[::1]:1119",
     {{Launcher, true, "CustomLauncher.exe"}},
     true},
    {"Retail10BareIPv6WithoutPort",
     "_retail_/Wow.exe",
     std::nullopt,
     "CustomLauncher.exe",
     "2001:db8::10",
     {{Launcher, true, "CustomLauncher.exe"}, {HostName, false, "2001:db8::10"}, {PortalPort, false, "1119"}},
     false},
};

// Leaves out each need's text and informative flag, which the test checks against the summary
// instead.
std::vector<Need> shownNeeds(const ClientReport& report)
{
    std::vector<Need> needs;
    for (const ClientNeed& need : report.needs)
        needs.emplace_back(need.kind, need.satisfied, need.by);
    return needs;
}

class ClientNeeds : public ::testing::TestWithParam<NeedsCase> {};

// Writes the server's files before checking, so that every place is Good and whatever the summary
// still reports comes from the needs alone.
TEST_P(ClientNeeds, WhatTheClientNeedsBeyondItsFilesIsNamedAndCounted)
{
    const NeedsCase& c = GetParam();
    TempFolder folder;
    const fs::path install = folder / "install";
    const fs::path game = install / c.executable;
    // Takes both paths because they differ in depth: .build.info belongs to the install, while the
    // executable may sit in a subfolder such as _retail_.
    kovrel::testing::writeClientInstall(install, game, c.version);
    std::string preloader;
    // An empty file will do, as the need is met by the preloader's name. With no preloader the
    // string stays empty and no file is made.
    if (*c.preloader) {
        preloader = (install / c.preloader).string();
        writeBytes(install / c.preloader, "");
    }
    IniFile store(folder / "kovrel.ini");
    store.WriteString("main", "wowpath", game.string());
    const TWoWServer server{"Realm", c.address, "", preloader, ""};
    const PlayOutcome written = writeServerFiles(store, server);
    ASSERT_EQ(written.result, PlayResult::Written) << written.reason;

    const CheckOutcome outcome = checkServer(store, server);
    ASSERT_EQ(outcome.result, CheckResult::Checked);
    const ClientReport& report = outcome.report;
    // Good places and unmet needs are separate: Legion735Stock passes here and still expects
    // nothingMissing to be false.
    EXPECT_TRUE(report.allGood()) << summaryText(report, "Realm");
    EXPECT_EQ(shownNeeds(report), c.needs);
    EXPECT_EQ(report.nothingMissing(), c.nothingMissing);
    // The plain words only when nothing is missing; else each unmet need's text.
    const std::string summary = summaryText(report, "Realm");
    // Compares two truth values, so it fails both when the plain sentence hides a missing need and
    // when a mere note replaces it.
    EXPECT_EQ(summary == "Every place points at Realm.", c.nothingMissing) << summary;
    for (const ClientNeed& need : report.needs) {
        EXPECT_FALSE(need.text.empty());
        const bool named = summary.find(need.text) != std::string::npos;
        // The text must appear exactly when the need is unmet and not informative. In
        // Legion735PatchedWithoutPort the port need is unsatisfied but informative, so its text
        // stays out and the summary remains the plain sentence.
        EXPECT_EQ(named, !need.satisfied && !need.informative) << summary;
    }
}

INSTANTIATE_TEST_SUITE_P(Check, ClientNeeds, ::testing::ValuesIn(kNeeds));

// Nothing is written to the install but its executable, so the places and the need fall short
// together and the summary has to join both in one sentence.
TEST(ClientPlaces, StalePlacesAndAnUnmetNeedAreBothInTheSummary)
{
    TempFolder folder;
    const fs::path game = folder / "install" / "Wow-64.exe";
    PeOptions pe;
    pe.fileVersion = kLegion;
    writeBytes(game, buildPe(pe).bytes);
    const ClientReport report = checkClientFiles(game.string(), "logon.example.org:1119");
    ASSERT_EQ(report.needs.size(), 1u);
    EXPECT_FALSE(report.allGood());
    EXPECT_FALSE(report.nothingMissing());
    // The count covers places whose files do not exist and places the client would not use. With
    // no locale folder there are three, as in the Retail10NoConfig row: the root realmlist, the
    // realmList line and the portal.
    EXPECT_EQ(summaryText(report, "Realm"),
              "3 of 3 places do not point at Realm, and this client also needs a patched executable (one "
              "with \"patched\" in its name) or a launcher that patches the client, set as this server's "
              "preloader.");
}

TEST(ClientPlaces, APlaceThatCannotBeReadIsMarkedAndTheRestIsStillShown)
{
    TempFolder folder;
    const fs::path game = folder / "install" / "Wow.exe";
    // Built with the default version, which must belong to a client that reads a locale's
    // realmlist; otherwise the second place expected below would not be listed.
    writeBytes(game, buildPe().bytes);
    writeBytes(game.parent_path() / "realmlist.wtf", kGood);
    // A folder where the locale's realmlist should be.
    fs::create_directories(game.parent_path() / "Data" / "enUS" / "realmlist.wtf");
    const ClientReport report = checkClientFiles(game.string(), kServerAddress);
    // Stops before the indexing below, which would run past the end of a shorter list.
    ASSERT_EQ(report.places.size(), 2u);
    EXPECT_EQ(report.places[0].state, PlaceState::Good);
    EXPECT_EQ(report.places[1].state, PlaceState::Unreadable);
    // The text must go on after its prefix, so that the player is told why the place could not be
    // read.
    EXPECT_NE(stateText(report.places[1]), "unreadable: ");
    EXPECT_FALSE(report.allGood());
}

#ifndef _WIN32
// Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody does here,
// so a check that simply opened the file would hang the test rather than fail it.
TEST(ClientPlaces, AFifoInPlaceOfARealmlistIsNeverWaitedOn)
{
    TempFolder folder;
    const fs::path game = folder / "install" / "Wow.exe";
    writeBytes(game, buildPe().bytes);
    // The owner may read and write it, so Unreadable has to come from what the file is, not from
    // its permissions.
    ASSERT_EQ(::mkfifo((game.parent_path() / "realmlist.wtf").c_str(), 0600), 0);
    const ClientReport report = checkClientFiles(game.string(), kServerAddress);
    ASSERT_FALSE(report.places.empty());
    EXPECT_EQ(report.places[0].state, PlaceState::Unreadable);
}
#endif

// Takes away one obstacle at a time with the same store: first no game path, then a path with no
// file behind it, then a game but no address. The order matters, as each result is reached only
// once the earlier obstacle is gone.
TEST(ClientPlaces, NothingIsCheckedWithoutAnAddressOrAGame)
{
    TempFolder folder;
    IniFile store(folder / "kovrel.ini");
    TWoWServer server{"Realm", kServerAddress, "", "", ""};
    EXPECT_EQ(checkServer(store, server).result, CheckResult::NothingToCheck);
    store.WriteString("main", "wowpath", (folder / "Wow.exe").string());
    EXPECT_EQ(checkServer(store, server).result, CheckResult::GameMissing);
    // The executable has to exist by now, or the next check would still answer GameMissing and
    // never get as far as the address.
    writeBytes(folder / "Wow.exe", buildPe().bytes);
    server.address.clear();
    EXPECT_EQ(checkServer(store, server).result, CheckResult::NoAddress);
    // Looks beside the executable, where the root realmlist would be: checking must not create the
    // file it looks for.
    EXPECT_FALSE(fs::exists(folder / "realmlist.wtf"));
}

}  // namespace
