// The server dialog's rules, driven through a fake view: no toolkit, no display.
#include "window/server_dialog_logic.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace kovrel::window;
using kovrel::settings::TWoWServer;

namespace {

// A box shows the bytes as text in an encoding that holds only ASCII: every
// other byte shows as '?', and the shown text is what the box gives back.
std::string asShown(const std::string& bytes)
{
    std::string shown = bytes;
    // The cast matters where char is signed: there the byte 0xE9 is negative and would never
    // compare as 0x80 or more. Bytes are replaced one by one, so a letter of two bytes shows as
    // two question marks.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';
    return shown;
}

// This view stands in for the toolkit. It keeps what the logic sets in maps, plays back the file
// choices a test has queued, and runs the player's actions inside runModal, so a whole dialog
// passes in one synchronous call.
class FakeDialogView : public ServerDialogView {
public:
    std::map<DialogControl, std::string> texts;  // as the boxes show them
    std::map<DialogControl, bool> checked;
    // A control has an entry only after the logic has enabled or disabled it, so a missing entry
    // shows that it was left alone.
    std::map<DialogControl, bool> enabled;
    std::string okCaption;
    std::optional<DialogControl> focused;
    // The choices are used from the front, one for each file dialog. An empty queue counts as a
    // cancel too.
    std::deque<std::optional<std::string>> pickedFiles;  // nullopt: the player cancels
    std::vector<DialogControl> picksAsked;               // the box each file dialog was for
    std::vector<std::string> offeredFiles;               // the file each file dialog offered
    // Three states are told apart: no value while the dialog is open, true for OK and false for
    // Cancel.
    std::optional<bool> closedWith;                      // OK or Cancel, once closed
    // What happens while the dialog is shown; it runs once the dialog is filled.
    std::function<void()> whileShown;

    std::vector<std::string> errors;  // shown over the dialog

    // Text set by the logic goes through the box's encoding, and no change handler is called for
    // it. Text typed by a test is written to the map directly and keeps its bytes.
    void setBoxText(DialogControl box, const std::string& text) override { texts[box] = asShown(text); }
    // The encoding holds only ASCII.
    bool boxTextFits(DialogControl box) const override
    {
        // Text that came through setBoxText passes, as its foreign bytes are question marks by
        // now. Only text a test typed raw can fail, and a box never filled is empty and fits.
        for (const char c : boxText(box))
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        return true;
    }
    void showError(const std::string& text) override { errors.push_back(text); }
    std::string boxText(DialogControl box) const override
    {
        // A lookup with find leaves the map as it is, which this const method needs; a box never
        // filled reads as empty.
        const auto found = texts.find(box);
        return found == texts.end() ? std::string() : found->second;
    }
    void setChecked(DialogControl toggle, bool on) override { checked[toggle] = on; }
    bool isChecked(DialogControl toggle) const override
    {
        const auto found = checked.find(toggle);
        // A check box that was never set counts as unchecked.
        return found != checked.end() && found->second;
    }
    void enable(DialogControl control, bool on) override { enabled[control] = on; }
    void setOkCaption(const std::string& caption) override { okCaption = caption; }
    void focusBox(DialogControl box) override { focused = box; }
    std::optional<std::string> pickExecutable(DialogControl box, const std::string& offered) override
    {
        // The request is recorded before the choice is looked up, so cancelled file dialogs are
        // listed as well.
        picksAsked.push_back(box);
        offeredFiles.push_back(offered);
        if (pickedFiles.empty())
            return std::nullopt;
        // The choice is copied out first, because pop_front destroys the element.
        auto file = pickedFiles.front();
        pickedFiles.pop_front();
        return file;
    }
    bool runModal() override
    {
        // The result of an earlier run is cleared, so that it cannot pass for the answer of this
        // one.
        closedWith.reset();
        if (whileShown)
            whileShown();
        // If the player's actions end without closing the dialog, the run counts as cancelled.
        // Tests that only look at the open dialog rely on this to get out of it.
        return closedWith.value_or(false);
    }
    void closeDialog(bool ok) override
    {
        // The first close decides; a later one does not change the result.
        if (!closedWith)
            closedWith = ok;
    }
};

// The dialog as a front end wires it: a box's change of text and a check
// box's click reach the logic, as the player makes them.
struct Dialog {
    // Members are initialised in the order they are declared, so the view stands before the logic
    // that is given it.
    FakeDialogView view;
    ServerDialogLogic logic{view};

