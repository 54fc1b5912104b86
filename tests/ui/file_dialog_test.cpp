// The file dialog offers the game folders found on the system: in its side
// bar, and as the folder it opens in while it has no file to offer again.
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"
#include "ui/dialogs.h"
#include "ui/kovrel_application.h"

#include <QFileDialog>
#include <QTest>
#include <QUrl>

#include <filesystem>

using namespace kovrel::testing;

class FileDialogTest : public QObject {
    Q_OBJECT

private slots:
    void offersTheFoundGameFolders()
    {
        TempFolder folder;
        std::filesystem::create_directories(folder / "wotlk");
        std::filesystem::create_directories(folder / "retail");
        const QString wotlk = QString::fromStdString((folder / "wotlk").string());
        const QString retail = QString::fromStdString((folder / "retail").string());

        QFileDialog dialog;
        const QList<QUrl> own = dialog.sidebarUrls();
        kovrel::ui::offerPlaces(dialog, {QString(), QString(), QString(), {wotlk, retail}});
        const QList<QUrl> found{QUrl::fromLocalFile(wotlk), QUrl::fromLocalFile(retail)};
        QCOMPARE(dialog.sidebarUrls(), own + found);
        QCOMPARE(dialog.directory().absolutePath(), wotlk);

        // A file picked before is offered again: its folder stays the starting one.
        QFileDialog again;
        again.setDirectory(retail);
        kovrel::ui::offerPlaces(again, {QString(), QString(), retail + QStringLiteral("/Wow.exe"), {wotlk}});
        QCOMPARE(again.directory().absolutePath(), retail);
        QVERIFY(again.sidebarUrls().contains(QUrl::fromLocalFile(wotlk)));
    }

    void everyFileDialogOfTheProgramAsksWithThePlaces()
    {
        ScriptedDialogs dialogs;
        kovrel::ui::FileOpenDialog open = kovrel::ui::FileOpenDialog::forExecutables();
        open.setPlaces({QStringLiteral("/games/wotlk")});
        QVERIFY(!open.execute(nullptr));
        QCOMPARE(dialogs.fileQuestions.size(), std::size_t{1});
        QCOMPARE(dialogs.fileQuestions.front().places, QStringList{QStringLiteral("/games/wotlk")});
    }
};

KOVREL_TEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"
