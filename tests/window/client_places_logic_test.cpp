// The "Where the client looks" window's rules, through a fake view: the rows
// it shows for a client, the marks, and "Make them right".
#include "client/pe_builder.h"
#include "support/temp_folder.h"
#include "window/client_places_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace fs = std::filesystem;
using namespace kovrel::window;
using kovrel::testing::buildPe;
using kovrel::testing::PeOptions;
using kovrel::testing::readBytes;
using kovrel::testing::TempFolder;
using kovrel::testing::writeBytes;

namespace {

// Drives ClientPlacesLogic against a real game folder and a view that stores what it was last told
// to show. The rows come in two groups: first the files and config lines that hold an address,
// which the fix can write, then what the client needs besides them, such as a patched executable,
// which it cannot. The tests therefore check the two verdicts apart: the fix button goes off once
// the places are right, while allGood also waits for the needs. FormShow and fixbtnClick both fill
// the view.
class FakeCheckView : public ClientPlacesView {
public:
    std::string server, client, summary;
    bool allGood = false;
    std::vector<CheckRow> rows;
    bool fixEnabled = false;
    std::vector<Message> messages;

    void showHeading(const std::string& shownServer, const std::string& shownClient) override
    {
        server = shownServer;
        client = shownClient;
    }
    void showRows(const std::vector<CheckRow>& shown) override { rows = shown; }
    void showSummary(const std::string& text, bool good) override
    {
        summary = text;
        allGood = good;
    }
    void enableFix(bool enabled) override { fixEnabled = enabled; }
    MessageAnswer showMessage(const Message& message) override
    {
        messages.push_back(message);
        return message.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
};

struct Install {
    // Declared first because the game's path is built from it, and so destroyed last, after the
    // store.
    TempFolder folder;
    fs::path game;
    std::unique_ptr<kovrel::settings::IniFile> store;

