#include "client/pe_builder.h"
#include "support/main_window_fixture.h"
#include "support/process_fixture.h"
#include "support/running_program.h"
#include "ui/kovrel_application.h"

#include <sys/stat.h>

using namespace kovrel::testing;
namespace fs = std::filesystem;

namespace {

// A game installation in a temporary folder: native games are recording
// scripts, Windows ones are started through the recording stand-in wine.
struct Installation {
    TempFolder folder;
    // Built from folder, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    StandInWine wine{folder};
    fs::path path(const QString& relative) const { return folder / relative.toStdString(); }

    // The ending decides how the file will be started: one named .exe gets only the two bytes MZ
    // and goes through wine, anything else becomes a script that records its own start in
    // native.marker.
    void game(const QString& relative)
    {
        const fs::path file = path(relative);
        if (relative.endsWith(QLatin1String(".exe")))
            writeBytes(file, "MZ");
        else
            writeRecordingScript(file, folder / "native.marker");
    }

    // Writes one server, Realm. An empty argument is stored as an empty value and not passed
    // through path(), which would turn it into the temporary folder itself.
    void settings(const QString& wowpath, const QString& preloader, const QString& alt)
    {
        writeBytes(folder / "kovrel.ini",
                   "[main]\r\nwowpath=" + (wowpath.isEmpty() ? std::string() : path(wowpath).string()) +
                       "\r\n[Realm]\r\nAddress=127.0.0.1:3724\r\nPreloader=" +
                       (preloader.isEmpty() ? std::string() : path(preloader).string()) +
                       "\r\nAltPath=" + (alt.isEmpty() ? std::string() : path(alt).string()) + "\r\n");
    }

    // The first line a started program recorded: its own path (wine: the file it was given).
    QString started() const
    {
        // A marker holds the program's own path, then its arguments, one per line. For wine the
        // first argument is wanted: the lines "/t/wine" and "/t/game/Wow.exe" give
        // "/t/game/Wow.exe".
        for (const auto& marker : {folder / "native.marker", wine.marker()}) {
            if (!fs::exists(marker))
                continue;
            const std::string lines = readBytes(marker);
            const auto first = lines.find('\n');
            const std::string self = lines.substr(0, first);
            // If the file is read before its first newline is written, first is npos and adding 1
            // wraps to 0, so rest is the whole text. A polling caller sees a mismatch and reads
            // again.
            const std::string rest = lines.substr(first + 1);
            return QString::fromStdString(marker == wine.marker() ? rest.substr(0, rest.find('\n')) : self);
        }
        // Nothing has been recorded yet. The empty string lets a caller poll until a marker
        // appears.
        return {};
    }
};

}  // namespace

// Each test makes its own Installation, so no marker or realmlist is carried over from one test,
// or from one table row, to the next.
class PlayTest : public QObject {
    Q_OBJECT

private slots:
    void writesTheRealmlistAndStartsTheRightProgram_data()
    {
        QTest::addColumn<QString>("wowpath");
        QTest::addColumn<QString>("preloader");
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("realmlistFolder");
        QTest::addColumn<QString>("startedProgram");
        QTest::newRow("native game") << "game/wow.sh"
                                     << ""
                                     << ""
                                     << "game"
                                     << "game/wow.sh";
        QTest::newRow("windows game") << "game/Wow.exe"
                                      << ""
                                      << ""
                                      << "game"
                                      << "game/Wow.exe";
        // The server's alternative path replaces the main one twice over: as the program to start
        // and as the folder that gets the realmlist.
        QTest::newRow("alternative path") << "game/Wow.exe"
                                          << ""
                                          << "alt/Wow.exe"
                                          << "alt"
                                          << "alt/Wow.exe";
        // The preloader is started in the game's place, yet the realmlist still goes beside the
        // game and not beside the preloader.
        QTest::newRow("preloader") << "game/Wow.exe"
                                   << "pre/loader.sh"
                                   << ""
                                   << "game"
                                   << "pre/loader.sh";
        QTest::newRow("preloader and alternative path") << "game/Wow.exe"
                                                        << "pre/loader.sh"
                                                        << "alt/Wow.exe"
                                                        << "alt"
                                                        << "pre/loader.sh";
        // Every character here means something to a shell. The path has to arrive as one literal
        // argument, and the command inside it must not run.
        QTest::newRow("blanks and shell characters") << "World of $(touch x); & 'Craft'/Wow.exe"
                                                     << ""
                                                     << ""
                                                     << "World of $(touch x); & 'Craft'"
                                                     << "World of $(touch x); & 'Craft'/Wow.exe";
    }

