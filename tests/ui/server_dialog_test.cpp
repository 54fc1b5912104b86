/*
 * Tests the dialog that adds and edits servers, from the main window's buttons down to the exact
 * bytes of the settings file. A test writes a settings file, starts the program on it and sets
 * dialogs.modal to a function that plays the user while the dialog is open. The function's return
 * value stands for how the dialog ended and decides whether anything is saved. After the click on
 * add or edit has returned, the list, the selection and the file are compared. fillAndAccept
 * builds such a function from a ServerEntry for the tests that fill in the whole form.
 */
#include "support/file_size_limit.h"
#include "support/main_window_fixture.h"
#include "ui/kovrel_application.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace kovrel::testing;
namespace fs = std::filesystem;

namespace {

// The texts to put into the form. An empty preloader or alt also means that its check box is to be
// left unticked, and name is not used when editing, where its box is disabled.
struct ServerEntry {
    QString name, address, comments, preloader, alt;
};

// Gives null when no line edit has this object name. The tests use the result at once, so the name
// has to match the form's exactly; the two helpers below work the same way.
QLineEdit* box(QDialog& dialog, const char* name)
{
    return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
}
QCheckBox* check(QDialog& dialog, const char* name)
{
    return dialog.findChild<QCheckBox*>(QString::fromLatin1(name));
}
QPushButton* button(QDialog& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

// The user fills the dialog (pasting the texts, ticking, picking) and presses OK.
std::function<int(QDialog&)> fillAndAccept(ServerEntry entry, ScriptedDialogs& dialogs)
{
    // The entry is copied because the function runs after fillAndAccept has returned. The dialogs
    // are held by reference and must still exist when it runs.
    return [entry, &dialogs](QDialog& dialog) {
        if (box(dialog, "ServNameEdit")->isEnabled())
            box(dialog, "ServNameEdit")->insert(entry.name);
        // With the old text selected, insert() replaces it, and an empty entry clears the box. The
        // change goes in as one piece, like a paste.
        box(dialog, "ServAddrEdit")->selectAll();
        box(dialog, "ServAddrEdit")->insert(entry.address);
        box(dialog, "ServPopEdit")->selectAll();
        box(dialog, "ServPopEdit")->insert(entry.comments);
        // Clicks just when the box is not as wanted. A ticked box with an empty preloader compares
        // true with false and is clicked off; a ticked box with a path is left alone.
        if (check(dialog, "ChPreloader")->isChecked() != !entry.preloader.isEmpty())
            QTest::mouseClick(check(dialog, "ChPreloader"), Qt::LeftButton);
        // The path comes in through the file picker, so the answer has to be queued before the
        // click that asks for it.
        if (!entry.preloader.isEmpty()) {
            dialogs.pickedFiles.push_back(entry.preloader);
            QTest::mouseClick(button(dialog, "btnsetprel"), Qt::LeftButton);
        }
        // Ticked before the path is filled in, because the path's box is disabled while the tick
        // is off.
        if (check(dialog, "ChAltPath")->isChecked() != !entry.alt.isEmpty())
            QTest::mouseClick(check(dialog, "ChAltPath"), Qt::LeftButton);
        if (!entry.alt.isEmpty()) {
            box(dialog, "AltPathPath")->selectAll();
            box(dialog, "AltPathPath")->insert(entry.alt);
        }
        // A disabled button ignores a click, and result() would then say nothing about this run.
        // The refusal is reported as a cancelled dialog.
        if (!button(dialog, "btnadd")->isEnabled())
            return int(QDialog::Rejected);
        QTest::mouseClick(button(dialog, "btnadd"), Qt::LeftButton);
        return dialog.result();
    };
}

// The rows' texts from top to bottom, so a comparison checks the order as well as the names.
QStringList listed(const ProgramUnderTest& program)
{
    QStringList names;
    for (int i = 0; i < program.list()->count(); ++i)
        names << rowText(*program.list(), i);
    return names;
}

// The first selected row, or -1 when nothing is selected.
int selected(const ProgramUnderTest& program)
{
    const auto items = selectedRows(*program.list());
    return items.isEmpty() ? -1 : items.first().row();
}

// Three servers that differ where the tests need it: A has a key the dialog does not know, B an
// alternative path, and C just an address. None has all the keys that the dialog writes.
const char kThree[] = "[main]\r\nwowpath=/g/Wow.exe\r\n[A]\r\nAddress=127.0.0.1:1\r\nExtra=hand\r\n"
                      "[B]\r\nAddress=127.0.0.1:2\r\nAltPath=/alt/Wow.exe\r\n[C]\r\nAddress=127.0.0.1:3\r\n";

}  // namespace

class ServerDialogTest : public QObject {
    Q_OBJECT

private slots:
    // The name "main" is refused in any mix of cases, since the settings file keeps the program's
    // own section under it. Names that merely resemble it, such as "mains" or "main " with a
    // blank, are accepted, and so is one made of blanks.
    void okFollowsTheValidationAtEveryKeystroke_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("ok");
        QTest::newRow("both") << "Realm"
                              << "127.0.0.1" << true;
        QTest::newRow("no name") << ""
                                 << "127.0.0.1" << false;
        QTest::newRow("no address") << "Realm"
                                    << "" << false;
        QTest::newRow("main") << "main"
                              << "127.0.0.1" << false;
        QTest::newRow("Main") << "Main"
                              << "127.0.0.1" << false;
        QTest::newRow("mAIN") << "mAIN"
                              << "127.0.0.1" << false;
        QTest::newRow("mains") << "mains"
                               << "127.0.0.1" << true;
        QTest::newRow("blanks") << "   "
                                << "127.0.0.1" << true;
        QTest::newRow("main with a blank") << "main "
                                           << "127.0.0.1" << true;
    }

