// Where the client looks: for each client family, the places its client reads
// its server from, which one it uses, and which are stale; after the writes
// Play makes (here without starting anything), every place points at the server.
#include "client/pe_builder.h"
#include "launch/client_check.h"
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

constexpr char kServerAddress[] = "127.0.0.1:3724";
constexpr char kGood[] = "set realmlist 127.0.0.1:3724";
constexpr char kStale[] = "set realmlist old.example.org";

// A place as the check shows it: its name, its state, whether the client uses it.
using Shown = std::tuple<std::string, PlaceState, bool>;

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

std::ostream& operator<<(std::ostream& out, const FamilyCase& c)
{
    return out << c.name;
}

constexpr auto Good = PlaceState::Good;
constexpr auto Stale = PlaceState::Stale;
constexpr auto Missing = PlaceState::Missing;
constexpr auto Conflicting = PlaceState::Conflicting;
const std::string kRoot = "realmlist.wtf";
const std::string kEnUs = "Data/enUS/realmlist.wtf";
const std::string kDeDe = "Data/deDE/realmlist.wtf";
const std::string kRealmList = "WTF/Config.wtf: SET realmList";
const std::string kPortal = "WTF/Config.wtf: SET portal";
const std::string kModernConfig = "SET realmList \"127.0.0.1:3724\"\r\nSET portal \"us\"\r\n";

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

std::vector<Shown> shown(const ClientReport& report)
{
    std::vector<Shown> places;
    for (const ClientPlace& place : report.places)
        places.emplace_back(placeName(place), place.state, place.used);
    return places;
}

class ClientFamilies : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(ClientFamilies, StalePlacesAreReportedAndTheWritesOfPlayMakeEveryPlaceRight)
{
    const FamilyCase& c = GetParam();
    TempFolder folder;
    const fs::path game = folder / "install" / c.executable;
    PeOptions pe;
    pe.fileVersion = c.version;
    writeBytes(game, buildPe(pe).bytes);
    for (const auto& [file, bytes] : c.files)
        writeBytes(game.parent_path() / file, bytes);
    for (const std::string& made : c.folders)
        fs::create_directories(game.parent_path() / made);

    IniFile store(folder / "kovrel.ini");
    store.WriteString("main", "wowpath", game.string());
    TWoWServer server{"Realm", kServerAddress, "", "", ""};
    const CheckOutcome before = checkServer(store, server);
    ASSERT_EQ(before.result, CheckResult::Checked);
    EXPECT_EQ(shown(before.report), c.before);
    EXPECT_EQ(before.report.allGood(), false);

    const PlayOutcome written = writeServerFiles(store, server);
    ASSERT_EQ(written.result, PlayResult::Written) << written.reason;
    const CheckOutcome after = checkServer(store, server);
    std::vector<Shown> expected = c.before;
    for (std::size_t at = 0; at < expected.size(); ++at) {
        std::get<1>(expected[at]) = Good;
        if (c.usedAfter)
            std::get<2>(expected[at]) = at == *c.usedAfter;
    }
    EXPECT_EQ(shown(after.report), expected);
    EXPECT_TRUE(after.report.allGood());
    EXPECT_FALSE(fs::exists(game.parent_path() / "Data" / "data" / "realmlist.wtf"));
}

INSTANTIATE_TEST_SUITE_P(Check, ClientFamilies, ::testing::ValuesIn(kFamilies));

TEST(ClientCheck, APlaceThatCannotBeReadIsMarkedAndTheRestIsStillShown)
{
    TempFolder folder;
    const fs::path game = folder / "install" / "Wow.exe";
    writeBytes(game, buildPe().bytes);
    writeBytes(game.parent_path() / "realmlist.wtf", kGood);
    // A folder where the locale's realmlist should be.
    fs::create_directories(game.parent_path() / "Data" / "enUS" / "realmlist.wtf");
    const ClientReport report = checkClientFiles(game.string(), kServerAddress);
    ASSERT_EQ(report.places.size(), 2u);
    EXPECT_EQ(report.places[0].state, PlaceState::Good);
    EXPECT_EQ(report.places[1].state, PlaceState::Unreadable);
    EXPECT_NE(stateText(report.places[1]), "unreadable: ");
    EXPECT_FALSE(report.allGood());
}

#ifndef _WIN32
TEST(ClientCheck, AFifoInPlaceOfARealmlistIsNeverWaitedOn)
{
    TempFolder folder;
    const fs::path game = folder / "install" / "Wow.exe";
    writeBytes(game, buildPe().bytes);
    ASSERT_EQ(::mkfifo((game.parent_path() / "realmlist.wtf").c_str(), 0600), 0);
    const ClientReport report = checkClientFiles(game.string(), kServerAddress);
    ASSERT_FALSE(report.places.empty());
    EXPECT_EQ(report.places[0].state, PlaceState::Unreadable);
}
#endif

TEST(ClientCheck, NothingIsCheckedWithoutAnAddressOrAGame)
{
    TempFolder folder;
    IniFile store(folder / "kovrel.ini");
    TWoWServer server{"Realm", kServerAddress, "", "", ""};
    EXPECT_EQ(checkServer(store, server).result, CheckResult::NothingToCheck);
    store.WriteString("main", "wowpath", (folder / "Wow.exe").string());
    EXPECT_EQ(checkServer(store, server).result, CheckResult::GameMissing);
    writeBytes(folder / "Wow.exe", buildPe().bytes);
    server.address.clear();
    EXPECT_EQ(checkServer(store, server).result, CheckResult::NoAddress);
    EXPECT_FALSE(fs::exists(folder / "realmlist.wtf"));
}

}  // namespace
