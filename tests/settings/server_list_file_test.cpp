// Server lists in and out: an import adds names, addresses and comments and
// nothing else, whatever the file holds; an export reads back as it was.
#include "settings/server_list_file.h"
#include "settings/server_records.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using namespace kovrel::settings;
using kovrel::testing::readBytes;
using kovrel::testing::TempFolder;
using kovrel::testing::writeBytes;

namespace {

// Each server's name, address, comments, preloader and game path, in list order.
using Fields = std::array<std::string, 5>;
// Flattens the whole list into plain rows, so one EXPECT_EQ checks the servers, their order and
// each field at once. Preloader and game path are part of the row although an import must leave
// them blank: that is how a test would notice a program path that slipped in.
std::vector<Fields> servers(const IniFile& store)
{
    std::vector<Fields> all;
    // A store without a list counts as an empty one here, so a test sees it as missing rows in the
    // comparison.
    for (const std::string& name : ListServerNames(store).value_or(std::vector<std::string>{})) {
        // Declared inside the loop, so each server starts from a fresh record and nothing carries
        // over from the one before.
        TWoWServer server;
        LoadServer(store, name, server);
        all.push_back({server.name, server.address, server.comments, server.preloader, server.altPath});
    }
    return all;
}

// The list mixes two servers that must arrive with many lines that must not. Only "set realmlist"
// and "SET portal" lines with a lone address make a server; ini-style keys, section headings and
// commented-out commands make none.
TEST(ServerList, AnImportCarriesNoProgramPathPreloaderArgumentOrWineSetting)
{
    TempFolder folder;
    // Kept in a variable because the last check compares the file's beginning with these exact
    // bytes, line endings and empty keys included.
    const std::string before = "[main]\r\nwowpath=/games/Wow.exe\r\n[Home]\r\nAddress=127.0.0.1\r\n"
                               "Preloader=\r\nAltPath=\r\nComments=mine\r\n";
    writeBytes(folder / "kovrel.ini", before);
    // A shared list made to run something: settings lines, a section, a
    // preloader named in a comment, lines commented out in every usual way.
    writeBytes(folder / "list.txt", "# Name: Evil\r\n"
                                    "# Comment: the best realm\r\n"
                                    "# Preloader: /tmp/evil.sh\r\n"
                                    "set realmlist evil.example.org\r\n"
                                    "Preloader=/tmp/evil.sh\r\n"
                                    "AltPath=/bin/sh\r\n"
                                    "Wine=/tmp/evil-wine\r\n"
                                    "[main]\r\nwowpath=/tmp/evil.exe\r\nWine=/tmp/evil-wine\r\n"
                                    "[Evil]\r\nPreloader=/tmp/evil.sh\r\n"
                                    "#set realmlist commented.example.org\r\n"
                                    "// set realmlist slashed.example.org\r\n"
                                    "-- set realmlist dashed.example.org\r\n"
                                    "; set realmlist semicolon.example.org\r\n"
                                    "set realmlist spaced.example.org --preloader /tmp/evil.sh\r\n"
                                    "SET portal \"logon.example.org:3724\"\r\n");
    IniFile store(folder / "kovrel.ini");
    const ImportResult result = importServerList(store, folder / "list.txt");

    // "Evil" takes its name from "# Name:" and its address from the first realmlist line. The line
    // for spaced.example.org has more text after the address, so it gives no server at all, not
    // even one with the extra text cut off. The portal line has no comment directly above it, so
    // its address, port included and quotes removed, serves as the name.
    EXPECT_EQ(result.added, (std::vector<std::string>{"Evil", "logon.example.org:3724"}));
    // A second IniFile on the same path makes the checks below go by what the import left on disk,
    // not by what the first object holds.
    IniFile reread(folder / "kovrel.ini");
    EXPECT_EQ(servers(reread),
              (std::vector<Fields>{{"Home", "127.0.0.1", "mine", "", ""},
                                   {"Evil", "evil.example.org", "the best realm", "", ""},
                                   {"logon.example.org:3724", "logon.example.org:3724", "", "", ""}}));
    // The list holds its own [main] section with a wowpath and a Wine key. The game path must stay
    // the one set before, and the Wine program must stay empty, as it was never set.
    EXPECT_EQ(GamePath(reread), "/games/Wow.exe");
    EXPECT_EQ(WineProgram(reread), "");
    // Nothing but the new servers: the file's old bytes stay its beginning.
    EXPECT_EQ(readBytes(folder / "kovrel.ini").substr(0, before.size()), before);
}

// A taken name gets the first free number from 2 up, compared without letter case. "realm" meets
// [Realm] and becomes "realm (2)"; "Realm" then finds both taken and becomes "Realm (3)"; "MAIN"
// would collide with the settings section [main]; "Realm (2)" meets the "realm (2)" just added and
// becomes "Realm (2) (2)". Names given earlier in the same import therefore count as taken too.
TEST(ServerList, ImportedNamesAreMadeUniqueAgainstTheListAndEachOther)
{
    TempFolder folder;
    writeBytes(folder / "kovrel.ini", "[main]\r\nwowpath=\r\n[Realm]\r\nAddress=a.example.org\r\n");
    writeBytes(folder / "realmlist.wtf", "# Name: realm\r\nset realmlist b.example.org\r\n"
                                         "# Name: Realm\r\nset realmlist c.example.org\r\n"
                                         "# Name: MAIN\r\nset realmlist d.example.org\r\n"
                                         "# Name: Realm (2)\r\nset realmlist e.example.org\r\n"
                                         "set realmlist a.example.org\r\nset realmlist a.example.org\r\n");
    IniFile store(folder / "kovrel.ini");
    const ImportResult result = importServerList(store, folder / "realmlist.wtf");
    // The same address under another name is another server; the same name and
    // address twice is one.
    EXPECT_EQ(result.added, (std::vector<std::string>{"realm (2)", "Realm (3)", "MAIN (2)", "Realm (2) (2)",
                                                      "a.example.org"}));
    // The second of the two unnamed a.example.org lines: the first was added under its address as
    // name, so this one matches in both name and address.
    EXPECT_EQ(result.alreadyListed, 1u);
    // The one server there before and the five added.
    EXPECT_EQ(servers(store).size(), 6u);
    // The server that was there first keeps its name and address, though four imported names
    // resemble it.
    TWoWServer first;
    LoadServer(store, "Realm", first);
    EXPECT_EQ(first.address, "a.example.org");
}

// One row: the text of a list and the servers read from it, in order, each as name, address and
// comment. An empty name means that the reader found none; it is the import that later puts the
// address in its place.
struct CommentNameCase {
    const char* list;
    std::vector<ListedServer> read;
};

class CommentNames : public ::testing::TestWithParam<CommentNameCase> {};

// A community list names its servers in the comment line directly above each;
// "# Name:" still wins, and a comment that is something else names nothing.
TEST_P(CommentNames, AServerIsNamedByTheCommentLineDirectlyAboveItsLine)
{
    // The list is printed on failure because the rows have only a number in the test's name.
    EXPECT_EQ(readServerList(GetParam().list), GetParam().read) << GetParam().list;
}

// Marks around a comment are stripped on both sides, so "-- Lordaeron --" gives "Lordaeron", while
// "##########" leaves nothing and names nothing. A blank line or a commented-out server line in
// between breaks the link to the name above. A name is used up by one server: "Kalimdor" goes to
// j.example and k.example stays unnamed. The rows also vary line endings, indentation and a
// missing final line break.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommentNames,
    ::testing::Values(
        CommentNameCase{"# Frostmourne (3.3.5a, x1 blizzlike)\r\nset realmlist logon.frostmourne.example\r\n",
                        {{"Frostmourne (3.3.5a, x1 blizzlike)", "logon.frostmourne.example", ""}}},
        CommentNameCase{"// Icecrown\nset realmlist a.example", {{"Icecrown", "a.example", ""}}},
        CommentNameCase{"-- Lordaeron --\nSET portal \"b.example:1119\"",
                        {{"Lordaeron", "b.example:1119", ""}}},
        CommentNameCase{";Stormwind\rset realmlist c.example", {{"Stormwind", "c.example", ""}}},
        CommentNameCase{"## Dalaran ##\r\n  set realmlist d.example", {{"Dalaran", "d.example", ""}}},
        CommentNameCase{"# Name: Named\r\n# a comment of its own\r\nset realmlist e.example",
                        {{"Named", "e.example", ""}}},
        CommentNameCase{"# Comment: no name here\r\nset realmlist f.example",
                        {{"", "f.example", "no name here"}}},
        CommentNameCase{"# Old address:\r\n#set realmlist old.example\r\nset realmlist g.example",
                        {{"", "g.example", ""}}},
        CommentNameCase{"# Gnomeregan\r\n\r\nset realmlist h.example", {{"", "h.example", ""}}},
        CommentNameCase{"##########\r\nset realmlist i.example", {{"", "i.example", ""}}},
        CommentNameCase{"# Kalimdor\r\nset realmlist j.example\r\nset realmlist k.example",
                        {{"Kalimdor", "j.example", ""}, {"", "k.example", ""}}}));

