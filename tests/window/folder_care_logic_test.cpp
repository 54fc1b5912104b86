// The options menu's folder care in the window: clearing WDB, WTF and
// Screenshots, and putting a copy of WTF back.
#include "command/command_line.h"
#include "files/file_lock.h"
#include "launch/realmlist.h"
#include "maintenance/folder_care.h"
#include "maintenance/wtf_snapshots.h"
#include "support/platform.h"
#include "support/scoped_environment.h"
#include "support/stand_in_client.h"
#include "support/temp_folder.h"
#include "window/fake_main_window.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;
using namespace kovrel::window;
using kovrel::testing::FakeView;
using kovrel::testing::kThree;
using kovrel::testing::readBytes;
using kovrel::testing::TempFolder;
using kovrel::testing::Window;
using kovrel::testing::writeBytes;

namespace {

// Follows folder clearing and restoring from the window's commands down to the files and the words
// shown. A command asks the player, then the work runs beside the window and posts its outcome, so
// a test queues the answers first, calls the command and then runNext to receive the message. A
// refused or declined command is told at once and leaves clearing() false. The last tests run the
// same restore through the command line and compare its words with the window's.
TEST(FolderCareLogic, ClearingRunsOffTheWindowsThreadAndBlocksTheCommandsMeanwhile)
{
    std::mutex mutex;
    std::condition_variable changed;
    // Shared with the thread that clears: entered says it has begun, released lets it finish, and
    // sawStop keeps what the progress callback told it last.
    bool entered = false, released = false, sawStop = false;
    const auto clear = [&](const fs::path&, const kovrel::maintenance::Progress& progress) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        // The progress callback is how a stop reaches the walk: asked after each entry.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Three ways out: the test releases it, the window asks it to stop, or ten seconds pass so
        // that a failure cannot hang the run. A stop does not signal the condition, hence the
        // short waits with a fresh look each time.
        while (!released && progress() && std::chrono::steady_clock::now() < deadline)
            changed.wait_for(lock, std::chrono::milliseconds(5));
        kovrel::maintenance::ClearResult result;
        // Asked once more after the loop to tell the ways out apart: still true when the test
        // released it, false when the window is closing.
        sawStop = !progress();
        result.cancelled = sawStop;
        return result;
    };
    TempFolder games;
    fs::create_directories(games / "WTF");
    // Only has to exist here; nothing starts it.
    writeBytes(games / "Wow.exe", "MZ");
    const std::string file = "[main]\r\nwowpath=" + (games / "Wow.exe").string() + "\r\n[A]\r\nAddress=x\r\n";

