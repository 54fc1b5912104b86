// The [main] settings and what each server keeps beside its address: the
// option that empties the cache at a switch, the server last played in each
// game folder and the login names the client left for a server.
#include "settings/server_records.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace kovrel::settings;
using namespace kovrel::testing;

namespace {

TEST(ServerRecords, ClearCacheOnSwitchIsOffUnlessTurnedOn)
{
    TempFolder folder;
    IniFile store(folder / "kovrel.ini", replaceWithoutSync);
    EXPECT_FALSE(ClearCacheOnSwitch(store));
    SetClearCacheOnSwitch(store, true);
    // Opening a second IniFile on the same path makes the answer come from the file, not from
    // anything store still holds.
    EXPECT_TRUE(ClearCacheOnSwitch(IniFile(folder / "kovrel.ini")));
    // Pins the bytes on disk: true is written as 1, the lines end in CRLF and the key comes
    // directly under its section header.
    EXPECT_NE(readBytes(folder / "kovrel.ini").find("[main]\r\nClearCacheOnSwitch=1\r\n"), std::string::npos);
    SetClearCacheOnSwitch(store, false);
    EXPECT_FALSE(ClearCacheOnSwitch(IniFile(folder / "kovrel.ini")));
}

TEST(ServerRecords, TheLastPlayedServerIsKeptPerGameFolderInMain)
{
    TempFolder folder;
    IniFile store(folder / "kovrel.ini", replaceWithoutSync);
    // The server shares its name with the prefix of the keys written below, so a mix-up of
    // sections and keys would show in the list of names.
    SaveServer(store, "LastPlayed", "a", "", "", "");
    const fs::path wrath = folder / "wrath";
    const fs::path classic = folder / "classic";
    // The blanks at both ends must survive the trip through the file.
    SetLastPlayedServer(store, wrath, " My realm ");
    SetLastPlayedServer(store, classic, "Old");

    IniFile again(folder / "kovrel.ini");
    EXPECT_EQ(LastPlayedServer(again, wrath), " My realm ");
    // A trailing slash names the same folder, so it must lead to the same key.
    EXPECT_EQ(LastPlayedServer(again, fs::path(wrath.string() + "/")), " My realm ");
    EXPECT_EQ(LastPlayedServer(again, classic), "Old");
    EXPECT_TRUE(LastPlayedKey(wrath).starts_with("LastPlayed."));
    EXPECT_NE(LastPlayedKey(wrath), LastPlayedKey(classic));
    // Keys of main, never a section a server's name could take.
    EXPECT_EQ(*ListServerNames(again), std::vector<std::string>{"LastPlayed"});
    EXPECT_EQ(again.ReadString("main", LastPlayedKey(classic)), "Old");

    // An empty name removes the key. Reading gives "" for an absent key as well as an empty one,
    // so the bytes are searched too.
    SetLastPlayedServer(store, wrath, "");
    EXPECT_EQ(LastPlayedServer(IniFile(folder / "kovrel.ini"), wrath), "");
    EXPECT_EQ(readBytes(folder / "kovrel.ini").find(LastPlayedKey(wrath)), std::string::npos);
}

TEST(ServerRecords, LoginNamesReadBackExactlyOrAreNotKept)
{
    const struct {
        const char* name;
        std::string value;
        // What loading must return; "" means the value was refused. A string of exactly
        // kMaxValueLength characters is already refused.
        std::string readBack;
    } cases[] = {
        {"plain", "alice", "alice"},
        {"blanks and quotes at its ends", " 'Kel'Thuzad' ", " 'Kel'Thuzad' "},
        {"a double quote", "ev\"il", ""},
        {"a line break", "a\r\nSET password \"x\"", ""},
        {"longer than a settings value", std::string(kMaxValueLength, 'a'), ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        IniFile store(folder / "kovrel.ini", replaceWithoutSync);
        SaveServer(store, "Realm", "a", "", "", "");
        // Earlier names are stored first, so a refused value must also clear them: for ev"il the
        // account reads back as "", not "old".
        SaveLoginNames(store, "Realm", {"old", "old"});
        SaveLoginNames(store, "Realm", {c.value, "Icecrown"});

        const LoginNames kept = LoadLoginNames(IniFile(folder / "kovrel.ini"), "Realm");
        EXPECT_EQ(kept.accountName, c.readBack);
        // Each name is judged by itself: a refused account name does not cost the realm name.
        EXPECT_EQ(kept.realmName, "Icecrown");
        const std::string ini = readBytes(folder / "kovrel.ini");
        EXPECT_EQ(ini.find("password"), std::string::npos);
        // The key is in the file exactly when something reads back: present for alice, absent for
        // the empty name.
        EXPECT_EQ(ini.find("AccountName") != std::string::npos, !c.readBack.empty()) << ini;
    }
}

TEST(ServerRecords, OnlyASectionOfItsOwnIsAListedServer)
{
    TempFolder folder;
    IniFile store(folder / "kovrel.ini", replaceWithoutSync);
    // With the main section in place, the refusal of "Main" below does not rest on its absence.
    EnsureMainSection(store);
    SaveServer(store, "Realm", "a", "", "", "");
    // Names match without regard to case.
    EXPECT_TRUE(IsListedServer(store, "realm"));
    EXPECT_FALSE(IsListedServer(store, "Main"));
    EXPECT_FALSE(IsListedServer(store, "Other"));
    EXPECT_FALSE(IsListedServer(store, ""));
}

}  // namespace