// A community list as players pass it round: a heading, servers named by the
// comment above them, one by "# Name:", one commented out, blank lines between.
constexpr const char* kCommunityList = "##############################################\r\n"
                                       "# Private realms, gathered by the guild\r\n"
                                       "##############################################\r\n"
                                       "\r\n"
                                       "# Frostmourne (3.3.5a, x1 blizzlike)\r\n"
                                       "set realmlist logon.frostmourne.example\r\n"
                                       "\r\n"
                                       "// Icecrown (3.3.5a, x5)\r\n"
                                       "set realmlist icecrown.example:3725\r\n"
                                       "\r\n"
                                       "-- Lordaeron (7.3.5)\r\n"
                                       "SET portal \"lordaeron.example:1119\"\r\n"
                                       "\r\n"
                                       "; Old Dalaran, closed:\r\n"
                                       "; set realmlist dalaran.example\r\n"
                                       "\r\n"
                                       "# Name: Home\r\n"
                                       "# Comment: on this machine\r\n"
                                       "set realmlist 127.0.0.1\r\n"
                                       "\r\n"
                                       "# Stormwind (1.12.1)\r\n"
                                       "set realmlist stormwind.example\r\n"
                                       "set realmlist 127.0.0.7\r\n";

TEST(ServerList, ImportingTheSameListTwiceAddsNothingTheSecondTime)
{
    TempFolder folder;
    // "Home" is taken at another address, and the list's Stormwind address is
    // the player's own "Old realm": both are other servers, and added.
    writeBytes(folder / "kovrel.ini", "[main]\r\nwowpath=\r\n[home]\r\nAddress=127.0.0.9\r\n"
                                      "[Old realm]\r\nAddress=stormwind.example\r\n");
    writeBytes(folder / "community.txt", kCommunityList);
    IniFile store(folder / "kovrel.ini");
    // In list order. "Home" is numbered because [home] is taken at another address. The last
    // server stands right below another server's line, not below a comment, so it is named by its
    // address.
    const std::vector<std::string> named{"Frostmourne (3.3.5a, x1 blizzlike)",
                                         "Icecrown (3.3.5a, x5)",
                                         "Lordaeron (7.3.5)",
                                         "Home (2)",
                                         "Stormwind (1.12.1)",
                                         "127.0.0.7"};
    const struct {
        const char* time;
        std::vector<std::string> added;
        std::size_t alreadyListed;
    } imports[] = {{"first", named, 0}, {"second", {}, named.size()}, {"third", {}, named.size()}};
    for (const auto& import : imports) {
        const ImportResult result = importServerList(store, folder / "community.txt");
        EXPECT_EQ(result.added, import.added) << import.time;
        EXPECT_EQ(result.alreadyListed, import.alreadyListed) << import.time;
        // The commented-out Dalaran line is an ordinary comment, so it does not count as a server
        // left out.
        EXPECT_EQ(result.leftOut, 0u) << import.time;
    }
    IniFile reread(folder / "kovrel.ini");
    EXPECT_EQ(
        servers(reread),
        (std::vector<Fields>{{"home", "127.0.0.9", "", "", ""},
                             {"Old realm", "stormwind.example", "", "", ""},
                             {"Frostmourne (3.3.5a, x1 blizzlike)", "logon.frostmourne.example", "", "", ""},
                             {"Icecrown (3.3.5a, x5)", "icecrown.example:3725", "", "", ""},
                             {"Lordaeron (7.3.5)", "lordaeron.example:1119", "", "", ""},
                             {"Home (2)", "127.0.0.1", "on this machine", "", ""},
                             {"Stormwind (1.12.1)", "stormwind.example", "", "", ""},
                             {"127.0.0.7", "127.0.0.7", "", "", ""}}));

    // Names compare without letter case, addresses exactly: another port is another server.
    writeBytes(folder / "again.txt",
               "# FROSTMOURNE (3.3.5A, X1 BLIZZLIKE)\r\nset realmlist logon.frostmourne.example\r\n"
               "# Icecrown (3.3.5a, x5)\r\nset realmlist icecrown.example:3724\r\n");
    const ImportResult again = importServerList(store, folder / "again.txt");
    // The store has Icecrown at port 3725 and this list says 3724, so it is added under a numbered
    // name. The upper-case Frostmourne has the same address as before and is the one already
    // listed.
    EXPECT_EQ(again.added, std::vector<std::string>{"Icecrown (3.3.5a, x5) (2)"});
    EXPECT_EQ(again.alreadyListed, 1u);
}

