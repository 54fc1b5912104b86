/*
 * Drives the options popup menu of a whole program started on a temporary settings file, and
 * checks what its commands do to the game folder, the settings file and the dialogs. Game prepares
 * the folder and the settings, which must be written before ProgramUnderTest is built on them.
 * ScriptedDialogs supplies the answers, the picked files and the handlers of modal windows, and
 * records the messages shown. A test triggers a menu action by its position and then compares that
 * record and the files on disk. Clearing, restoring and importing finish after the trigger has
 * returned, so their results are awaited with the QTRY macros.
 */
#include "client/pe_builder.h"
#include "maintenance/folder_clearing.h"
#include "support/main_window_fixture.h"
#include "support/scoped_environment.h"
#include "ui/kovrel_application.h"
#include "ui/options_menu.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

#include <condition_variable>
#include <mutex>

using namespace kovrel::testing;
using kovrel::ui::MessageAnswer;
using kovrel::ui::MessageButtons;
using kovrel::ui::MessageIcon;
namespace fs = std::filesystem;

namespace {

// The texts reach the scripted dialogs with their carriage returns still in them, so the expected
// ones hold "\r\r" too. displayText() turns such a pair into a blank line, which
// clearingTheCachePrefersCacheWdb checks.
const QString kConfirmWdb =
    QStringLiteral("In the WDB folder is stored the game cache. If you clear it, the game will try to create "
                   "it again, which may "
                   "cause a little data transmission rise when playing.\r\rAre you sure?");
const QString kConfirmWtf = QStringLiteral("In the WTF folder is stored all the game and addons "
                                           "configuration. This configuration will be lost.\r\rAre you "
                                           "sure?");
const QString kConfirmScreenshots =
    QStringLiteral("Really delete all ingame screenshots stored in the Screenshots folder?");
const QString kCleared = QStringLiteral("Folder was cleared.");
const QString kFailed = QStringLiteral("An error occured when deleting.");
const QString kNotFound = QStringLiteral("Path not found. Folder probably does not exist.");

// The actions come in menu order with separators counted, so a position used by a test is an index
// into the whole menu: 1 clears WDB, 4 is a separator, 7 restores WTF. A new item in the middle
// shifts the numbers used throughout this class.
QList<QAction*> menuItems(const ProgramUnderTest& program)
{
    return program.mainForm->popupMenu()->actions();
}

// A game folder and a settings file whose "wowpath" points into it; its
// screenshots go to a trash of its own.
struct Game {
    // Declared first because the constructor builds the data path from it. Members are destroyed
    // in reverse order, so the environment goes before the folder does.
    TempFolder folder;
    ScopedEnvironment environment;
    // The desktop trash lies under XDG_DATA_HOME, so pointing it into the temporary folder keeps
    // the test out of the user's own trash. Declaring Game before the program puts this in force
    // before the program starts.
    Game() { environment.set("XDG_DATA_HOME", (folder / "data").string()); }
    fs::path dir() const { return folder / "World of Warcraft"; }
    // Writes one server, "Realm", at a loopback address. Without a game path the wowpath key
    // stays, with an empty value. Wow.exe is named here but not created: a test that needs the
    // file writes it itself.
    void settings(bool withWowpath, const std::string& alt = {})
    {
        writeBytes(folder / "kovrel.ini",
                   "[main]\r\nwowpath=" + (withWowpath ? (dir() / "Wow.exe").string() : "") +
                       "\r\n[Realm]\r\nAddress=127.0.0.1:1\r\nAltPath=" + alt + "\r\n");
    }
};

}  // namespace

// QTest runs each private slot as a test. A slot ending in _data fills a table for the slot of the
// same name, which then runs once per row with a fresh Game and program, so rows cannot affect
// each other.
class OptionsTest : public QObject {
    Q_OBJECT

private slots:
    // Both rows get the alternative path as well, so the second one shows that it does not enable
    // the commands by itself: wowpath decides.
    void menuCommandsNeedAGamePath_data()
    {
        QTest::addColumn<bool>("wowpath");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("game path set") << true << true;
        QTest::newRow("only an alternative path") << false << false;
    }

