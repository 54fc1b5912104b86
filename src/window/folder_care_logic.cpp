/*
 * Runs the three folder-clearing commands and the restore of a WTF copy from question to final
 * message. A command asks the player, has the maintenance code check the request, and hands a
 * Ready outcome to a worker thread. The worker touches no member: it posts its result, and ended()
 * takes over from there. A joinable worker_ is the busy state, so it must be joined before another
 * run may start. When the trash refuses files, ended() leads to one more question and possibly a
 * second run.
 */
#include "folder_care_logic.h"

#include "maintenance/folder_care_messages.h"

namespace kovrel::window {

namespace {

using maintenance::CareAction;
using maintenance::CareOutcome;
using maintenance::CareResult;

// The details go along in both cases; only the title and icon depend on the error flag.
Message careMessage(const maintenance::CareMessage& message, const text::Translation& language)
{
    if (message.error)
        return {text::say(language, "Error"), message.text, MessageIcon::Error, MessageButtons::Ok,
                message.details};
    return {text::say(language, "Information"), message.text, MessageIcon::Information, MessageButtons::Ok,
            message.details};
}

const char* confirmationOf(ClearCommand command)
{
    switch (command) {
    case ClearCommand::WDB:
        return "In the WDB folder is stored the game cache. If you clear it, the game will try to create "
               "it again, which may cause a little data transmission rise when playing.\r\rAre you sure?";
    case ClearCommand::WTF:
        return "In the WTF folder is stored all the game and addons configuration. This configuration "
               "will be lost.\r\rAre you sure?";
    // Screenshots leaves the switch for the return below it, so every path yields a text; with no
    // default label, compilers can warn about an enumerator that has no case.
    case ClearCommand::Screenshots:
        break;
    }
    return "Really delete all ingame screenshots stored in the Screenshots folder?";
}

// The questions keep the program's own words; this line below them says what
// Kovrel does now, since a WTF copy is kept and screenshots go to the trash.
const char* consequenceOf(ClearCommand command)
{
    switch (command) {
    case ClearCommand::WDB:
        return "Nothing is kept: the game makes its cache anew.";
    case ClearCommand::WTF:
        return "A copy is kept; Restore WTF folder... puts it back.";
    case ClearCommand::Screenshots:
        break;
    }
    return "They go to the trash.";
}

CareAction actionOf(ClearCommand command)
{
    switch (command) {
    case ClearCommand::WDB:
        return CareAction::ClearWdb;
    case ClearCommand::WTF:
        return CareAction::ClearWtf;
    case ClearCommand::Screenshots:
        break;
    }
    return CareAction::TrashScreenshots;
}

}  // namespace

FolderCareLogic::FolderCareLogic(MainWindowView& view, PostToWindow post, GameInUse game,
                                 std::function<void()> busyChanged, ClearFunction clear)
    : view_(view), post_(std::move(post)), game_(std::move(game)), busyChanged_(std::move(busyChanged)),
      clear_(std::move(clear))
{
}

FolderCareLogic::~FolderCareLogic()
{
    close();
}

// May be called again, as the destructor does: a joined worker is no longer joinable. cancelled_
// is null until the first run, hence the test.
void FolderCareLogic::close()
{
    // Set before the join, so that an ended() reached afterwards returns without showing anything.
    closed_ = true;
    if (cancelled_)
        *cancelled_ = true;
    if (worker_.joinable())
        worker_.join();
}

// Doubles as the reporter of failed checks: a caller only has to stop on false, since the message
// has been shown by then.
bool FolderCareLogic::ready(const CareOutcome& checked)
{
    if (checked.result == CareResult::Ready)
        return true;
    // No game: the menu's commands are off until Path to WoW is set.
    if (checked.result != CareResult::NoGame)
        view_.showMessage(
            careMessage(maintenance::describeCareOutcome(checked, view_.language()), view_.language()));
    return false;
}

void FolderCareLogic::clearCommand(ClearCommand command)
{
    if (clearing() || closed_)
        return;
    // Taken once, before the question, so that the check below concerns the same game the player
    // was asked about.
    const maintenance::GameCare game = game_();
    if (game.gameExecutable.empty())
        return;
    const Message question{text::say(view_.language(), "Confirmation"),
                           text::say(view_.language(), confirmationOf(command)), MessageIcon::Question,
                           MessageButtons::YesNo, text::say(view_.language(), consequenceOf(command))};
    if (view_.showMessage(question) != MessageAnswer::Yes)
        return;
    CareOutcome checked = maintenance::checkCare(game, actionOf(command));
    if (ready(checked))
        start(std::move(checked));
}

void FolderCareLogic::restoreWtf()
{
    if (clearing() || closed_)
        return;
    const CareOutcome listed = maintenance::listWtfCopies(game_());
    if (listed.result != CareResult::Listed) {
        // Called for its message alone: a result other than Listed goes no further, whatever is
        // returned.
        ready(listed);
        return;
    }
    const text::Translation& language = view_.language();
    ListQuestion question{text::say(language, "Restore WTF folder"),
                          text::say(language,
                                    "Which copy of the WTF folder should be put back? What the folder "
                                    "holds now is kept as a copy first."),
                          {}};
    // Rows are added in the order of listed.copies, so the row chosen is also the index of the
    // copy.
    for (const maintenance::Snapshot& copy : listed.copies)
        question.rows.push_back(maintenance::describeSnapshot(copy, language));
    const auto chosen = view_.askChoice(question);
    // With three copies only 0 to 2 pass; no choice ends the command silently.
    if (!chosen || *chosen >= listed.copies.size())
        return;
    CareOutcome checked = maintenance::checkRestore(listed.game, listed.copies[*chosen]);
    if (ready(checked))
        start(std::move(checked));
}

// Needs a worker_ that is not joinable, because assigning to a running std::thread terminates the
// program. Each run gets its own flag, so an earlier cancellation cannot stop it.
void FolderCareLogic::start(CareOutcome ready)
{
    // The walk runs on a worker; Play, Remove, Edit and the clear commands
    // wait until it has ended, and closing the window stops it.
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    worker_ =
        std::thread([this, ready = std::move(ready), cancelled = cancelled_, post = post_, clear = clear_] {
            // The callback answers whether to go on, the reverse of the flag: it turns false once
            // close() sets cancelled.
            const CareOutcome done = maintenance::runCare(
                ready, [cancelled] { return !*cancelled; }, clear);
            post([this, done] { ended(done); });
        });
    // Comes after worker_ is assigned, so that clearing() is already true when the listener asks.
    busyChanged_();
}

void FolderCareLogic::ended(const CareOutcome& outcome)
{
    // The post is the worker's last step, so this wait is short. It also makes clearing() false
    // before busyChanged_() below and before trashRefused() may start another run.
    if (worker_.joinable())
        worker_.join();
    if (closed_)
        return;
    busyChanged_();
    if (outcome.result == CareResult::Cancelled)
        return;
    if (outcome.result == CareResult::TrashRefused) {
        trashRefused(outcome);
        return;
    }
    view_.showMessage(
        careMessage(maintenance::describeCareOutcome(outcome, view_.language()), view_.language()));
}

void FolderCareLogic::trashRefused(const CareOutcome& outcome)
{
    // What no trash could take is deleted for good only when the player says so.
    const text::Translation& language = view_.language();
    const maintenance::CareMessage asked = maintenance::trashRefusedQuestion(outcome, language);
    const Message question{text::say(language, "Confirmation"), asked.text, MessageIcon::Question,
                           MessageButtons::YesNo, asked.details};
    if (view_.showMessage(question) != MessageAnswer::Yes) {
        view_.showMessage({text::say(language, "Information"),
                           maintenance::describeCareOutcome(outcome, language).text,
                           MessageIcon::Information});
        return;
    }
    // The refused outcome is the basis of the new check; a run started here ends in ended() like
    // the first.
    CareOutcome checked = maintenance::checkDeleteForGood(outcome);
    if (ready(checked))
        start(std::move(checked));
}

}  // namespace kovrel::window