// The text is four lines, the last without an ending. The comment belongs to the server after it,
// not to the one before, and gives that server no name.
TEST(ServerList, ALoneCarriageReturnEndsALine)
{
    EXPECT_EQ(readServerList("# Name: a\rset realmlist b.example.org\r# Comment: c\rset realmlist d"),
              (std::vector<ListedServer>{{"a", "b.example.org", ""}, {"", "d", "c"}}));
}

TEST(ServerList, AnExportReadsBackAsItWas)
{
    TempFolder folder;
    IniFile store(folder / "kovrel.ini");
    EnsureMainSection(store);
    SaveServer(store, "My home realm", "127.0.0.1:3724", "The realm on this machine", "/tmp/preloader",
               "/alt/Wow.exe");
    SaveServer(store, "Žluťoučký kůň", "[2001:db8::1]:3724", "", "", "");
    // Name and comment look like the list's own "# Name:" and "# Comment:" marks, and must come
    // back as plain text.
    SaveServer(store, "# Name: tricky", "logon.example.org", "# Comment: also tricky", "", "");
    // Neither this server nor the next has an address that fits a realmlist line, so the export
    // leaves both out and reports them by name.
    SaveServer(store, "Blank address", "", "left out", "", "");
    SaveServer(store, "Spaced", "a b", "left out", "", "");

    const ExportResult exported = exportServerList(store, folder / "servers.txt");
    EXPECT_EQ(exported.written, 3u);
    EXPECT_EQ(exported.leftOut, (std::vector<std::string>{"Blank address", "Spaced"}));
    // The raw text is searched because the import drops program paths anyway; the round trip below
    // would not show that the export had written them.
    const std::string text = readBytes(folder / "servers.txt");
    EXPECT_EQ(text.find("/tmp/preloader"), std::string::npos);
    EXPECT_EQ(text.find("/alt/Wow.exe"), std::string::npos);

    // The copy starts empty in a folder of its own. Imported back into the first store, the
    // servers would count as already listed and prove nothing.
    TempFolder other;
    IniFile copy(other / "kovrel.ini");
    importServerList(copy, folder / "servers.txt");
    EXPECT_EQ(servers(copy), (std::vector<Fields>{
                                 {"My home realm", "127.0.0.1:3724", "The realm on this machine", "", ""},
                                 {"Žluťoučký kůň", "[2001:db8::1]:3724", "", "", ""},
                                 {"# Name: tricky", "logon.example.org", "# Comment: also tricky", "", ""}}));
}