    // Opens the menu by a click on its button, as the player does, and reads the enabled states
    // once it is visible. Items 1 to 3 and 7 follow the row; items 5, 6 and 9 to 12 must be
    // enabled in both rows.
    void menuCommandsNeedAGamePath()
    {
        QFETCH(bool, wowpath);
        QFETCH(bool, enabled);
        Game game;
        game.settings(wowpath, "/alt/Wow.exe");
        ProgramUnderTest program(game.folder / "kovrel.ini");
        QVERIFY(program.show());
        // The menu opens at the cursor, and a simulated click does not move the cursor to the
        // button. It is put at a known place first, far enough from the left edge for a menu
        // centred on it.
        QCursor::setPos(500, 300);
        QTest::mouseClick(program.find<QToolButton>("optbtn"), Qt::LeftButton);
        QMenu* menu = program.mainForm->popupMenu();
        QTRY_VERIFY(menu->isVisible());
        const auto items = menuItems(program);
        // The designed items, then below a separator the check of every server
        // and the cache's emptying at a switch, which need no game, the restore
        // of WTF, which does, and below another the client check (for the
        // selected server), import, export and the choice of Wine.
        QCOMPARE(items.size(), 13);
        // Item 0 is the heading "Additional options", so the commands that clear a folder are 1 to
        // 3.
        for (int i = 1; i < 4; ++i)
            QCOMPARE(items[i]->isEnabled(), enabled);
        QVERIFY(items[4]->isSeparator());
        QCOMPARE(items[5]->text(), QStringLiteral("Check every server"));
        QVERIFY(items[5]->isCheckable() && items[5]->isEnabled());
        QCOMPARE(items[6]->text(), QStringLiteral("Empty the cache when switching servers"));
        QVERIFY(items[6]->isCheckable() && items[6]->isEnabled());
        QCOMPARE(items[7]->text(), QStringLiteral("Restore WTF folder..."));
        QCOMPARE(items[7]->objectName(), QStringLiteral("restoreWtf"));
        QCOMPARE(items[7]->isEnabled(), enabled);
        QVERIFY(items[8]->isSeparator());
        QCOMPARE(items[9]->text(), QStringLiteral("Where the client looks..."));
        QCOMPARE(items[10]->text(), QStringLiteral("Import..."));
        QCOMPARE(items[11]->text(), QStringLiteral("Export..."));
        for (int i = 9; i < 12; ++i)
            QVERIFY(items[i]->isEnabled());
        QCOMPARE(items[12]->text(), QStringLiteral("Wine..."));
        QVERIFY(items[12]->isEnabled());
        // The menu's top edge is at the cursor, centred on it.
        QCOMPARE(menu->geometry().top(), QCursor::pos().y());
        // QRect::center() rounds down, so an even width may be one pixel off: a menu 200 wide with
        // its left edge at 400 ends at 599 and gives 499 for a cursor at 500.
        QVERIFY(qAbs(menu->geometry().center().x() - QCursor::pos().x()) <= 1);
        menu->close();
    }

