// Every text the windows show has its Czech form: the core's descriptions of
// every outcome, asked in a language that notes each English text it lacks,
// and the window logic's own texts, shown through a view in that language.
// Each Czech form keeps its template's parts.
#include "fake_main_window.h"
#include "launch/client_places.h"
#include "launch/play_messages.h"
#include "maintenance/folder_care_messages.h"
#include "maintenance/wtf_snapshots.h"
#include "text/path_text.h"
#include "window/server_dialog_logic.h"
#include "window/translations.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace kovrel;
using namespace kovrel::testing;

namespace {

// Czech, noting every English text that has no Czech form.
class NotingCzech : public text::Translation {
public:
    std::string_view utf8(std::string_view english) const override
    {
        // The real Czech answer is passed on unchanged, so code under test gets the same words it
        // would get in the window and the noting has no effect on it.
        const std::string_view czech = window::translationFor("cs").utf8(english);
        // Getting the English back is not proof of a gap, since a form may read the same in both
        // languages. Only a text that is also absent from the table counts as missing.
        if (czech == english && !hasForm(english))
            missing.insert(std::string(english));
        return czech;
    }
    // Mutable because utf8 is const: the tests hand a const NotingCzech to the describing
    // functions and still read what was collected. As a set it names a text once, however many
    // outcomes ask for it.
    mutable std::set<std::string> missing;

private:
    // A linear search through the whole table. It runs only for texts that came back unchanged, so
    // the cost stays small even with many outcomes.
    static bool hasForm(std::string_view english)
    {
        for (const window::TextForm& form : window::czechForms())
            if (form.english == english)
                return true;
        return false;
    }
};

// Collects the placeholders %1 to %9 of a template. A multiset keeps repeats but not positions, so
// a translation may reorder its parts but not drop, add or double one. For "%1 does not exist!"
// the result is {"%1"}.
std::multiset<std::string> partsOf(std::string_view pattern)
{
    std::multiset<std::string> parts;
    // The bound is written as at + 1 < size, not at < size - 1, because size is unsigned and an
    // empty pattern would wrap around. It also keeps the look at the next character inside the
    // text, so a closing '%' counts as no part.
    for (std::size_t at = 0; at + 1 < pattern.size(); ++at)
        if (pattern[at] == '%' && pattern[at + 1] >= '1' && pattern[at + 1] <= '9')
            parts.insert(std::string(pattern.substr(at, 2)));
    return parts;
}

}  // namespace

TEST(Translations, CzechFormsKeepTheirTemplatesParts)
{
    std::set<std::string_view> seen;
    for (const window::TextForm& form : window::czechForms()) {
        // The insertion reports false when the English text was already seen. Two entries for one
        // text would leave it unclear which Czech form is the one in use.
        EXPECT_TRUE(seen.insert(form.english).second) << "twice: " << form.english;
        EXPECT_FALSE(form.translated.empty()) << form.english;
        // A template that uses %1 and %2 needs both in Czech too, in whatever order the sentence
        // wants them. Otherwise a path or reason would vanish from the message, or a placeholder
        // would stay unfilled.
        EXPECT_EQ(partsOf(form.english), partsOf(form.translated)) << form.english;
    }
}

TEST(Translations, EveryOtherLanguageIsEnglish)
{
    for (const char* language : {"", "de", "en", "C"})
        EXPECT_EQ(window::translationFor(language).utf8("Online"), "Online") << language;
    EXPECT_EQ(window::translationFor("cs").utf8("Online"), "Dostupný");
    // The template is looked up before its part is put in, so the table needs one form for all
    // paths and the path itself stays untranslated.
    EXPECT_EQ(text::say(window::translationFor("cs"), "%1 does not exist!", {"C:/WoW/Wow.exe"}),
              "C:/WoW/Wow.exe neexistuje!");
    // The command line's words: English without a language.
    EXPECT_EQ(launch::describePlayOutcome({}).text,
              "no game executable is set; choose one under Path to WoW");
}