    // One click on Play for each row, followed from the realmlist through the started process to
    // the settings file left behind.
    void writesTheRealmlistAndStartsTheRightProgram()
    {
        QFETCH(QString, wowpath);
        QFETCH(QString, preloader);
        QFETCH(QString, alt);
        QFETCH(QString, realmlistFolder);
        QFETCH(QString, startedProgram);
        Installation install;
        // Creates just the files the row names, so nothing else could be started in their place.
        for (const QString& file : {wowpath, preloader, alt})
            if (!file.isEmpty())
                install.game(file);
        // A previous realmlist with several lines is replaced by the single line.
        writeBytes(install.path(realmlistFolder) / "realmlist.wtf",
                   "set realmlist old\r\nset patchlist old\r\n");
        install.settings(wowpath, preloader, alt);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(install.folder / "kovrel.ini");
        QVERIFY(program.show());

        QTest::mouseClick(program.button("playbtn"), Qt::LeftButton);

        // Compared straight after the click, since the realmlist is written before Play returns.
        // The line has no line break at its end.
        QCOMPARE(readBytes(install.path(realmlistFolder) / "realmlist.wtf"),
                 std::string("set realmlist 127.0.0.1:3724"));
        // Where the realmlist belongs in another folder, a folder named game must not receive one
        // as well.
        if (realmlistFolder != QLatin1String("game"))
            QVERIFY(!fs::exists(install.path(QStringLiteral("game")) / "realmlist.wtf"));
        // The started process writes its marker in its own time, so the result is polled.
        QTRY_COMPARE(install.started(), QString::fromStdString(install.path(startedProgram).string()));
        QVERIFY(dialogs.messages.empty());
        QVERIFY(!program.mainForm->isVisible());
        // Ends the program before its settings are read.
        program.finish();
        QVERIFY(readBytes(install.folder / "kovrel.ini").find("FullInfo=0") != std::string::npos);
        // The file that the row with shell characters would leave here if its "touch x" were run
        // in this folder.
        QVERIFY(!fs::exists(install.folder / "x"));
    }

    // The settings name a game that is not there, while its folder and an old realmlist are. Play
    // has to notice this before it writes.
    void aMissingGameTouchesNothing()
    {
        Installation install;
        install.settings(QStringLiteral("game/Wow.exe"), QString(), QString());
        writeBytes(install.path(QStringLiteral("game")) / "realmlist.wtf", "set realmlist kept\r\n");
        ScriptedDialogs dialogs;
        ProgramUnderTest program(install.folder / "kovrel.ini");
        QVERIFY(program.show());
        QTest::mouseClick(program.button("playbtn"), Qt::LeftButton);
        QCOMPARE(dialogs.texts(),
                 QStringList{QString::fromStdString(install.path(QStringLiteral("game/Wow.exe")).string()) +
                             QStringLiteral(" does not exist!")});
        QCOMPARE(dialogs.messages.front().caption, QStringLiteral("Kovrel 1.04"));
        QCOMPARE(readBytes(install.path(QStringLiteral("game")) / "realmlist.wtf"),
                 std::string("set realmlist kept\r\n"));
        QVERIFY(program.mainForm->isVisible());
    }