    // Calls the drawing function directly on an image, with no menu or window, and judges the
    // result by its pixels.
    void theHeaderIsDrawnWhiteOnBlue()
    {
        QImage image(200, 24, QImage::Format_RGB32);
        // Black differs from the item's blue, so a pixel still black afterwards was not painted
        // over, as the one at x = 5, left of the item, must be.
        image.fill(Qt::black);
        {
            // The block destroys the painter, which ends the painting before the image is read.
            QPainter painter(&image);
            painter.setFont(QFont(QStringLiteral("Arial"), 9));
            kovrel::ui::OptionsMenu::DalsiMoznostiDrawItem(painter, QRect(10, 2, 180, 20),
                                                           QStringLiteral("Additional options"));
        }
        // QRect(10, 2, 180, 20) covers x from 10 to 189 and y from 2 to 21, so these two pixels
        // are its first and last corners.
        QCOMPARE(image.pixelColor(10, 2), QColor(0, 100, 200));
        QCOMPARE(image.pixelColor(189, 21), QColor(0, 100, 200));
        QCOMPARE(image.pixelColor(5, 12), QColor(Qt::black));  // nothing outside the item
        // Light text, centred: the box of the text's pixels has the item's middle at its own.
        QRect text;
        // The blue background has no red and white has 255, so a red value above 128 picks out the
        // letters and the brighter half of their smoothed edges. Each such pixel widens the box,
        // which starts out empty.
        for (int y = 2; y < 22; ++y)
            for (int x = 10; x < 190; ++x)
                if (image.pixelColor(x, y).red() > 128)
                    text |= QRect(x, y, 1, 1);
        // With no text drawn the box keeps a width of 0 and fails here, before its centre is
        // looked at. The expected centre is the item's: 10 + 180 / 2 = 100 across and 2 + 20 / 2 =
        // 12 down. The height gets more tolerance because letters reach unevenly above and below
        // the middle.
        QVERIFY(text.width() > 60);
        QVERIFY2(qAbs(text.center().x() - 100) <= 2, qPrintable(QString::number(text.center().x())));
        QVERIFY2(qAbs(text.center().y() - 12) <= 3, qPrintable(QString::number(text.center().y())));
    }

    // Both places for the cache exist here, and the command must empty Cache/WDB and leave the
    // plain WDB folder as it was. The row "WDB only" of the next test covers a game without
    // Cache/WDB.
    void clearingTheCachePrefersCacheWdb()
    {
        Game game;
        writeBytes(game.dir() / "Cache" / "WDB" / "enUS" / "itemcache.wdb", "x");
        writeBytes(game.dir() / "WDB" / "old.wdb", "kept");
        game.settings(true);
        ScriptedDialogs dialogs;
        // One answer is enough for two messages: it goes to the confirmation, and the second
        // message just gives the result.
        dialogs.answers = {MessageAnswer::Yes};
        ProgramUnderTest program(game.folder / "kovrel.ini");
        QVERIFY(program.show());
        menuItems(program)[1]->trigger();

        // The clearing does not run on the window's thread, so the second message comes in through
        // the event loop. The fields are compared after this wait because messages[1] does not
        // exist earlier.
        QTRY_COMPARE(dialogs.messages.size(), size_t(2));
        QCOMPARE(dialogs.messages[0].caption, QStringLiteral("Confirmation"));
        QCOMPARE(dialogs.messages[0].text, kConfirmWdb);
        QCOMPARE(dialogs.messages[0].buttons, MessageButtons::YesNo);
        QCOMPARE(dialogs.messages[0].icon, MessageIcon::Question);
        QCOMPARE(dialogs.messages[1].caption, QStringLiteral("Information"));
        QCOMPARE(dialogs.messages[1].text, kCleared);
        QCOMPARE(dialogs.messages[1].icon, MessageIcon::Information);
        QVERIFY(fs::is_empty(game.dir() / "Cache" / "WDB"));
        QCOMPARE(readBytes(game.dir() / "WDB" / "old.wdb"), std::string("kept"));
        QCOMPARE(kovrel::ui::displayText(kConfirmWtf).count(QStringLiteral("\n\n")), 1);
    }