TEST(Translations, EveryPlayOutcomeHasCzechWords)
{
    const NotingCzech czech;
    // Walks the results from 0 up to Written. The bound relies on Written being the last
    // enumerator, so a result added after it is not covered until the bound moves.
    for (int result = 0; result <= static_cast<int>(launch::PlayResult::Written); ++result) {
        for (const bool signalled : {false, true}) {
            launch::PlayOutcome outcome;
            outcome.result = static_cast<launch::PlayResult>(result);
            outcome.ended.signalled = signalled;
            // The last lines and the start log are filled in, so that wording which depends on
            // them can be asked for as well.
            outcome.ended.lastLines = "err: could not load kernel32.dll";
            outcome.startLog = "/tmp/start.log";
            // The returned text is dropped on purpose. What matters is that each lookup made on
            // the way passes through the noting translation.
            launch::describePlayOutcome(outcome, czech);
        }
    }
    launch::runningClientQuestion("Wow.exe", czech);
    // The message operand is evaluated only when the expectation fails, so begin() is not
    // dereferenced on an empty set. It names the first missing text in alphabetical order.
    EXPECT_TRUE(czech.missing.empty()) << *czech.missing.begin();
}

TEST(Translations, EveryFolderCareOutcomeHasCzechWords)
{
    const NotingCzech czech;
    for (int result = 0; result <= static_cast<int>(maintenance::CareResult::Listed); ++result) {
        for (int action = 0; action <= static_cast<int>(maintenance::CareAction::RestoreWtf); ++action) {
            // One failure and several are both tried, because a count can change the wording.
            for (const std::size_t failures : {std::size_t{1}, std::size_t{3}}) {
                maintenance::CareOutcome outcome;
                outcome.result = static_cast<maintenance::CareResult>(result);
                outcome.action = static_cast<maintenance::CareAction>(action);
                outcome.copy.snapshot.folder = "/tmp/copy";
                outcome.restored.before.snapshot.folder = "/tmp/before";
                outcome.restored.cleared.failed = true;
                // The same failure details go into all four clear results of the outcome, so
                // whichever of them a description reads, it finds a path, a reason and a count.
                for (maintenance::ClearResult* cleared :
                     {&outcome.cleared, &outcome.trash.kept, &outcome.restored.restored,
                      &outcome.restored.cleared}) {
                    cleared->firstFailure = "/tmp/x";
                    cleared->firstReason = "Permission denied";
                    cleared->failures = failures;
                }
                outcome.trash.moved = 2;
                maintenance::describeCareOutcome(outcome, czech);
                maintenance::trashRefusedQuestion(outcome, czech);
            }
        }
    }
    for (const std::uintmax_t files : {1, 12}) {
        // The sizes lie three decimal orders apart, so that different size units can come up, each
        // with one file and with several.
        for (const std::uintmax_t bytes : {12, 12000, 12000000}) {
            maintenance::Snapshot snapshot;
            snapshot.files = files;
            snapshot.bytes = bytes;
            maintenance::describeSnapshot(snapshot, czech);
        }
    }
    EXPECT_TRUE(czech.missing.empty()) << *czech.missing.begin();
}

TEST(Translations, EveryCheckTextHasCzechWords)
{
    const NotingCzech czech;
    for (int result = 0; result <= static_cast<int>(launch::CheckResult::Checked); ++result) {
        launch::CheckOutcome outcome;
        outcome.result = static_cast<launch::CheckResult>(result);
        launch::checkRefusal(outcome, "Realm", czech);
    }
    launch::ClientReport report;
    for (int state = 0; state <= static_cast<int>(launch::PlaceState::Unreadable); ++state) {
        launch::ClientPlace place;
        place.state = static_cast<launch::PlaceState>(state);
        launch::stateText(place, czech);
        launch::heldText(place, czech);
        report.places.push_back(place);
    }
    for (int kind = 0; kind <= static_cast<int>(launch::NeedKind::PortalPort); ++kind) {
        for (const bool satisfied : {false, true}) {
            for (const bool informative : {false, true}) {
                // Each kind is built four times, satisfied or not and informative or not, since
                // title, state and text may differ between them.
                const launch::ClientNeed need{static_cast<launch::NeedKind>(kind), "", satisfied, "1119",
                                              informative};
                launch::needTitle(need, czech);
                launch::needStateText(need, czech);
                launch::needText(need, czech);
                report.needs.push_back(need);
            }
        }
    }
    // Every count of places not pointing here, with and without unmet needs.
    for (std::size_t places = 1; places <= 3; ++places) {
        for (std::size_t wrong = 0; wrong <= places; ++wrong) {
            // A fresh copy for each pair, because the needs are cleared below and the next round
            // must start with them again.
            launch::ClientReport counted = report;
            counted.places.assign(places, launch::ClientPlace{});
            // The first places are stale and the rest good: with 3 places and 2 wrong the states
            // are Stale, Stale, Good.
            for (std::size_t at = 0; at < places; ++at)
                counted.places[at].state = at < wrong ? launch::PlaceState::Stale : launch::PlaceState::Good;
            launch::summaryText(counted, "Realm", czech);
            counted.needs.clear();
            launch::summaryText(counted, "Realm", czech);
        }
    }
    EXPECT_TRUE(czech.missing.empty()) << *czech.missing.begin();
}

