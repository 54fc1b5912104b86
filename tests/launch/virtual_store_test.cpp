// Windows' VirtualStore: which clients the system virtualises, where their
// copies live, and that the check shows those copies and Play writes them.
// The protected folders and the VirtualStore root are scratch folders (Wine
// virtualises nothing, so the copies are made by hand as Windows would).
#include "client/pe_builder.h"
#include "launch/client_places.h"
#include "launch/play_server.h"
#include "launch/virtual_store.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <tuple>

namespace fs = std::filesystem;
using namespace kovrel::launch;
using kovrel::client::ExecutableFacts;
using kovrel::client::Machine;
using kovrel::testing::buildPe;
using kovrel::testing::manifestText;
using kovrel::testing::PeOptions;
using kovrel::testing::readBytes;
using kovrel::testing::TempFolder;
using kovrel::testing::writeBytes;

// Named, as the cross build compiles the launch tests into one file.
namespace virtual_store_test {

#ifdef _WIN32
// Expected paths are built from this root instead of being spelled out, so the same cases hold on
// both platforms.
const fs::path kDrive = "C:\\";
#else
const fs::path kDrive = "/";
#endif
// The path tests only pass this folder around as a value and create nothing in it. The tests that
// need real files use ScratchSystem below.
const fs::path kProgramFiles = kDrive / "Program Files (x86)";

TEST(VirtualStore, AFolderHoldsWhatLiesInsideItByWholeNamesInAnyCase)
{
    struct Case {
        const char* name;
        fs::path path;
        fs::path folder;
        bool under;
    };
    // The comparison must go name by name. "Program Files (x86) Old" starts with the same
    // characters as the folder, so a plain text prefix test would accept it. The ".." case must be
    // resolved first: Program Files (x86)/../Games/wow is really Games/wow. An empty folder holds
    // nothing, although an empty prefix would match every path.
    const Case cases[] = {
        {"the folder itself", kProgramFiles, kProgramFiles, true},
        {"a file inside", kProgramFiles / "World of Warcraft" / "Wow.exe", kProgramFiles, true},
        {"in another letter case", kDrive / "PROGRAM FILES (X86)" / "wow", kProgramFiles, true},
        {"the folder with a trailing separator", kProgramFiles / "wow", kProgramFiles / "", true},
        {"a folder whose name begins the same", kDrive / "Program Files (x86) Old" / "wow", kProgramFiles,
         false},
        {"a folder whose name is shorter", kDrive / "Program" / "wow", kProgramFiles, false},
        {"a way out through ..", kProgramFiles / ".." / "Games" / "wow", kProgramFiles, false},
        {"the folder's parent", kDrive, kProgramFiles, false},
        {"no folder", kProgramFiles / "wow", fs::path(), false},
#ifdef _WIN32
        {"forward slashes", "c:/program files (x86)/wow", kProgramFiles, true},
        {"another drive", "D:\\Program Files (x86)\\wow", kProgramFiles, false},
#endif
    };
    for (const auto& [name, path, folder, under] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(isUnder(path, folder), under);
    }
}

TEST(VirtualStore, ACopyLivesUnderTheRootAtTheFilesPathWithoutItsDrive)
{
    const fs::path root = kDrive / "Users" / "player" / "AppData" / "Local" / "VirtualStore";
    const fs::path game = kProgramFiles / "World of Warcraft";
    // The root name and the leading separator go and the rest is appended to the root. On Windows
    // C:\Program Files (x86)\... becomes <root>\Program Files (x86)\..., and on Linux only the
    // leading slash is lost.
    EXPECT_EQ(virtualStorePath(game / "realmlist.wtf", root),
              root / "Program Files (x86)" / "World of Warcraft" / "realmlist.wtf");
    // "Data/.." has to cancel out in the result. If it stayed, the path would not equal the one
    // under which the copy is kept.
    EXPECT_EQ(virtualStorePath(game / "Data" / ".." / "WTF" / "Config.wtf", root),
              root / "Program Files (x86)" / "World of Warcraft" / "WTF" / "Config.wtf");
#ifdef _WIN32
    // A lower-case drive and forward slashes are accepted, and the letter case of the names is
    // kept. The result is normalised before the comparison, so the test does not fix which
    // separators the function returns.
    EXPECT_EQ(virtualStorePath("c:/Program Files (x86)/WoW/realmlist.wtf", root).lexically_normal(),
              root / "Program Files (x86)" / "WoW" / "realmlist.wtf");
#endif
}

// Four things must hold together: a 32-bit x86 machine, no requested execution level, a path in a
// protected folder and a known VirtualStore root. The first row meets them all, and each later row
// breaks exactly one.
TEST(VirtualStore, OnlyA32BitClientWithoutAnExecutionLevelInAProtectedFolderIsVirtualised)
{
    const VirtualStorePlaces places{{kDrive / "Windows", kProgramFiles}, kDrive / "Local" / "VirtualStore"};
    const fs::path inside = kProgramFiles / "World of Warcraft" / "Wow.exe";
    const fs::path outside = kDrive / "Games" / "World of Warcraft" / "Wow.exe";
    struct Case {
        const char* name;
        Machine machine;
        bool requestsExecutionLevel;
        fs::path game;
        VirtualStorePlaces places;
        bool virtualised;
        fs::path protectedFolder;
    };
    // The protected folder is reported apart from the verdict. A 64-bit client in Program Files is
    // not virtualised but still yields kProgramFiles, which the refusal message of Play needs to
    // name. Only the row outside the protected folders expects an empty path.
    const Case cases[] = {
        {"32-bit, no execution level, protected", Machine::i386, false, inside, places, true, kProgramFiles},
        {"64-bit", Machine::x86_64, false, inside, places, false, kProgramFiles},
        {"ARM64", Machine::arm64, false, inside, places, false, kProgramFiles},
        {"a machine not known", Machine::unknown, false, inside, places, false, kProgramFiles},
        {"an execution level requested", Machine::i386, true, inside, places, false, kProgramFiles},
        {"outside the protected folders", Machine::i386, false, outside, places, false, fs::path()},
        {"no VirtualStore root",
         Machine::i386,
         false,
         inside,
         {places.protectedFolders, {}},
         false,
         kProgramFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The facts are filled in by hand, so this test needs no executable on disk and covers the
        // decision alone.
        ExecutableFacts facts;
        facts.machine = c.machine;
        facts.requestsExecutionLevel = c.requestsExecutionLevel;
        const ClientVirtualisation result = virtualisationOf(facts, c.game, c.places);
        EXPECT_EQ(result.virtualised, c.virtualised);
        EXPECT_EQ(result.protectedFolder, c.protectedFolder);
        // The equality itself is compared with the flag: a virtualised client must map the file to
        // its copy, and any other must return something else, whatever that is. The expected path
        // uses the outer places, so the row without a root cannot match it by accident.
        EXPECT_EQ(result.copyOf(inside.parent_path() / "realmlist.wtf") ==
                      places.root / "Program Files (x86)" / "World of Warcraft" / "realmlist.wtf",
                  c.virtualised);
    }
}

// The same address appears in kGood, which is the exact content expected after a write. kStale has
// no line end, and neither has kGood, so a write that added one would fail the comparisons.
constexpr char kAddress[] = "127.0.0.1:3724";
constexpr char kGood[] = "set realmlist 127.0.0.1:3724";
constexpr char kStale[] = "set realmlist old.example.org";

// A scratch system: a protected folder holding a 3.3.5 client, another folder
// outside it, and a VirtualStore root.
struct ScratchSystem {
    // Must stay declared before places, whose initialiser builds its paths from this folder.
    TempFolder folder;
    VirtualStorePlaces places{{folder / "Windows", folder / "Program Files (x86)"},
                              folder / "Local" / "VirtualStore"};

    // Sets the file version over whatever the caller passed, so each variant is identified as the
    // same client and differs only in machine or manifest. The Data/enUS folder is created empty,
    // which is enough for a check to list Data/enUS/realmlist.wtf as a missing place.
    fs::path makeGame(PeOptions pe, const fs::path& parent)
    {
        pe.fileVersion = {3, 3, 5, 12340};
        const fs::path game = parent / "World of Warcraft" / "Wow.exe";
        writeBytes(game, buildPe(pe).bytes);
        fs::create_directories(game.parent_path() / "Data" / "enUS");
        return game;
    }
    fs::path makeProtectedGame(PeOptions pe = {})
    {
        return makeGame(std::move(pe), folder / "Program Files (x86)");
    }
    // Where the system keeps a virtualised program's copy of the file.
    fs::path copyOf(const fs::path& file) const { return places.root / fs::absolute(file).relative_path(); }
};

using Shown = std::tuple<std::string, PlaceState, bool>;

// Reduces a report to values that compare and print simply. The order of the places is kept, so
// comparing two lists also checks the order in which they are reported.
std::vector<Shown> shown(const ClientReport& report)
{
    std::vector<Shown> places;
    for (const ClientPlace& place : report.places)
        places.emplace_back(placeName(place), place.state, place.used);
    return places;
}

constexpr auto Good = PlaceState::Good;
constexpr auto Stale = PlaceState::Stale;

#ifdef _WIN32
// With this attribute, opening the file for writing fails with ERROR_ACCESS_DENIED, the error the
// refusal texts below quote. A failed ASSERT_TRUE leaves only this helper, and the calling test
// carries on with a recorded failure.
void makeReadOnly(const fs::path& file)
{
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
}

// Both fields change together, as a 64-bit PE file differs in its machine and in the format of its
// optional header.
PeOptions with64Bits()
{
    PeOptions pe;
    pe.machine = 0x8664;
    pe.pe32Plus = true;
    return pe;
}

// The machine stays at its default, with which a client in the protected folder is virtualised, so
// the manifest alone has to turn that off.
PeOptions withExecutionLevel()
{
    PeOptions pe;
    pe.manifest = manifestText(true);
    return pe;
}

// A stale copy wins over the file Kovrel wrote: the check says so, and the
// writes of Play reach the copies that exist and make no others.
TEST(VirtualStore, AStaleCopyIsTheUsedPlaceAndPlayWritesIt)
{
    ScratchSystem system;
    // The manifest is present but asks for no execution level, which shows that having a manifest
    // does not by itself end virtualisation.
    PeOptions pe;
    pe.manifest = manifestText(false);
    const fs::path game = system.makeProtectedGame(pe);
    const fs::path folder = game.parent_path();
    writeBytes(folder / "realmlist.wtf", kGood);
    writeBytes(folder / "Data" / "enUS" / "realmlist.wtf", kGood);
    // A locale folder with neither file nor copy. It must be reported as missing, and the write
    // must create the file in the game folder without making a copy.
    fs::create_directories(folder / "Data" / "deDE");
    writeBytes(folder / "WTF" / "Config.wtf", "SET realmList \"127.0.0.1:3724\"\r\nSET locale \"enUS\"\r\n");
    writeBytes(system.copyOf(folder / "realmlist.wtf"), kStale);
    writeBytes(system.copyOf(folder / "Data" / "enUS" / "realmlist.wtf"), kStale);
    // The copy has a gxResolution line that the game folder's file lacks. If Play copied the file
    // over instead of editing the copy, that line would vanish and the check after the write would
    // fail.
    writeBytes(
        system.copyOf(folder / "WTF" / "Config.wtf"),
        "SET gxResolution \"1024x768\"\r\nSET locale \"enUS\"\r\nSET realmList \"old.example.org\"\r\n");

    const ClientReport before = checkClientFiles(game.string(), kAddress, system.places);
    // Each existing copy is listed directly after its file, and deDE has no such row because no
    // copy exists. One place alone is marked as used: the copy of Config.wtf, which here outranks
    // both its own file and each realmlist.wtf.
    const std::vector<Shown> expected = {
        {"realmlist.wtf", Good, false},
        {"VirtualStore: realmlist.wtf", Stale, false},
        {"Data/deDE/realmlist.wtf", PlaceState::Missing, false},
        {"Data/enUS/realmlist.wtf", Good, false},
        {"VirtualStore: Data/enUS/realmlist.wtf", Stale, false},
        {"WTF/Config.wtf: SET realmList", Good, false},
        {"VirtualStore: WTF/Config.wtf: SET realmList", Stale, true},
    };
    EXPECT_EQ(shown(before), expected);
    // Row 1 is the first VirtualStore row, and its path must lead to the copy, not to the file of
    // the same name in the game folder.
    EXPECT_EQ(before.places[1].file, system.copyOf(folder / "realmlist.wtf"));

    // An empty result means that everything was written. Any other text is the refusal for the
    // player.
    ASSERT_EQ(writeClientFiles(game.string(), kAddress,
                               kovrel::client::targetsFor(kovrel::client::identifyClient(game)),
                               system.places),
              "");
    EXPECT_EQ(readBytes(system.copyOf(folder / "realmlist.wtf")), kGood);
    EXPECT_EQ(readBytes(system.copyOf(folder / "Data" / "enUS" / "realmlist.wtf")), kGood);
    // Only the value of realmList changes. The other settings, their order and the CRLF line ends
    // stay as they were.
    EXPECT_EQ(readBytes(system.copyOf(folder / "WTF" / "Config.wtf")),
              "SET gxResolution \"1024x768\"\r\nSET locale \"enUS\"\r\nSET realmList \"127.0.0.1:3724\"\r\n");
    EXPECT_EQ(readBytes(folder / "Data" / "deDE" / "realmlist.wtf"), kGood);
    EXPECT_FALSE(fs::exists(system.copyOf(folder / "Data" / "deDE")));

    const ClientReport after = checkClientFiles(game.string(), kAddress, system.places);
    // After the write the same rows come back with the same used flags, and only the states turn
    // Good. So Play may not add, drop or reorder places.
    std::vector<Shown> right = expected;
    for (Shown& place : right)
        std::get<1>(place) = Good;
    EXPECT_EQ(shown(after), right);
    EXPECT_TRUE(after.allGood());
}

// A client that is not virtualised reads the game folder's files only.
TEST(VirtualStore, A64BitClientOrOneWithAnExecutionLevelHasNoCopies)
{
    // Each variant gets its own ScratchSystem inside the loop, so files written for the first
    // cannot affect the second.
    for (const auto& [name, pe] :
         {std::pair{"64-bit", with64Bits()}, std::pair{"execution level", withExecutionLevel()}}) {
        SCOPED_TRACE(name);
        ScratchSystem system;
        const fs::path game = system.makeProtectedGame(pe);
        const fs::path folder = game.parent_path();
        writeBytes(folder / "realmlist.wtf", kStale);
        // These copies are bait: they lie exactly where a virtualised client would find them, yet
        // they must be neither listed by the check nor changed by the write.
        writeBytes(system.copyOf(folder / "realmlist.wtf"), kStale);
        writeBytes(system.copyOf(folder / "Data" / "enUS" / "realmlist.wtf"), kStale);

        const ClientReport before = checkClientFiles(game.string(), kAddress, system.places);
        // The enUS place is Missing although a copy of it exists, which shows that the copies were
        // not looked at. With no Config.wtf, realmlist.wtf is the used place.
        EXPECT_EQ(shown(before),
                  (std::vector<Shown>{{"realmlist.wtf", Stale, true},
                                      {"Data/enUS/realmlist.wtf", PlaceState::Missing, false}}));
        ASSERT_EQ(writeClientFiles(game.string(), kAddress,
                                   kovrel::client::targetsFor(kovrel::client::identifyClient(game)),
                                   system.places),
                  "");
        EXPECT_EQ(readBytes(folder / "realmlist.wtf"), kGood);
        EXPECT_EQ(readBytes(system.copyOf(folder / "realmlist.wtf")), kStale);
        EXPECT_EQ(readBytes(system.copyOf(folder / "Data" / "enUS" / "realmlist.wtf")), kStale);
        // All is good even though both stale copies are still on disk, because this client does
        // not read them.
        EXPECT_TRUE(checkClientFiles(game.string(), kAddress, system.places).allGood());
    }
}

// What the virtualised client reads after its own first write: a copy made
// from the file, with the server set.
TEST(VirtualStore, AFileThatCannotBeWrittenGetsItsCopyWrittenInstead)
{
    ScratchSystem system;
    const fs::path game = system.makeProtectedGame();
    const fs::path folder = game.parent_path();
    writeBytes(folder / "realmlist.wtf", kStale);
    writeBytes(folder / "Data" / "enUS" / "realmlist.wtf", kStale);
    const std::string config = "SET gxResolution \"1024x768\"\r\nSET realmList \"old.example.org\"\r\n";
    writeBytes(folder / "WTF" / "Config.wtf", config);
    // Two files are read-only and the enUS one stays writable, so a single call must take both
    // routes: write in place where it can, and write a copy where it cannot.
    makeReadOnly(folder / "realmlist.wtf");
    makeReadOnly(folder / "WTF" / "Config.wtf");

    ASSERT_EQ(writeClientFiles(game.string(), kAddress,
                               kovrel::client::targetsFor(kovrel::client::identifyClient(game)),
                               system.places),
              "");
    EXPECT_EQ(readBytes(folder / "realmlist.wtf"), kStale);
    EXPECT_EQ(readBytes(system.copyOf(folder / "realmlist.wtf")), kGood);
    EXPECT_EQ(readBytes(folder / "Data" / "enUS" / "realmlist.wtf"), kGood);
    // The enUS file could be written in place, so not even the Data folder may appear under the
    // VirtualStore root.
    EXPECT_FALSE(fs::exists(system.copyOf(folder / "Data")));
    EXPECT_EQ(readBytes(folder / "WTF" / "Config.wtf"), config);
    // The copy starts from the whole content of the file. A copy holding only the realmList line
    // would lose the player's gxResolution.
    EXPECT_EQ(readBytes(system.copyOf(folder / "WTF" / "Config.wtf")),
              "SET gxResolution \"1024x768\"\r\nSET realmList \"127.0.0.1:3724\"\r\n");

    const ClientReport after = checkClientFiles(game.string(), kAddress, system.places);
    // The read-only originals stay Stale but are no longer what the client reads. The used place
    // is the new copy of Config.wtf, which is Good.
    EXPECT_EQ(shown(after),
              (std::vector<Shown>{{"realmlist.wtf", Stale, false},
                                  {"VirtualStore: realmlist.wtf", Good, false},
                                  {"Data/enUS/realmlist.wtf", Good, false},
                                  {"WTF/Config.wtf: SET realmList", Stale, false},
                                  {"VirtualStore: WTF/Config.wtf: SET realmList", Good, true}}));
}

// Kovrel is never virtualised: a file it cannot write in a protected folder
// stops Play before anything is written, saying what the player can do.
TEST(VirtualStore, AFileThatCannotBeWrittenInAProtectedFolderRefusesPlay)
{
    struct Case {
        const char* name;
        PeOptions pe;
        bool inProtectedFolder;
        std::string message;  // after the file's name
    };
    // The system's text is fetched at run time, so the expectation follows the language of
    // Windows. In the protected cases the message ends before the folder's name, which is added
    // below because the scratch folder is not known yet. Outside a protected folder there is no
    // advice to give, only the system's error.
    const Case cases[] = {
        {"64-bit in Program Files", with64Bits(), true,
         " cannot be written (" + std::system_category().message(ERROR_ACCESS_DENIED) +
             "): start Kovrel as administrator, or move the game out of "},
        {"execution level in Program Files", withExecutionLevel(), true,
         " cannot be written (" + std::system_category().message(ERROR_ACCESS_DENIED) +
             "): start Kovrel as administrator, or move the game out of "},
        {"64-bit elsewhere", with64Bits(), false, ": " + std::system_category().message(ERROR_ACCESS_DENIED)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchSystem system;
        const fs::path game = c.inProtectedFolder ? system.makeProtectedGame(c.pe)
                                                  : system.makeGame(c.pe, system.folder / "Games");
        const fs::path folder = game.parent_path();
        writeBytes(folder / "realmlist.wtf", kStale);
        writeBytes(folder / "WTF" / "Config.wtf", "SET realmList \"old.example.org\"\r\n");
        writeBytes(folder / "Data" / "enUS" / "realmlist.wtf", kStale);
        // Only the enUS file is blocked. The other two could be written, so a Play that wrote as
        // it went along might change them before it met the obstacle.
        makeReadOnly(folder / "Data" / "enUS" / "realmlist.wtf");

        const std::string refusal =
            writeClientFiles(game.string(), kAddress,
                             kovrel::client::targetsFor(kovrel::client::identifyClient(game)), system.places);
        const std::string file = (folder / "Data" / "enUS" / "realmlist.wtf").string();
        if (c.inProtectedFolder)
            EXPECT_EQ(refusal, file + c.message + (system.folder / "Program Files (x86)").string() + ".");
        else
            EXPECT_EQ(refusal, "Unable to write " + file + c.message);
        // Both writable files keep their old content, and no VirtualStore folder is made, so
        // neither a partial write nor a fallback to copies has happened.
        EXPECT_EQ(readBytes(folder / "realmlist.wtf"), kStale);
        EXPECT_EQ(readBytes(folder / "WTF" / "Config.wtf"), "SET realmList \"old.example.org\"\r\n");
        EXPECT_FALSE(fs::exists(system.places.root));
    }
}
#else
// The default client in a protected folder, with a copy laid out for it, is what counts as
// virtualised on Windows. Here the answer must be no, with no protected folder either.
TEST(VirtualStore, NothingIsVirtualisedOnLinux)
{
    ScratchSystem system;
    const fs::path game = system.makeProtectedGame();
    writeBytes(system.copyOf(game.parent_path() / "realmlist.wtf"), kStale);
    const ClientVirtualisation virtualisation = clientVirtualisation(game, system.places);
    EXPECT_FALSE(virtualisation.virtualised);
    EXPECT_TRUE(virtualisation.protectedFolder.empty());
    // The copy is the only realmlist.wtf on disk, so both game folder places are Missing. The
    // first is still the used one: a place can be used without existing.
    const ClientReport report = checkClientFiles(game.string(), kAddress, system.places);
    EXPECT_EQ(shown(report), (std::vector<Shown>{{"realmlist.wtf", PlaceState::Missing, true},
                                                 {"Data/enUS/realmlist.wtf", PlaceState::Missing, false}}));
}
#endif

}  // namespace virtual_store_test
