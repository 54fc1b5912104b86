#include "folder_care_messages.h"

#include "launch/play_messages.h"
#include "text/path_text.h"

namespace kovrel::maintenance {

namespace {

// The first entry that stayed, why, and how many did: "…/Cache/WDB/x: Permission denied (3 entries kept)".
std::string failureDetails(const ClearResult& result)
{
    if (result.firstFailure.empty())
        return {};
    const std::string count =
        result.failures == 1 ? "1 entry kept" : std::to_string(result.failures) + " entries kept";
    return text::textFromPath(result.firstFailure) + ": " + result.firstReason + " (" + count + ")";
}

std::string joined(const std::string& first, const std::string& second)
{
    if (first.empty() || second.empty())
        return first + second;
    return first + ". " + second;
}

std::string entries(std::size_t count)
{
    return count == 1 ? "1 entry" : std::to_string(count) + " entries";
}

// What the command would have changed, as the refusal while the game runs names it.
std::string changeOf(CareAction action)
{
    switch (action) {
    case CareAction::ClearWtf:
        return "the WTF folder is cleared";
    case CareAction::TrashScreenshots:
    case CareAction::DeleteScreenshots:
        return "the Screenshots folder is cleared";
    case CareAction::RestoreWtf:
        return "the WTF folder is restored";
    case CareAction::ClearWdb:
    case CareAction::ListWtfCopies:
        break;
    }
    return "the folder is changed";
}

CareMessage restoreEnded(const CareOutcome& outcome)
{
    const RestoreResult& restored = outcome.restored;
    const std::string kept =
        restored.before.snapshot.folder.empty()
            ? std::string()
            : "What it held before is kept in " + text::textFromPath(restored.before.snapshot.folder) + ".";
    if (outcome.result == CareResult::Failed)
        return {"Not everything could be put back.", joined(failureDetails(restored.restored), kept), true};
    return {"Folder was restored.",
            restored.cleared.failed ? joined(failureDetails(restored.cleared), kept) : kept, false};
}

CareMessage clearingEnded(const CareOutcome& outcome)
{
    if (outcome.action == CareAction::TrashScreenshots)
        return {"Folder was cleared.", "Moved to the trash.", false};
    std::string place;
    if (outcome.action == CareAction::ClearWtf && !outcome.copy.snapshot.folder.empty())
        place = "A copy is kept in " + text::textFromPath(outcome.copy.snapshot.folder) + ".";
    if (outcome.action == CareAction::DeleteScreenshots && outcome.trash.moved > 0)
        place = "The others were moved to the trash.";
    if (outcome.result == CareResult::Failed)
        return {"An error occured when deleting.", joined(failureDetails(outcome.cleared), place), true};
    return {"Folder was cleared.", place, false};
}

}  // namespace

CareMessage describeCareOutcome(const CareOutcome& outcome)
{
    switch (outcome.result) {
    case CareResult::Ready:
    case CareResult::Cancelled:
    case CareResult::Listed:
        return {};
    case CareResult::NoGame: {
        // Play's words: both ask for the same setting.
        const launch::PlayMessage nothing = launch::describePlayOutcome({});
        return {nothing.text, "", true};
    }
    case CareResult::FolderMissing:
        return {"Path not found. Folder probably does not exist.", "", true};
    case CareResult::ClientRunning:
        return {outcome.game.gameExecutable + " is running. Close it before " + changeOf(outcome.action) +
                    ".",
                "", true};
    case CareResult::Busy:
        return {kSnapshotsBusy, "", true};
    case CareResult::NotCopied: {
        const SnapshotResult& copy =
            outcome.action == CareAction::RestoreWtf ? outcome.restored.before : outcome.copy;
        return {outcome.action == CareAction::RestoreWtf
                    ? "The WTF folder could not be copied, so nothing was changed."
                    : "The WTF folder could not be copied, so nothing was deleted.",
                copy.error, true};
    }
    case CareResult::NoCopyKept:
        return {"No copy of this game's WTF folder has been kept yet.",
                text::textFromPath(outcome.game.copies), false};
    case CareResult::TrashRefused:
        return {std::to_string(outcome.trash.moved) + " moved to the trash; " +
                    entries(outcome.trash.kept.failures) + " left in the folder.",
                "", false};
    case CareResult::Failed:
    case CareResult::Done:
        return outcome.action == CareAction::RestoreWtf ? restoreEnded(outcome) : clearingEnded(outcome);
    }
    return {};
}

CareMessage trashRefusedQuestion(const CareOutcome& outcome)
{
    const std::size_t kept = outcome.trash.kept.failures;
    return {entries(kept) + " of the Screenshots folder cannot be moved to the trash.\r\rDelete " +
                (kept == 1 ? "it" : "them") + " for good?",
            failureDetails(outcome.trash.kept), false};
}

}  // namespace kovrel::maintenance