    Window window(file, clear);
    window.logic->ServerListEnter(true);
    // The answer must be waiting before the command, which asks its question during the call.
    window.view.answers.push_back(MessageAnswer::Yes);
    window.logic->clearCommand(ClearCommand::WTF);
    {
        std::unique_lock lock(mutex);
        // Waits until the clearing is surely under way, so the checks below see the window in the
        // middle of it and not before or after.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    EXPECT_TRUE(window.logic->clearing());
    EXPECT_FALSE(window.on(Control::playbtn) || window.on(Control::rembtn) || window.on(Control::editbtn));
    EXPECT_FALSE(window.logic->PopupMenuPopup().clearCommandsEnabled);
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    // The outcome changes the window only when the posted work runs, so the commands come back
    // here and not when the clearing itself ends.
    ASSERT_TRUE(window.posted.runNext());
    EXPECT_FALSE(window.logic->clearing());
    EXPECT_TRUE(window.on(Control::playbtn) && window.logic->PopupMenuPopup().clearCommandsEnabled);
    // The confirmation is the first message and the report the second.
    ASSERT_EQ(window.view.messages.size(), 2u);
    EXPECT_EQ(window.view.messages[1].text, "Folder was cleared.");

    // Closing the window stops a clearing at once and waits for it; nothing is reported.
    entered = false;
    window.view.answers.push_back(MessageAnswer::Yes);
    // Left false this time, so that only the stop from closing the window can end the clearing
    // early.
    released = false;
    window.logic->clearCommand(ClearCommand::WTF);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    window.logic->FormClose();
    // Read without the mutex because FormClose has waited for the clearing to end.
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(window.logic->clearing());
    // The result is left unchecked: work may or may not be waiting, and in either case no further
    // message may appear.
    window.posted.runNext();
    // Two from the first clearing and the one question of the second.
    EXPECT_EQ(window.view.messages.size(), 3u) << "only the confirmation was shown";
}

// A game folder with a player's WTF, and a settings file naming its game.
struct GameWithWtf {
    TempFolder games;
    fs::path folder = games / "World of Warcraft";
    fs::path wtf = folder / "WTF";
    fs::path game = folder / "Wow.exe";
    GameWithWtf()
    {
        writeBytes(wtf / "Config.wtf", "SET realmList \"logon.example.org\"\r\n");
        // The length is given because the text holds a zero byte: without it the string would end
        // after "B = {", five bytes instead of nine. The bytes check that copies are exact for
        // content that is not text.
        writeBytes(wtf / "Account" / "NAME" / "SavedVariables" / "Bagnon.lua",
                   std::string("B = {\0\xff}\n", 9));
        // Makes up most of the size shown later: 35 bytes of Config.wtf, 9 of Bagnon.lua and these
        // 5000 are 5044, listed as "5.0 kB".
        writeBytes(wtf / "Account" / "NAME" / "SavedVariables" / "Recount.lua", std::string(5000, 'r'));
        writeBytes(game, "MZ");
    }
    std::string settings() const { return "[main]\r\nwowpath=" + game.string() + "\r\n[A]\r\nAddress=x\r\n"; }
};

std::map<std::string, std::string> filesUnder(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    // Folders are entered too, so a lost or added empty folder changes the map. Only regular files
    // are read, because opening a pipe with no writer would block.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().lexically_relative(folder).generic_string()] =
            entry.is_regular_file() ? readBytes(entry.path()) : "<not a file>";
    return files;
}

TEST(FolderCareLogic, ClearingWtfKeepsACopyThatRestoreWtfPutsBack)
{
    GameWithWtf game;
    // Taken before anything is cleared; the restore has to bring back exactly this map.
    const auto before = filesUnder(game.wtf);
    Window window(game.settings());
    window.logic->ServerListEnter(true);

    window.view.answers.push_back(MessageAnswer::Yes);
    window.logic->clearCommand(ClearCommand::WTF);
    ASSERT_TRUE(window.posted.runNext());
    const Message& cleared = window.view.messages.back();
    EXPECT_EQ(cleared.text, "Folder was cleared.");
    EXPECT_EQ(cleared.icon, MessageIcon::Information);
    // Kept beside a settings file that is not the user's own, as in a portable install.
    const std::string place = "A copy is kept in " + (window.folder / "WTF snapshots").string();
    // Compares the beginning only, as the folder named goes on below this place.
    EXPECT_EQ(cleared.details.rfind(place, 0), 0u) << cleared.details;
    // The contents are gone but the WTF folder itself stays.
    EXPECT_TRUE(fs::is_empty(game.wtf));

    // Stands for what a client writes after the clearing, so the restore has something to replace
    // and to keep.
    writeBytes(game.wtf / "Config.wtf", "SET realmList \"made by the client since\"\r\n");
    const auto since = filesUnder(game.wtf);
    // Row 0 is the newest copy, here the only one.
    window.view.choices.push_back(0);
    window.logic->restoreWtf();
    ASSERT_EQ(window.view.choicesAsked.size(), 1u);
    ASSERT_EQ(window.view.choicesAsked[0].rows.size(), 1u);
    EXPECT_NE(window.view.choicesAsked[0].rows[0].find(", 3 files, 5.0 kB"), std::string::npos)
        << window.view.choicesAsked[0].rows[0];
    EXPECT_TRUE(window.logic->clearing()) << "it runs beside the window";
    ASSERT_TRUE(window.posted.runNext());
    EXPECT_EQ(window.view.messages.back().text, "Folder was restored.");
    // The whole map must match: a file made since the clearing may not be left among the restored
    // ones.
    EXPECT_EQ(filesUnder(game.wtf), before);

    // What was there before the restore is the newest copy now; cancelling the choice changes nothing.
    const std::size_t shown = window.view.messages.size();
    // No choice is queued, so the view answers as if the list had been cancelled.
    window.logic->restoreWtf();
    ASSERT_EQ(window.view.choicesAsked.size(), 2u);
    EXPECT_EQ(window.view.choicesAsked[1].rows.size(), 2u);
    EXPECT_FALSE(window.logic->clearing());
    EXPECT_EQ(window.view.messages.size(), shown);

    window.view.choices.push_back(0);
    window.logic->restoreWtf();
    ASSERT_TRUE(window.posted.runNext());
    // Row 0 now names the copy the first restore took, so restoring it undoes that restore.
    EXPECT_EQ(filesUnder(game.wtf), since);
}

// The questions keep the program's own words; the line below each says what
// Kovrel does now, so "will be lost" is not the last word on a kept copy.
TEST(FolderCareLogic, EachQuestionSaysBelowItWhatIsKept)
{
    GameWithWtf game;
    writeBytes(game.folder / "Screenshots" / "WoWScrnShot.jpg", "a picture");
    writeBytes(game.folder / "Cache" / "WDB" / "enUS" / "itemcache.wdb", "cache");
    const auto wtf = filesUnder(game.wtf);
    Window window(game.settings());
    window.logic->ServerListEnter(true);
    const struct {
        ClearCommand command;
        std::string question;
        std::string below;
    } cases[] = {
        {ClearCommand::WDB,
         "In the WDB folder is stored the game cache. If you clear it, the game will try to create it again, "
         "which may cause a little data transmission rise when playing.\r\rAre you sure?",
         "Nothing is kept: the game makes its cache anew."},
        {ClearCommand::WTF,
         "In the WTF folder is stored all the game and addons configuration. This configuration will be "
         "lost.\r\rAre you sure?",
         "A copy is kept; Restore WTF folder... puts it back."},
        {ClearCommand::Screenshots, "Really delete all ingame screenshots stored in the Screenshots folder?",
         "They go to the trash."},
    };
    for (const auto& c : cases) {
        // The No is queued to make the answer plain, though an empty queue would give the same.
        window.view.answers.push_back(MessageAnswer::No);
        const std::size_t before = window.view.messages.size();
        window.logic->clearCommand(c.command);
        // Exactly one box per command: the question, with no report after the No.
        ASSERT_EQ(window.view.messages.size(), before + 1) << c.below;
        const Message& asked = window.view.messages.back();
        EXPECT_EQ(asked.caption, "Confirmation");
        EXPECT_EQ(asked.text, c.question);
        EXPECT_EQ(asked.details, c.below);
        EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
        EXPECT_FALSE(window.logic->clearing()) << "No clears nothing";
    }
    EXPECT_EQ(filesUnder(game.wtf), wtf);
    EXPECT_EQ(readBytes(game.folder / "Screenshots" / "WoWScrnShot.jpg"), "a picture");
    EXPECT_EQ(readBytes(game.folder / "Cache" / "WDB" / "enUS" / "itemcache.wdb"), "cache");
}

TEST(FolderCareLogic, ACopyThatFailsDeletesNothingAndSaysWhy)
{
    GameWithWtf game;
#ifdef _WIN32
    const auto before = filesUnder(game.wtf);
    const fs::path failing = game.wtf / "Account" / "NAME" / "SavedVariables" / "Recount.lua";
    // A share mode of 0 keeps others from opening the file while the handle is held, so the copy
    // cannot read it. The map above is taken first because it has to read that file as well.
    HANDLE held = CreateFileW(failing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
#else
    const fs::path failing = game.wtf / "Account" / "NAME" / "a pipe";
    // A pipe is the entry that cannot be copied here. It is made before the map is taken, so the
    // map includes it and the comparison at the end also shows that it was left in place.
    ASSERT_TRUE(kovrel::testing::makeFifo(failing));
    const auto before = filesUnder(game.wtf);
#endif
    Window window(game.settings());
    window.logic->ServerListEnter(true);
    window.view.answers.push_back(MessageAnswer::Yes);
    window.logic->clearCommand(ClearCommand::WTF);
    ASSERT_TRUE(window.posted.runNext());
#ifdef _WIN32
    // Released before the folder is compared, which reads the file again.
    CloseHandle(held);
#endif
    const Message& shown = window.view.messages.back();
    EXPECT_EQ(shown.text, "The WTF folder could not be copied, so nothing was deleted.");
    EXPECT_EQ(shown.icon, MessageIcon::Error);
    // The message names the entry that failed, so the player can find it.
    EXPECT_NE(shown.details.find(failing.filename().string()), std::string::npos) << shown.details;
    EXPECT_EQ(filesUnder(game.wtf), before);
}

TEST(FolderCareLogic, NothingIsClearedOrRestoredWhileTheClientRuns)
{
    GameWithWtf game;
    writeBytes(game.folder / "Screenshots" / "WoWScrnShot.jpg", "a picture");
    Window window(game.settings());
    window.logic->ServerListEnter(true);
    // A copy to restore, taken before the client started.
    window.view.answers.push_back(MessageAnswer::Yes);
    // Done while no client runs, because the clearing would be refused later and there would be no
    // copy to restore.
    window.logic->clearCommand(ClearCommand::WTF);
    ASSERT_TRUE(window.posted.runNext());
    writeBytes(game.wtf / "Config.wtf", "written by the running client");
    // Taken after the last change to the folder, so any difference at the end comes from a command
    // that should have been refused.
    const auto wtf = filesUnder(game.wtf);

    // Runs under the game's own path, which is the path the refusal names.
    kovrel::testing::StandInClient client(game.game);
    ASSERT_TRUE(client.started());
    const struct {
        std::function<void()> command;
        std::string action;
    } cases[] = {
        {[&] { window.logic->clearCommand(ClearCommand::WTF); }, "the WTF folder is cleared"},
        {[&] { window.logic->clearCommand(ClearCommand::Screenshots); }, "the Screenshots folder is cleared"},
        {[&] { window.logic->restoreWtf(); }, "the WTF folder is restored"},
    };
    for (const auto& c : cases) {
        // Consent and a choice are both at hand, so the running client is the only thing left that
        // can stop the command.
        window.view.answers.push_back(MessageAnswer::Yes);
        window.view.choices.push_back(0);
        c.command();
        EXPECT_FALSE(window.logic->clearing()) << c.action;
        EXPECT_EQ(window.view.messages.back().text,
                  game.game.string() + " is running. Close it before " + c.action + ".");
        EXPECT_EQ(window.view.messages.back().icon, MessageIcon::Error);
        // A refused command may leave its answers unused; they are dropped so the next case starts
        // with its own.
        window.view.answers.clear();
        window.view.choices.clear();
    }
    EXPECT_EQ(filesUnder(game.wtf), wtf);
    EXPECT_EQ(readBytes(game.folder / "Screenshots" / "WoWScrnShot.jpg"), "a picture");
}

#ifndef _WIN32
TEST(FolderCareLogic, ScreenshotsGoToTheTrashAndWhatNoTrashTakesIsDeletedOnlyWhenThePlayerSaysSo)
{
    GameWithWtf game;
    const fs::path shots = game.folder / "Screenshots";
    writeBytes(shots / "WoWScrnShot.jpg", "a picture");
    kovrel::testing::ScopedEnvironment environment;
    // The trash is found through this variable, so the pictures go into the test's folder and not
    // into the real trash of whoever runs it.
    environment.set("XDG_DATA_HOME", (game.games / "data").string());
    Window window(game.settings());
    window.logic->ServerListEnter(true);

    window.view.answers.push_back(MessageAnswer::Yes);
    window.logic->clearCommand(ClearCommand::Screenshots);
    ASSERT_TRUE(window.posted.runNext());
    EXPECT_EQ(window.view.messages.back().text, "Folder was cleared.");
    EXPECT_EQ(window.view.messages.back().details, "Moved to the trash.");
    // In the freedesktop.org trash the files themselves lie under Trash/files, here with the
    // picture's own name.
    EXPECT_EQ(readBytes(game.games / "data" / "Trash" / "files" / "WoWScrnShot.jpg"), "a picture");
    EXPECT_TRUE(fs::is_empty(shots));

    // A home trash that cannot be made: the player is asked, and No keeps the picture.
    writeBytes(shots / "WoWScrnShot2.jpg", "another");
    environment.set("XDG_DATA_HOME", (game.games / "no-data").string());
    // A regular file where a folder is needed, so the trash cannot be created.
    writeBytes(game.games / "no-data" / "Trash", "a file where the trash should be");
    // Yes to clearing the folder, then No to deleting for good what the trash did not take.
    window.view.answers = {MessageAnswer::Yes, MessageAnswer::No};
    window.logic->clearCommand(ClearCommand::Screenshots);
    ASSERT_TRUE(window.posted.runNext());
    // The report is the last message and the question the one before it.
    const std::size_t asked = window.view.messages.size() - 2;
    EXPECT_EQ(window.view.messages[asked].text,
              "1 entry of the Screenshots folder cannot be moved to the trash.\r\rDelete it for good?");
    EXPECT_EQ(window.view.messages[asked].buttons, MessageButtons::YesNo);
    EXPECT_EQ(window.view.messages.back().text, "0 moved to the trash; 1 entry left in the folder.");
    EXPECT_EQ(readBytes(shots / "WoWScrnShot2.jpg"), "another");

    window.view.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
    window.logic->clearCommand(ClearCommand::Screenshots);
    // This first piece of work asks whether to delete for good. The Yes starts the deletion beside
    // the window, whose outcome is the second piece.
    ASSERT_TRUE(window.posted.runNext());
    ASSERT_TRUE(window.posted.runNext()) << "then deleted beside the window";
    EXPECT_EQ(window.view.messages.back().text, "Folder was cleared.");
    EXPECT_TRUE(fs::is_empty(shots));
}
#endif

}  // namespace

namespace {

// The window's restore and kovrel --restore-wtf on one settings file: the
// same outcome is told in the same words, the command line's a line each
// after "kovrel: ".
struct BothFrontEnds {
    // Comes before the window, whose settings text is made from the game's path.
    GameWithWtf game;
    Window window{game.settings()};