    void okFollowsTheValidationAtEveryKeystroke()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(bool, ok);
        TempFolder folder;
        ScriptedDialogs dialogs;
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        dialogs.modal = [&](QDialog& dialog) -> int {
            // QVERIFY and QCOMPARE leave the function with a plain return when they fail, which
            // does not compile in one that returns int. The checks therefore stand in small
            // lambdas called on the spot, here and in the tests below.
            [&] {
                QVERIFY(!button(dialog, "btnadd")->isEnabled());
                QCOMPARE(button(dialog, "btnadd")->text(), QStringLiteral("&Add"));
            }();
            QTest::keyClicks(box(dialog, "ServNameEdit"), name);
            QTest::keyClicks(box(dialog, "ServAddrEdit"), address);
            [&] { QCOMPARE(button(dialog, "btnadd")->isEnabled(), ok); }();
            QTest::keyClick(box(dialog, "ServAddrEdit"), Qt::Key_End);
            for (qsizetype i = 0; i < address.size(); ++i)
                QTest::keyClick(box(dialog, "ServAddrEdit"), Qt::Key_Backspace);
            [&] { QVERIFY(!button(dialog, "btnadd")->isEnabled()); }();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(program.button("addbtn"), Qt::LeftButton);
        // The folder held no settings file, so these lines are what the program wrote by itself.
        // The cancelled dialog must add nothing to them.
        QCOMPARE(readBytes(folder / "kovrel.ini"), std::string("[main]\r\nwowpath=\r\n"));
    }

    // Uses the form alone, without the main window. A QDialog normally closes on Escape; this one
    // must stay open, while closing the window still counts as cancelling.
    void escapeDoesNotCloseButTheCloseBoxCancels()
    {
        kovrel::ui::TAddForm dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The limit holds for what is typed. A longer name already in the file must still survive
        // an edit, see longStoredValuesAreNotCutByTheDialog.
        QCOMPARE(box(dialog, "ServNameEdit")->maxLength(), 128);
        QVERIFY(!box(dialog, "PrelPath")->isEnabled());
    }

