// Playing a server: the command behind the Play button and the command line.
#pragma once

#include "client/client_info.h"
#include "launch/program_start.h"
#include "launch/virtual_store.h"
#include "settings/ini_file.h"
#include "settings/server_records.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kovrel::launch {

enum class PlayResult {
    NothingToPlay,         // no game executable set
    NoAddress,             // the server has no address; nothing was written
    GameMissing,           // no file at the game executable's path
    RealmlistNotWritable,  // a file the game reads its server from could not be written
    ClientRunning,         // the game executable is running already; nothing was written
    SettingsNotWritable,   // the settings file cannot keep the last-played server; nothing was written
    CacheNotCleared,       // the cache folder could not be emptied for a switch; nothing was written
    SettingsNotSaved,      // the game's files were written, then the settings could not be saved;
                           // nothing was started
    StartFailed,           // the program did not start
    EndedAtOnce,           // the program started, then ended at once with a failure status
    Started,
    Written,  // writeServerFiles: every file names the server; nothing was started
};

struct PlayOutcome {
    PlayResult result = PlayResult::NothingToPlay;
    std::string gameExecutable;           // the executable in use, as the settings hold it
    std::string reason;                   // RealmlistNotWritable, SettingsNotWritable, SettingsNotSaved:
                                          // the file and the system's reason; StartFailed: why the
                                          // program did not start; CacheNotCleared: the first entry kept
    std::filesystem::path clearedFolder;  // CacheNotCleared: the cache folder
    std::string program;                  // Started, EndedAtOnce: the program started (preloader or game)
    std::shared_ptr<launch::StartWatch> watch;  // Started: the program, for confirmStart
    StartReport ended;                          // EndedAtOnce: how it ended and what it wrote last
    std::filesystem::path startLog;             // where what it wrote is kept; empty when nowhere
};

// The executable whose folder is the game folder: the server's alternative
// path when set, else the "wowpath" setting.
std::string GameExecutableInUse(const settings::IniFile& store, const settings::TWoWServer& server);

// Resolves the game executable in use and checks that it is not running
// (unless allowRunningClient: it would rewrite Config.wtf when it exits), that
// the program to start (the server's preloader or the game) can start and
// that every file its client version reads the server from can be written;
// only then writes them and starts the program.
//
// For a server listed in the settings, Play also remembers the server last
// played in the game folder (settings::LastPlayedServer). Switching from
// another one, it keeps the login the client left in Config.wtf (its
// accountName and realmName, nothing else) with that server, gives the
// client this server's kept names in the same one replacement of Config.wtf
// (removing the lines when it has none) and, with ClearCacheOnSwitch, empties
// the cache folder (cacheFolderOf) once everything is checked and before
// anything is written. The settings are saved in one update of their file
// after the game's files, before the start; a settings file that cannot be
// written refuses the play first. A client played anyway while it runs keeps
// its login lines and cache, and the folder's last-played server is forgotten.
PlayOutcome playServer(const settings::IniFile& store, const settings::TWoWServer& server,
                       bool allowRunningClient = false);

// Watches a Started program for its first moments (at most the time given,
// kStartConfirmation unless a test passes another): EndedAtOnce when it ended
// with a failure status meanwhile, else the outcome as it was. Blocks: the
// window calls it off its own thread.
PlayOutcome confirmStart(PlayOutcome started, std::chrono::milliseconds time = kStartConfirmation);

// Where the programs Play starts write their output: "start.log" in Kovrel's data folder.
std::filesystem::path startLogFor(const settings::IniFile& store);

// The same checks and writes as playServer (no check of what would start),
// without starting anything: Written, or why not. Neither the login lines
// nor the last-played server nor the cache: nothing is played.
PlayOutcome writeServerFiles(const settings::IniFile& store, const settings::TWoWServer& server,
                             bool allowRunningClient = false);

// Writes every file the client of the targets reads its server from, each
// checked before the first is written: the realmlists of realmlistTargets,
// then Config.wtf as configUpdateFor has it, and for a client the system
// virtualises their VirtualStore copies as realmlistWrites and configWrites
// have them. Empty when done, else the file and the system's reason (for a
// protected folder, what the player can do), and nothing written.
std::string writeClientFiles(const std::string& gameExecutable, std::string_view address,
                             const client::ClientTargets& targets,
                             const VirtualStorePlaces& places = systemVirtualStorePlaces());

}  // namespace kovrel::launch
