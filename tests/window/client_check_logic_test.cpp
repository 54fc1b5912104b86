// The "Where the client looks" window's rules, through a fake view: the rows
// it shows for a client, the marks, and "Make them right".
#include "client/pe_builder.h"
#include "support/temp_folder.h"
#include "window/client_check_logic.h"

#include <gtest/gtest.h>

#include <deque>

namespace fs = std::filesystem;
using namespace kovrel::window;
using kovrel::testing::buildPe;
using kovrel::testing::PeOptions;
using kovrel::testing::readBytes;
using kovrel::testing::TempFolder;
using kovrel::testing::writeBytes;

namespace {

// Drives ClientCheckLogic against a game folder made on disk and a view that only stores what it
// was last told to show. Each test builds an Install, writes or removes client files, calls
// FormShow and reads the rows, summary and fix button from the view. Where there is something to
// fix it then calls fixbtnClick and checks both the refreshed view and the bytes on disk. The
// logic holds references to the view and the store, so both are made before it.
class FakeCheckView : public ClientCheckView {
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
        // A question is answered No, so nothing in these tests is done by the player's consent.
        return message.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
};

struct Install {
    TempFolder folder;
    // Built from the folder above it, so the order of these members matters. The folder, declared
    // first, is also destroyed last, after the store.
    fs::path game = folder / "game" / "Wow.exe";
    std::unique_ptr<kovrel::settings::IniFile> store;

    explicit Install(std::array<std::uint16_t, 4> version)
    {
        // The version lives in the executable's version resource; the heading's "3.3.5.12340" is
        // expected from these four numbers.
        PeOptions pe;
        pe.fileVersion = version;
        writeBytes(game, buildPe(pe).bytes);
        // The settings are written before the IniFile is made on their path, and name both the
        // game and the one server.
        writeBytes(folder / "kovrel.ini",
                   "[main]\r\nwowpath=" + game.string() + "\r\n[Realm]\r\nAddress=127.0.0.1:3724\r\n");
        store = std::make_unique<kovrel::settings::IniFile>(folder / "kovrel.ini");
    }
};

TEST(ClientCheckLogic, AWrathClientShowsItsPlacesMarksTheStaleOneAndMakesThemRight)
{
    Install install({3, 3, 5, 12340});
    const fs::path folder = install.game.parent_path();
    writeBytes(folder / "realmlist.wtf", "set realmlist 127.0.0.1:3724");
    writeBytes(folder / "Data" / "enUS" / "realmlist.wtf", "set realmlist old.example.org");
    FakeCheckView view;
    ClientCheckLogic logic(view, *install.store, "Realm");
    logic.FormShow();

    EXPECT_EQ(view.server, "Realm (127.0.0.1:3724)");
    EXPECT_EQ(view.client, "World of Warcraft 3.3.5.12340, 32-bit\r" + install.game.string());
    // The last field is the mark. Only the stale place carries it, and the summary's "1 of 2"
    // counts that one row.
    EXPECT_EQ(view.rows,
              (std::vector<CheckRow>{{"realmlist.wtf", "127.0.0.1:3724", "", "points here", false},
                                     {"Data/enUS/realmlist.wtf", "old.example.org", "Used", "stale", true}}));
    EXPECT_EQ(view.summary, "1 of 2 places does not point at Realm.");
    EXPECT_FALSE(view.allGood);
    EXPECT_TRUE(view.fixEnabled);
    // Showing the window must only read: the stale address is still on disk until the fix is
    // clicked.
    EXPECT_EQ(readBytes(folder / "Data" / "enUS" / "realmlist.wtf"), "set realmlist old.example.org")
        << "the look wrote a file";

    logic.fixbtnClick();
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(readBytes(folder / "Data" / "enUS" / "realmlist.wtf"), "set realmlist 127.0.0.1:3724");
    EXPECT_EQ(view.rows.at(1),
              (CheckRow{"Data/enUS/realmlist.wtf", "127.0.0.1:3724", "Used", "points here", false}));
    EXPECT_EQ(view.summary, "Every place points at Realm.");
    EXPECT_TRUE(view.allGood);
    EXPECT_FALSE(view.fixEnabled);
}

TEST(ClientCheckLogic, AModernClientShowsItsConfigLinesAndTheFixAddsThem)
{
    Install install({7, 3, 5, 26972});
    const fs::path folder = install.game.parent_path();
    // This folder exists but holds no realmlist.wtf, which lets the end of the test check that the
    // fix does not create one there.
    fs::create_directories(folder / "Data" / "data");
    FakeCheckView view;
    ClientCheckLogic logic(view, *install.store, "Realm");
    logic.FormShow();
    // Stops the test here on a wrong count, before the rows are indexed.
    ASSERT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.rows[0].state, "missing");
    EXPECT_EQ(view.rows[1], (CheckRow{"WTF/Config.wtf: SET realmList", "(nothing)", "", "missing", true}));
    EXPECT_EQ(view.rows[2], (CheckRow{"WTF/Config.wtf: SET portal", "(nothing)", "Used", "missing", true}));

    logic.fixbtnClick();
    EXPECT_TRUE(view.allGood);
    EXPECT_EQ(readBytes(folder / "WTF" / "Config.wtf"),
              "SET realmList \"127.0.0.1:3724\"\r\nSET portal \"127.0.0.1:3724\"\r\n");
    // The view is all good although this file is still absent, so its absence does not count
    // against the client.
    EXPECT_FALSE(fs::exists(folder / "Data" / "data" / "realmlist.wtf"));
}

TEST(ClientCheckLogic, WithoutAGameNothingIsShownAndNothingCanBeFixed)
{
    Install install({3, 3, 5, 12340});
    // Removed only after Install has written the settings, so they name a game that is no longer
    // there.
    fs::remove(install.game);
    FakeCheckView view;
    ClientCheckLogic logic(view, *install.store, "Realm");
    logic.FormShow();
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.summary, install.game.string() + " does not exist!");
    EXPECT_FALSE(view.fixEnabled);
}

}  // namespace
