// The file dialog offers the game folders found on the system: in its side
// bar, and as the folder it opens in while it has no file to offer again.
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"
#include "ui/dialogs.h"
#include "ui/kovrel_application.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>

#include <pwd.h>
#include <unistd.h>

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

    // Qt keeps its file dialogs' side bar, history and last folder in
    // QtProject.conf for every Qt program of the user: the found game folders
    // are offered in Kovrel's dialogs only, and nothing of them stays there.
    void leavesNoFoundFolderInQtsSettings()
    {
        // CTest gives the test a home of its own, never the user's.
        const QString home = qEnvironmentVariable("HOME");
        const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
        const passwd* user = getpwuid(getuid());
        QVERIFY(user);
        QVERIFY(!home.isEmpty() && QDir::isAbsolutePath(configHome));
        QVERIFY(QFileInfo(home).canonicalFilePath() !=
                QFileInfo(QString::fromLocal8Bit(user->pw_dir)).canonicalFilePath());
        QVERIFY(
            QFileInfo(configHome).canonicalFilePath().startsWith(QFileInfo(home).canonicalFilePath() + '/'));

        TempFolder folder;
        std::filesystem::create_directories(folder / "found wotlk");
        std::filesystem::create_directories(folder / "found retail");
        const QString wotlk = QString::fromStdString((folder / "found wotlk").string());
        const QString retail = QString::fromStdString((folder / "found retail").string());
        kovrel::ui::FileOpenDialog open = kovrel::ui::FileOpenDialog::forExecutables();
        open.setPlaces({wotlk, retail});
        for (int run = 1; run <= 2; ++run) {
            bool offered = false;
            QTimer closer;
            closer.setInterval(0);
            connect(&closer, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                offered = dialog->sidebarUrls().contains(QUrl::fromLocalFile(retail));
                dialog->reject();
            });
            closer.start();
            QVERIFY(!open.execute(nullptr));
            QVERIFY2(offered, "the found folders are in the side bar while the dialog is open");
        }

        QFile conf(configHome + QStringLiteral("/QtProject.conf"));
        QVERIFY2(conf.open(QIODevice::ReadOnly), "Qt keeps the dialogs' state under XDG_CONFIG_HOME");
        const QString saved = QString::fromUtf8(conf.readAll());
        for (const QString& place : {wotlk, retail}) {
            QVERIFY2(!saved.contains(place), qPrintable(saved));
            QVERIFY2(!saved.contains(QUrl::fromLocalFile(place).toString(QUrl::FullyEncoded)),
                     qPrintable(saved));
        }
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