    // Adding must start in the name box, and editing in the address box because the name is
    // disabled there. The third opening adds again, to show that the edit before it leaves no
    // trace on the focus.
    void eachOpeningStartsInTheFirstBoxThatTakesText()
    {
        TempFolder folder;
        writeBytes(folder / "kovrel.ini", kThree);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        QStringList focused;
        dialogs.modal = [&](QDialog& dialog) {
            // The scripted function runs instead of the usual modal loop, so it has to show the
            // dialog itself for a widget to get the focus, and hides it again before returning.
            dialog.show();
            // Adds one more entry to the list, so the comparison at the end fails and its output
            // shows why.
            if (!QTest::qWaitForWindowActive(&dialog))
                focused << QStringLiteral("not shown");
            focused << (dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString());
            // What a player types goes into that box, and a space ticks no check box.
            QTest::keyClicks(dialog.focusWidget(), QStringLiteral(" x"));
            // A space would toggle a check box that had the focus, so "0" confirms that the typing
            // went elsewhere.
            focused << QString::number(check(dialog, "ChPreloader")->isChecked());
            dialog.hide();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(program.button("addbtn"), Qt::LeftButton);
        QTest::mouseClick(program.button("editbtn"), Qt::LeftButton);
        QTest::mouseClick(program.button("addbtn"), Qt::LeftButton);
        QCOMPARE(focused, (QStringList{"ServNameEdit", "0", "ServAddrEdit", "0", "ServNameEdit", "0"}));
    }

    // Bytes that are not valid UTF-8 are lost when turned into a QString and back. A field the
    // user did not change must therefore be saved from the stored bytes and not from the text in
    // its box. Here just the address changes; the name, the preloader and the comments have to
    // come back byte for byte.
    void fieldsLeftAsTheyWereKeepTheirBytesThroughAnEdit()
    {
        TempFolder folder;
        // Bytes that are no valid UTF-8, as an older tool in another code page wrote them.
        const std::string stored = "[main]\r\nwowpath=/g/Wow.exe\r\n[Sv\xe9t]\r\nAddress=127.0.0.1:1\r\n"
                                   "Preloader=/g/p\xf8"
                                   "ed.exe\r\nAltPath=\r\nComments=\xc8"
                                   "esk\xfd"
                                   " server\r\n";
        // The literal is split after \xf8 and \xc8 because a hex escape takes in the hex digits
        // that follow it: "\xf8ed" would be read as one escape and not as a byte followed by "ed".
        writeBytes(folder / "kovrel.ini", stored);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        dialogs.modal = [](QDialog& dialog) {
            box(dialog, "ServAddrEdit")->setText(QStringLiteral("127.0.0.1:2"));
            QTest::mouseClick(button(dialog, "btnadd"), Qt::LeftButton);
            return dialog.result();
        };
        QTest::mouseClick(program.button("editbtn"), Qt::LeftButton);
        QCOMPARE(readBytes(folder / "kovrel.ini"),
                 std::string("[main]\r\nwowpath=/g/Wow.exe\r\n[Sv\xe9t]\r\nAddress=127.0.0.1:2\r\n"
                             "Preloader=/g/p\xf8"
                             "ed.exe\r\nAltPath=\r\nComments=\xc8"
                             "esk\xfd"
                             " server\r\n"));
    }

    // Goes from no file at all to a chosen game path and one server, and compares the whole file,
    // so the order of sections and keys and the line ends are fixed here too.
    void addingAFirstServerGivesTheDocumentedFile()
    {
        TempFolder folder;
        const auto ini = folder / "kovrel.ini";
        ScriptedDialogs dialogs;
        {
            // The block destroys the program before the file is read, so what it saves on its way
            // out is included.
            ProgramUnderTest program(ini);
            QVERIFY(program.show());
            dialogs.pickedFiles = {QStringLiteral("C:\\Games\\WoW\\WoW.exe")};
            QTest::mouseClick(program.button("pathbtn"), Qt::LeftButton);
            // The empty preloader and alternative path still give the keys Preloader and AltPath,
            // with nothing after the equals sign.
            dialogs.modal =
                fillAndAccept({"Test realm", "127.0.0.10:3724", "Local test server", "", ""}, dialogs);
            QTest::mouseClick(program.button("addbtn"), Qt::LeftButton);
            QCOMPARE(listed(program), QStringList{QStringLiteral("Test realm")});
            QCOMPARE(selected(program), 0);
            QCOMPARE(program.mainForm->currentServer().address, std::string("127.0.0.10:3724"));
            // Tests connect to loopback only: this address is refused before anything is sent.
            QTRY_COMPARE(program.status()->text(), QStringLiteral("Offline"));
            // Goes with the FullInfo=1 expected below. The key stands in [main], ahead of the
            // server's section, although the server was added before this click.
            QTest::mouseClick(program.find<QToolButton>("downbtn"), Qt::LeftButton);
        }
        QCOMPARE(readBytes(ini),
                 std::string("[main]\r\nwowpath=C:\\Games\\WoW\\WoW.exe\r\nFullInfo=1\r\n[Test realm]\r\n"
                             "Address=127.0.0.10:3724\r\nPreloader=\r\nAltPath=\r\n"
                             "Comments=Local test server\r\n"));
    }

    // A line a server publishes for the client's files, pasted into the
    // address box, is stored as the address it names.
    void aPastedRealmlistLineBecomesTheAddress()
    {
        TempFolder folder;
        const auto ini = folder / "kovrel.ini";
        ScriptedDialogs dialogs;
        {
            ProgramUnderTest program(ini);
            QVERIFY(program.show());
            dialogs.modal = fillAndAccept({"Pasted", "SET portal \"127.0.0.11:8085\"", "", "", ""}, dialogs);
            QTest::mouseClick(program.button("addbtn"), Qt::LeftButton);
            QCOMPARE(listed(program), QStringList{QStringLiteral("Pasted")});
        }
        QVERIFY(readBytes(ini).find("[Pasted]\r\nAddress=127.0.0.11:8085\r\n") != std::string::npos);
    }

    // "a" finds the section [A], as names are compared without regard to case. The section keeps
    // its spelling, its place and its Extra key; Address is replaced where it stands, and the keys
    // it lacked are added at its end. Editing the same server gives a different file, as the next
    // test shows.
    void addingUnderAnExistingNameOverwritesInPlace()
    {
        TempFolder folder;
        writeBytes(folder / "kovrel.ini", kThree);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        dialogs.modal = fillAndAccept({"a", "127.0.0.1:9", "new", "/pre/loader.exe", ""}, dialogs);
        QTest::mouseClick(program.button("addbtn"), Qt::LeftButton);
        QCOMPARE(listed(program), (QStringList{"A", "B", "C"}));
        QCOMPARE(selected(program), 0);
        QCOMPARE(program.label("prel")->text(), QStringLiteral("Yes"));
        QCOMPARE(readBytes(folder / "kovrel.ini"),
                 std::string(
                     "[main]\r\nwowpath=/g/Wow.exe\r\n[A]\r\nAddress=127.0.0.1:9\r\nExtra=hand\r\n"
                     "Preloader=/pre/loader.exe\r\nAltPath=\r\nComments=new\r\n"
                     "[B]\r\nAddress=127.0.0.1:2\r\nAltPath=/alt/Wow.exe\r\n[C]\r\nAddress=127.0.0.1:3\r\n"));
    }

    // An edit writes the section anew at the end of the file, so A moves behind C and loses Extra,
    // while B and C keep their bytes.
    void editingMovesTheServerToTheEndAndDropsExtraKeys()
    {
        TempFolder folder;
        writeBytes(folder / "kovrel.ini", kThree);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        dialogs.modal = [&](QDialog& dialog) {
            [&] {
                QVERIFY(!box(dialog, "ServNameEdit")->isEnabled());
                QCOMPARE(box(dialog, "ServNameEdit")->text(), QStringLiteral("A"));
                QCOMPARE(box(dialog, "ServAddrEdit")->text(), QStringLiteral("127.0.0.1:1"));
                QCOMPARE(button(dialog, "btnadd")->text(), QStringLiteral("&Save"));
                QVERIFY(button(dialog, "btnadd")->isEnabled());
            }();
            // fillAndAccept returns a function, which is called at once on the same dialog. The
            // name is empty because its box is disabled; the server stays "A".
            return fillAndAccept({"", "127.0.0.1:7", "edited", "", ""}, dialogs)(dialog);
        };
        QTest::mouseClick(program.button("editbtn"), Qt::LeftButton);
        QCOMPARE(listed(program), (QStringList{"B", "C", "A"}));
        // The selection follows the edited server to its new row instead of staying at row 0.
        QCOMPARE(selected(program), 2);
        QCOMPARE(program.mainForm->currentServer().comments, std::string("edited"));
        QCOMPARE(
            readBytes(folder / "kovrel.ini"),
            std::string("[main]\r\nwowpath=/g/Wow.exe\r\n"
                        "[B]\r\nAddress=127.0.0.1:2\r\nAltPath=/alt/Wow.exe\r\n[C]\r\nAddress=127.0.0.1:3\r\n"
                        "[A]\r\nAddress=127.0.0.1:7\r\nPreloader=\r\nAltPath=\r\nComments=edited\r\n"));
    }

    // Opens the dialog on B, whose alternative path is ticked and filled in, and then for a new
    // server. Nothing of B may be left in the second dialog, neither texts nor ticks nor enabled
    // boxes.
    void addOpensCleanAfterEditingAServerWithAnAlternativeLocation()
    {
        TempFolder folder;
        writeBytes(folder / "kovrel.ini", kThree);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        program.list()->setFocus();
        QTest::keyClick(program.list(), Qt::Key_Down);
        QCOMPARE(program.mainForm->currentServer().name, std::string("B"));
        dialogs.modal = [](QDialog& dialog) {
            [&] {
                QVERIFY(check(dialog, "ChAltPath")->isChecked());
                QCOMPARE(box(dialog, "AltPathPath")->text(), QStringLiteral("/alt/Wow.exe"));
                QVERIFY(box(dialog, "AltPathPath")->isEnabled());
            }();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(program.button("editbtn"), Qt::LeftButton);
        dialogs.modal = [](QDialog& dialog) {
            [&] {
                QVERIFY(!check(dialog, "ChAltPath")->isChecked());
                QCOMPARE(box(dialog, "AltPathPath")->text(), QString());
                QVERIFY(!box(dialog, "AltPathPath")->isEnabled());
                QVERIFY(!button(dialog, "btnsetaltpath")->isEnabled());
                QCOMPARE(box(dialog, "ServNameEdit")->text(), QString());
                QVERIFY(box(dialog, "ServNameEdit")->isEnabled());
            }();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(program.button("addbtn"), Qt::LeftButton);
        // Both dialogs were cancelled, so the file must not have been rewritten in any way.
        QCOMPARE(readBytes(folder / "kovrel.ini"), std::string(kThree));
    }

    // The selection moves to the row above the removed one: from 2 to 1 and from 1 to 0. Nothing
    // lies above row 0, so -1 is expected there, no selection, although two servers are left.
    void removingMovesTheSelectionUp_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("selectedAfter");
        QTest::newRow("first") << 0 << QStringList{"B", "C"} << -1;
        QTest::newRow("middle") << 1 << QStringList{"A", "C"} << 0;
        QTest::newRow("last") << 2 << QStringList{"A", "B"} << 1;
    }

    void removingMovesTheSelectionUp()
    {
        QFETCH(int, row);
        QFETCH(QStringList, left);
        QFETCH(int, selectedAfter);
        TempFolder folder;
        writeBytes(folder / "kovrel.ini", kThree);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        // A list view takes mouse events through its viewport, so the click is sent there, at the
        // middle of the row.
        QTest::mouseClick(program.list()->viewport(), Qt::LeftButton, {},
                          rowRect(*program.list(), row).center());
        QTest::mouseClick(program.button("rembtn"), Qt::LeftButton);
        QCOMPARE(listed(program), left);
        QCOMPARE(selected(program), selectedAfter);
        QCOMPARE(program.button("rembtn")->isEnabled(), selectedAfter >= 0);
        // The test for -1 also keeps it from being used as an index into the names. With nothing
        // selected, the address label must be empty.
        if (selectedAfter >= 0)
            QCOMPARE(QString::fromStdString(program.mainForm->currentServer().name), left[selectedAfter]);
        else
            QCOMPARE(program.label("wowadresa")->text(), QString());
        // Removing a server asks for no confirmation.
        QVERIFY(dialogs.messages.empty());
    }

    // The [main] section stays when the last server goes, and the remove button is disabled since
    // nothing can be selected.
    void removingTheOnlyServerLeavesAnEmptyList()
    {
        TempFolder folder;
        writeBytes(folder / "kovrel.ini", "[main]\r\nwowpath=\r\n[Only]\r\nAddress=127.0.0.1:1\r\n");
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        QTest::mouseClick(program.button("rembtn"), Qt::LeftButton);
        QCOMPARE(program.list()->count(), 0);
        QVERIFY(!program.button("rembtn")->isEnabled());
        QCOMPARE(readBytes(folder / "kovrel.ini"), std::string("[main]\r\nwowpath=\r\n"));
    }

    // Adds names that could be confused with the file's own syntax: a closing bracket, the text of
    // a section header, letters outside ASCII, and blanks at either end. They are then read back
    // by a second program and directly from the file.
    void awkwardNamesRoundTripThroughTheDialog()
    {
        TempFolder folder;
        ScriptedDialogs dialogs;
        const QStringList names{QStringLiteral("a]b"), QStringLiteral(" main"), QStringLiteral("x] [main"),
                                QStringLiteral("Žluťoučký kůň"), QStringLiteral(" padded ")};
        {
            ProgramUnderTest program(folder / "kovrel.ini");
            QVERIFY(program.show());
            for (const QString& name : names) {
                dialogs.modal =
                    fillAndAccept({name, "127.0.0.1:" + QString::number(name.size()), name, "", ""}, dialogs);
                QTest::mouseClick(program.button("addbtn"), Qt::LeftButton);
                QCOMPARE(selectedRows(*program.list()).first().data().toString(), name);
            }
        }
        ProgramUnderTest again(folder / "kovrel.ini");
        QVERIFY(again.show());
        QCOMPARE(listed(again), names);
        QVERIFY(dialogs.messages.empty());
        kovrel::settings::IniFile store(folder / "kovrel.ini");
        // "x] [main" and " main" must not be taken for the program's own section: no Address may
        // have landed in it.
        QCOMPARE(store.ReadString("main", "Address"), std::string());
        for (const QString& name : names)
            QCOMPARE(QString::fromStdString(store.ReadString(name.toStdString(), "Address")),
                     "127.0.0.1:" + QString::number(name.size()));
    }

    // A value with a line break is refused as a whole. The message is shown, the new server is not
    // listed, and the file keeps its bytes, with no half-written [Realm] section.
    void aLineBreakNeverReachesTheFile()
    {
        TempFolder folder;
        writeBytes(folder / "kovrel.ini", "[main]\r\nwowpath=/g/Wow.exe\r\n");
        ScriptedDialogs dialogs;
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        dialogs.modal = [](QDialog& dialog) {
            box(dialog, "ServNameEdit")->setText(QStringLiteral("Realm"));
            box(dialog, "ServAddrEdit")->setText(QStringLiteral("127.0.0.1"));
            // Written out as it stands, this text would begin a second [main] section with its own
            // wowpath.
            box(dialog, "ServPopEdit")->insert(QStringLiteral("pasted\r\n[main]\r\nwowpath=/evil.exe"));
            QTest::mouseClick(button(dialog, "btnadd"), Qt::LeftButton);
            return dialog.result();
        };
        QTest::mouseClick(program.button("addbtn"), Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("A settings value cannot hold a line break.")});
        QCOMPARE(readBytes(folder / "kovrel.ini"), std::string("[main]\r\nwowpath=/g/Wow.exe\r\n"));
        QCOMPARE(program.list()->count(), 0);
    }

    // An edit takes the old section out and writes a new one at the end, so a write that fails
    // must not leave the server missing. The file and the list both have to stay as they were.
    void aFailedEditKeepsTheServer()
    {
        TempFolder folder;
        const auto ini = folder / "kovrel.ini";
        writeBytes(ini, kThree);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(ini);
        QVERIFY(program.show());
        // An address of 300 digits makes the new file longer than the old one, even without the
        // Extra key that the edit drops.
        dialogs.modal = fillAndAccept({"", std::string(300, '9').c_str(), "", "", ""}, dialogs);

        {
            // The limit is the size the file has now, so writing the longer one fails as it would
            // on a full disk. The block keeps the limit to this one click.
            FileSizeLimit fullDisk(std::string(kThree).size());
            QTest::mouseClick(program.button("editbtn"), Qt::LeftButton);
        }

        QCOMPARE(dialogs.texts(), QStringList{QString::fromStdString("Unable to write to " + ini.string())});
        QCOMPARE(readBytes(ini), std::string(kThree));
        QCOMPARE(listed(program), (QStringList{"A", "B", "C"}));
    }

    // The name has 200 characters where its box takes 128, and the path has 1 + 300 + 8 = 309. The
    // user changes nothing and presses OK, and both must be saved at full length from the stored
    // values.
    void longStoredValuesAreNotCutByTheDialog()
    {
        TempFolder folder;
        const std::string longName(200, 'n');
        const std::string longPath = "/" + std::string(300, 'p') + "/pre.exe";
        writeBytes(folder / "kovrel.ini", "[main]\r\nwowpath=\r\n[" + longName +
                                              "]\r\nAddress=127.0.0.1\r\nPreloader=" + longPath + "\r\n");
        ScriptedDialogs dialogs;
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        dialogs.modal = [](QDialog& dialog) {
            QTest::mouseClick(button(dialog, "btnadd"), Qt::LeftButton);
            return dialog.result();
        };
        QTest::mouseClick(program.button("editbtn"), Qt::LeftButton);
        kovrel::settings::IniFile store(folder / "kovrel.ini");
        // Saving under a shortened name would show here as a different or an additional section.
        QCOMPARE(store.ListSections(), (std::vector<std::string>{"main", longName}));
        QCOMPARE(store.ReadString(longName, "Preloader"), longPath);
    }
};

KOVREL_TEST_MAIN(ServerDialogTest)
#include "server_dialog_test.moc"
