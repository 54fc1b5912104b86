// The captions in the system's language: Czech, the windows' own, when the
// locale says Czech; English for every other language.
#include "support/main_window_fixture.h"
#include "support/scoped_environment.h"
#include "ui/kovrel_application.h"
#include "window/caption_language.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QMenu>
#include <QTranslator>

using namespace kovrel::testing;

namespace {

// Checks, for several locale settings, that the main window, its menu and the add/edit window show
// the English or the Czech text listed for each control. Each data row gives LC_ALL and LANG; the
// test sets them, installs the translation they lead to, and only then builds the windows, since
// captions are compared as the finished windows show them. A helper turns the control names of the
// table into live captions. The environment, the folder and the windows are locals of the test, so
// each row starts afresh.
struct CaptionRow {
    const char* control;
    const char* english;
    const char* czech;
};

// The Czech captions are the windows' own, as their descriptions give them.
const CaptionRow kCaptions[] = {
    {"addbtn", "&Add server...", "Přid&at server..."},
    {"rembtn", "Rem&ove", "&Odstranit"},
    {"editbtn", "&Edit...", "&Editovat..."},
    {"pathbtn", "Cha&nge...", "Změ&nit..."},
    {"playbtn", "&Play!", "&Pařit!"},
    {"wowcestal", "Path to WoW:", "Cesta k WoW:"},
    {"GroupBox1", "Server", "Server"},
    {"Label1", "Status:", "Status:"},
    {"wowadresal", "Server adress", "Adresa serveru:"},
    {"prell", "Preloader/C-D", "Preloader/C-D:"},
    {"popisl", "Server comments:", "Popis:"},
    {"altl", "Alternative WoW location:", "Alternativní umístění WoW:"},
    {"menu 0", "Additional options", "Další možnosti"},
    {"menu 1", "Clear WDB folder", "Vyprázdnit složku WDB"},
    {"menu 2", "Clear WTF folder", "Vyprázdnit složku WTF"},
    {"menu 3", "Clear Screenshots folder", "Vyprázdnit složku Screenshots"},
    {"TAddForm", "Add/Edit server...", "Přidat/Editovat server..."},
    {"servname", "Server name:", "Název serveru:"},
    {"servaddr", "Server adress:", "Adresa serveru:"},
    {"servpop", "Server comments:", "Popis serveru:"},
    {"btnstorno", "&Cancel", "&Storno"},
    {"ChPreloader", "&Uses preloader/C-D", "Používá preloader/CD"},
    {"ChAltPath", "Alternative WoW location:", "Alternativní umístění WoW"},
    {"btnsetprel", "&Search...", "Najít..."},
    {"btnsetaltpath", "&Search...", "Najít..."},
    {"TMainForm", "Kovrel 1.04", "Kovrel 1.04"},
    {"prelpathl", "Preloader/C-D:", "Preloader/C-D:"},
};

// Special names are handled first, as menu items and window titles are not found by object name;
// any other name is tried as a button, then a label, then a group box.
QString shownCaption(const ProgramUnderTest& program, const QString& control)
{
    // The number after the five characters of "menu " is an index into the menu's actions: "menu
    // 2" reads actions()[2]. An item inserted ahead of these would shift the rows.
    if (control.startsWith(QLatin1String("menu ")))
        return program.mainForm->popupMenu()->actions()[control.mid(5).toInt()]->text();
    if (control == QLatin1String("TMainForm"))
        return program.mainForm->windowTitle();
    if (control == QLatin1String("TAddForm"))
        return program.addForm->windowTitle();
    // Held in a local so that the pointer from constData() stays valid through the three lookups.
    const QByteArray name = control.toLatin1();
    if (auto* button = program.find<QAbstractButton>(name.constData()))
        return button->text();
    if (auto* label = program.find<QLabel>(name.constData()))
        return label->text();
    if (auto* box = program.find<QGroupBox>(name.constData()))
        return box->title();
    // No table text is empty, so a control that is not found fails the comparison.
    return {};
}

}  // namespace

class CaptionsLanguageTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with the slot of the same name without "_data", and runs that slot once
    // per row.
    void captionsFollowTheSystemsLanguage_data()
    {
        // An empty lcAll means that LC_ALL is unset, not set to an empty value.
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<bool>("czech");
        QTest::newRow("LANG=cs_CZ.UTF-8") << QByteArray() << QByteArray("cs_CZ.UTF-8") << true;
        QTest::newRow("LANG=cs") << QByteArray() << QByteArray("cs") << true;
        QTest::newRow("LANG=de_DE.UTF-8") << QByteArray() << QByteArray("de_DE.UTF-8") << false;
        QTest::newRow("LANG=en_US.UTF-8") << QByteArray() << QByteArray("en_US.UTF-8") << false;
        QTest::newRow("LANG=C.UTF-8") << QByteArray() << QByteArray("C.UTF-8") << false;
        // LC_ALL outranks LANG, so "C" gives English here although LANG is Czech; the next row
        // checks the reverse.
        QTest::newRow("LC_ALL=C over LANG=cs_CZ.UTF-8")
            << QByteArray("C") << QByteArray("cs_CZ.UTF-8") << false;
        QTest::newRow("LC_ALL=cs_CZ.UTF-8 over LANG=en_GB.UTF-8")
            << QByteArray("cs_CZ.UTF-8") << QByteArray("en_GB.UTF-8") << true;
    }

    void captionsFollowTheSystemsLanguage()
    {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lang);
        QFETCH(bool, czech);
        ScopedEnvironment environment;
        environment.set("LC_ALL", lcAll.isEmpty() ? nullptr : lcAll.constData());
        // LC_MESSAGES ranks between LC_ALL and LANG, so a value inherited from the machine could
        // override the row's LANG.
        environment.set("LC_MESSAGES", nullptr);
        environment.set("LANG", lang.constData());
        // As the program starts: the translation first, then the windows.
        const auto translation =
            kovrel::ui::installCaptionTranslation(kovrel::window::systemCaptionLanguage());
        // Null means that no translation was installed, which is the expected result for English.
        QCOMPARE(translation != nullptr, czech);
        // Declared before the program, so the windows are gone when the folder is removed.
        TempFolder folder;
        ProgramUnderTest program(folder / "kovrel.ini");
        // Rows with the same text twice, such as "Status:", must read alike in both languages.
        for (const CaptionRow& row : kCaptions)
            QCOMPARE(shownCaption(program, QString::fromLatin1(row.control)),
                     QString::fromUtf8(czech ? row.czech : row.english));
        // The texts the program sets itself: the newer menu items, the names a
        // screen reader reads, the status while connecting.
        const auto* check = program.mainForm->findChild<QAction*>(QStringLiteral("checkEveryServer"));
        // Ends the test here if the item is missing, before the pointer is used.
        QVERIFY(check);
        QCOMPARE(check->text(),
                 QString::fromUtf8(czech ? "Kontrolovat všechny servery" : "Check every server"));
        QCOMPARE(program.find<QWidget>("optbtn")->accessibleName(),
                 QString::fromUtf8(czech ? "Další možnosti" : "Additional options"));
        QCOMPARE(program.find<QWidget>("ServerList")->accessibleName(),
                 QString::fromUtf8(czech ? "Servery" : "Servers"));
    }
};

// The application object is built before the test object, as widgets need one to exist.
KOVREL_TEST_MAIN(CaptionsLanguageTest)
#include "captions_language_test.moc"