    // "item" is a position in the menu and "folder" a name inside the game folder; the
    // confirmation tells which command was really reached.
    void eachCommandClearsItsFolder_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("confirmation");
        QTest::newRow("WDB only") << 1 << "WDB" << kConfirmWdb;
        QTest::newRow("WTF") << 2 << "WTF" << kConfirmWtf;
        QTest::newRow("Screenshots") << 3 << "Screenshots" << kConfirmScreenshots;
    }

    // Triggers the same command twice in one program, refused and then accepted, so a refusal must
    // leave the files alone and the command ready for another try.
    void eachCommandClearsItsFolder()
    {
        QFETCH(int, item);
        QFETCH(QString, folder);
        QFETCH(QString, confirmation);
        Game game;
        const fs::path target = game.dir() / folder.toStdString();
        writeBytes(target / "sub" / "file", "x");
        writeBytes(game.dir() / "Wow.exe", "MZ");
        game.settings(true);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(game.folder / "kovrel.ini");
        QVERIFY(program.show());

        // No answer is queued yet, and the scripted dialogs then answer No. Nothing is started, so
        // the texts can be compared at once.
        menuItems(program)[item]->trigger();  // answered No
        QCOMPARE(dialogs.texts(), QStringList{confirmation});
        QVERIFY(fs::exists(target / "sub" / "file"));

        dialogs.answers = {MessageAnswer::Yes};
        menuItems(program)[item]->trigger();
        QTRY_COMPARE(dialogs.texts().last(), kCleared);
        // is_empty() throws for a path that does not exist, so this also requires that the folder
        // itself stays and loses just its contents.
        QVERIFY(fs::is_empty(target));
        QVERIFY(fs::exists(game.dir() / "Wow.exe"));
    }

    // Clears WTF with item 2 and brings it back with item 7. The file lies several folders deep,
    // so the copy has to keep the tree and not just the top level.
    void restoreWtfPutsBackTheCopyTheClearingKept()
    {
        Game game;
        writeBytes(game.dir() / "WTF" / "Account" / "NAME" / "SavedVariables" / "Addon.lua", "saved = 1\n");
        writeBytes(game.dir() / "Wow.exe", "MZ");
        game.settings(true);
        ScriptedDialogs dialogs;
        dialogs.answers = {MessageAnswer::Yes};
        ProgramUnderTest program(game.folder / "kovrel.ini");
        QVERIFY(program.show());
        menuItems(program)[2]->trigger();
        QTRY_COMPARE(dialogs.texts().last(), kCleared);
        // Compared by its beginning, since the rest depends on the temporary folder.
        QVERIFY(dialogs.messages.back().details.startsWith(QStringLiteral("A copy is kept in ")));
        QVERIFY(fs::is_empty(game.dir() / "WTF"));

        // Picks the first copy offered. One clearing has been made, so the list must hold exactly
        // one entry.
        dialogs.choices = {0};
        menuItems(program)[7]->trigger();
        QCOMPARE(dialogs.choicesAsked.size(), std::size_t{1});
        QCOMPARE(dialogs.choicesAsked[0].size(), 1);
        QTRY_COMPARE(dialogs.texts().last(), QStringLiteral("Folder was restored."));
        QCOMPARE(readBytes(game.dir() / "WTF" / "Account" / "NAME" / "SavedVariables" / "Addon.lua"),
                 std::string("saved = 1\n"));
    }

    // Covers two ways to fail: Screenshots was never created, and WTF can be cleared just in part.
    // In the second case the file under .kept stays, Config.wtf beside it is gone, and the result
    // is still reported as an error.
    void missingFoldersAndFailuresAreReported()
    {
        Game game;
        writeBytes(game.dir() / "WTF" / "Account" / ".kept" / "config.wtf", "x");
        writeBytes(game.dir() / "WTF" / "Config.wtf", "x");
        game.settings(true);
        ScriptedDialogs dialogs;
        dialogs.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
        ProgramUnderTest program(game.folder / "kovrel.ini");
        QVERIFY(program.show());

        // A missing folder is reported before trigger() returns, so a plain comparison will do;
        // the WTF clearing below has to be waited for.
        menuItems(program)[3]->trigger();
        QCOMPARE(dialogs.texts().last(), kNotFound);
        QCOMPARE(dialogs.messages.back().caption, QStringLiteral("Error"));
        QCOMPARE(dialogs.messages.back().icon, MessageIcon::Error);

        menuItems(program)[2]->trigger();
        QTRY_COMPARE(dialogs.texts().last(), kFailed);
        QCOMPARE(dialogs.messages.back().caption, QStringLiteral("Error"));
        QVERIFY(fs::exists(game.dir() / "WTF" / "Account" / ".kept" / "config.wtf"));
        QVERIFY(!fs::exists(game.dir() / "WTF" / "Config.wtf"));
    }

    // The server's alternative path wins over wowpath, and the folder is taken from the path's
    // text: alt/Wow.exe leads to alt/WTF although neither Wow.exe exists here. The WTF folder
    // beside wowpath must keep its file.
    void theAlternativePathChoosesTheGameFolder()
    {
        Game game;
        writeBytes(game.dir() / "WTF" / "main.wtf", "kept");
        writeBytes(game.folder / "alt" / "WTF" / "alt.wtf", "x");
        game.settings(true, (game.folder / "alt" / "Wow.exe").string());
        ScriptedDialogs dialogs;
        dialogs.answers = {MessageAnswer::Yes};
        ProgramUnderTest program(game.folder / "kovrel.ini");
        QVERIFY(program.show());
        menuItems(program)[2]->trigger();
        QTRY_COMPARE(dialogs.texts().last(), kCleared);
        QVERIFY(fs::is_empty(game.folder / "alt" / "WTF"));
        QCOMPARE(readBytes(game.dir() / "WTF" / "main.wtf"), std::string("kept"));
    }

    // Puts a wrapper around the real clearing that stops the walk at a known point, so that the
    // state during a clearing can be checked without relying on timing. The first walk is held,
    // released and left to finish; the second is held, released and then overtaken by the closing
    // of the window.
    void theCommandsWaitWhileAClearingRunsAndClosingStopsIt()
    {
        Game game;
        writeBytes(game.dir() / "WDB" / "a" / "file", "x");
        writeBytes(game.dir() / "WDB" / "b" / "file", "x");
        writeBytes(game.dir() / "Wow.exe", "MZ");
        game.settings(true);
        // The walk, held at its first subfolder until the test lets it go.
        struct Gate {
            // Guards both flags, which the walk's thread and the test's thread read and write.
            std::mutex mutex;
            std::condition_variable changed;
            // Set by the walk when it gets to a subfolder; waitReached waits for it.
            bool reached = false;
            // Set by release() and left true, so the walk is held at its first subfolder and
            // passes the second without stopping.
            bool open = false;
        };
        // Shared, because the lambdas are copied into the program and the gate must last as long
        // as the last of them.
        auto gate = std::make_shared<Gate>();
        const auto heldClear = [gate](const fs::path& folder, const kovrel::maintenance::Progress& progress) {
            return kovrel::maintenance::clearFolderContents(folder, progress, [gate](const fs::path&) {
                std::unique_lock lock(gate->mutex);
                gate->reached = true;
                gate->changed.notify_all();
                // The flag is tested before waiting and after each wake-up, so a release that came
                // early is not missed. The limit of 10 seconds lets the walk go on when a failed
                // check leaves the test before release().
                gate->changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate->open; });
            });
        };
        // Blocks the test's own thread, which is the window's, so it can succeed just when the
        // walk runs on another one. After 10 seconds without the walk it returns false and the
        // check around it fails.
        const auto waitReached = [gate] {
            std::unique_lock lock(gate->mutex);
            return gate->changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate->reached; });
        };
        const auto release = [gate] {
            std::lock_guard lock(gate->mutex);
            gate->open = true;
            gate->changed.notify_all();
        };
        ScriptedDialogs dialogs;
        dialogs.answers = {MessageAnswer::Yes};
        // Held by a pointer so that the test can destroy the program itself and read the settings
        // file afterwards. heldClear stands in for the clearing that the menu commands run.
        auto program = std::make_unique<ProgramUnderTest>(game.folder / "kovrel.ini", 4000,
                                                          kovrel::probe::ProbeSeams{}, heldClear);
        QVERIFY(program->show());
        QVERIFY(program->button("playbtn")->isEnabled());

        menuItems(*program)[1]->trigger();
        QVERIFY(waitReached());
        // The window stays live; what would touch the game folder waits.
        QMenu* menu = program->mainForm->popupMenu();
        // The signal a menu sends before it opens brings the items' enabled states up to date;
        // sending it by hand does so without showing the menu.
        emit menu->aboutToShow();
        QVERIFY(!menuItems(*program)[2]->isEnabled());
        for (const char* name : {"playbtn", "rembtn", "editbtn"})
            QVERIFY2(!program->button(name)->isEnabled(), name);
        QVERIFY(program->button("addbtn")->isEnabled());
        // The walk is still held, so the confirmation has been shown but no result.
        QCOMPARE(dialogs.texts(), QStringList{kConfirmWdb});

        release();
        // Waiting runs the event loop, which brings in the walk's result. After that the play
        // button and the menu items must be enabled again.
        QTRY_COMPARE(dialogs.texts(), (QStringList{kConfirmWdb, kCleared}));
        QVERIFY(fs::is_empty(game.dir() / "WDB"));
        QVERIFY(program->button("playbtn")->isEnabled());
        emit menu->aboutToShow();
        QVERIFY(menuItems(*program)[2]->isEnabled());

        // Closing the window during a walk stops it and reports nothing.
        writeBytes(game.dir() / "WDB" / "a" / "file", "x");
        writeBytes(game.dir() / "WDB" / "b" / "file", "x");
        {
            // Both flags are still true from the first walk. Left so, waitReached would return at
            // once and the second walk would not be held.
            std::lock_guard lock(gate->mutex);
            gate->reached = gate->open = false;
        }
        dialogs.messages.clear();
        dialogs.answers = {MessageAnswer::Yes};
        menuItems(*program)[1]->trigger();
        QVERIFY(waitReached());
        // Released before closing, since close() waits for the walk on this thread; with the gate
        // shut it would sit there until the walk's 10 seconds ran out.
        release();
        program->mainForm->close();
        QVERIFY(!program->mainForm->isVisible());
        // The walk has ended (closing waited for it); a result it posted would show now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.texts(), QStringList{kConfirmWdb});
        // Game::settings wrote no FullInfo key, so finding it in the file shows that the program
        // still saved its own settings when closed during a clearing.
        program.reset();
        QVERIFY(readBytes(game.folder / "kovrel.ini").find("FullInfo=0") != std::string::npos);
    }

    // The check window for a 3.3.5 client: one row per place, the stale one
    // marked, and "Make them right" writes them without starting the game.
    void whereTheClientLooksShowsThePlacesAndMakesThemRight()
    {
        Game game;
        kovrel::testing::PeOptions pe;
        writeBytes(game.dir() / "Wow.exe", kovrel::testing::buildPe(pe).bytes);
        // This file already names the server's address and the next one does not, which gives one
        // row that is right and one that is stale.
        writeBytes(game.dir() / "realmlist.wtf", "set realmlist 127.0.0.1:1");
        writeBytes(game.dir() / "Data" / "enUS" / "realmlist.wtf", "set realmlist old.example.org");
        game.settings(true);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(game.folder / "kovrel.ini");
        QVERIFY(program.show());
        QStringList before, after;
        // Both start as the opposite of what is expected, so the checks below fail if the window
        // never opens and the function set in dialogs.modal is not run.
        bool fixEnabledBefore = false, fixEnabledAfter = true;
        QString title;
        // Works the window while it exists and copies out what it showed; the comparisons follow
        // after it has closed.
        dialogs.modal = [&](QDialog& dialog) {
            title = dialog.windowTitle();
            auto* places = dialog.findChild<QTreeWidget*>(QStringLiteral("places"));
            auto* fix = dialog.findChild<QPushButton*>(QStringLiteral("fixbtn"));
            // Joins a row's four columns with "|", so one string compares the whole row. An empty
            // third column shows as "||".
            const auto rows = [places] {
                QStringList shown;
                for (int row = 0; row < places->topLevelItemCount(); ++row) {
                    const QTreeWidgetItem* item = places->topLevelItem(row);
                    shown << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') +
                                 item->text(2) + QLatin1Char('|') + item->text(3);
                }
                return shown;
            };
            before = rows();
            fixEnabledBefore = fix->isEnabled();
            QTest::mouseClick(fix, Qt::LeftButton);
            after = rows();
            fixEnabledAfter = fix->isEnabled();
            return int(QDialog::Accepted);
        };
        menuItems(program)[9]->trigger();
        QCOMPARE(title, QStringLiteral("Where the client looks"));
        QCOMPARE(before, (QStringList{QStringLiteral("realmlist.wtf|127.0.0.1:1||points here"),
                                      QStringLiteral("Data/enUS/realmlist.wtf|old.example.org|Used|stale")}));
        QVERIFY(fixEnabledBefore);
        QCOMPARE(after,
                 (QStringList{QStringLiteral("realmlist.wtf|127.0.0.1:1||points here"),
                              QStringLiteral("Data/enUS/realmlist.wtf|127.0.0.1:1|Used|points here")}));
        QVERIFY(!fixEnabledAfter);
        // Writing the places neither asks nor reports anything; the changed rows are the answer.
        QVERIFY(dialogs.messages.empty());
        QCOMPARE(readBytes(game.dir() / "Data" / "enUS" / "realmlist.wtf"),
                 std::string("set realmlist 127.0.0.1:1"));
        QVERIFY(program.mainForm->isVisible());
    }

    void importAndExportAskForAFile()
    {
        Game game;
        game.settings(true);
        // Gives the server both a name, in the "# Name:" line, and an address, so the import has
        // no need to ask for either.
        writeBytes(game.folder / "list.txt", "# Name: Shared\nset realmlist shared.example.org\n");
        ScriptedDialogs dialogs;
        ProgramUnderTest program(game.folder / "kovrel.ini");
        QVERIFY(program.show());
        dialogs.pickedFiles.push_back(QString::fromStdString((game.folder / "list.txt").string()));
        menuItems(program)[10]->trigger();
        // The list is read off the window's thread; it shows once it is written.
        QTRY_COMPARE(program.list()->count(), 2);
        // The imported server becomes the selected one, next to the "Realm" the settings began
        // with.
        QCOMPARE(program.mainForm->currentServer().name, std::string("Shared"));
        // Queued after the import has used the first file, so each question finds its own path.
        // The export has written its file when trigger() returns.
        dialogs.pickedFiles.push_back(QString::fromStdString((game.folder / "out.txt").string()));
        menuItems(program)[11]->trigger();
        QCOMPARE(dialogs.fileQuestions.size(), std::size_t(2));
        QVERIFY(!dialogs.fileQuestions[0].forSaving);
        QVERIFY(dialogs.fileQuestions[1].forSaving);
        QVERIFY(readBytes(game.folder / "out.txt").find("set realmlist shared.example.org") !=
                std::string::npos);
    }

    // Just below "Check every server": checked as the settings say, and
    // choosing it turns it on or off in the settings at once.
    void emptyingTheCacheAtASwitchIsCheckedFromTheSettingsAndSaved_data()
    {
        // "main" is pasted as it stands into the [main] section and brings its own line end; an
        // empty one leaves the key out, which must count as off.
        QTest::addColumn<QByteArray>("main");
        QTest::addColumn<bool>("checked");
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("on") << QByteArray("ClearCacheOnSwitch=1\r\n") << true;
        QTest::newRow("off") << QByteArray("ClearCacheOnSwitch=0\r\n") << false;
    }

    void emptyingTheCacheAtASwitchIsCheckedFromTheSettingsAndSaved()
    {
        QFETCH(QByteArray, main);
        QFETCH(bool, checked);
        Game game;
        // Written here because Game::settings has no place for a further key in [main].
        writeBytes(game.folder / "kovrel.ini",
                   "[main]\r\nwowpath=\r\n" + main.toStdString() + "[Realm]\r\nAddress=127.0.0.1:1\r\n");
        ProgramUnderTest program(game.folder / "kovrel.ini");
        QVERIFY(program.show());
        auto* item = program.mainForm->findChild<QAction*>(QStringLiteral("clearCacheOnSwitch"));
        QVERIFY(item);
        QCOMPARE(menuItems(program).indexOf(item),
                 menuItems(program).indexOf(
                     program.mainForm->findChild<QAction*>(QStringLiteral("checkEveryServer"))) +
                     1);
        QVERIFY(item->isCheckable());
        QCOMPARE(item->text(), QStringLiteral("Empty the cache when switching servers"));
        QCursor::setPos(500, 300);
        QMenu* menu = program.mainForm->popupMenu();
        QTest::mouseClick(program.find<QToolButton>("optbtn"), Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(item->isChecked(), checked);
        menu->close();

        // Triggering a checkable action flips it. The line expected in the file is therefore the
        // opposite of the start: a row that began checked must now read ClearCacheOnSwitch=0. It
        // is read without waiting, as the change is saved at once.
        item->trigger();
        QCOMPARE(item->isChecked(), !checked);
        const std::string saved = readBytes(game.folder / "kovrel.ini");
        const std::string line = std::string("ClearCacheOnSwitch=") + (checked ? "0" : "1");
        QVERIFY2(saved.find(line) != std::string::npos, saved.c_str());
        // The first program is finished before a second one opens the same file.
        program.finish();
        // Opened again, the menu shows what was saved.
        ProgramUnderTest again(game.folder / "kovrel.ini");
        QVERIFY(again.show());
        auto* shown = again.mainForm->findChild<QAction*>(QStringLiteral("clearCacheOnSwitch"));
        QTest::mouseClick(again.find<QToolButton>("optbtn"), Qt::LeftButton);
        QTRY_VERIFY(again.mainForm->popupMenu()->isVisible());
        QCOMPARE(shown->isChecked(), !checked);
        again.mainForm->popupMenu()->close();
    }

    // "menu 2" stands for the menu item at position 2, TMainForm and TAddForm for a window's
    // title, and other names for the widget with that object name. The "&" before a shortcut
    // letter is part of the text compared.
    void englishCaptionsAfterStartUp_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption");
        const std::pair<const char*, const char*> table[] = {
            {"addbtn", "&Add server..."},
            {"rembtn", "Rem&ove"},
            {"editbtn", "&Edit..."},
            {"pathbtn", "Cha&nge..."},
            {"playbtn", "&Play!"},
            {"wowcestal", "Path to WoW:"},
            {"GroupBox1", "Server"},
            {"Label1", "Status:"},
            {"wowadresal", "Server adress"},
            {"prell", "Preloader/C-D"},
            {"popisl", "Server comments:"},
            {"altl", "Alternative WoW location:"},
            {"menu 0", "Additional options"},
            {"menu 1", "Clear WDB folder"},
            {"menu 2", "Clear WTF folder"},
            {"menu 3", "Clear Screenshots folder"},
            {"TAddForm", "Add/Edit server..."},
            {"btnadd", "&Add"},
            {"servname", "Server name:"},
            {"servaddr", "Server adress:"},
            {"servpop", "Server comments:"},
            {"btnstorno", "&Cancel"},
            {"ChPreloader", "&Uses preloader/C-D"},
            {"ChAltPath", "Alternative WoW location:"},
            {"btnsetprel", "&Search..."},
            {"btnsetaltpath", "&Search..."},
            {"TMainForm", "Kovrel 1.04"},
            {"prelpathl", "Preloader/C-D:"},
        };
        for (const auto& [control, caption] : table)
            QTest::newRow(control) << QString::fromLatin1(control) << QString::fromUtf8(caption);
    }

    // Builds the program without a settings file and without showing it, so the captions have to
    // be in place as soon as it is constructed.
    void englishCaptionsAfterStartUp()
    {
        QFETCH(QString, control);
        QFETCH(QString, caption);
        TempFolder folder;
        ProgramUnderTest program(folder / "kovrel.ini");
        // Stays empty when no widget of a known kind has the name, and the comparison then fails.
        // For a menu row mid(5) cuts off "menu ", so "menu 2" reads item 2. Check boxes are found
        // with the buttons, since both are QAbstractButton.
        QString shown;
        if (control.startsWith(QLatin1String("menu ")))
            shown = menuItems(program)[control.mid(5).toInt()]->text();
        else if (control == QLatin1String("TMainForm"))
            shown = program.mainForm->windowTitle();
        else if (control == QLatin1String("TAddForm"))
            shown = program.addForm->windowTitle();
        else if (auto* button = program.find<QAbstractButton>(control.toLatin1().constData()))
            shown = button->text();
        else if (auto* label = program.find<QLabel>(control.toLatin1().constData()))
            shown = label->text();
        else if (auto* box = program.find<QGroupBox>(control.toLatin1().constData()))
            shown = box->title();
        QCOMPARE(shown, caption);
    }
};

KOVREL_TEST_MAIN(OptionsTest)
#include "options_test.moc"
