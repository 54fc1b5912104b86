// The file dialog offers the game folders found on the system: in its side
// bar, and as the folder it opens in while it has no file to offer again.
#include "support/main_window_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"
#include "ui/dialogs.h"
#include "ui/kovrel_application.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QSplitter>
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
        // What a dialog without found folders leaves: the one with them, whose
        // side bar it widens for their labels, leaves the same.
        const auto savedState = [&] {
            const QSettings saved(configHome + QStringLiteral("/QtProject.conf"), QSettings::IniFormat);
            QStringList state;
            for (const char* key :
                 {"FileDialog/sidebarWidth", "FileDialog/treeViewHeader", "FileDialog/viewMode"})
                state << saved.value(QLatin1String(key)).toString();
            return state;
        };
        const auto closeAtOnce = [] {
            QTimer::singleShot(0, [] {
                if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
            });
        };
        kovrel::ui::FileOpenDialog plain = kovrel::ui::FileOpenDialog::forExecutables();
        closeAtOnce();
        QVERIFY(!plain.execute(nullptr));
        const QStringList before = savedState();
        QVERIFY2(!before.constFirst().isEmpty(), "Qt keeps the side bar's width");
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
            QCOMPARE(savedState(), before);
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

    // The side bar names a place by its last folder: each found folder gets the
    // last parts of its path that tell it apart, whole, and keeps them when the
    // side bar names it anew.
    void theFoundFoldersReadApartAndWholeInTheSideBar()
    {
        TempFolder folder;
        const std::vector<std::pair<std::string, QString>> found{
            {"wine/drive_c/World of Warcraft/_retail_",
             QStringLiteral("wine/drive_c/World of Warcraft/_retail_")},
            {"bottle/drive_c/World of Warcraft/_retail_",
             QStringLiteral("bottle/drive_c/World of Warcraft/_retail_")},
            {"bottle/drive_c/World of Warcraft/_classic_", QStringLiteral("World of Warcraft/_classic_")},
            {"bottle/drive_c/World of Warcraft/_classic_era_",
             QStringLiteral("World of Warcraft/_classic_era_")},
        };
        QStringList places;
        for (const auto& [path, label] : found) {
            std::filesystem::create_directories(folder / path);
            places << QString::fromStdString((folder / path).string());
        }
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        kovrel::ui::offerPlaces(dialog, {QString(), QString(), QString(), places});
        auto* bar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
        QVERIFY(bar);
        const auto labels = [&] {
            QMap<QString, QString> shown;
            for (int row = 0; row < bar->model()->rowCount(); ++row) {
                const QModelIndex index = bar->model()->index(row, 0);
                shown[QDir::cleanPath(index.data(Qt::UserRole + 1).toUrl().toLocalFile())] =
                    index.data(Qt::DisplayRole).toString();
            }
            return shown;
        };
        for (int at = 0; at < places.size(); ++at)
            QCOMPARE(labels().value(places[at]), found[at].second);

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QFontMetrics metrics(bar->font());
        for (int row = 0; row < bar->model()->rowCount(); ++row) {
            const QModelIndex index = bar->model()->index(row, 0);
            const QString label = index.data(Qt::DisplayRole).toString();
            if (!places.contains(QDir::cleanPath(index.data(Qt::UserRole + 1).toUrl().toLocalFile())))
                continue;
            QVERIFY2(metrics.horizontalAdvance(label) + bar->iconSize().width() <= bar->viewport()->width(),
                     qPrintable(label + QStringLiteral(" in ") + QString::number(bar->viewport()->width())));
        }
        // The side bar names a place anew as the folder's details come in: the label stays.
        const int last = bar->model()->rowCount() - 1;
        bar->model()->setData(bar->model()->index(last, 0), QStringLiteral("_classic_era_"));
        QCOMPARE(bar->model()->index(last, 0).data().toString(), found.back().second);
        dialog.reject();
    }

    // Change... (and the server dialog's Search... of its own game) opens in the
    // folder of the executable set; with none set, in the first client found.
    void changeOpensInTheFolderOfTheExecutableSet()
    {
        TempFolder folder;
        writeBytes(folder / "Classic" / "WowClassic.exe", "MZ");
        writeBytes(folder / "Wrath" / "Wow.exe", "MZ");
        const QString set = QString::fromStdString((folder / "Wrath" / "Wow.exe").string());
        const QString own = QString::fromStdString((folder / "Classic" / "WowClassic.exe").string());
        writeBytes(folder / "kovrel.ini", "[main]\r\nwowpath=\r\n[Realm]\r\nAddress=127.0.0.1\r\nAltPath=" +
                                              own.toStdString() + "\r\n");
        ScriptedDialogs dialogs;
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        dialogs.pickedFiles = {std::nullopt, set, std::nullopt};
        for (int click = 0; click < 3; ++click)
            QTest::mouseClick(program.button("pathbtn"), Qt::LeftButton);
        QCOMPARE(dialogs.fileQuestions.size(), std::size_t{3});
        QCOMPARE(dialogs.fileQuestions[0].lastFile, QString());
        QCOMPARE(dialogs.fileQuestions[2].lastFile, set);

        dialogs.modal = [&](QDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnsetaltpath")),
                              Qt::LeftButton);
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(program.button("editbtn"), Qt::LeftButton);
        QCOMPARE(dialogs.fileQuestions.size(), std::size_t{4});
        QCOMPARE(dialogs.fileQuestions[3].lastFile, own);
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
