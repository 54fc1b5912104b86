/*
 * Checks and carries out the clearing, trashing, listing and restoring of a game's folders. A
 * CareOutcome travels by value through the steps: gameCareFor finds the game, a check function
 * fills in the folder and says whether the action may start, and runCare acts only on a Ready
 * outcome and replaces that result with how it ended. Listing needs no check first, as
 * listWtfCopies builds its whole outcome itself.
 */
#include "folder_care.h"

#include "launch/cache_folder.h"
#include "launch/play_server.h"
#include "launch/realmlist.h"
#include "launch/running_client.h"
#include "settings/settings_location.h"
#include "text/path_text.h"

#include <utility>

namespace fs = std::filesystem;

namespace kovrel::maintenance {

namespace {

// The places of each folder, the first one there taken: clients before 3.0
// keep their cache in WDB beside the game.
std::vector<const char*> placesOf(CareAction action)
{
    switch (action) {
    case CareAction::ClearWdb:
        return launch::cacheFolderPlaces();
    case CareAction::ClearWtf:
        return {"WTF"};
    case CareAction::TrashScreenshots:
    case CareAction::DeleteScreenshots:
        return {"Screenshots"};
    case CareAction::ListWtfCopies:
    case CareAction::RestoreWtf:
        break;
    }
    return {};
}

// The client writes its configuration and screenshots as it runs and exits,
// which would undo or corrupt the change; its cache it only reads back.
bool refusedWhileRunning(CareAction action)
{
    return action != CareAction::ClearWdb && action != CareAction::ListWtfCopies;
}

CareOutcome checkRunning(CareOutcome outcome)
{
    const std::string& game = outcome.game.gameExecutable;
    // Only a refusal changes the result; otherwise the caller's Ready stands.
    if (refusedWhileRunning(outcome.action) && launch::clientRunning(text::pathFromText(game)))
        outcome.result = CareResult::ClientRunning;
    return outcome;
}

}  // namespace

fs::path wtfCopiesFolder(const fs::path& settingsFile, const std::string& gameFolder)
{
    // An empty game folder stands for the current one, so the copies' folder is still derived from
    // a real path.
    return snapshotsFolderFor(settings::dataFolderFor(settingsFile),
                              text::pathFromText(gameFolder.empty() ? "." : gameFolder));
}

GameCare gameCareFor(const settings::IniFile& store, const settings::TWoWServer& server)
{
    // The empty gameExecutable returned here is how checkCare and listWtfCopies know there is no
    // game; both then leave the result at its default.
    if (settings::GamePath(store).empty())
        return {};
    GameCare game;
    game.gameExecutable = launch::GameExecutableInUse(store, server);
    game.gameFolder = launch::gameFolder(game.gameExecutable);
    game.copies = wtfCopiesFolder(store.path(), game.gameFolder);
    return game;
}

CareOutcome checkCare(const GameCare& game, CareAction action)
{
    CareOutcome outcome;
    outcome.action = action;
    outcome.game = game;
    if (game.gameExecutable.empty())
        return outcome;
    // A missing WTF is no obstacle here: a restore can bring it back, and listing looks only at
    // the copies. The name is appended as plain text, so gameFolder has to end in its separator or
    // be empty.
    if (action == CareAction::RestoreWtf || action == CareAction::ListWtfCopies) {
        outcome.folder = text::pathFromText(game.gameFolder + "WTF");
    } else {
        std::vector<fs::path> places;
        for (const char* place : placesOf(action))
            places.push_back(text::pathFromText(game.gameFolder + place));
        const auto folder = firstPresentFolder(places);
        if (!folder) {
            outcome.result = CareResult::FolderMissing;
            return outcome;
        }
        outcome.folder = *folder;
    }
    outcome.result = CareResult::Ready;
    // Asked last, so a missing folder is reported as FolderMissing even while the client runs.
    return checkRunning(std::move(outcome));
}

CareOutcome checkRestore(const GameCare& game, const Snapshot& chosen)
{
    CareOutcome outcome = checkCare(game, CareAction::RestoreWtf);
    // Set whatever the check said; runCare reads it only when the result is Ready.
    outcome.chosen = chosen;
    return outcome;
}

CareOutcome checkDeleteForGood(const CareOutcome& trashed)
{
    // Game and folder are taken over from the trashing without being looked up again. The result
    // has to be reset, since a TrashRefused left in it would make runCare return at once. The
    // client is asked about anew, as it may have been started in the meantime.
    CareOutcome outcome = trashed;
    outcome.action = CareAction::DeleteScreenshots;
    outcome.result = CareResult::Ready;
    outcome.cleared = {};
    return checkRunning(std::move(outcome));
}

CareOutcome runCare(CareOutcome ready, const Progress& progress, const ClearFolder& clear)
{
    CareOutcome outcome = std::move(ready);
    if (outcome.result != CareResult::Ready)
        return outcome;
    // An empty function means the ordinary clearing. The choice holds for the WDB, screenshot and
    // WTF clearing; restoreSnapshot is not given it.
    const ClearFolder clearing = clear ? clear : [](const fs::path& folder, const Progress& going) {
        return clearFolderContents(folder, going);
    };
    bool cancelled = false;
    switch (outcome.action) {
    case CareAction::ClearWdb:
    case CareAction::DeleteScreenshots:
        outcome.cleared = clearing(outcome.folder, progress);
        cancelled = outcome.cleared.cancelled;
        break;
    case CareAction::ClearWtf: {
        // Nothing is deleted unless the copy was taken and checked first.
        const KeptClearResult kept =
            clearKeepingSnapshot(outcome.folder, outcome.game.copies, clearing, progress);
        outcome.copy = kept.snapshot;
        outcome.cleared = kept.cleared;
        // Until the copy is taken no clearing has begun, so the cancel flag that counts is the
        // snapshot's; afterwards it is the clearing's.
        cancelled = kept.snapshot.taken ? kept.cleared.cancelled : kept.snapshot.cancelled;
        // Busy is tested before taken: a busy snapshot that took no copy would otherwise be
        // reported as NotCopied.
        if (!cancelled && kept.snapshot.busy)
            outcome.result = CareResult::Busy;
        else if (!cancelled && !kept.snapshot.taken)
            outcome.result = CareResult::NotCopied;
        break;
    }
    case CareAction::TrashScreenshots:
        outcome.trash = moveContentsToTrash(outcome.folder, progress);
        cancelled = outcome.trash.cancelled;
        if (outcome.trash.kept.failures > 0)
            outcome.result = CareResult::TrashRefused;
        break;
    case CareAction::RestoreWtf: {
        outcome.restored = restoreSnapshot(outcome.chosen, outcome.folder, outcome.game.copies, progress);
        const RestoreResult& restored = outcome.restored;
        // A restore can be cancelled in any of its three stages: copying the present state,
        // clearing the folder, or putting the chosen copy back.
        cancelled = restored.before.cancelled || restored.cleared.cancelled || restored.restored.cancelled;
        if (!cancelled && restored.before.busy)
            outcome.result = CareResult::Busy;
        else if (!cancelled && !restored.before.taken)
            outcome.result = CareResult::NotCopied;
        else if (!cancelled && !restored.done)
            outcome.result = CareResult::Failed;
        break;
    }
    case CareAction::ListWtfCopies:
        // Returned directly because Listed or NoCopyKept is already the final result.
        return listWtfCopies(outcome.game);
    }
    // Cancelling outranks every other result, even a TrashRefused set above. Next, a specific
    // result such as Busy or NotCopied stays as it is, and only an untouched Ready becomes Done or
    // Failed. For example, a WTF clearing whose copy was taken but whose clearing reports failed
    // ends as Failed. A restore is left out of that test because it keeps its clearing in
    // restored.cleared and has already judged itself by done.
    if (cancelled)
        outcome.result = CareResult::Cancelled;
    else if (outcome.result == CareResult::Ready)
        outcome.result = outcome.action != CareAction::RestoreWtf && outcome.cleared.failed
                             ? CareResult::Failed
                             : CareResult::Done;
    return outcome;
}

CareOutcome listWtfCopies(const GameCare& game)
{
    CareOutcome outcome;
    outcome.action = CareAction::ListWtfCopies;
    outcome.game = game;
    if (game.gameExecutable.empty())
        return outcome;
    outcome.folder = text::pathFromText(game.gameFolder + "WTF");
    outcome.copies = listSnapshots(game.copies);
    outcome.result = outcome.copies.empty() ? CareResult::NoCopyKept : CareResult::Listed;
    return outcome;
}

}  // namespace kovrel::maintenance