    // The server's preloader, when named, is a file of the game's folder.
    explicit Install(std::array<std::uint16_t, 4> version, const std::string& executable = "Wow.exe",
                     const std::string& address = "127.0.0.1:3724", const std::string& preloader = "")
        : game(folder / "game" / executable)
    {
        // The client's version is carried by the executable itself, so each test picks its kind of
        // client with these four numbers.
        PeOptions pe;
        pe.fileVersion = version;
        writeBytes(game, buildPe(pe).bytes);
        std::string server = "[Realm]\r\nAddress=" + address + "\r\n";
        // Without a preloader the key is left out altogether rather than written empty.
        if (!preloader.empty()) {
            // An empty file is enough for the tests here: the rows only give its name.
            writeBytes(game.parent_path() / preloader, "");
            server += "Preloader=" + (game.parent_path() / preloader).string() + "\r\n";
        }
        // The file must be complete before the IniFile is made on its path. The server's lines
        // come last, after the main section.
        writeBytes(folder / "kovrel.ini", "[main]\r\nwowpath=" + game.string() + "\r\n" + server);
        store = std::make_unique<kovrel::settings::IniFile>(folder / "kovrel.ini");
    }
};

TEST(ClientPlacesLogic, AWrathClientShowsItsPlacesMarksTheStaleOneAndMakesThemRight)
{
    Install install({3, 3, 5, 12340});
    const fs::path folder = install.game.parent_path();
    writeBytes(folder / "realmlist.wtf", "set realmlist 127.0.0.1:3724");
    writeBytes(folder / "Data" / "enUS" / "realmlist.wtf", "set realmlist old.example.org");
    FakeCheckView view;
    ClientPlacesLogic logic(view, *install.store, "Realm");
    logic.FormShow();

    EXPECT_EQ(view.server, "Realm (127.0.0.1:3724)");
    EXPECT_EQ(view.client, "World of Warcraft 3.3.5.12340, 32-bit\r" + install.game.string());
    // The fields are the place, its value, the use, the state and the mark. One of the two rows is
    // marked, hence "1 of 2" in the summary.
    EXPECT_EQ(view.rows,
              (std::vector<CheckRow>{{"realmlist.wtf", "127.0.0.1:3724", "", "points here", false},
                                     {"Data/enUS/realmlist.wtf", "old.example.org", "Used", "stale", true}}));
    EXPECT_EQ(view.summary, "1 of 2 places does not point at Realm.");
    EXPECT_FALSE(view.allGood);
    EXPECT_TRUE(view.fixEnabled);
    // Looking must not write: the old address stays on disk until the fix is clicked.
    EXPECT_EQ(readBytes(folder / "Data" / "enUS" / "realmlist.wtf"), "set realmlist old.example.org")
        << "the look wrote a file";

    logic.fixbtnClick();
    // A fix that succeeds shows no message box; the changed rows and summary are the answer.
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(readBytes(folder / "Data" / "enUS" / "realmlist.wtf"), "set realmlist 127.0.0.1:3724");
    EXPECT_EQ(view.rows.at(1),
              (CheckRow{"Data/enUS/realmlist.wtf", "127.0.0.1:3724", "Used", "points here", false}));
    EXPECT_EQ(view.summary, "Every place points at Realm.");
    EXPECT_TRUE(view.allGood);
    EXPECT_FALSE(view.fixEnabled);
}

TEST(ClientPlacesLogic, AModernClientShowsItsConfigLinesAndTheFixAddsThem)
{
    Install install({7, 3, 5, 26972});
    const fs::path folder = install.game.parent_path();
    fs::create_directories(folder / "Data" / "data");
    FakeCheckView view;
    ClientPlacesLogic logic(view, *install.store, "Realm");
    logic.FormShow();
    // Three places and one need. A wrong count ends the test before the rows are indexed.
    ASSERT_EQ(view.rows.size(), 4u);
    EXPECT_EQ(view.rows[0].state, "missing");
    EXPECT_EQ(view.rows[1], (CheckRow{"WTF/Config.wtf: SET realmList", "(nothing)", "", "missing", true}));
    EXPECT_EQ(view.rows[2], (CheckRow{"WTF/Config.wtf: SET portal", "(nothing)", "Used", "missing", true}));
    // The stock executable logs in only to the official servers.
    EXPECT_EQ(view.rows[3], (CheckRow{"Patched executable or launcher", "(none)", "", "needed", true}));

    logic.fixbtnClick();
    EXPECT_EQ(readBytes(folder / "WTF" / "Config.wtf"),
              "SET realmList \"127.0.0.1:3724\"\r\nSET portal \"127.0.0.1:3724\"\r\n");
    // The fix writes the config lines only; the realmlist.wtf missing from this folder stays
    // missing, and that does not stop the summary from saying every place is right.
    EXPECT_FALSE(fs::exists(folder / "Data" / "data" / "realmlist.wtf"));
    // The files are right, the executable is still the stock one.
    EXPECT_EQ(view.rows[2],
              (CheckRow{"WTF/Config.wtf: SET portal", "127.0.0.1:3724", "Used", "points here", false}));
    EXPECT_EQ(view.summary,
              "Every place points at Realm, but this client still needs a patched executable (one "
              "with \"patched\" in its name) or a launcher that patches the client, set as this "
              "server's preloader.");
    // The two verdicts part here: the unmet need keeps the client from being good, yet the button
    // is off because no place is left to write.
    EXPECT_FALSE(view.allGood);
    EXPECT_FALSE(view.fixEnabled);
}

// The needs below the places: a met one names what meets it, an unmet one is
// marked, a note is neither.
TEST(ClientPlacesLogic, WhatTheClientNeedsBeyondItsFilesIsShownBelowThePlaces)
{
    const struct {
        const char* name;
        std::array<std::uint16_t, 4> version;
        const char* executable;
        const char* address;
        const char* preloader;
        // Only the rows expected after the places, in order; an empty list means the client needs
        // nothing more.
        std::vector<CheckRow> needs;
        bool good;
    } cases[] = {
        {"patched 7.3.5",
         {7, 3, 5, 26972},
         "Wow_Patched.exe",
         "logon.example.org:1119",
         "",
         {{"Patched executable or launcher", "Wow_Patched.exe", "", "yes", false}},
         true},
        {"1.15 with a launcher, a bare address and no port",
         {1, 15, 5, 57638},
         "WowClassic.exe",
         "192.0.2.10",
         "CustomLauncher.exe",
         {{"Patching launcher", "CustomLauncher.exe", "", "yes", false},
          {"Host name", "192.0.2.10", "", "needed", true},
          {"Port", "1119", "", "note", false}},
         false},
        {"3.3.5a", {3, 3, 5, 12340}, "Wow.exe", "127.0.0.1:3724", "", {}, true},
    };
    // Each case has its own folder, view and logic, so nothing carries over. In the 1.15 case the
    // launcher is found, but the bare address leaves the host name marked, so good is false; the
    // port row is a note and has no say.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install install(c.version, c.executable, c.address, c.preloader);
        FakeCheckView view;
        ClientPlacesLogic logic(view, *install.store, "Realm");
        // Clicked without FormShow first: the fix fills the view too, and it brings the places in
        // order so that only the needs can spoil the verdict.
        logic.fixbtnClick();
        // Guards the iterator arithmetic below, which would step before the first row if fewer
        // rows than needs were shown.
        ASSERT_GE(view.rows.size(), c.needs.size());
        // The needs are the last rows, so with three needs everything but the last three rows is a
        // place.
        const std::vector<CheckRow> places(view.rows.begin(), view.rows.end() - std::ssize(c.needs));
        EXPECT_TRUE(
            std::ranges::all_of(places, [](const CheckRow& row) { return row.state == "points here"; }));
        EXPECT_EQ(std::vector<CheckRow>(view.rows.end() - std::ssize(c.needs), view.rows.end()), c.needs);
        EXPECT_EQ(view.allGood, c.good);
        // The short summary must appear exactly when the client is good, so an unmet need has to
        // change the words as well as the flag.
        EXPECT_EQ(view.summary == "Every place points at Realm.", c.good) << view.summary;
        EXPECT_FALSE(view.fixEnabled);
    }
}

TEST(ClientPlacesLogic, WithoutAGameNothingIsShownAndNothingCanBeFixed)
{
    Install install({3, 3, 5, 12340});
    // The settings still name this path, so the summary can say which file does not exist.
    fs::remove(install.game);
    FakeCheckView view;
    ClientPlacesLogic logic(view, *install.store, "Realm");
    logic.FormShow();
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.summary, install.game.string() + " does not exist!");
    EXPECT_FALSE(view.fixEnabled);
}

}  // namespace
