// The care of a game's folders, as the options menu and kovrel --restore-wtf
// run it: clearing Cache/WDB, keeping a copy of WTF and clearing it, moving
// Screenshots to the trash, listing the copies of WTF and putting one back.
// Each command gives an outcome; folder_care_messages.h puts it in words.
#pragma once

#include "folder_clearing.h"
#include "settings/ini_file.h"
#include "settings/server_records.h"
#include "trash.h"
#include "wtf_snapshots.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kovrel::maintenance {

enum class CareAction : std::uint8_t {
    ClearWdb,           // empties Cache/WDB (or WDB)
    ClearWtf,           // keeps a checked copy of WTF, then empties it
    TrashScreenshots,   // moves what Screenshots holds to the trash
    DeleteScreenshots,  // deletes for good what the trash could not take
    ListWtfCopies,      // the copies of WTF kept, newest first
    RestoreWtf,         // keeps what WTF holds as a copy, then puts a chosen copy back
};

enum class CareResult : std::uint8_t {
    Ready,          // the checks passed: runCare may do the work
    NoGame,         // no game executable is set under Path to WoW
    FolderMissing,  // none of the folder's places is there
    ClientRunning,  // the game runs and writes the folder: nothing was touched
    Busy,           // another Kovrel clears or restores this game's WTF: nothing was done
    NotCopied,      // WTF could not be copied first: nothing was deleted or changed
    Cancelled,      // stopped before its end (the window closed)
    Failed,         // some entries were kept (cleared), or not put back (restored)
    Done,           // cleared, moved to the trash, restored
    TrashRefused,   // some entries no trash could take: they are where they were
    NoCopyKept,     // no copy of WTF has been kept yet
    Listed,         // the copies are in the outcome
};

// The game a command cares for, and where the copies of its WTF live.
struct GameCare {
    std::string gameExecutable;  // as the settings hold it; empty when Path to WoW is not set
    std::string gameFolder;      // its folder up to and including the last separator
    std::filesystem::path copies;
};

// Where the copies of a game folder's WTF live: in Kovrel's data folder
// beside the settings file (the user's data folder for the usual settings
// file), one folder per game folder.
std::filesystem::path wtfCopiesFolder(const std::filesystem::path& settingsFile,
                                      const std::string& gameFolder);

// The folders of the game executable in use: the server's own (AltPath) when
// it names one, else Path to WoW; kovrel --restore-wtf names no server, so
// there it is Path to WoW. No game while Path to WoW is not set, as for Play.
GameCare gameCareFor(const settings::IniFile& store, const settings::TWoWServer& server = {});

struct CareOutcome {
    CareAction action = CareAction::ClearWdb;
    CareResult result = CareResult::NoGame;
    GameCare game;
    std::filesystem::path folder;  // the folder acted on
    Snapshot chosen;               // RestoreWtf: the copy put back
    ClearResult cleared;           // what the clearing (or the deletion for good) kept
    SnapshotResult copy;           // ClearWtf: the copy taken before the clearing
    TrashResult trash;             // TrashScreenshots, and DeleteScreenshots after it
    RestoreResult restored;
    std::vector<Snapshot> copies;  // Listed
};

// The checks a command passes before it touches anything: a game is set, the
// folder is there (the WTF a copy is put back into need not be), and the game
// is not running for what it writes as it runs and exits (WTF, Screenshots).
// Ready, or why not. Quick: the window runs them on its own thread.
CareOutcome checkCare(const GameCare& game, CareAction action);
// The same for a copy to put back.
CareOutcome checkRestore(const GameCare& game, const Snapshot& chosen);
// After TrashRefused: deleting what the trash left, once the game is checked again.
CareOutcome checkDeleteForGood(const CareOutcome& trashed);

// Does the work of a Ready outcome, stopping when progress says so; clear
// empties a folder (clearFolderContents unless a test passes another).
// Blocks: the window runs it off its own thread.
CareOutcome runCare(CareOutcome ready, const Progress& progress, const ClearFolder& clear = {});

// The copies of the game's WTF kept: Listed, NoCopyKept or NoGame.
CareOutcome listWtfCopies(const GameCare& game);

}  // namespace kovrel::maintenance
