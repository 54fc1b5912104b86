/*
 * Turns the outcome of a folder care command into a message text, optional details and an error
 * flag. describeCareOutcome picks the words by result. Work that ended as Done or Failed goes on
 * to restoreEnded or clearingEnded, chosen by action, because each finds its copy and its failures
 * in different fields of the outcome. trashRefusedQuestion words the question for what the trash
 * left behind. The outcome is only read, and the helpers build details from parts that may be
 * empty.
 */
#include "folder_care_messages.h"

#include "launch/play_messages.h"
#include "text/path_text.h"

namespace kovrel::maintenance {

namespace {

using text::Translation;

// The first entry that stayed, why, and how many did: "…/Cache/WDB/x: Permission denied (3 entries kept)".
std::string failureDetails(const ClearResult& result, const Translation& language)
{
    // No first failure means nothing was kept: the empty string lets joined drop this part without
    // a stray separator.
    if (result.firstFailure.empty())
        return {};
    const std::string count = result.failures == 1
                                  ? text::say(language, "1 entry kept")
                                  : text::say(language, "%1 entries kept", {std::to_string(result.failures)});
    return text::textFromPath(result.firstFailure) + ": " + result.firstReason + " (" + count + ")";
}

// Puts ". " between two details only when both are there: "a" and "b" give "a. b", while "a" and
// "" give just "a".
std::string joined(const std::string& first, const std::string& second)
{
    if (first.empty() || second.empty())
        return first + second;
    return first + ". " + second;
}

// What the command would have changed, as the refusal while the game runs names it.
std::string_view changeOf(CareAction action)
{
    // The sentences are returned with %1 still in them; describeCareOutcome fills in the game
    // executable. There is no default label, so a new action falls through to the general sentence
    // at the end.
    switch (action) {
    case CareAction::ClearWtf:
        return "%1 is running. Close it before the WTF folder is cleared.";
    case CareAction::TrashScreenshots:
    case CareAction::DeleteScreenshots:
        return "%1 is running. Close it before the Screenshots folder is cleared.";
    case CareAction::RestoreWtf:
        return "%1 is running. Close it before the WTF folder is restored.";
    case CareAction::ClearWdb:
    case CareAction::ListWtfCopies:
        break;
    }
    return "%1 is running. Close it before the folder is changed.";
}

// Words the end of a restore that ran. Only Failed is an error; what the clearing before it could
// not remove is mentioned in the details of a success.
CareMessage restoreEnded(const CareOutcome& outcome, const Translation& language)
{
    const RestoreResult& restored = outcome.restored;
    // An empty snapshot folder means there is no earlier copy to point to, so the sentence is left
    // out.
    const std::string kept = restored.before.snapshot.folder.empty()
                                 ? std::string()
                                 : text::say(language, "What it held before is kept in %1.",
                                             {text::textFromPath(restored.before.snapshot.folder)});
    if (outcome.result == CareResult::Failed)
        return {text::say(language, "Not everything could be put back."),
                joined(failureDetails(restored.restored, language), kept), true};
    // Leftovers of the clearing come first in the details, then where the earlier contents are
    // kept; without leftovers only the second part is shown.
    return {text::say(language, "Folder was restored."),
            restored.cleared.failed ? joined(failureDetails(restored.cleared, language), kept) : kept, false};
}

CareMessage clearingEnded(const CareOutcome& outcome, const Translation& language)
{
    if (outcome.action == CareAction::TrashScreenshots)
        return {text::say(language, "Folder was cleared."), text::say(language, "Moved to the trash."),
                false};
    // The place is worked out before the result is looked at, so a failed clearing also tells the
    // player where the copy of WTF is.
    std::string place;
    if (outcome.action == CareAction::ClearWtf && !outcome.copy.snapshot.folder.empty())
        place =
            text::say(language, "A copy is kept in %1.", {text::textFromPath(outcome.copy.snapshot.folder)});
    // The deletion follows a trash attempt. With 5 entries moved and 2 then deleted this adds the
    // sentence about the 5; with none moved there are no others to speak of.
    if (outcome.action == CareAction::DeleteScreenshots && outcome.trash.moved > 0)
        place = text::say(language, "The others were moved to the trash.");
    if (outcome.result == CareResult::Failed)
        return {text::say(language, "An error occured when deleting."),
                joined(failureDetails(outcome.cleared, language), place), true};
    return {text::say(language, "Folder was cleared."), place, false};
}

}  // namespace

CareMessage describeCareOutcome(const CareOutcome& outcome, const Translation& language)
{
    // Ready, Cancelled and Listed give an empty message, which callers must take as nothing to
    // say.
    switch (outcome.result) {
    case CareResult::Ready:
    case CareResult::Cancelled:
    case CareResult::Listed:
        return {};
    case CareResult::NoGame: {
        // Play's words: both ask for the same setting.
        const launch::PlayMessage nothing = launch::describePlayOutcome({}, language);
        return {nothing.text, "", true};
    }
    case CareResult::FolderMissing:
        return {text::say(language, "Path not found. Folder probably does not exist."), "", true};
    case CareResult::ClientRunning:
        return {text::say(language, changeOf(outcome.action), {outcome.game.gameExecutable}), "", true};
    case CareResult::Busy:
        return {text::say(language, kSnapshotsBusy), "", true};
    case CareResult::NotCopied: {
        // The copy taken first sits in a different field for each command: a restore holds it in
        // restored.before, a clearing in copy. Reading the wrong one would lose the reason shown
        // as details.
        const SnapshotResult& copy =
            outcome.action == CareAction::RestoreWtf ? outcome.restored.before : outcome.copy;
        return {text::say(language, outcome.action == CareAction::RestoreWtf
                                        ? "The WTF folder could not be copied, so nothing was changed."
                                        : "The WTF folder could not be copied, so nothing was deleted."),
                copy.error, true};
    }
    case CareResult::NoCopyKept:
        // The details name the folder where copies would be, and this is a plain report, not an
        // error.
        return {text::say(language, "No copy of this game's WTF folder has been kept yet."),
                text::textFromPath(outcome.game.copies), false};
    case CareResult::TrashRefused:
        // With 12 moved and 3 kept this reads "12 moved to the trash; 3 entries left in the
        // folder." For a single kept entry the sentence has no %2, so the second argument goes
        // unused.
        return {text::say(language,
                          outcome.trash.kept.failures == 1
                              ? "%1 moved to the trash; 1 entry left in the folder."
                              : "%1 moved to the trash; %2 entries left in the folder.",
                          {std::to_string(outcome.trash.moved), std::to_string(outcome.trash.kept.failures)}),
                "", false};
    case CareResult::Failed:
    case CareResult::Done:
        return outcome.action == CareAction::RestoreWtf ? restoreEnded(outcome, language)
                                                        : clearingEnded(outcome, language);
    }
    return {};
}

CareMessage trashRefusedQuestion(const CareOutcome& outcome, const Translation& language)
{
    // The count picks between singular and plural sentences; the singular one has its 1 written
    // out and no %1.
    const std::size_t kept = outcome.trash.kept.failures;
    return {text::say(
                language,
                kept == 1
                    ? "1 entry of the Screenshots folder cannot be moved to the trash.\r\rDelete it for good?"
                    : "%1 entries of the Screenshots folder cannot be moved to the trash.\r\rDelete them "
                      "for good?",
                {std::to_string(kept)}),
            failureDetails(outcome.trash.kept, language), false};
}

}  // namespace kovrel::maintenance