// A bare or relative file name is a file of the current folder, as a
// player typing "kovrel --export list.txt" means it.
TEST(ServerList, ABareFileNameIsInTheCurrentFolder)
{
    TempFolder folder;
    IniFile store(folder / "kovrel.ini");
    SaveServer(store, "Realm", "127.0.0.1:3724", "", "", "");
    fs::create_directories(folder / "lists");
    // The current folder belongs to the whole process, so it is put back before the temporary
    // folder goes and other tests run. Keep the checks in the loop as EXPECT: a failing ASSERT
    // would return before that.
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    int copies = 0;
    for (const fs::path& name : {fs::path("list.txt"), fs::path("lists") / "list.txt"}) {
        EXPECT_EQ(exportServerList(store, name).written, 1u) << name;
        // A new store for each round, copy1.ini and copy2.ini. In a shared one the second import
        // would find "Realm" already listed and add nothing.
        IniFile copy(folder / ("copy" + std::to_string(++copies) + ".ini"));
        EXPECT_EQ(importServerList(copy, name).added, std::vector<std::string>{"Realm"}) << name;
    }
    fs::current_path(before);
    // Looked up by full path after the current folder is back, which shows that the files landed
    // in the temporary folder.
    EXPECT_NE(readBytes(folder / "list.txt").find("set realmlist 127.0.0.1:3724"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "lists" / "list.txt"));
}

TEST(ServerList, AFileThatCannotBeReadAddsNothingAndSaysWhy)
{
    TempFolder folder;
    IniFile store(folder / "kovrel.ini");
    EXPECT_THROW(importServerList(store, folder / "missing.txt"), std::runtime_error);
    // A case apart from the missing file: on Linux a folder can be opened for reading, and only
    // the read itself fails.
    fs::create_directories(folder / "a folder");
    EXPECT_THROW(importServerList(store, folder / "a folder"), std::runtime_error);
#ifndef _WIN32
    // A FIFO is refused, never waited on.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    // Nobody writes to this FIFO, so a plain open for reading would block and hang the test run
    // instead of failing it.
    EXPECT_THROW(importServerList(store, folder / "fifo"), std::runtime_error);
#endif
    // Neither creating the store nor a failed import may leave a settings file behind.
    EXPECT_FALSE(fs::exists(folder / "kovrel.ini"));
}

}  // namespace