    void type(DialogControl box, const std::string& text)
    {
        // The text is in place before the handler is called, since the handler reads the box. The
        // whole text is replaced in one change, not letter by letter, and it is not passed through
        // asShown, so bytes that the encoding lacks can reach boxTextFits.
        view.texts[box] = text;
        if (box == DialogControl::ServNameEdit || box == DialogControl::ServAddrEdit)
            logic.ServNameEditChange();
    }
    void click(DialogControl toggle)
    {
        // The box flips before the logic hears of it, as the handler looks at the new state. Only
        // the two check boxes may be passed: anything but the preloader's is taken for the
        // alternative path's.
        view.checked[toggle] = !view.isChecked(toggle);
        if (toggle == DialogControl::ChPreloader)
            logic.ChPreloaderClick();
        else
            logic.ChAltPathClick();
    }
    // The at call throws for a control the logic never set, so a forgotten control fails the test
    // instead of reading as disabled.
    bool on(DialogControl control) { return view.enabled.at(control); }
    // Shows the dialog, lets the player act, and answers as the dialog does.
    std::optional<TWoWServer> ask(DialogMode mode, const TWoWServer& initial, std::function<void()> player)
    {
        // FormShow comes before the player's actions, as it would when the window appears. By then
        // ask has been given the mode and the server, and its answer is made only after this
        // function returns.
        view.whileShown = [this, player = std::move(player)] {
            logic.FormShow();
            player();
        };
        return logic.ask(mode, initial);
    }
};

// A server's fields in order, for comparing and printing.
std::vector<std::string> fieldsOf(const TWoWServer& server)
{
    // A vector of strings can be compared in one go, and on failure the test library prints its
    // elements.
    return {server.name, server.address, server.comments, server.preloader, server.altPath};
}

// Every field is filled, so a field that is lost or wrongly cleared shows up in a comparison.
const TWoWServer kFull{"Realm", "127.0.0.1:1", "home", "/g/pre.exe", "/alt/Wow.exe"};

// What the dialog shows as it opens.
struct Opening {
    const char* what;
    DialogMode mode;
    // What is handed to the dialog and what its boxes must show are kept apart, because adding
    // ignores the server it is given.
    TWoWServer initial;
    TWoWServer shown;
    // A toggle is expected on exactly when the server shown has a path for it.
    bool preloaderChecked, altPathChecked;
    bool nameEnabled, okEnabled;
    const char* caption;
    DialogControl focused;
};

// The rows copy kFull while the program starts. Objects of one file are initialised in the order
// they are defined, so kFull has to stay above this table.
const Opening kOpenings[] = {
    {"adding: empty whatever it is given",
     DialogMode::Add,
     kFull,
     {},
     false,
     false,
     true,
     false,
     "&Add",
     DialogControl::ServNameEdit},
    {"editing: the server, the name fixed", DialogMode::Edit, kFull, kFull, true, true, false, true, "&Save",
     DialogControl::ServAddrEdit},
    {"editing without a preloader",
     DialogMode::Edit,
     {"Realm", "127.0.0.1:1", "", "", "/alt/Wow.exe"},
     {"Realm", "127.0.0.1:1", "", "", "/alt/Wow.exe"},
     false,
     true,
     false,
     true,
     "&Save",
     DialogControl::ServAddrEdit},
    {"editing without an alternative location",
     DialogMode::Edit,
     {"Realm", "127.0.0.1:1", "", "/g/pre.exe", ""},
     {"Realm", "127.0.0.1:1", "", "/g/pre.exe", ""},
     true,
     false,
     false,
     true,
     "&Save",
     DialogControl::ServAddrEdit},
    {"editing a server without an address",
     DialogMode::Edit,
     {"Realm", "", "", "", ""},
     {"Realm", "", "", "", ""},
     false,
     false,
     false,
     false,
     "&Save",
     DialogControl::ServAddrEdit},
};

// The test library finds this function through the namespace of its argument, so it must stay
// beside the type. Without it, a failing row would be printed as raw bytes.
void PrintTo(const Opening& row, std::ostream* out)
{
    *out << row.what;
}

class DialogOpening : public ::testing::TestWithParam<Opening> {};

TEST_P(DialogOpening, FillsTheBoxesSetsTheTogglesAndFocusesTheFirstBoxThatTakesText)
{
    const Opening& opening = GetParam();
    SCOPED_TRACE(opening.what);
    Dialog dialog;
    // Whatever the last use left behind.
    dialog.view.texts = {{DialogControl::ServNameEdit, "old"}, {DialogControl::AltPathPath, "/old.exe"}};
    // Both toggles start checked, so the rows that expect them unchecked pass only if opening the
    // dialog clears them.
    dialog.view.checked = {{DialogControl::ChPreloader, true}, {DialogControl::ChAltPath, true}};
    // The expectations run as the player's actions: after the dialog is filled and shown, and
    // before anything is typed. Nothing closes the dialog, so the answer is of no interest.
    dialog.ask(opening.mode, opening.initial, [&] {
        const auto text = [&](DialogControl box) { return dialog.view.boxText(box); };
        EXPECT_EQ(text(DialogControl::ServNameEdit), opening.shown.name);
        EXPECT_EQ(text(DialogControl::ServAddrEdit), opening.shown.address);
        EXPECT_EQ(text(DialogControl::ServPopEdit), opening.shown.comments);
        EXPECT_EQ(text(DialogControl::PrelPath), opening.shown.preloader);
        EXPECT_EQ(text(DialogControl::AltPathPath), opening.shown.altPath);
        EXPECT_EQ(dialog.view.isChecked(DialogControl::ChPreloader), opening.preloaderChecked);
        EXPECT_EQ(dialog.view.isChecked(DialogControl::ChAltPath), opening.altPathChecked);
        // Each toggle enables what it governs; the preloader's box takes no typing.
        EXPECT_EQ(dialog.on(DialogControl::prelpathl), opening.preloaderChecked);
        EXPECT_EQ(dialog.on(DialogControl::btnsetprel), opening.preloaderChecked);
        // The logic must not touch this control at all, neither enabling nor disabling it, hence
        // the count instead of a state.
        EXPECT_EQ(dialog.view.enabled.count(DialogControl::PrelPath), 0u);
        EXPECT_EQ(dialog.on(DialogControl::AltPathPath), opening.altPathChecked);
        EXPECT_EQ(dialog.on(DialogControl::btnsetaltpath), opening.altPathChecked);
        EXPECT_EQ(dialog.on(DialogControl::ServNameEdit), opening.nameEnabled);
        EXPECT_EQ(dialog.on(DialogControl::btnadd), opening.okEnabled);
        EXPECT_EQ(dialog.view.okCaption, opening.caption);
        // The name box is disabled while editing, so the focus has to go to the address there.
        EXPECT_EQ(dialog.view.focused, opening.focused);
    });
}

INSTANTIATE_TEST_SUITE_P(Rows, DialogOpening, ::testing::ValuesIn(kOpenings));

TEST(ServerDialogLogic, ADialogShownWithoutAQuestionFocusesTheNameBox)
{
    Dialog dialog;
    // FormShow is called with no ask before it, so the focus must not depend on a mode having been
    // set.
    dialog.logic.FormShow();
    EXPECT_EQ(dialog.view.focused, DialogControl::ServNameEdit);
}

// The name and the address typed, and whether OK takes them.
struct Fields {
    const char* name;
    const char* address;
    bool ok;
};

// The name main is refused in any mix of cases, since the settings file has a section of that name
// beside the servers' own. The match is exact otherwise: nothing is trimmed, so a name with a
// space before or after it, or one made of spaces, is taken.
const Fields kFields[] = {
    {"Realm", "127.0.0.1", true}, {"", "127.0.0.1", false},     {"Realm", "", false},
    {"main", "127.0.0.1", false}, {"Main", "127.0.0.1", false}, {"mAIN", "127.0.0.1", false},
    {"mAiN", "127.0.0.1", false}, {"mains", "127.0.0.1", true}, {"   ", "127.0.0.1", true},
    {"main ", "127.0.0.1", true}, {" main", "127.0.0.1", true},
};

// The strings are printed in quotes, so that empty names and spaces can be seen in the output.
void PrintTo(const Fields& row, std::ostream* out)
{
    *out << ::testing::PrintToString(row.name) << ", " << ::testing::PrintToString(row.address);
}

class DialogValidation : public ::testing::TestWithParam<Fields> {};

TEST_P(DialogValidation, OkIsEnabledAndClosesOnlyForANameAndAnAddressThatIsNotMain)
{
    const Fields& fields = GetParam();
    // The rule is tested by itself and again through the dialog below, so the button and the
    // function cannot drift apart.
    EXPECT_EQ(serverFieldsAcceptable(fields.name, fields.address), fields.ok);
    Dialog dialog;
    const auto answer = dialog.ask(DialogMode::Add, {}, [&] {
        // Adding starts with both boxes empty, so OK is disabled until the player has typed.
        EXPECT_FALSE(dialog.on(DialogControl::btnadd));
        dialog.type(DialogControl::ServNameEdit, fields.name);
        dialog.type(DialogControl::ServAddrEdit, fields.address);
        EXPECT_EQ(dialog.on(DialogControl::btnadd), fields.ok);
        // OK pressed however (Enter, a message) closes the dialog only when enabled.
        dialog.logic.btnaddClick();
        EXPECT_EQ(dialog.view.closedWith, fields.ok ? std::optional<bool>(true) : std::nullopt);
    });
    // A refused row leaves the dialog open, the fake's run then ends as a cancel, and there is no
    // answer.
    EXPECT_EQ(answer.has_value(), fields.ok);
    if (answer) {
        EXPECT_EQ(answer->name, fields.name);
        EXPECT_EQ(answer->address, fields.address);
    }
}

TEST(ServerDialogLogic, AnEmptiedNameOrAddressDisablesOkAtOnce)
{
    Dialog dialog;
    dialog.ask(DialogMode::Edit, kFull, [&] {
        EXPECT_TRUE(dialog.on(DialogControl::btnadd));
        // Each change is judged anew: OK goes off with the empty address and comes back with the
        // next one.
        dialog.type(DialogControl::ServAddrEdit, "");
        EXPECT_FALSE(dialog.on(DialogControl::btnadd));
        dialog.type(DialogControl::ServAddrEdit, "127.0.0.1:2");
        EXPECT_TRUE(dialog.on(DialogControl::btnadd));
    });
}

INSTANTIATE_TEST_SUITE_P(Rows, DialogValidation, ::testing::ValuesIn(kFields));

// Bytes of another code page, as an older tool wrote them: no valid UTF-8, and
// none the fake's boxes can show.
const TWoWServer kForeign{"Sv\xe9t", "127.0.0.1:1",
                          "\xc8"
                          "esk\xfd server",
                          "/g/p\xf8"
                          "ed.exe",
                          "/alt/\xe8\x80/Wow.exe"};

// What the player does in the opened dialog before OK, and the answer.
struct Answer {
    const char* what;
    DialogMode mode;
    TWoWServer initial;
    // These actions run once the dialog is shown. The test itself presses OK after them, so no row
    // does.
    std::function<void(Dialog&)> player;
    TWoWServer expected;
};

// The rows copy kFull and kForeign at start-up, so both must be defined above this table.
const Answer kAnswers[] = {
    {"untouched fields keep their bytes", DialogMode::Edit, kForeign, [](Dialog&) {}, kForeign},
    {"a changed field gives its text, the others keep their bytes",
     DialogMode::Edit,
     kForeign,
     [](Dialog& d) { d.type(DialogControl::ServAddrEdit, "127.0.0.1:2"); },
     {kForeign.name, "127.0.0.1:2", kForeign.comments, kForeign.preloader, kForeign.altPath}},
    {"a field changed and changed back keeps its bytes", DialogMode::Edit, kForeign,
     [](Dialog& d) {
         // The box shows ?esk? server for the stored bytes. Typing that same text again gives the
         // stored bytes back, so what counts is whether the text differs from the one first shown,
         // not whether it was ever edited.
         d.type(DialogControl::ServPopEdit, "other");
         d.type(DialogControl::ServPopEdit, asShown(kForeign.comments));
     },
     kForeign},
    {"an unchecked preloader is dropped",
     DialogMode::Edit,
     kFull,
     [](Dialog& d) { d.click(DialogControl::ChPreloader); },
     {"Realm", "127.0.0.1:1", "home", "", "/alt/Wow.exe"}},
    {"an unchecked alternative location is dropped",
     DialogMode::Edit,
     kFull,
     [](Dialog& d) { d.click(DialogControl::ChAltPath); },
     {"Realm", "127.0.0.1:1", "home", "/g/pre.exe", ""}},
    {"unchecked and checked again, the path is back", DialogMode::Edit, kForeign,
     [](Dialog& d) {
         // Unchecking must leave the box's text alone, as the path comes back with the second
         // click.
         d.click(DialogControl::ChAltPath);
         d.click(DialogControl::ChAltPath);
     },
     kForeign},
    {"adding: the typed fields",
     DialogMode::Add,
     kFull,
     [](Dialog& d) {
         // The row is handed kFull, yet the answer has neither of its paths: adding takes nothing
         // from the server it is given.
         d.type(DialogControl::ServNameEdit, "New");
         d.type(DialogControl::ServAddrEdit, "127.0.0.1:3");
         d.type(DialogControl::ServPopEdit, "typed");
     },
     {"New", "127.0.0.1:3", "typed", "", ""}},
    {"adding: a path typed but not checked is dropped",
     DialogMode::Add,
     {},
     [](Dialog& d) {
         d.type(DialogControl::ServNameEdit, "New");
         d.type(DialogControl::ServAddrEdit, "127.0.0.1:3");
         // The path is typed while its check box is off, so only the state of the box at OK can
         // drop it.
         d.type(DialogControl::AltPathPath, "/typed/Wow.exe");
     },
     {"New", "127.0.0.1:3", "", "", ""}},
    {"adding: the picked preloader and the typed location",
     DialogMode::Add,
     {},
     [](Dialog& d) {
         d.type(DialogControl::ServNameEdit, "New");
         d.type(DialogControl::ServAddrEdit, "127.0.0.1:3");
         d.click(DialogControl::ChPreloader);
         // The choice is queued before the button is pressed, because the fake hands it out during
         // that call. A file dialog is the player's way to set the preloader, whose box takes no
         // typing.
         d.view.pickedFiles = {"/picked/pre.exe"};
         d.logic.btnsetprelClick();
         d.click(DialogControl::ChAltPath);
         d.type(DialogControl::AltPathPath, "/typed/Wow.exe");
     },
     {"New", "127.0.0.1:3", "", "/picked/pre.exe", "/typed/Wow.exe"}},
};

void PrintTo(const Answer& row, std::ostream* out)
{
    *out << row.what;
}

class DialogAnswer : public ::testing::TestWithParam<Answer> {};

TEST_P(DialogAnswer, HoldsTheFieldsAsThePlayerLeftThem)
{
    const Answer& row = GetParam();
    SCOPED_TRACE(row.what);
    Dialog dialog;
    const auto answer = dialog.ask(row.mode, row.initial, [&] {
        row.player(dialog);
        dialog.logic.btnaddClick();
    });
    // The close is tested by itself, so a row whose OK was refused is told from one that answers
    // wrongly.
    EXPECT_EQ(dialog.view.closedWith, std::optional<bool>(true));
    ASSERT_TRUE(answer.has_value());
    // The comparison is by bytes, so a question mark stored in place of a foreign byte fails here.
    EXPECT_EQ(fieldsOf(*answer), fieldsOf(row.expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, DialogAnswer, ::testing::ValuesIn(kAnswers));

TEST(ServerDialogLogic, EachFileDialogFillsItsOwnBoxAndACancelledOneChangesNothing)
{
    Dialog dialog;
    dialog.ask(DialogMode::Edit, kFull, [&] {
        // The three choices are used in order: the first press is cancelled and keeps /g/pre.exe,
        // the second sets the preloader and the third sets the game.
        dialog.view.pickedFiles = {std::nullopt, "/new/pre.exe", "/new/Wow.exe"};
        dialog.logic.btnsetprelClick();
        EXPECT_EQ(dialog.view.boxText(DialogControl::PrelPath), "/g/pre.exe");
        dialog.logic.btnsetprelClick();
        EXPECT_EQ(dialog.view.boxText(DialogControl::PrelPath), "/new/pre.exe");
        dialog.logic.btnsetaltpathClick();
        EXPECT_EQ(dialog.view.boxText(DialogControl::AltPathPath), "/new/Wow.exe");
    });
    // The cancelled file dialog is listed too, hence the preloader's box twice.
    EXPECT_EQ(dialog.view.picksAsked,
              (std::vector<DialogControl>{DialogControl::PrelPath, DialogControl::PrelPath,
                                          DialogControl::AltPathPath}));
}

struct OfferCase {
    const char* what;
    bool preloaderThere;  // the preloader set is in a folder that exists
    bool gameThere;       // and the server's own game
    // These are keys into the map of files built in the test, not paths; the empty key means that
    // nothing is offered.
    const char* preloaderOffered;
    const char* gameOffered;
};

class FileDialogOffers : public ::testing::TestWithParam<OfferCase> {};

// Each Search... opens in the folder of what is set: the game's at its own
// executable, the preloader's at the preloader, else beside the server's
// game; with nothing there, in the first client found (nothing offered).
TEST_P(FileDialogOffers, EachFileDialogOpensInTheFolderOfWhatIsSet)
{
    const OfferCase& row = GetParam();
    // The temporary folder stands for one that exists. Neither executable is created in it, so the
    // offer depends on the folder and not on the file.
    const std::filesystem::path there = std::filesystem::temp_directory_path();
    const std::filesystem::path gone = there / "kovrel-a-folder-that-is-not-there";
    const std::map<std::string, std::string> files{
        {"preloader", ((row.preloaderThere ? there : gone) / "pre.exe").string()},
        {"game", ((row.gameThere ? there : gone) / "Wow.exe").string()},
        {"", ""}};
    Dialog dialog;
    // No choice is queued, so both file dialogs are cancelled and the first cannot change what the
    // second offers.
    dialog.ask(DialogMode::Edit, {"Realm", "127.0.0.1:1", "", files.at("preloader"), files.at("game")}, [&] {
        dialog.logic.btnsetprelClick();
        dialog.logic.btnsetaltpathClick();
    });
    EXPECT_EQ(dialog.view.offeredFiles,
              (std::vector<std::string>{files.at(row.preloaderOffered), files.at(row.gameOffered)}))
        << row.what;
}

// The fallback goes one way only. Without its own folder the preloader's dialog offers the game,
// but the game's dialog offers nothing even when the preloader's folder is there.
INSTANTIATE_TEST_SUITE_P(Rows, FileDialogOffers,
                         ::testing::Values(OfferCase{"both there", true, true, "preloader", "game"},
                                           OfferCase{"the preloader's folder gone", false, true, "game",
                                                     "game"},
                                           OfferCase{"the game's folder gone", true, false, "preloader", ""},
                                           OfferCase{"neither there", false, false, "", ""}));

TEST(ServerDialogLogic, EscapeLeavesItOpenCancelAndTheCloseBoxAnswerNothing)
{
    // Each request gets a dialog of its own. Escape is tried first in both, while the dialog is
    // still open, and must leave it so.
    for (const CancelRequest request : {CancelRequest::btnstorno, CancelRequest::closeBox}) {
        Dialog dialog;
        const auto answer = dialog.ask(DialogMode::Edit, kFull, [&] {
            dialog.logic.cancelRequested(CancelRequest::escapeKey);
            EXPECT_FALSE(dialog.view.closedWith.has_value());
            dialog.logic.cancelRequested(request);
            // The missing answer alone would not prove the close, as a dialog left open gives none
            // either; a value of false shows that the logic asked for it.
            EXPECT_EQ(dialog.view.closedWith, std::optional<bool>(false));
        });
        EXPECT_FALSE(answer.has_value());
    }
}

// A character the settings file cannot hold would be stored as "?", and two
// names would become one: OK tells the player which field it is and keeps the
// dialog open; what was filled in from the file and not touched is kept.
TEST(ServerDialogLogic, TextsTheSettingsFileCannotHoldAreRefusedAtOk)
{
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC";  // two letters the encoding lacks
    // The comment has a byte the boxes cannot show. It appears as caf?, which fits, so it must not
    // be refused while it is untouched.
    const TWoWServer stored{"Realm", "127.0.0.1:1", "caf\xE9", "", ""};
    const struct {
        const char* name;
        DialogMode mode;
        DialogControl box;    // typed into
        // The word is also built into the message expected below, so it has to match the logic's
        // wording.
        const char* refused;  // the field the message names; nullptr when OK closes
        bool altPathChecked;
    } cases[] = {
        {"a name", DialogMode::Add, DialogControl::ServNameEdit, "name", false},
        {"an address", DialogMode::Edit, DialogControl::ServAddrEdit, "address", false},
        {"a comment", DialogMode::Edit, DialogControl::ServPopEdit, "comment", false},
        {"an alternative path in use", DialogMode::Edit, DialogControl::AltPathPath, "alternative path",
         true},
        {"an alternative path not in use", DialogMode::Edit, DialogControl::AltPathPath, nullptr, false},
    };
    for (const auto& c : cases) {
        Dialog dialog;
        // The state after the first OK is kept here, because the second OK changes closedWith.
        std::optional<bool> closedAtFirst;
        const auto answer = dialog.ask(c.mode, stored, [&] {
            // Adding starts empty, and OK does nothing without a name and an address. Both are
            // filled first, so that the encoding alone can be the reason for a refusal.
            if (c.mode == DialogMode::Add) {
                dialog.type(DialogControl::ServNameEdit, "Realm");
                dialog.type(DialogControl::ServAddrEdit, "127.0.0.1:1");
            }
            // The stored server has no alternative path, so its box starts unchecked and a single
            // click checks it.
            if (c.altPathChecked)
                dialog.click(DialogControl::ChAltPath);
            dialog.type(c.box, japanese);
            dialog.logic.btnaddClick();
            closedAtFirst = dialog.view.closedWith;
            // After a refusal the text is replaced and OK pressed again, which shows that the
            // dialog stays usable and does close.
            if (!closedAtFirst) {
                dialog.type(c.box, "ascii");
                dialog.logic.btnaddClick();
            }
        });
        // A path that is not in use is dropped from the answer, so its characters never reach the
        // file and OK closes at the first press.
        if (!c.refused) {
            EXPECT_EQ(closedAtFirst, std::optional<bool>(true)) << c.name;
            EXPECT_TRUE(dialog.view.errors.empty()) << c.name;
            continue;
        }
        EXPECT_FALSE(closedAtFirst.has_value()) << c.name;
        // Exactly one message: the second OK, with the text replaced, must add none.
        ASSERT_EQ(dialog.view.errors.size(), 1u) << c.name;
        EXPECT_EQ(dialog.view.errors[0],
                  std::string("This ") + c.refused +
                      " cannot be kept in the settings file: it has characters that the "
                      "system's code page lacks.")
            << c.name;
        // Editing opens with the focus on the address, so for the comment and the path this shows
        // that the refusal moved it.
        EXPECT_EQ(dialog.view.focused, c.box) << c.name;
        ASSERT_TRUE(answer.has_value()) << c.name;
        if (c.mode == DialogMode::Edit) {
            EXPECT_EQ(answer->comments, c.box == DialogControl::ServPopEdit ? "ascii" : "caf\xE9")
                << c.name << ": the stored comment, untouched, keeps its bytes";
        }
    }
}

// Servers publish their address as a line for the client's files; pasted
// into the address box, it becomes the address it names, the port kept.
TEST(ServerDialogLogic, APublishedLineInTheAddressBoxBecomesItsAddress)
{
    // A line is converted when it is the word set, then realmlist or portal in any case, then one
    // value. Quotes and extra spaces go and the port stays. With no value, two values, another
    // setting or no space after set, the text is left as typed.
    const struct {
        const char* pasted;
        const char* address;
    } cases[] = {
        {"set realmlist logon.example.org", "logon.example.org"},
        {"SET realmList \"logon.example.org\"", "logon.example.org"},
        {"SET portal \"logon.example.org:3724\"", "logon.example.org:3724"},
        {"  set   realmlist   127.0.0.1:8085  ", "127.0.0.1:8085"},
        {"logon.example.org", "logon.example.org"},
        {"set realmlist", "set realmlist"},
        {"set realmlist two words", "set realmlist two words"},
        {"set patchlist logon.example.org", "set patchlist logon.example.org"},
        {"setrealmlist logon.example.org", "setrealmlist logon.example.org"},
    };
    for (const auto& c : cases) {
        Dialog dialog;
        const auto answer = dialog.ask(DialogMode::Add, {}, [&] {
            dialog.type(DialogControl::ServNameEdit, "Realm");
            dialog.type(DialogControl::ServAddrEdit, c.pasted);
            // The address is in the box as soon as the change has been handled, before OK, so the
            // player sees what will be saved.
            EXPECT_EQ(dialog.view.boxText(DialogControl::ServAddrEdit), c.address) << c.pasted;
            // Lines left as they are count as an address too: any text that is not empty enables
            // OK.
            EXPECT_TRUE(dialog.on(DialogControl::btnadd)) << c.pasted;
            dialog.logic.btnaddClick();
        });
        ASSERT_TRUE(answer.has_value()) << c.pasted;
        EXPECT_EQ(answer->address, c.address) << c.pasted;
    }
}

}  // namespace