namespace {

// A fake view whose language is the noting Czech, so the texts the window logic looks up through
// its view are recorded too.
class CzechView : public FakeView {
public:
    const text::Translation& language() const override { return czech; }
    NotingCzech czech;
};

}  // namespace

TEST(Translations, TheMainWindowsTextsHaveCzechWords)
{
    CzechView view;
    FakeProbes probes;
    PostedWork posted;
    TempFolder folder;
    {
        // The logic lives in an inner scope and is destroyed before the checks, so texts asked for
        // while it closes are noted as well.
        window::MainWindowLogic logic(view, probes, posted.poster());
        logic.FormCreate(folder / "kovrel.ini");
        // The answer is queued before the click, because the add button's dialog takes it during
        // the call.
        view.dialogAnswers.push_back(settings::TWoWServer{"Realm", "127.0.0.1", "", "", ""});
        logic.addbtnClick();
        // No game: Play's tooltip and the details' Yes and No.
        for (const auto command :
             {window::ClearCommand::WDB, window::ClearCommand::WTF, window::ClearCommand::Screenshots})
            logic.clearCommand(command);
        logic.FormClose();
    }
    EXPECT_EQ(view.details.preloader, "Ne");
    // In the settings' encoding, as the window shows it (on Windows the ANSI code page).
    EXPECT_EQ(view.status, kovrel::text::textFromPath(std::filesystem::path(u8"Připojování - N/A")));
    EXPECT_TRUE(view.czech.missing.empty()) << *view.czech.missing.begin();
}

namespace {

// A refusal the core composes as one English text reaches the window in the
// player's language, its parts (paths, the system's reasons) as they are, a
// reason inside a reason said in turn.
TEST(Translations, ComposedRefusalsAreSaidInCzech)
{
    const kovrel::text::Translation& czech = kovrel::window::translationFor("cs");
    // Turns a UTF-8 literal into the program's own text encoding by way of a path, so the expected
    // Czech matches on platforms where that encoding is not UTF-8.
    const auto program = [](const char8_t* utf8) {
        return kovrel::text::textFromPath(std::filesystem::path(utf8));
    };
    const struct {
        std::string english;
        std::string czech;
    } cases[] = {
        {"Unable to write /g/realmlist.wtf: Permission denied",
         program(u8"Nelze zapsat /g/realmlist.wtf: Permission denied")},
        {"Unable to write to /h/kovrel.ini: No space left",
         program(u8"Nelze zapsat do /h/kovrel.ini: No space left")},
        {"Unable to write /g/WTF/Config.wtf: the address holds a double quote",
         program(u8"Nelze zapsat /g/WTF/Config.wtf: adresa obsahuje uvozovky")},
        {"Wine is not started: /opt/wine belongs to another user",
         program(u8"Wine se nespustí: /opt/wine patří jinému uživateli")},
        {"/g/WTF/Config.wtf is too large (1048576 MB)",
         program(u8"/g/WTF/Config.wtf je příliš velký (1048576 MB)")},
        // A text no template makes stays as it is.
        {"Something the system said.", "Something the system said."},
    };
    for (const auto& c : cases) {
        // The finished sentence is matched back to its template and said again in Czech. In the
        // third case the reason after the colon is a template of its own and is translated too,
        // while "Permission denied" in the first is a system text and stays.
        EXPECT_EQ(kovrel::text::sayComposed(czech, c.english), c.czech) << c.english;
        // In English the same round trip must give back the identical sentence, which shows that
        // taking it apart and refilling it loses nothing.
        EXPECT_EQ(kovrel::text::sayComposed(kovrel::text::english(), c.english), c.english) << c.english;
    }
}

}  // namespace
