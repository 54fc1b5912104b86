// The main window's rules, driven through a fake view: no toolkit, no display.
#include "client/pe_builder.h"
#include "files/file_replace.h"
#include "support/platform.h"
#include "support/process_fixture.h"
#include "support/scoped_environment.h"
#include "support/stand_in_client.h"
#include "support/temp_folder.h"
#include "window/colours.h"
#include "window/fake_main_window.h"
#include "window/main_window_logic.h"
#include "window/server_checks_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace kovrel::window;
using kovrel::testing::readBytes;
using kovrel::testing::TempFolder;
using kovrel::testing::writeBytes;

namespace {

using kovrel::testing::answerOf;
using kovrel::testing::answerOneCheck;
using kovrel::testing::CheckClock;
using kovrel::testing::FakeProbes;
using kovrel::testing::FakeView;
using kovrel::testing::kThree;
using kovrel::testing::noClients;
using kovrel::testing::PostedWork;
using kovrel::testing::serversFile;
using kovrel::testing::Window;

TEST(MainWindowLogic, StartUpShowsTheListAndTheFocusLoadsTheFirstServer)
{
    Window window(kThree);
    EXPECT_EQ(window.view.names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(window.view.row, 0);
    EXPECT_EQ(window.view.gamePath, "/g/Wow.exe");
    EXPECT_TRUE(window.probes.started.empty()) << "no probe before the list has the focus";

    window.logic->ServerListEnter(true);
    EXPECT_EQ(window.view.details, (Details{"127.0.0.1:1", "first", "No", "No"}));
    EXPECT_EQ(window.probes.started, std::vector<std::string>{"127.0.0.1:1"});
    EXPECT_EQ(window.view.status, "Connecting - N/A");
    EXPECT_TRUE(window.on(Control::playbtn) && window.on(Control::rembtn) && window.on(Control::editbtn));

    // Activating the window again is no focus move: nothing runs again.
    window.logic->ServerListEnter(false);
    EXPECT_EQ(window.probes.started.size(), 1u);

    window.view.row = 1;
    window.logic->ServerListClick();
    EXPECT_EQ(window.probes.stopped, std::vector<std::uint64_t>{1});
    EXPECT_EQ(window.view.details, (Details{"127.0.0.1:2", "", "No", "Yes"}));

    // Only the current probe's result is shown.
    window.logic->probeFinished(1, {ProbeOutcome::Online, std::chrono::milliseconds(3), ""});
    EXPECT_EQ(window.view.status, "Connecting - N/A");
    window.logic->probeFinished(2, {ProbeOutcome::Online, std::chrono::milliseconds(12), ""});
    EXPECT_EQ(window.view.status, "Online");
    EXPECT_EQ(window.view.statusColour, kGreen);
    EXPECT_EQ(window.view.latency, "12 ms");
    window.logic->ServerListClick();
    window.logic->probeFinished(3, {ProbeOutcome::Offline, std::chrono::milliseconds(4000), "timed out"});
    EXPECT_EQ(window.view.status, "Offline");
    EXPECT_EQ(window.view.statusColour, kRed);
    EXPECT_EQ(window.view.reason, "timed out");
}

// The first server is loaded when the window is shown, whether or not the
// list gained the focus first, and only once.
TEST(MainWindowLogic, ShowingTheWindowLoadsTheFirstServerOnce)
{
    enum Step { Shown, FocusInside, Activated };
    const struct {
        const char* name;
        std::string file;
        std::vector<Step> steps;
        std::vector<std::string> probed;
    } cases[] = {
        {"shown without the focus", kThree, {Shown}, {"127.0.0.1:1"}},
        {"the focus, then shown", kThree, {FocusInside, Shown}, {"127.0.0.1:1"}},
        {"shown, then activated", kThree, {Shown, Activated, Shown}, {"127.0.0.1:1"}},
        {"shown with an empty list", "[main]\r\nwowpath=/g/Wow.exe\r\n", {Shown}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(c.file);
        EXPECT_TRUE(window.probes.started.empty()) << "nothing is loaded before the window is shown";
        for (const Step step : c.steps) {
            if (step == Shown)
                window.logic->windowShown();
            else
                window.logic->ServerListEnter(step == FocusInside);
        }
        EXPECT_EQ(window.probes.started, c.probed);
        EXPECT_EQ(window.view.status, "Connecting - N/A");
        const bool listed = !c.probed.empty();
        EXPECT_EQ(window.view.details.address, listed ? "127.0.0.1:1" : "");
        EXPECT_EQ(window.on(Control::editbtn), listed);
        EXPECT_EQ(window.logic->currentServer().name, listed ? "A" : "");
    }
}

// The first case has everything, and each of the others lacks one thing, so a failure names the
// condition that broke.
TEST(MainWindowLogic, PlayIsEnabledOnlyWithASelectionAnAddressAndAGame)
{
    const struct {
        const char* name;
        std::string file;
        int row;
        bool play;
    } cases[] = {
        {"all there", "[main]\r\nwowpath=/g/Wow.exe\r\n[A]\r\nAddress=x\r\n", 0, true},
        {"no selection", "[main]\r\nwowpath=/g/Wow.exe\r\n[A]\r\nAddress=x\r\n", -1, false},
        {"no address", "[main]\r\nwowpath=/g/Wow.exe\r\n[A]\r\nComments=x\r\n", 0, false},
        {"no game", "[main]\r\nwowpath=\r\n[A]\r\nAddress=x\r\n", 0, false},
    };
    for (const auto& c : cases) {
        Window window(c.file);
        // Set by hand because start-up selects row 0; the case without a selection could not arise
        // otherwise.
        window.view.row = c.row;
        window.logic->ServerListClick();
        EXPECT_EQ(window.on(Control::playbtn), c.play) << c.name;
        // Removing needs just a selection. The cases without an address or a game still allow it.
        EXPECT_EQ(window.on(Control::rembtn), c.row >= 0) << c.name;
        EXPECT_TRUE(window.on(Control::addbtn) && window.on(Control::pathbtn)) << c.name;
    }
}

// Play runs only while it is enabled: what Enter or a click reaches when it
// is not changes nothing.
TEST(MainWindowLogic, PlayRunsOnlyWhilePlayIsEnabled)
{
    TempFolder games;
    const std::string missing = (games / "none" / "Wow.exe").string();
    const struct {
        const char* name;
        std::string file;
        bool deselect;  // the selection cleared after the server was loaded
        bool played;
    } cases[] = {
        {"enabled", "[main]\r\nwowpath=" + missing + "\r\n[A]\r\nAddress=127.0.0.1\r\n", false, true},
        {"no selection", "[main]\r\nwowpath=" + missing + "\r\n[A]\r\nAddress=127.0.0.1\r\n", true, false},
        {"no address", "[main]\r\nwowpath=" + missing + "\r\n[A]\r\nComments=x\r\n", false, false},
        {"no game path, only the server's own game",
         "[main]\r\nwowpath=\r\n[A]\r\nAddress=127.0.0.1\r\nAltPath=" + missing + "\r\n", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(c.file);
        window.logic->windowShown();
        if (c.deselect) {
            window.view.row = -1;
            window.logic->ServerListClick();
        }
        EXPECT_EQ(window.on(Control::playbtn), c.played);
        window.logic->playbtnClick();
        // A played server whose game is missing says so; one not played says nothing.
        ASSERT_EQ(window.view.messages.size(), c.played ? 1u : 0u);
        if (c.played) {
            EXPECT_EQ(window.view.messages[0].text, missing + " does not exist!");
        }
        EXPECT_FALSE(window.view.closed);
    }
}

TEST(MainWindowLogic, TheOptionsMenuOpensWithItsCommandsAndItsCheckAsTheyStand)
{
    const struct {
        const char* name;
        std::string main;
        bool turnCheckOff;
        OptionsMenuState state;
    } cases[] = {
        {"a game path", "wowpath=/g/Wow.exe\r\n", false, {true, false, true}},
        {"no game path", "wowpath=\r\n", false, {false, false, true}},
        {"every server checked", "wowpath=/g/Wow.exe\r\nCheckAll=1\r\n", false, {true, true, true}},
        {"the check turned off", "wowpath=\r\nCheckAll=1\r\n", true, {false, false, true}},
        {"the cache emptied at a switch",
         "wowpath=\r\nClearCacheOnSwitch=1\r\n",
         false,
         {false, false, true, true}},
        {"the cache kept", "wowpath=\r\nClearCacheOnSwitch=0\r\n", false, {false, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window("[main]\r\n" + c.main + "[A]\r\nAddress=127.0.0.1:1\r\n");
        window.logic->windowShown();
        if (c.turnCheckOff)
            window.logic->setCheckEveryServer(false);
        EXPECT_EQ(window.logic->PopupMenuPopup(), c.state);
    }
}

// "Empty the cache when switching servers": choosing it turns it on or off,
// saved at once, and the menu opens with it as it was left.
TEST(MainWindowLogic, EmptyingTheCacheAtASwitchIsToggledAndSavedAtOnce)
{
    Window window("[main]\r\nwowpath=\r\n[A]\r\nAddress=127.0.0.1:1\r\n");
    window.logic->windowShown();
    EXPECT_FALSE(window.logic->PopupMenuPopup().clearCacheOnSwitch) << "off unless set";

    window.logic->setClearCacheOnSwitch(!window.logic->clearCacheOnSwitch());
    EXPECT_TRUE(window.logic->PopupMenuPopup().clearCacheOnSwitch);
    EXPECT_NE(readBytes(window.settings).find("ClearCacheOnSwitch=1\r\n"), std::string::npos)
        << readBytes(window.settings);
    Window again(readBytes(window.settings));
    again.logic->windowShown();
    EXPECT_TRUE(again.logic->PopupMenuPopup().clearCacheOnSwitch);

    window.logic->setClearCacheOnSwitch(!window.logic->clearCacheOnSwitch());
    EXPECT_FALSE(window.logic->PopupMenuPopup().clearCacheOnSwitch);
    EXPECT_NE(readBytes(window.settings).find("ClearCacheOnSwitch=0\r\n"), std::string::npos)
        << readBytes(window.settings);
}

// "Where the client looks..." is for the selected server: off without one.
TEST(MainWindowLogic, TheClientPlacesWindowOpensForTheSelectedServer)
{
    Window window(kThree);
    window.logic->windowShown();
    window.view.row = 1;
    window.logic->ServerListClick();
    EXPECT_TRUE(window.logic->PopupMenuPopup().clientPlacesEnabled);
    window.logic->clientPlacesCommand();
    EXPECT_EQ(window.view.clientChecks, std::vector<std::string>{"B"});

    Window empty("[main]\r\nwowpath=/g/Wow.exe\r\n");
    empty.logic->windowShown();
    EXPECT_FALSE(empty.logic->PopupMenuPopup().clientPlacesEnabled);
    empty.logic->clientPlacesCommand();
    EXPECT_TRUE(empty.view.clientChecks.empty());
}

// The toggle flips the panel the logic keeps; its state is saved at close
// and shown at the next start.
TEST(MainWindowLogic, TheDetailToggleFlipsThePanelAndItsStateIsSaved)
{
    const struct {
        const char* saved;
        int toggles;
        bool expanded;
    } cases[] = {
        {"FullInfo=1", 0, true},  {"FullInfo=1", 1, false}, {"FullInfo=0", 1, true},
        {"FullInfo=0", 2, false}, {"FullInfo=1", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.saved) + ", toggled " + std::to_string(c.toggles) + " times");
        Window window("[main]\r\nwowpath=\r\n" + std::string(c.saved) + "\r\n");
        for (int i = 0; i < c.toggles; ++i) {
            const bool before = window.view.expanded;
            window.logic->downbtnClick();
            EXPECT_NE(window.view.expanded, before);
            EXPECT_EQ(window.logic->detailsExpanded(), window.view.expanded);
        }
        EXPECT_EQ(window.view.expanded, c.expanded);
        window.logic->FormDestroy();
        EXPECT_NE(readBytes(window.settings).find(c.expanded ? "FullInfo=1\r\n" : "FullInfo=0\r\n"),
                  std::string::npos)
            << readBytes(window.settings);
    }
}

// Each timer the logic asks for runs its own work when it elapses.
TEST(MainWindowLogic, EachTimerRunsItsOwnWork)
{
    CheckClock clock;
    Window window(serversFile(2), nullptr, clock.timing());
    window.logic->windowShown();
    window.finish(1, answerOf("127.0.0.1:1"));
    EXPECT_EQ(window.view.repeatAfter, MainWindowLogic::kRepeatInterval);
    window.logic->setCheckEveryServer(true);
    while (answerOneCheck(window, 0)) {
    }
    EXPECT_EQ(window.view.checkAfter, CheckClock::kInterval);
    const std::size_t before = window.probes.started.size();

    window.logic->timerElapsed(Timer::ProbeRepeat);
    ASSERT_EQ(window.probes.started.size(), before + 1);
    EXPECT_EQ(window.probes.started.back(), "127.0.0.1:1") << "the selected server again";

    clock.now += CheckClock::kInterval;
    window.logic->timerElapsed(Timer::ServerChecks);
    ASSERT_EQ(window.probes.started.size(), before + 2);
    EXPECT_EQ(window.probes.started.back(), "127.0.0.1:2") << "the other server's check";
}

TEST(MainWindowLogic, TheServerDialogIsAQuestion)
{
    Window window(kThree);
    window.logic->ServerListEnter(true);

    // Cancelled: nothing changes.
    window.logic->addbtnClick();
    // No answer was queued, which the view reports as a cancelled dialog. The file has to be the
    // same byte for byte, so a rewrite that changes its text would fail too.
    EXPECT_EQ(readBytes(window.settings), kThree);

    window.view.dialogAnswers.push_back(kovrel::settings::TWoWServer{"D", "127.0.0.1:4", "new", "", ""});
    window.logic->addbtnClick();
    EXPECT_EQ(window.view.names.back(), "D");
    EXPECT_EQ(window.view.row, 3);
    EXPECT_EQ(window.logic->currentServer().address, "127.0.0.1:4");

    // Editing offers the current server and moves it to the end.
    window.view.row = 0;
    window.logic->ServerListClick();
    // The name given here is dropped: the entry is still called A afterwards, and just its
    // contents change.
    window.view.dialogAnswers.push_back(kovrel::settings::TWoWServer{"ignored", "127.0.0.1:9", "", "", ""});
    window.logic->editbtnClick();
    EXPECT_EQ(window.view.dialogsAsked.back(), std::make_pair(DialogMode::Edit, std::string("127.0.0.1:1")));
    EXPECT_EQ(window.view.names, (std::vector<std::string>{"B", "C", "D", "A"}));
    EXPECT_EQ(window.logic->currentServer().address, "127.0.0.1:9");

    // Removing selects the entry above.
    window.view.row = 2;
    // The list is B, C, D, A at this point, so row 2 is D. After its removal row 1, which is C, is
    // selected and loaded.
    window.logic->ServerListClick();
    window.logic->rembtnClick();
    EXPECT_EQ(window.view.names, (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(window.view.row, 1);
    EXPECT_EQ(window.logic->currentServer().name, "C");
}

// Both cases end before a game runs: one path does not exist, and the other exists but cannot be
// started. They give different texts, and only the second carries details.
TEST(MainWindowLogic, PlayOutcomesAsThePlayerSeesThem)
{
    TempFolder games;
    writeBytes(games / "pre" / "readme.txt", "not a program");
    const struct {
        const char* name;
        std::string file;
        std::string text;
        std::string details;
    } cases[] = {
        {"game missing",
         "[main]\r\nwowpath=" + (games / "none" / "Wow.exe").string() + "\r\n[A]\r\nAddress=127.0.0.1\r\n",
         (games / "none" / "Wow.exe").string() + " does not exist!", ""},
        {"start failed",
         "[main]\r\nwowpath=" + (games / "pre" / "readme.txt").string() + "\r\n[A]\r\nAddress=127.0.0.1\r\n",
         "Unable to execute WoW or preloader/C-D.",
#ifdef _WIN32
         "not a program (only .exe, .com, .bat and .cmd start)"
#else
         "not a program (no execute permission)"
#endif
        },
    };
    for (const auto& c : cases) {
        Window window(c.file);
        window.logic->ServerListEnter(true);
        window.logic->playbtnClick();
        ASSERT_EQ(window.view.messages.size(), 1u) << c.name;
        EXPECT_EQ(window.view.messages[0].caption, "Kovrel 1.04") << c.name;
        EXPECT_EQ(window.view.messages[0].text, c.text) << c.name;
        EXPECT_EQ(window.view.messages[0].details, c.details) << c.name;
        // The window stays open after a failed start, so the player can correct the path.
        EXPECT_FALSE(window.view.closed) << c.name;
    }
}

// Another program rewrites the settings between the selection and Play,
// keeping the file's size and times: Play acts on the server as the file
// holds it now.
TEST(MainWindowLogic, PlayActsOnTheServerAsTheFileHoldsItNow)
{
    TempFolder games;
    const fs::path game = games / "game" / "Wow";
#ifdef _WIN32
    writeBytes(game, "not started here");
#else
    // A program that ends at once and reads nothing after its start.
    fs::create_directories(game.parent_path());
    fs::copy_file("/bin/true", game);
#endif
    const std::string settings = "[main]\r\nwowpath=" + game.string() +
                                 "\r\n[A]\r\nAddress=127.0.0.1:1\r\n[B]\r\nAddress=127.0.0.1:2\r\n";
    const auto rewrite = [](Window& window, const std::string& from, const std::string& to) {
        std::string bytes = readBytes(window.settings);
        bytes.replace(bytes.find(from), from.size(), to);
        const auto time = fs::last_write_time(window.settings);
        kovrel::files::writeFileInPlace(window.settings, bytes);
        fs::last_write_time(window.settings, time);
    };
    {
        // The address is gone: nothing is written, and the player is told.
        Window window(settings);
        window.view.row = 1;
        window.logic->ServerListClick();
        rewrite(window, "[B]\r\nAddress=127.0.0.1:2", "[B]\r\nComments=127.0.0.1:2");
        window.logic->playbtnClick();
        ASSERT_EQ(window.view.messages.size(), 1u);
        EXPECT_EQ(window.view.messages[0].text, "Server B has no address; give it one with Edit.");
        EXPECT_FALSE(fs::exists(games / "game" / "realmlist.wtf"));
        EXPECT_FALSE(window.view.closed);
    }
#ifndef _WIN32
    {
        // The address changed: the game goes to the new one (the stand-in
        // game is a Linux program).
        Window window(settings);
        window.view.row = 1;
        window.logic->ServerListClick();
        rewrite(window, "Address=127.0.0.1:2", "Address=127.0.0.1:9");
        window.logic->playbtnClick();
        EXPECT_TRUE(window.view.messages.empty());
        EXPECT_EQ(readBytes(games / "game" / "realmlist.wtf"), "set realmlist 127.0.0.1:9");
        EXPECT_EQ(window.view.details.address, "127.0.0.1:9");
    }
#endif
}

// Play stays off until Path to WoW is set, even for a server with its own
// executable; its tooltip says why, and only while that is the reason.
TEST(MainWindowLogic, PlaysTooltipSaysWhenItWaitsForAGamePath)
{
    Window window("[main]\r\n[A]\r\nAddress=127.0.0.1:1\r\nAltPath=/alt/Wow.exe\r\n[B]\r\n");
    window.logic->ServerListEnter(true);
    EXPECT_FALSE(window.on(Control::playbtn));
    EXPECT_NE(window.view.playToolTip.find("Path to WoW"), std::string::npos) << window.view.playToolTip;
    window.view.pickedFiles.push_back("/g/Wow.exe");
    window.logic->pathbtnClick();
    EXPECT_TRUE(window.on(Control::playbtn));
    EXPECT_EQ(window.view.playToolTip, "");
    // Off for another reason (no address): no tooltip about the path.
    window.view.row = 1;
    window.logic->ServerListClick();
    EXPECT_FALSE(window.on(Control::playbtn));
    EXPECT_EQ(window.view.playToolTip, "");
}

#ifndef _WIN32
// The window closes only once the started program is on its way: still
// running when the time is up, or ended with 0 as a preloader that hands
// over. One that ends at once keeps the window with why.
TEST(MainWindowLogic, PlayClosesTheWindowOnlyOnceTheGameIsOnItsWay)
{
    struct Case {
        const char* name;
        std::string body;
        std::chrono::milliseconds confirmation;
        bool closes;
    };
    // A wait that ends sooner than the generous time ends because the program did.
    constexpr std::chrono::milliseconds kGenerous{60'000};
    const Case cases[] = {
        {"keeps running", "exec sleep 600", std::chrono::milliseconds(100), true},
        {"hands over", "exit 0", kGenerous, true},
        {"ends at once", "echo 'wine: could not load kernel32.dll, status c0000135' >&2\nexit 53", kGenerous,
         false},
    };
    for (const Case& c : cases) {
        TempFolder games;
        const fs::path game = games / "game" / "wow.sh";
        const fs::path pid = games / "game.pid";
        writeBytes(game, "#!/bin/sh\necho $$ > '" + pid.string() + "'\n" + c.body + "\n");
        fs::permissions(game, fs::perms(0755));
        Window window("[main]\r\nwowpath=" + game.string() + "\r\n[A]\r\nAddress=127.0.0.1:1\r\n", nullptr,
                      {}, noClients, c.confirmation);
        window.logic->ServerListEnter(true);
        window.logic->playbtnClick();
        EXPECT_FALSE(window.view.closed) << c.name;
        EXPECT_FALSE(window.on(Control::playbtn)) << c.name << ": Play stays off while the start is watched";
        ASSERT_TRUE(window.posted.runNext()) << c.name;
        EXPECT_EQ(window.view.closed, c.closes) << c.name;
        if (!c.closes) {
            ASSERT_EQ(window.view.messages.size(), 1u) << c.name;
            const Message& shown = window.view.messages[0];
            EXPECT_EQ(shown.text, "Unable to execute WoW or preloader/C-D.");
            EXPECT_EQ(shown.icon, MessageIcon::Error);
            EXPECT_NE(shown.details.find(game.string() + " ended at once with exit status 53."),
                      std::string::npos)
                << shown.details;
            EXPECT_NE(shown.details.find("wine: could not load kernel32.dll, status c0000135\n"),
                      std::string::npos)
                << shown.details;
            EXPECT_NE(shown.details.find("make a new prefix for this game"), std::string::npos)
                << shown.details;
            EXPECT_NE(shown.details.find((window.folder / "start.log").string()), std::string::npos)
                << shown.details;
            EXPECT_TRUE(window.on(Control::playbtn)) << "Play is on again for another try";
        } else {
            EXPECT_TRUE(window.view.messages.empty()) << c.name;
        }
        if (const std::string running = readBytes(pid); !running.empty())
            ::kill(std::stoi(running), SIGKILL);
    }
}
#endif

#ifndef _WIN32
// A 3.3.5 client (a 64-bit PE, so no 32-bit Wine is asked for) with servers
// A and B, started by a stand-in wine that records what the game finds at its
// start: WTF/Config.wtf and the entries of Cache/WDB. Each play is a window of
// its own, as a player's is: Play closes the window.
struct PlayedGame {
    TempFolder folder;
    kovrel::testing::StandInWine wine{folder};
    fs::path executable = folder / "game" / "Wow.exe";
    fs::path config = folder / "game" / "WTF" / "Config.wtf";
    fs::path cache = folder / "game" / "Cache" / "WDB";
    fs::path seen = folder / "seen.marker";
    std::string settings;  // as the last window left the settings file

    explicit PlayedGame(bool clearCache)
    {
        kovrel::testing::PeOptions pe;
        pe.machine = 0x8664;
        pe.pe32Plus = true;
        pe.fileVersion = {3, 3, 5, 12340};
        writeBytes(executable, kovrel::testing::buildPe(pe).bytes);
        kovrel::testing::writeStartReadingScript(folder / "bin" / "wine", seen, {config}, {cache});
        settings = "[main]\r\nwowpath=" + executable.string() + "\r\n" +
                   (clearCache ? "ClearCacheOnSwitch=1\r\n" : "") +
                   "[A]\r\nAddress=127.0.0.1:3724\r\n[B]\r\nAddress=127.0.0.2:3724\r\n";
    }

    // Plays the server of the row through the window; what the game found as it started.
    std::string play(int row)
    {
        fs::remove(seen);
        Window window(settings);
        window.view.row = row;
        window.logic->ServerListClick();
        window.logic->playbtnClick();
        EXPECT_TRUE(window.view.messages.empty())
            << (window.view.messages.empty() ? "" : window.view.messages[0].text);
        EXPECT_TRUE(window.posted.runNext()) << "the start was confirmed";
        EXPECT_TRUE(window.view.closed) << "the game is on its way";
        settings = readBytes(window.settings);
        return kovrel::testing::waitForMarker(seen);
    }

    // What the game found in the cache folder as it started: the header line, then its entries.
    std::string cacheAtStart(const std::string& seenAtStart) const
    {
        const std::size_t at = seenAtStart.find("== " + cache.string() + "/");
        return at == std::string::npos ? "(not recorded)" : seenAtStart.substr(at);
    }
};

// With the option on, Play empties the cache before the game starts when it
// switches servers, and keeps it when the same server is played again.
TEST(MainWindowLogic, PlayEmptiesTheCacheOnlyWhenItSwitchesServers)
{
    const struct {
        const char* name;
        bool option;
        std::vector<int> rows;  // the servers played, by row
        bool emptied;           // at the last play's start
    } cases[] = {
        {"A then B", true, {0, 1}, true},
        {"A twice", true, {0, 0}, false},
        {"A then B, the option off", false, {0, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedGame game(c.option);
        std::string seenAtStart;
        for (const int row : c.rows) {
            writeBytes(game.cache / "creaturecache.wdb", "from the last server");
            writeBytes(game.cache / "enUS" / "itemcache.wdb", "from the last server");
            seenAtStart = game.play(row);
        }
        const std::string header = "== " + game.cache.string() + "/\n";
        EXPECT_EQ(game.cacheAtStart(seenAtStart), c.emptied ? header : header + "creaturecache.wdb\nenUS\n");
        EXPECT_TRUE(fs::is_directory(game.cache)) << "the folder itself stays";
    }
}

// Each server keeps its own login: A's names come back when A is played
// after B, whatever B's were.
TEST(MainWindowLogic, PlayGivesEachServerBackTheLoginTheClientLeftForIt)
{
    PlayedGame game(false);
    const std::string other = "SET gxResolution \"1024x768\"\r\n";
    writeBytes(game.config, other + "SET accountName \"alice\"\r\nSET realmName \"Icecrown\"\r\n");
    const std::string firstA = game.play(0);
    EXPECT_NE(firstA.find("SET accountName \"alice\""), std::string::npos) << firstA;

    const std::string firstB = game.play(1);
    EXPECT_EQ(firstB.find("accountName"), std::string::npos) << "not A's names: " << firstB;
    EXPECT_EQ(firstB.find("realmName"), std::string::npos) << firstB;
    // What the client leaves as it exits after bob logged in to B.
    writeBytes(game.config, other + "SET accountName \"bob\"\r\n");

    const std::string againA = game.play(0);
    EXPECT_NE(againA.find("SET accountName \"alice\""), std::string::npos) << againA;
    EXPECT_NE(againA.find("SET realmName \"Icecrown\""), std::string::npos) << againA;
    EXPECT_EQ(againA.find("bob"), std::string::npos) << againA;
    EXPECT_NE(againA.find(other), std::string::npos) << "every other line as it was: " << againA;
    EXPECT_NE(game.settings.find("AccountName=\"bob\""), std::string::npos) << game.settings;
}
#endif

#ifndef _WIN32
// Any process that can read the settings folder can hold its lock: a save
// then gives up after a moment with the reason, never freezing the window
// for the command line's ten seconds.
TEST(MainWindowLogic, ASaveMeetingAHeldLockGivesUpAtOnceWithTheReason)
{
    Window window(kThree);
    window.logic->ServerListEnter(true);
    const int held = ::open(window.folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    kovrel::settings::TWoWServer added;
    added.name = "D";
    added.address = "127.0.0.1:4";
    window.view.dialogAnswers.push_back(added);
    const auto before = std::chrono::steady_clock::now();
    try {
        window.logic->addbtnClick();
        ADD_FAILURE() << "the save went ahead under another process's lock";
    } catch (const kovrel::settings::WriteError& error) {
        EXPECT_NE(error.reason().find("holds this file's lock"), std::string::npos) << error.reason();
    }
    // Far below the command line's wait: the window froze no longer than a moment.
    EXPECT_LT(std::chrono::steady_clock::now() - before, kovrel::settings::IniFile::kChangeLockWait / 2);
    EXPECT_EQ(readBytes(window.settings), kThree);
    ::close(held);
}
#endif

TEST(MainWindowLogic, AnUnreadableSettingsFileIsReportedAndLeftAlone)
{
    TempFolder folder;
    // A folder in the place of the file cannot be read as one, whatever rights the user running
    // the test has.
    fs::create_directories(folder / "kovrel.ini");
    FakeView view;
    FakeProbes probes;
    PostedWork posted;
    // Built without the Window helper, whose constructor calls FormCreate itself and would throw
    // before the test could look.
    MainWindowLogic logic(view, probes, posted.poster());
    EXPECT_THROW(logic.FormCreate(folder / "kovrel.ini"), kovrel::settings::WriteError);
    EXPECT_TRUE(fs::is_directory(folder / "kovrel.ini"));
}

TEST(MainWindowLogic, TheDetailPanelIsRememberedAtClose)
{
    Window window(kThree);
    EXPECT_FALSE(window.view.expanded);
    window.logic->downbtnClick();
    EXPECT_TRUE(window.view.expanded);
    EXPECT_TRUE(window.logic->detailsExpanded());
    window.logic->FormDestroy();
    EXPECT_NE(readBytes(window.settings).find("FullInfo=1\r\n"), std::string::npos);
    Window again(readBytes(window.settings));
    EXPECT_TRUE(again.view.expanded);
}

// Change... opens in the folder of the game executable set, and in the first
// client found (nothing offered) when none is set or its folder is gone.
TEST(MainWindowLogic, ChangeOpensInTheFolderOfTheGameExecutableSet)
{
    TempFolder games;
    const struct {
        std::string set;
        std::string offered;
    } cases[] = {
        {"", ""},
        {(games / "Wow.exe").string(), (games / "Wow.exe").string()},
        {(games / "gone" / "Wow.exe").string(), ""},
    };
    for (const auto& c : cases) {
        Window window("[main]\r\nwowpath=" + c.set + "\r\n");
        window.logic->pathbtnClick();
        EXPECT_EQ(window.view.executablesOffered, std::vector<std::string>{c.offered}) << c.set;
    }
}

}  // namespace