    BothFrontEnds() { window.logic->ServerListEnter(true); }

    kovrel::command::CommandLineResult run(const std::vector<std::string>& words)
    {
        // Pointed at the window's own settings file, so both front ends find the same game and the
        // same kept copies.
        std::vector<std::string> arguments{"--settings", window.settings.string(), "--restore-wtf"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return kovrel::command::runArguments(arguments);
    }
    // The window's restore of the newest copy; its message, once it has ended
    // when it ran beside the window.
    Message restoreInWindow()
    {
        window.view.choices.push_back(0);
        window.logic->restoreWtf();
        // A refusal is told during the call and posts nothing; waiting for work then would cost
        // the full ten seconds.
        if (window.logic->clearing()) {
            // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not
            // compile in a function that returns a Message.
            EXPECT_TRUE(window.posted.runNext());
        }
        return window.view.messages.back();
    }
    void keepACopy()
    {
        window.view.answers.push_back(MessageAnswer::Yes);
        window.logic->clearCommand(ClearCommand::WTF);
        ASSERT_TRUE(window.posted.runNext());
        // Makes the folder differ from the copy just kept, so a restore that did take place would
        // show in the files.
        writeBytes(game.wtf / "Config.wtf", "SET realmList \"written since\"\r\n");
    }
    fs::path copies() const
    {
        // Worked out from the settings file and the game's folder, the way to the same place the
        // window and the command line report.
        return kovrel::maintenance::wtfCopiesFolder(window.settings,
                                                    kovrel::launch::gameFolder(game.game.string()));
    }
};

std::string asCommandLineLines(const Message& message)
{
    std::string lines = "kovrel: " + message.text + "\n";
    // A message without details gives one line, not a second empty one.
    if (!message.details.empty())
        lines += "kovrel: " + message.details + "\n";
    return lines;
}

TEST(FolderCareWords, NoCopyKept)
{
    BothFrontEnds both;
    both.window.logic->restoreWtf();
    // Kept as a copy of the message rather than a reference, which would not outlast a later
    // addition to the list.
    const Message shown = both.window.view.messages.back();
    EXPECT_EQ(shown.text, "No copy of this game's WTF folder has been kept yet.");
    const auto command = both.run({});
    // Having no copy is not a failure: the status is done, although the words go to the error
    // output.
    EXPECT_EQ(command.invocation.status, kovrel::command::kStatusDone);
    EXPECT_EQ(command.err, asCommandLineLines(shown));
}

TEST(FolderCareWords, TheGameRunning)
{
    BothFrontEnds both;
    both.keepACopy();
    // Started only after the copy is kept, since clearing is refused while the client runs.
    kovrel::testing::StandInClient client(both.game.game);
    ASSERT_TRUE(client.started());
    const Message shown = both.restoreInWindow();
    EXPECT_EQ(shown.text,
              both.game.game.string() + " is running. Close it before the WTF folder is restored.");
    // The command line counts copies from 1, the window's rows from 0: both mean the newest one
    // here.
    const auto command = both.run({"1"});
    EXPECT_EQ(command.invocation.status, kovrel::command::kStatusFailed);
    EXPECT_EQ(command.err, asCommandLineLines(shown));
}

TEST(FolderCareWords, AnotherKovrelBusy)
{
    BothFrontEnds both;
    both.keepACopy();
    const auto wtf = filesUnder(both.game.wtf);
    // Another Kovrel's work on this game's WTF: its lock, held on a thread of its own.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false;
    std::thread other([&] {
        // Taken before held is set, so once the test sees held the lock is really in place. It is
        // given back when this function returns.
        const kovrel::files::ChangeLock lock(both.copies() / "lock");
        std::unique_lock guard(mutex);
        held = true;
        changed.notify_all();
        // The limit lets the thread end even if it is never released, so the join below cannot
        // wait for ever.
        changed.wait_for(guard, std::chrono::seconds(60), [&] { return released; });
    });
    {
        std::unique_lock guard(mutex);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return held; }));
    }
    // Both front ends try while the other thread holds the lock; it is let go only after both have
    // answered.
    const Message shown = both.restoreInWindow();
    const auto command = both.run({"1"});
    {
        const std::lock_guard guard(mutex);
        released = true;
        changed.notify_all();
    }
    // Joined before the results are checked, so no thread still uses the locals when the test
    // ends.
    other.join();
    EXPECT_EQ(shown.text, kovrel::maintenance::kSnapshotsBusy);
    EXPECT_EQ(command.invocation.status, kovrel::command::kStatusFailed);
    EXPECT_EQ(command.err, asCommandLineLines(shown));
    EXPECT_EQ(filesUnder(both.game.wtf), wtf) << "neither changed anything";
}

TEST(FolderCareWords, ARestoreDone)
{
    BothFrontEnds both;
    both.keepACopy();
    const Message shown = both.restoreInWindow();
    EXPECT_EQ(shown.text, "Folder was restored.");
    // The message begins with the folder of the copies and may go on after it, so only the
    // beginning is compared.
    const std::string kept = "What it held before is kept in " + both.copies().string();
    EXPECT_EQ(shown.details.rfind(kept, 0), 0u) << shown.details;
    // The copy of what the window's restore replaced is the newest now.
    const auto command = both.run({"1"});
    EXPECT_EQ(command.invocation.status, kovrel::command::kStatusDone) << command.err;
    EXPECT_EQ(command.err, "");
    // Success goes to the ordinary output without the "kovrel: " prefix, with the same first words
    // as the window's message.
    EXPECT_EQ(command.out.rfind(shown.text + "\n" + kept, 0), 0u) << command.out;
    // Full circle: the window put the first configuration back and kept this one as the newest
    // copy, and the command line's restore of copy 1 returned it.
    EXPECT_EQ(readBytes(both.game.wtf / "Config.wtf"), "SET realmList \"written since\"\r\n");
}

}  // namespace