    // Asks the same question twice with the game still running: No must leave everything as it
    // was, and Yes must go through to the start.
    void aRunningGameIsPlayedOnlyWhenThePlayerSaysSo()
    {
        Installation install;
        // The game, running: its own program file is the one Play would start.
        const fs::path game = install.path(QStringLiteral("game/Wow.exe"));
        // copy_file does not create folders, so the game's folder has to be made first.
        fs::create_directories(game.parent_path());
        fs::copy_file("/bin/sleep", game);
        install.settings(QStringLiteral("game/Wow.exe"), QString(), QString());
        RunningProgramOptions options;
        options.program = game;
        options.name = game.string();
        // Lives to the end of the test, so the game counts as running for both clicks.
        RunningProgram running(options);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(install.folder / "kovrel.ini");
        QVERIFY(program.show());

        // Queued directly before its click, so that each click meets exactly one answer.
        dialogs.answers.push_back(kovrel::ui::MessageAnswer::No);
        QTest::mouseClick(program.button("playbtn"), Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        QVERIFY(dialogs.messages.front().text.contains(QStringLiteral("WTF/Config.wtf")));
        // The answer No comes before any writing: there is no realmlist at all, not even an empty
        // one.
        QVERIFY(!fs::exists(game.parent_path() / "realmlist.wtf"));
        QVERIFY(program.mainForm->isVisible());

        dialogs.answers.push_back(kovrel::ui::MessageAnswer::Yes);
        QTest::mouseClick(program.button("playbtn"), Qt::LeftButton);
        QCOMPARE(readBytes(game.parent_path() / "realmlist.wtf"),
                 std::string("set realmlist 127.0.0.1:3724"));
        // The file is named .exe, so it is started through wine although its content is a native
        // program. An empty result would mean that no start was recorded.
        QVERIFY(!waitForMarker(install.wine.marker()).empty());
        QTRY_VERIFY(!program.mainForm->isVisible());
    }

    // The tooltip is the full path, a line break, then the version and word size read from the
    // program file. The built file therefore needs real headers, where MZ alone does for the other
    // tests.
    void thePathsTooltipNamesTheClient()
    {
        Installation install;
        writeBytes(install.path(QStringLiteral("game/Wow.exe")), buildPe().bytes);
        install.settings(QStringLiteral("game/Wow.exe"), QString(), QString());
        ProgramUnderTest program(install.folder / "kovrel.ini");
        QVERIFY(program.show());
        QCOMPARE(program.label("wowcesta")->toolTip(),
                 QString::fromStdString(install.path(QStringLiteral("game/Wow.exe")).string()) +
                     QStringLiteral("\nWorld of Warcraft 3.3.5.12340, 32-bit"));
    }

    void aFailedStartKeepsTheWindowOpen()
    {
        Installation install;
        // The game itself is in order, so the preloader is the only possible cause of the failure.
        install.game(QStringLiteral("game/Wow.exe"));
        writeBytes(install.path(QStringLiteral("pre/readme.txt")), "not a program");
        install.settings(QStringLiteral("game/Wow.exe"), QStringLiteral("pre/readme.txt"), QString());
        writeBytes(install.path(QStringLiteral("game")) / "realmlist.wtf", "set realmlist kept\r\n");
        ScriptedDialogs dialogs;
        ProgramUnderTest program(install.folder / "kovrel.ini");
        QVERIFY(program.show());
        QTest::mouseClick(program.button("playbtn"), Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Unable to execute WoW or preloader/C-D.")});
        // The details field carries the cause, apart from the general message text.
        QCOMPARE(dialogs.messages.front().details, QStringLiteral("not a program (no execute permission)"));
        // Found out before anything is written: the files keep naming the old server.
        QCOMPARE(readBytes(install.path(QStringLiteral("game")) / "realmlist.wtf"),
                 std::string("set realmlist kept\r\n"));
        QVERIFY(program.mainForm->isVisible());
        // Nor was the game started by itself when its preloader turned out to be unusable.
        QVERIFY(!fs::exists(install.wine.marker()));
    }

    void anUnwritableRealmlistStopsBeforeAnythingStarts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // This reason is the system's own error text for opening a folder to write; the one for
        // the FIFO comes from a check of the file's kind.
        QTest::newRow("folder") << "folder"
                                << "Is a directory";
        // Nobody reads the FIFO: an ordinary open would freeze the window.
        QTest::newRow("FIFO") << "FIFO"
                              << "not a regular file";
    }

    // Puts something that cannot be written as a file where the realmlist belongs. The start has
    // to be given up, since the game would otherwise run with no realmlist for the chosen server.
    void anUnwritableRealmlistStopsBeforeAnythingStarts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Installation install;
        // Also creates the game folder, which both calls below need: neither create_directory nor
        // mkfifo makes a missing parent.
        install.game(QStringLiteral("game/wow.sh"));
        const fs::path realmlist = install.path(QStringLiteral("game")) / "realmlist.wtf";
        if (kind == QLatin1String("folder"))
            fs::create_directory(realmlist);
        else
            QCOMPARE(::mkfifo(realmlist.c_str(), 0644), 0);
        install.settings(QStringLiteral("game/wow.sh"), QString(), QString());
        ScriptedDialogs dialogs;
        ProgramUnderTest program(install.folder / "kovrel.ini");
        QVERIFY(program.show());
        QTest::mouseClick(program.button("playbtn"), Qt::LeftButton);
        const std::string file = (install.path(QStringLiteral("game")) / "realmlist.wtf").string();
        // The message is put together from the full path and the row's reason, so it tells the
        // player which file is in the way.
        QCOMPARE(dialogs.texts(),
                 QStringList{QString::fromStdString("Unable to write " + file + ": ") + reason});
        QCOMPARE(dialogs.messages.front().icon, kovrel::ui::MessageIcon::Error);
        // Refused before anything was started: no start is pending that could still come.
        QVERIFY(!fs::exists(install.folder / "native.marker"));
        QVERIFY(program.mainForm->isVisible());
    }
};

KOVREL_TEST_MAIN(PlayTest)
#include "play_test.moc"
