/*
 * Drives the main window through real clicks and keys against a settings file in a temporary
 * folder, then checks the widgets, the dialogs asked for and the exact bytes left on disk. A test
 * writes kovrel.ini first if it needs one, builds the program on that path and calls show(),
 * because showing gives the server list the focus and that loads the selected server. Where a
 * dialog or message is expected, a ScriptedDialogs object made before the program supplies the
 * answers and records the questions. Part of the state is saved when the program is destroyed, so
 * some tests end its scope before they read the file.
 */
#include "support/main_window_fixture.h"
#include "ui/kovrel_application.h"

#include <QLineEdit>
#include <QSignalSpy>

#include "support/file_size_limit.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kovrel::testing;
namespace fs = std::filesystem;

namespace {

// The first server has an empty Preloader and AltPath and the second has both set, so the detail
// labels read "No" for one and "Yes" for the other. There is no FullInfo key, which makes the
// window start with its detail panel closed. [main] holds settings and is not counted as a server.
const char kTwoServers[] =
    "[main]\r\nwowpath=/games/wow/Wow.exe\r\n"
    "[First realm]\r\nAddress=127.0.0.1:1\r\nPreloader=\r\nAltPath=\r\nComments=first comment\r\n"
    "[Second realm]\r\nAddress=127.0.0.1:2\r\nPreloader=/games/pre.exe\r\nAltPath=/alt/Wow.exe\r\n"
    "Comments=second comment\r\n";

// The result of the lookup is dereferenced unchecked, so the name has to be that of a button in
// the window.
bool enabled(const ProgramUnderTest& program, const char* name)
{
    return program.button(name)->isEnabled();
}

}  // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first, to supply the
// rows for its namesake. In a test the folder and the scripted dialogs are declared before the
// program: locals are destroyed in reverse order, and the program still writes its settings file
// while it is being destroyed.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Covers both moments at which a missing settings file is written: start-up creates [main]
    // with an empty wowpath, and the end of the program adds FullInfo.
    void firstStartWithoutSettingsFile()
    {
        TempFolder folder;
        const auto ini = folder / "kovrel.ini";
        {
            ProgramUnderTest program(ini);
            QVERIFY(program.show());
            QCOMPARE(program.list()->count(), 0);
            QVERIFY(selectedRows(*program.list()).isEmpty());
            QCOMPARE(program.label("wowcesta")->text(), QString());
            for (const char* detail : {"wowadresa", "popis", "prel", "alt"})
                QCOMPARE(program.label(detail)->text(), QString());
            QCOMPARE(program.status()->text(), QStringLiteral("Connecting - N/A"));
            // The grey is set in the label's palette, so the test reads the colour role and not a
            // rendered pixel.
            QCOMPARE(program.status()->palette().color(QPalette::WindowText), QColor(128, 128, 128));
            QVERIFY(enabled(program, "addbtn"));
            QVERIFY(enabled(program, "pathbtn"));
            QVERIFY(!enabled(program, "rembtn"));
            QVERIFY(!enabled(program, "editbtn"));
            QVERIFY(!enabled(program, "playbtn"));
            // Read while the program still runs: FullInfo is not there yet.
            QCOMPARE(readBytes(ini), std::string("[main]\r\nwowpath=\r\n"));
        }
        // The block above has destroyed the program, which appended the panel state; 0 stands for
        // the closed panel.
        QCOMPARE(readBytes(ini), std::string("[main]\r\nwowpath=\r\nFullInfo=0\r\n"));
    }

    // Selecting a row and loading its server are two steps. The constructor does the first, and
    // the focus that comes with show() does the second, so the checks before and after show() must
    // keep their order.
    void firstServerIsLoadedWhenTheListGainsTheFocus()
    {
        TempFolder folder;
        writeBytes(folder / "kovrel.ini", kTwoServers);
        ProgramUnderTest program(folder / "kovrel.ini");
        QCOMPARE(selectedRows(*program.list()).size(), 1);
        QCOMPARE(selectedRows(*program.list()).first().row(), 0);
        QCOMPARE(program.mainForm->currentServer().name, std::string());  // not loaded before the focus
        QCOMPARE(program.label("wowcesta")->text(), QStringLiteral("/games/wow/Wow.exe"));

        QVERIFY(program.show());
        QCOMPARE(program.mainForm->currentServer().name, std::string("First realm"));
        QCOMPARE(program.label("wowadresa")->text(), QStringLiteral("127.0.0.1:1"));
        QCOMPARE(program.label("popis")->text(), QStringLiteral("first comment"));
        QCOMPARE(program.label("prel")->text(), QStringLiteral("No"));
        QCOMPARE(program.label("alt")->text(), QStringLiteral("No"));
        for (const char* name : {"addbtn", "rembtn", "editbtn", "pathbtn", "playbtn"})
            QVERIFY2(enabled(program, name), name);
    }

    void clickAndKeysSelectAnotherServer()
    {
        TempFolder folder;
        writeBytes(folder / "kovrel.ini", kTwoServers);
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());

        // A click while another control has the focus: the focus runs the
        // handler for the old entry, the click for the new one.
        program.button("addbtn")->setFocus();
        // Row 1 is "Second realm"; its rectangle is taken after show(), when the list has been
        // laid out.
        const QRect second = rowRect(*program.list(), 1);
        QTest::mouseClick(program.list()->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(program.mainForm->currentServer().name, std::string("Second realm"));
        QCOMPARE(program.label("prel")->text(), QStringLiteral("Yes"));
        QCOMPARE(program.label("alt")->text(), QStringLiteral("Yes"));
        QCOMPARE(program.label("popis")->text(), QStringLiteral("second comment"));

        QTest::keyClick(program.list(), Qt::Key_Up);
        QCOMPARE(program.mainForm->currentServer().name, std::string("First realm"));
        // A letter key uses the list's type-ahead search: S jumps from "First realm" to the entry
        // that begins with it, and the server has to be loaded just as after a click or an arrow
        // key.
        QTest::keyClick(program.list(), Qt::Key_S);
        QCOMPARE(program.mainForm->currentServer().name, std::string("Second realm"));
    }

    // The test relies on /games/wow/Wow.exe not existing on the machine. The message about it
    // shows that Enter went as far as the Play action without starting a program.
    void enterInTheListPressesPlay()
    {
        TempFolder folder;
        writeBytes(folder / "kovrel.ini", kTwoServers);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        QTest::keyClick(program.list(), Qt::Key_Return);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("/games/wow/Wow.exe does not exist!")});
    }

    // The rows cover the game path and the address, leaving out one at a time. The missing
    // selection is tested in the body, for each row.
    void playNeedsSelectionAddressAndGamePath_data()
    {
        QTest::addColumn<QString>("wowpath");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("playEnabled");
        QTest::newRow("all set") << "/games/Wow.exe"
                                 << "127.0.0.1" << true;
        QTest::newRow("no game path") << ""
                                      << "127.0.0.1" << false;
        QTest::newRow("no address") << "/games/Wow.exe"
                                    << "" << false;
    }

    // With a server selected, Remove and Edit stay enabled whatever the row leaves empty; without
    // a selection they go grey together with Play, while Add and the path button need none.
    void playNeedsSelectionAddressAndGamePath()
    {
        QFETCH(QString, wowpath);
        QFETCH(QString, address);
        QFETCH(bool, playEnabled);
        TempFolder folder;
        writeBytes(folder / "kovrel.ini", "[main]\r\nwowpath=" + wowpath.toStdString() +
                                              "\r\n[Realm]\r\nAddress=" + address.toStdString() + "\r\n");
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        QCOMPARE(enabled(program, "playbtn"), playEnabled);
        QVERIFY(enabled(program, "rembtn"));
        QVERIFY(enabled(program, "editbtn"));

        // The selection is cleared first, then a click into the empty part of the list and a key
        // that moves nothing send the window events while no row is selected. Its buttons are
        // checked after those events, not straight after clearSelection().
        program.list()->clearSelection();
        QTest::mouseClick(program.list()->viewport(), Qt::LeftButton, {},
                          QPoint(5, 120));  // below the entries
        QTest::keyClick(program.list(), Qt::Key_Shift);
        QVERIFY(!enabled(program, "playbtn"));
        QVERIFY(!enabled(program, "rembtn"));
        QVERIFY(!enabled(program, "editbtn"));
        QVERIFY(enabled(program, "addbtn"));
        QVERIFY(enabled(program, "pathbtn"));
        QCOMPARE(program.label("wowadresa")->text(), QString());
        QCOMPARE(program.mainForm->currentServer().name, std::string("Realm"));  // kept once loaded
    }

    // The four starts form a chain through the same file: closed and toggled gives FullInfo=1,
    // open and left alone keeps 1, open and toggled gives 0, and the last start finds the panel
    // closed again.
    void detailPanelStatePersistsAcrossStarts()
    {
        TempFolder folder;
        const auto ini = folder / "kovrel.ini";
        writeBytes(ini, kTwoServers);
        // One call is one whole life of the program. It is destroyed when the lambda returns, so
        // the file read after the call holds what was saved at the end. The heights 293 and 400
        // stand for the closed and the open panel, and the other expected positions follow from
        // that choice.
        const auto start = [&](int expectedHeight, bool toggle) {
            ProgramUnderTest program(ini);
            QVERIFY(program.show());
            QCOMPARE(program.mainForm->height(), expectedHeight);
            QCOMPARE(program.label("popis")->isVisible(), expectedHeight == 400);
            QCOMPARE(program.button("playbtn")->y(), expectedHeight == 400 ? 370 : 262);
            QCOMPARE(program.find("GroupBox1")->height(), expectedHeight == 400 ? 168 : 41);
            QVERIFY(program.status()->isVisible());
            if (toggle)
                QTest::mouseClick(program.find<QToolButton>("downbtn"), Qt::LeftButton);
        };
        start(293, true);
        QVERIFY(readBytes(ini).find("FullInfo=1\r\n") != std::string::npos);
        start(400, false);
        QVERIFY(readBytes(ini).find("FullInfo=1\r\n") != std::string::npos);
        start(400, true);
        QVERIFY(readBytes(ini).find("FullInfo=0\r\n") != std::string::npos);
        start(293, false);
    }

    // MinimizeCaption measures with the label's own font and width, so the label comes from the
    // real window. The window need not be shown for that.
    void minimizeCaptionCutsWhatDoesNotFit()
    {
        TempFolder folder;
        ProgramUnderTest program(folder / "kovrel.ini");
        const QLabel& label = *program.label("wowadresa");
        const QFontMetrics metrics(label.font());
        // A text that fits comes back unchanged, without dots.
        QCOMPARE(kovrel::ui::TMainForm::MinimizeCaption(QStringLiteral("127.0.0.1:3724"), label),
                 QStringLiteral("127.0.0.1:3724"));

        const QString wide = QStringLiteral("logon.a-rather-long-server-name.example.org:3724");
        const QString shown = kovrel::ui::TMainForm::MinimizeCaption(wide, label);
        QVERIFY(shown.endsWith(QLatin1String("...")));
        // Taking off the three dots leaves the part of the text that was kept, which must be an
        // unbroken beginning of it.
        const QString kept = shown.chopped(3);
        QVERIFY(wide.startsWith(kept));
        QVERIFY(metrics.horizontalAdvance(shown) <= label.width());
        // One more character plus the dots would be wider than the label, so the cut is as late as
        // possible. Without this check a result of "..." alone would pass.
        QVERIFY(metrics.horizontalAdvance(wide.left(kept.size() + 1) + QStringLiteral("...")) >
                label.width());
        QVERIFY(label.alignment() & Qt::AlignRight);
    }

    void changingTheGamePath()
    {
        TempFolder folder;
        const auto ini = folder / "kovrel.ini";
        ScriptedDialogs dialogs;
        ProgramUnderTest program(ini);
        QVERIFY(program.show());

        // An empty optional answers the file dialog as if it had been cancelled; the file must
        // stay as start-up wrote it.
        dialogs.pickedFiles = {std::nullopt};
        QTest::mouseClick(program.button("pathbtn"), Qt::LeftButton);
        QCOMPARE(readBytes(ini), std::string("[main]\r\nwowpath=\r\n"));

        const QString deep =
            QStringLiteral("/home/player/games/world-of-warcraft-client/installation/folder/Wow.exe");
        dialogs.pickedFiles = {deep};
        QTest::mouseClick(program.button("pathbtn"), Qt::LeftButton);
        // The file gets the path in full; only the label shortens it. FullInfo is missing because
        // the program has not ended yet.
        QCOMPARE(readBytes(ini), "[main]\r\nwowpath=" + deep.toStdString() + "\r\n");
        const QString shown = program.label("wowcesta")->text();
        QVERIFY(shown.contains(QLatin1String("...")));
        // Unlike a server address, the path keeps its file name at the end, so the dots stand
        // somewhere before it. The result may take up to 255 pixels in the label's font.
        QVERIFY(shown.endsWith(QLatin1String("/Wow.exe")));
        QVERIFY(QFontMetrics(program.label("wowcesta")->font()).horizontalAdvance(shown) <= 255);
        // The cancelled dialog counts as a question too: index 0 is that one, index 1 the one that
        // picked the file.
        QCOMPARE(dialogs.fileQuestions.size(), size_t(2));
        QCOMPARE(dialogs.fileQuestions[1].filter, QStringLiteral("Spustitelné soubory (*.exe *.com *.bat)"));

        // The dialog offers the file set, to open in its folder, only while that
        // folder is there (file_dialog_test): this one never was.
        dialogs.pickedFiles = {std::nullopt};
        QTest::mouseClick(program.button("pathbtn"), Qt::LeftButton);
        QCOMPARE(dialogs.fileQuestions.back().lastFile, QString());
    }

    // The kind chooses what stands in the place of kovrel.ini, and the reason is the text expected
    // in the message's details.
    void unwritableSettingsAreReportedAndTheProgramGoesOn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("link under a regular file") << "link"
                                                   << "Not a directory";
        // Nobody writes into the FIFO: an ordinary open would block start-up for ever.
        QTest::newRow("FIFO") << "FIFO"
                              << "not a regular file";
    }

    void unwritableSettingsAreReportedAndTheProgramGoesOn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TempFolder folder;
        writeBytes(folder / "file", "x");
        const auto ini = folder / "kovrel.ini";
        // The link leads to a path below "file", which is a regular file and not a folder, so
        // opening it fails with "Not a directory" whatever the permissions are.
        if (kind == QLatin1String("link"))
            fs::create_symlink(folder / "file" / "kovrel.ini", ini);  // its target can never be created
        else
            QCOMPARE(::mkfifo(ini.c_str(), 0644), 0);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(ini);
        QVERIFY(program.show());
        QVERIFY(!dialogs.messages.empty());
        QCOMPARE(dialogs.messages.front().text, QString::fromStdString("Unable to write to " + ini.string()));
        QCOMPARE(dialogs.messages.front().details, reason);
        QCOMPARE(dialogs.messages.front().icon, kovrel::ui::MessageIcon::Error);
        QCOMPARE(dialogs.messages.front().caption, QStringLiteral("Kovrel 1.04"));

        // The start-up messages are dropped here, so the list compared below holds just the one
        // from the failed path change.
        dialogs.messages.clear();
        dialogs.pickedFiles = {QStringLiteral("/games/Wow.exe")};
        QTest::mouseClick(program.button("pathbtn"), Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList{QString::fromStdString("Unable to write to " + ini.string())});
        QVERIFY(program.mainForm->isVisible());
        // A save that put a new file in place of the old one would turn the FIFO into a regular
        // file; it must still be a FIFO after two failed writes.
        if (kind == QLatin1String("FIFO"))
            QVERIFY(fs::is_fifo(ini));
    }

    // A limit on file size stands in for a full disk: the write fails partway with an error of its
    // own, and the old settings must survive it.
    void aFullDiskIsNamedInTheError()
    {
        TempFolder folder;
        const auto ini = folder / "kovrel.ini";
        writeBytes(ini, kTwoServers);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(ini);
        QVERIFY(program.show());
        dialogs.pickedFiles = {QString(4000, QLatin1Char('p'))};
        {
            // The limit of 64 bytes is far below the 4000 characters of the picked path. It covers
            // only the click: start-up has already written its file, and the limit ends with the
            // block, before the program's final save.
            FileSizeLimit fullDisk(64);
            QTest::mouseClick(program.button("pathbtn"), Qt::LeftButton);
        }
        QCOMPARE(dialogs.texts(), QStringList{QString::fromStdString("Unable to write to " + ini.string())});
        QCOMPARE(dialogs.messages.front().details, QStringLiteral("File too large"));
        // The old content is there byte for byte, so the failed save neither cut the file short
        // nor left half of the new text in it.
        QCOMPARE(readBytes(ini), std::string(kTwoServers));
    }

    // The temporary file's name carries the number of the process that made it. To count as stale
    // it needs the number of a process that has ended, so the test starts one and lets it end.
    void aStaleTemporaryFileIsRemovedAtStartUp()
    {
        TempFolder folder;
        const auto ini = folder / "kovrel.ini";
        writeBytes(ini, kTwoServers);
        const pid_t ended = fork();
        if (ended == 0)
            _exit(0);
        QVERIFY(ended > 0);
        // Collects the child. Until then it would remain as a zombie and its number would still
        // belong to an existing process.
        waitpid(ended, nullptr, 0);
        // The name is a dot, the settings file's name, ".tmp-", the process number and a counter,
        // for example .kovrel.ini.tmp-4321-0.
        const auto stale = folder / (".kovrel.ini.tmp-" + std::to_string(ended) + "-0");
        writeBytes(stale, std::string(1 << 20, 'x'));
        ProgramUnderTest program(ini);
        QVERIFY(program.show());
        QVERIFY(!fs::exists(stale));
        QCOMPARE(program.list()->count(), 2);
    }

    // Follows one server whose name is not valid UTF-8 through loading, editing and removing. Its
    // bytes must come back unchanged each time, since a name converted to text and back would no
    // longer match its section.
    void serversWhoseNamesAreNotUtf8StayUsable()
    {
        TempFolder folder;
        const auto ini = folder / "kovrel.ini";
        // "Été" in an 8-bit encoding, and a name that differs only in non-ASCII letter case.
        const std::string latin1 = "\xC9t\xE9 realm";
        // The third section is "été" in UTF-8. It is there for the later "ÉTÉ", which differs from
        // it only in the case of the accented letters and the t.
        writeBytes(
            ini,
            "[main]\r\nwowpath=/games/Wow.exe\r\n[First]\r\nAddress=127.0.0.1:1\r\n[" + latin1 +
                "]\r\nAddress=127.0.0.1:2\r\nComments=old\r\n[\xC3\xA9t\xC3\xA9]\r\nAddress=127.0.0.1:3\r\n");
        ScriptedDialogs dialogs;
        ProgramUnderTest program(ini);
        QVERIFY(program.show());
        QCOMPARE(program.list()->count(), 3);
        // The focus is on the first entry, so one Down reaches row 1, the server with the 8-bit
        // name.
        program.list()->setFocus();
        QTest::keyClick(program.list(), Qt::Key_Down);
        QCOMPARE(program.mainForm->currentServer().name, latin1);
        QCOMPARE(program.label("wowadresa")->text(), QStringLiteral("127.0.0.1:2"));

        // Edited: it keeps its name's bytes and moves to the end.
        dialogs.modal = [&](QDialog&) {
            // Runs while the edit dialog is open, so its fields can be found and filled; the
            // returned code then closes it as if OK had been pressed.
            program.find<QLineEdit>("ServPopEdit")->setText(QStringLiteral("edited"));
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(program.button("editbtn"), Qt::LeftButton);
        QVERIFY(dialogs.messages.empty());
        // The file had First, the 8-bit name and "été" in this order. The edited section is
        // written anew at the end, so its row goes from 1 to 2 and the selection follows it.
        QCOMPARE(program.list()->currentRow(), 2);
        QCOMPARE(program.mainForm->currentServer().name, latin1);
        QCOMPARE(program.mainForm->currentServer().comments, std::string("edited"));
        // The section had no Preloader or AltPath before; saving writes both keys, empty.
        QVERIFY(readBytes(ini).find("[" + latin1 +
                                    "]\r\nAddress=127.0.0.1:2\r\nPreloader=\r\nAltPath=\r\n"
                                    "Comments=edited\r\n") != std::string::npos);

        // Adding "ÉTÉ" (UTF-8) is a new server: the store folds ASCII letters only.
        dialogs.modal = [&](QDialog&) {
            program.find<QLineEdit>("ServNameEdit")->setText(QString::fromUtf8("\xC3\x89T\xC3\x89"));
            program.find<QLineEdit>("ServAddrEdit")->setText(QStringLiteral("127.0.0.1:4"));
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(program.button("addbtn"), Qt::LeftButton);
        QCOMPARE(program.list()->count(), 4);
        // Four entries with the new one last: "ÉTÉ" neither replaced "été" nor was refused as a
        // duplicate.
        QCOMPARE(program.list()->currentRow(), 3);
        QCOMPARE(program.mainForm->currentServer().name, std::string("\xC3\x89T\xC3\x89"));

        // Removed: the section with those bytes goes, the others stay.
        program.list()->setCurrentRow(2);
        QTest::mouseClick(program.list()->viewport(), Qt::LeftButton, {},
                          rowRect(*program.list(), 2).center());
        // Checked before Remove is pressed, because that button acts on the server chosen here.
        QCOMPARE(program.mainForm->currentServer().name, latin1);
        QTest::mouseClick(program.button("rembtn"), Qt::LeftButton);
        QVERIFY(dialogs.messages.empty());
        QCOMPARE(program.list()->count(), 3);
        QCOMPARE(readBytes(ini).find(latin1), std::string::npos);
    }

    // Each row gives the raw bytes of a settings file and the number of servers the list must show
    // for them.
    void badSettingsFilesStillStart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("servers");
        // Noise of every byte but those that make lines and headers, with two
        // sections whose names hold bytes that are not text.
        QByteArray noise;
        // 131 is odd, so i * 131 modulo 256 runs through all 256 byte values before it repeats: 0,
        // 131, 6, 137 and so on. Brackets and line ends become zero bytes, so the noise cannot
        // form a section by accident and the expected count stays exact.
        for (int i = 0; i < 5000; ++i) {
            const char c = char((i * 131) & 0xff);
            noise.append(c == '[' || c == ']' || c == '\r' || c == '\n' ? '\0' : c);
        }
        // The first header follows a CR LF and the second a bare LF, so both kinds of line end
        // have to be recognised. These two headers are the 2 servers expected.
        const QByteArray binary =
            noise + "\r\n[\x01\xfe\xff]\r\nAddress=127.0.0.1:1\r\n" + noise + "\n[x\x80y]\n" + noise;
        QByteArray many = "[main]\r\nwowpath=\r\n";
        for (int i = 0; i < 3000; ++i)
            many += "[Server " + QByteArray::number(i) + "]\r\nAddress=127.0.0.1:" + QByteArray::number(i) +
                    "\r\n";
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("binary") << binary << 2;
        QTest::newRow("no main") << QByteArray("[Realm]\r\nAddress=127.0.0.1\r\n") << 1;
        // The value is 4 MiB long; the section after it must still be found.
        QTest::newRow("huge value") << ("[main]\r\nwowpath=" + QByteArray(4 << 20, 'x') +
                                        "\r\n[R]\r\nAddress=127.0.0.1:1\r\n")
                                    << 1;
        QTest::newRow("thousands of sections") << many << 3000;
    }

    void badSettingsFilesStillStart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, servers);
        TempFolder folder;
        // The conversion goes by the array's length, so the zero bytes in the noise reach the
        // file.
        writeBytes(folder / "kovrel.ini", bytes.toStdString());
        ScriptedDialogs dialogs;
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        QCOMPARE(program.list()->count(), servers);
        QVERIFY(dialogs.messages.empty());
        // Matters for the 4 MiB path: the label must get a bounded text and not the whole value.
        QVERIFY(program.label("wowcesta")->text().size() <= 2047);
    }

    // The [main] section disappears while the program runs. Removing a server still works on the
    // file, but the refresh of the list then fails with an error and must not leave the list
    // empty.
    void listWithoutMainKeepsItsEntriesAndReportsTheError()
    {
        TempFolder folder;
        const auto ini = folder / "kovrel.ini";
        writeBytes(ini, kTwoServers);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(ini);
        QVERIFY(program.show());
        // The file changes behind the program's back, then a server is removed.
        writeBytes(ini, "[First realm]\r\nAddress=127.0.0.1:1\r\n[Second realm]\r\nAddress=127.0.0.1:2\r\n");
        QTest::mouseClick(program.button("rembtn"), Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("List index out of bounds (-1)")});
        QCOMPARE(program.list()->count(), 2);
        // The first server is gone from the file although the list still shows two entries: the
        // removal was saved before the error came up.
        QCOMPARE(readBytes(ini), std::string("[Second realm]\r\nAddress=127.0.0.1:2\r\n"));
    }

    // An exception thrown in an event handler must end as one error message instead of leaving the
    // event loop.
    void errorsEscapingAnEventHandlerAreShownOnce()
    {
        // Throws for the User event and leaves other events to QObject, so the single posted event
        // causes the single exception.
        struct Throwing : QObject {
            bool event(QEvent* e) override
            {
                if (e->type() == QEvent::User)
                    throw std::runtime_error("handler failed");
                return QObject::event(e);
            }
        } target;
        ScriptedDialogs dialogs;
        // The event must be on the heap, since the queue takes ownership of it and deletes it
        // after delivery. It is delivered inside processEvents(), by way of the application
        // object, as events are in normal use.
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("handler failed")});
        QCOMPARE(dialogs.messages.front().icon, kovrel::ui::MessageIcon::Error);
    }
};

// The class is defined in a .cpp file, so its generated meta-object code is included at the end,
// after the full definition; without it the Q_OBJECT class would not link.
KOVREL_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
