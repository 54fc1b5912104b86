// "Wine..." in the options menu: the dialog shows which Wine starts the game
// and why, and a program chosen there becomes Wine= in the settings.
#include "support/main_window_fixture.h"
#include "support/scoped_environment.h"
#include "ui/kovrel_application.h"

#include <QAction>
#include <QMenu>

using namespace kovrel::testing;
namespace fs = std::filesystem;

namespace {

// Makes the folder and a file named "wine" inside it, both with mode 755, and returns the file's
// path. The modes are set outright instead of being left to the umask, so a test that needs
// another mode starts from a known one and changes a single bit.
fs::path fakeWine(const fs::path& folder)
{
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    writeBytes(folder / "wine", "#!/bin/sh\n");
    fs::permissions(folder / "wine", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    return folder / "wine";
}

// Finds the entry by its object name, so its wording may change freely. The result is null when
// the menu has no such entry, and callers check that before they trigger it.
QAction* wineItem(const ProgramUnderTest& program)
{
    for (QAction* item : program.mainForm->popupMenu()->actions())
        if (item->objectName() == QLatin1String("wineChoice"))
            return item;
    return nullptr;
}

}  // namespace

class WineDialogTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheWineInUseAndKeepsTheOneChosen()
    {
        TempFolder folder;
        const fs::path variable = fakeWine(folder / "variable");
        const fs::path chosen = fakeWine(folder / "runner" / "bin");
        ScopedEnvironment environment;
        // Set before the window is built. The settings written below hold no Wine= line, so this
        // variable decides which program is in use at first.
        environment.set("WINE", variable.string());
        writeBytes(folder / "kovrel.ini", "[main]\r\nwowpath=\r\n");
        // Declared before the program and so destroyed after it: the handlers stay in place for as
        // long as the window lives.
        ScriptedDialogs dialogs;
        QString shownProgram, shownReason;
        // Starts as the opposite of the expected value, so the check below also fails when the
        // handler never ran.
        bool automaticEnabled = true;
        dialogs.modal = [&](QDialog& dialog) {
            shownProgram = dialog.findChild<QLabel*>(QStringLiteral("wineProgram"))->text();
            shownReason = dialog.findChild<QLabel*>(QStringLiteral("wineReason"))->text();
            automaticEnabled = dialog.findChild<QPushButton*>(QStringLiteral("automaticWine"))->isEnabled();
            // The labels are read before this click, because choosing a program may change what
            // the dialog shows.
            dialog.findChild<QPushButton*>(QStringLiteral("chooseWine"))->click();
            return dialog.result();
        };
        dialogs.pickedFiles = {QString::fromStdString(chosen.string())};
        ProgramUnderTest program(folder / "kovrel.ini");
        QAction* item = wineItem(program);
        QVERIFY(item);
        item->trigger();
        QCOMPARE(shownProgram, QString::fromStdString(variable.string()));
        QCOMPARE(shownReason, QStringLiteral("Set by the WINE variable."));
        // With no Wine= line stored there is no choice to take back, so Automatic is off.
        QVERIFY(!automaticEnabled);
        QVERIFY(dialogs.messages.empty());
        QVERIFY(readBytes(folder / "kovrel.ini").find("Wine=" + chosen.string() + "\r\n") !=
                std::string::npos);

        // Next time the chosen one is shown, and Automatic removes it.
        dialogs.modal = [&](QDialog& dialog) {
            shownProgram = dialog.findChild<QLabel*>(QStringLiteral("wineProgram"))->text();
            dialog.findChild<QPushButton*>(QStringLiteral("automaticWine"))->click();
            return dialog.result();
        };
        item->trigger();
        // WINE is still set here, so this also shows that the stored choice goes before the
        // variable.
        QCOMPARE(shownProgram, QString::fromStdString(chosen.string()));
        // Automatic takes the whole key out of the file; an empty "Wine=" left behind would fail.
        QCOMPARE(readBytes(folder / "kovrel.ini").find("Wine="), std::string::npos);
    }

    // A refused program brings the dialog back with the reason under the Wine
    // in use, and nothing is stored until a program passes.
    void aRefusedProgramKeepsTheDialogWithWhy()
    {
        TempFolder folder;
        const fs::path refused = fakeWine(folder / "refused");
        // Turns 755 into 757. The programs accepted in the test above lack this bit.
        fs::permissions(refused, fs::perms::others_write, fs::perm_options::add);
        writeBytes(folder / "kovrel.ini", "[main]\r\nwowpath=\r\n");
        const std::string before = readBytes(folder / "kovrel.ini");
        ScriptedDialogs dialogs;
        QStringList reasons;
        QList<bool> reasonShown;
        dialogs.modal = [&](QDialog& dialog) {
            const auto* why = dialog.findChild<QLabel*>(QStringLiteral("wineRefused"));
            reasons << why->text();
            // isVisibleTo asks whether the label would show if the dialog did, so the answer holds
            // even when the dialog itself is not on screen.
            reasonShown << why->isVisibleTo(&dialog);
            // The reason was appended above, so the size counts this showing too: 1 at the first
            // one chooses the refused program, 2 at the second one closes the dialog and ends the
            // round.
            const char* button = reasons.size() == 1 ? "chooseWine" : "closeWine";
            dialog.findChild<QPushButton*>(QLatin1String(button))->click();
            return dialog.result();
        };
        dialogs.pickedFiles = {QString::fromStdString(refused.string())};
        ProgramUnderTest program(folder / "kovrel.ini");
        QAction* item = wineItem(program);
        QVERIFY(item);
        item->trigger();
        QCOMPARE(reasons.size(), 2);
        QCOMPARE(reasonShown, (QList<bool>{false, true}));
        QVERIFY2(reasons[1].startsWith(QStringLiteral("This program cannot start the game: ")),
                 qPrintable(reasons[1]));
        QVERIFY2(reasons[1].endsWith(QString::fromStdString(refused.string())), qPrintable(reasons[1]));
        QVERIFY(dialogs.messages.empty());
        QCOMPARE(readBytes(folder / "kovrel.ini"), before);
    }
};

KOVREL_TEST_MAIN(WineDialogTest)
#include "wine_dialog_test.moc"
