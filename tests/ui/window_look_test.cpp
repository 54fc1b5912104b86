// What a player sees and hears of the two windows: captions that fit, the
// list's type-ahead, the game path, and the names a screen reader announces.
#include "support/main_window_fixture.h"
#include "ui/kovrel_application.h"
#include "ui/server_list_box.h"
#include "window/colours.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalSpy>

using namespace kovrel::testing;
namespace fs = std::filesystem;

namespace {

// Takes its own copy of the text, so the caller's caption keeps its ampersands for the failure
// message. Dropping them keeps the marker out of the measured width: "&Add" is measured as "Add".
QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Every accessible object below the interface, depth first.
void collect(QAccessibleInterface* node, QList<QAccessibleInterface*>& all)
{
    // The node passed in is not added itself. A child comes before its own descendants, and a leaf
    // ends the recursion with a child count of zero.
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        // Qt may return null for a child index, and the recursive call would dereference it at
        // once.
        if (!child)
            continue;
        all.append(child);
        collect(child, all);
    }
}

}  // namespace

// QtTest runs each private slot as a test and feeds the slot ending in _data to the one it is
// named after. Tests that need a settings file write it to a TempFolder of their own, so that a
// state saved by one does not reach another.
class WindowLookTest : public QObject {
    Q_OBJECT

private slots:
    // Each control's caption at the designed size, in the control's own font.
    void everyCaptionFitsItsControl()
    {
        TempFolder folder;
        ProgramUnderTest program(folder / "kovrel.ini");
        for (QWidget* window :
             {static_cast<QWidget*>(program.mainForm.get()), static_cast<QWidget*>(program.addForm.get())}) {
            // The windows are not shown in this test, and Qt otherwise applies style and final
            // fonts only on first show. Measuring before that could use the wrong font.
            window->ensurePolished();
            for (QWidget* control : window->findChildren<QWidget*>()) {
                const QFontMetrics metrics(control->font());
                QString caption;
                int needed = 0;
                // A check box also needs room for its indicator and the gap beside it, so the
                // style's size hint is used instead of the text width alone.
                if (auto* box = qobject_cast<QCheckBox*>(control)) {
                    caption = box->text();
                    needed = box->sizeHint().width();
                } else if (auto* button = qobject_cast<QPushButton*>(control)) {
                    caption = button->text();
                    needed = metrics.horizontalAdvance(withoutMnemonic(caption)) + 8;  // frame and margin
                } else if (auto* label = qobject_cast<QLabel*>(control)) {
                    // A wrapping label breaks its text over several lines, so the width of the
                    // whole text on one line says nothing about whether it fits.
                    if (label->wordWrap())
                        continue;
                    caption = label->text();
                    needed = metrics.horizontalAdvance(withoutMnemonic(caption));
                } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
                    caption = group->title();
                    needed = metrics.horizontalAdvance(withoutMnemonic(caption)) + 16;
                }
                // Controls of other kinds leave the caption empty and drop out here, together with
                // buttons, labels and boxes that carry no text.
                if (caption.isEmpty())
                    continue;
                // An exact fit passes. The message gives the font family actually used, since a
                // substituted font is a likely reason for a caption that suddenly needs more room.
                QVERIFY2(needed <= control->width(),
                         qPrintable(QStringLiteral("%1 \"%2\" needs %3 px of %4 (%5)")
                                        .arg(control->objectName(), caption)
                                        .arg(needed)
                                        .arg(control->width())
                                        .arg(QFontInfo(control->font()).family())));
            }
        }
    }

    // Keys typed into the list: letters, "|" for a pause longer than the
    // search's, "<" for Backspace.
    void typeAheadSelectsTheFirstEntryWithThePrefix_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("selectedRow");
        QTest::addColumn<int>("clicks");
        // From row 1, a search for the next match would reach "Third" in row 2; a search from the
        // top finds "Test realm" in row 0.
        QTest::newRow("first match from the top, not the next") << 1 << "t" << 0 << 1;
        QTest::newRow("selection stays, a click all the same") << 0 << "t" << 0 << 1;
        // "t" selects row 0 and "th" then selects row 2, one click for each key that finds a
        // match.
        QTest::newRow("the prefix grows while typing") << 1 << "th" << 2 << 2;
        QTest::newRow("letter case ignored") << 0 << "TH" << 2 << 2;
        // "t" gives row 0, "th" row 2, and after the pause "s" alone gives row 1: three clicks.
        // Without the reset the prefix would be "ths", which matches nothing.
        QTest::newRow("a pause starts a new prefix") << 0 << "th|s" << 1 << 3;
        QTest::newRow("no match keeps the selection") << 1 << "x" << 1 << 0;
        // Rows 0, 2 and 0 again: Backspace cuts "th" to "t" and searches anew, which counts as the
        // third click.
        QTest::newRow("backspace shortens the prefix") << 1 << "th<" << 0 << 3;
        QTest::newRow("backspace to an empty prefix selects entry 0") << 2 << "s<" << 0 << 2;
        // The pause has already ended the prefix "s", so Backspace has nothing to shorten and
        // still selects row 0 with a click.
        QTest::newRow("backspace after a pause selects entry 0") << 2 << "s|<" << 0 << 2;
    }

    void typeAheadSelectsTheFirstEntryWithThePrefix()
    {
        QFETCH(int, startRow);
        QFETCH(QString, keys);
        QFETCH(int, selectedRow);
        QFETCH(int, clicks);
        kovrel::ui::ServerListBox list;
        list.setServerNames(
            {"Test realm", "Second", "Third"},
            {QStringLiteral("Test realm"), QStringLiteral("Second"), QStringLiteral("Third")});
        // The pause is measured on a clock of the test's, which moves only when told.
        std::chrono::steady_clock::time_point now{};
        // Captured by reference, so that each later change of the variable is what the list reads
        // at the next key.
        list.setClock([&now] { return now; });
        list.setCurrentRow(startRow);
        // Attached after the start row is set, so that only signals caused by the keys are
        // counted.
        QSignalSpy clicked(&list, &kovrel::ui::ServerListBox::click);
        for (const QChar key : keys) {
            // Successive keys are 100 ms apart, which must stay below the search pause for "th" to
            // grow as one prefix. In "th|s" the "s" arrives kSearchPauseMs + 200 ms after the "h".
            now += std::chrono::milliseconds(100);
            if (key == QLatin1Char('|'))
                now += std::chrono::milliseconds(kovrel::ui::ServerListBox::kSearchPauseMs);
            else if (key == QLatin1Char('<'))
                QTest::keyClick(&list, Qt::Key_Backspace);
            else
                QTest::keyClicks(&list, QString(key), key.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        }
        QCOMPARE(list.currentRow(), selectedRow);
        // In Qt's item views the current row and the selection are separate states, so a correct
        // current row does not prove that an entry is selected.
        QCOMPARE(selectedRows(list).size(), 1);
        QCOMPARE(int(clicked.count()), clicks);
    }

    void ctrlClickLeavesTheEntrySelected()
    {
        TempFolder folder;
        writeBytes(folder / "kovrel.ini", "[main]\r\nwowpath=\r\n[A]\r\nAddress=127.0.0.1:1\r\n");
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        const QPoint entry = rowRect(*program.list(), 0).center();
        // Item views take mouse events on their viewport, not on the outer widget. In a
        // multi-selection mode Qt would let Ctrl+click toggle the entry off.
        QTest::mouseClick(program.list()->viewport(), Qt::LeftButton, Qt::ControlModifier, entry);
        QCOMPARE(selectedRows(*program.list()).size(), 1);
        QVERIFY(program.button("rembtn")->isEnabled());
    }

    void theGamePathKeepsItsFileNameInView()
    {
        TempFolder folder;
        const std::string path = "/home/player/Games/World of Warcraft 3.3.5a/Wow.exe";
        writeBytes(folder / "kovrel.ini", "[main]\r\nwowpath=" + path + "\r\n");
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        QLabel* label = program.label("wowcesta");
        // The slash is part of the check: the file name must survive whole, with the dots standing
        // for something before it.
        QVERIFY(label->text().endsWith(QLatin1String("/Wow.exe")));
        QVERIFY(label->text().contains(QLatin1String("...")));
        QVERIFY(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width());
        // A whole line of its font, so that an underscore (drive_c) is not cut off.
        QVERIFY(QFontMetrics(label->font()).height() <= label->height());
        QCOMPARE(label->toolTip(), QString::fromStdString(path));
    }

    // What a screen reader finds: every control named, no separator.
    void everyControlHasANameAndSeparatorsAreHidden()
    {
        TempFolder folder;
        // FullInfo=1 opens the details panel from the start, which the name "Hide details" and the
        // later collapse both rely on.
        writeBytes(folder / "kovrel.ini",
                   "[main]\r\nwowpath=\r\nFullInfo=1\r\n[A]\r\nAddress=127.0.0.1:1\r\n");
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        program.addForm->show();
        for (QWidget* window :
             {static_cast<QWidget*>(program.mainForm.get()), static_cast<QWidget*>(program.addForm.get())}) {
            QList<QAccessibleInterface*> all;
            collect(QAccessible::queryAccessibleInterface(window), all);
            QVERIFY(!all.isEmpty());
            for (QAccessibleInterface* node : all) {
                // List entries are interfaces without an object of their own.
                const QString objectName = node->object() ? node->object()->objectName() : QString();
                QVERIFY2(!objectName.startsWith(QLatin1String("Bevel")), qPrintable(objectName));
                const auto role = node->role();
                // Only controls the user operates or reads entries from must have a name here;
                // other roles, such as plain containers, may go without.
                if (role == QAccessible::Button || role == QAccessible::CheckBox ||
                    role == QAccessible::EditableText || role == QAccessible::List)
                    QVERIFY2(!node->text(QAccessible::Name).isEmpty(), qPrintable(objectName));
            }
        }
        // Looks the control up and asks for its name on each call, so the second query for downbtn
        // sees the name after the toggle.
        const auto name = [&](const char* control) {
            return QAccessible::queryAccessibleInterface(program.find(control))->text(QAccessible::Name);
        };
        QCOMPARE(name("optbtn"), QStringLiteral("Additional options"));
        QCOMPARE(name("downbtn"), QStringLiteral("Hide details"));
        QCOMPARE(name("ServNameEdit"), QStringLiteral("Server name:"));
        program.addForm->hide();

        // The screen reader's toggle collapses the panel as a click does, and
        // the state saved is the one shown.
        QAccessibleInterface* toggle = QAccessible::queryAccessibleInterface(program.find("downbtn"));
        toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(program.mainForm->height(), 293);
        QCOMPARE(name("downbtn"), QStringLiteral("Show details"));
        program.finish();
        // The file began with FullInfo=1, so finding 0 proves that the collapsed state was
        // written.
        QVERIFY(readBytes(folder / "kovrel.ini").find("FullInfo=0") != std::string::npos);
    }

    // The program builds the server dialog when it is first opened; it shows
    // its English captions all the same.
    void theServerDialogIsBuiltOnFirstUseWithItsCaptions()
    {
        TempFolder folder;
        ScriptedDialogs dialogs;
        // Declared before the main form, so it is destroyed after it: the callback given to the
        // main form fills this pointer and must not outlive it.
        std::unique_ptr<kovrel::ui::TAddForm> addForm;
        kovrel::ui::TMainForm mainForm(folder / "kovrel.ini", kovrel::ui::addFormOnFirstUse(addForm));
        kovrel::ui::ApplyEnglishCaptions(mainForm);
        mainForm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainForm));
        // Building and showing the main window must not create the dialog; only the click below
        // may.
        QVERIFY(!addForm);
        QStringList shown;
        // Stands in for the user: records the captions and answers Rejected, so the click returns
        // without waiting for input.
        dialogs.modal = [&](QDialog& dialog) {
            shown << dialog.windowTitle() << dialog.findChild<QLabel*>(QStringLiteral("servname"))->text()
                  << dialog.findChild<QPushButton*>(QStringLiteral("btnadd"))->text();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(mainForm.findChild<QPushButton*>(QStringLiteral("addbtn")), Qt::LeftButton);
        // Compared before the second click, which appends the same three captions again.
        QCOMPARE(shown, (QStringList{QStringLiteral("Add/Edit server..."), QStringLiteral("Server name:"),
                                     QStringLiteral("&Add")}));
        kovrel::ui::TAddForm* built = addForm.get();
        QTest::mouseClick(mainForm.findChild<QPushButton*>(QStringLiteral("addbtn")), Qt::LeftButton);
        QCOMPARE(addForm.get(), built);  // built once, then reused
        mainForm.close();
    }

    // The pictures are drawn in the palette's text colour and the status stays
    // readable on a dark window; on the light one the designed colours stay.
    void darkPalettesKeepPicturesAndStatusReadable()
    {
        TempFolder folder;
        writeBytes(folder / "kovrel.ini", "[main]\r\nwowpath=\r\n[A]\r\nAddress=127.0.0.1:1\r\n");
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        // The red checked next belongs to the offline status, so the test waits until the
        // connection attempt has failed.
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Offline"));  // port 1 refuses
        QCOMPARE(program.status()->palette().color(QPalette::WindowText), QColor(255, 0, 0));

        QPalette dark = program.mainForm->palette();
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        program.mainForm->setPalette(dark);

        const kovrel::window::Rgb window{0x2b, 0x2b, 0x2b};
        const QColor status = program.status()->palette().color(QPalette::WindowText);
        const kovrel::window::Rgb shown{static_cast<std::uint8_t>(status.red()),
                                        static_cast<std::uint8_t>(status.green()),
                                        static_cast<std::uint8_t>(status.blue())};
        // 4.5 is the WCAG minimum for normal text. Pure red on this window reaches only about 3.5,
        // so the designed colour cannot pass unchanged.
        QVERIFY2(kovrel::window::contrastRatio(shown, window) >= 4.5, qPrintable(status.name()));
        QVERIFY(status.red() > status.green());  // still red
        for (const char* name : {"optbtn", "downbtn"}) {
            const QImage picture = program.find<QToolButton>(name)->icon().pixmap(QSize(10, 9)).toImage();
            // Half-transparent edge pixels are left out, as they need not hold the pure ink
            // colour. If no pixel is opaque the colour stays invalid and the comparison fails.
            QColor ink;  // of a fully drawn pixel
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (picture.pixelColor(x, y).alpha() == 255)
                        ink = picture.pixelColor(x, y);
            QCOMPARE(ink, QColor(0xee, 0xee, 0xee));
        }

        // An empty palette drops the override. The exact red must return, so the adjustment for
        // dark windows may not replace the designed colour for good.
        program.mainForm->setPalette(QPalette());
        QCOMPARE(program.status()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    }

    void theDesignFacesHaveMetricCompatibleStandIns()
    {
        // QFontInfo reports the font the system really picked, not the one asked for. The caption
        // widths measured above depend on these substitutes being installed.
        QCOMPARE(QFontInfo(QFont(QStringLiteral("Arial"), 9)).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(QFont(QStringLiteral("MS Sans Serif"), 8)).family(),
                 QStringLiteral("Liberation Sans Narrow"));
    }
};

KOVREL_TEST_MAIN(WindowLookTest)
#include "window_look_test.moc"
