// Playing a server: the command behind the Play button and the command line.
#pragma once

#include "client/client_info.h"
#include "settings/ini_file.h"
#include "settings/server_records.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kovrel::launch {

enum class PlayResult {
    NothingToPlay,         // no game executable set
    NoAddress,             // the server has no address; nothing was written
    GameMissing,           // no file at the game executable's path
    RealmlistNotWritable,  // a file the game reads its server from could not be written
    ClientRunning,         // the game executable is running already; nothing was written
    StartFailed,           // the program did not start
    Started,
    Written,  // writeServerFiles: every file names the server; nothing was started
};

struct PlayOutcome {
    PlayResult result = PlayResult::NothingToPlay;
    std::string gameExecutable;  // the executable in use, as the settings hold it
    std::string reason;          // RealmlistNotWritable: the file and the system's reason;
                                 // StartFailed: why the program did not start
};

// The executable whose folder is the game folder: the server's alternative
// path when set, else the "wowpath" setting.
std::string GameExecutableInUse(const settings::IniFile& store, const settings::TWoWServer& server);

// Resolves the game executable in use and checks that it is not running
// (unless allowRunningClient: it would rewrite Config.wtf when it exits), that
// the program to start (the server's preloader or the game) can start and
// that every file its client version reads the server from can be written;
// only then writes them and starts the program.
PlayOutcome playServer(const settings::IniFile& store, const settings::TWoWServer& server,
                       bool allowRunningClient = false);

// The same checks and writes as playServer (no check of what would start),
// without starting anything: Written, or why not.
PlayOutcome writeServerFiles(const settings::IniFile& store, const settings::TWoWServer& server,
                             bool allowRunningClient = false);

// Writes every file the client of the targets reads its server from, each
// checked before the first is written: the realmlists of realmlistTargets,
// then Config.wtf as configUpdateFor has it. Empty when done, else the file and
// the system's reason, and nothing written.
std::string writeClientFiles(const std::string& gameExecutable, std::string_view address,
                             const client::ClientTargets& targets);

// The client the executable is, for the player: "World of Warcraft
// 3.3.5.12340, 32-bit" (the bitness left out when unknown); empty when its
// version is unknown.
std::string describeClient(const std::filesystem::path& gameExecutable);
// The same for a client whose headers were read already.
std::string describeClient(const client::ClientInfo& info);

}  // namespace kovrel::launch
