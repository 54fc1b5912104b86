// Playing a server: the command behind the Play button and the command line.
#pragma once

#include "settings/ini_file.h"
#include "settings/server_records.h"

#include <string>

namespace kovrel::launch {

enum class PlayResult {
    NothingToPlay,         // no game executable set
    GameMissing,           // no file at the game executable's path
    RealmlistNotWritable,  // a file the game reads its server from could not be written
    StartFailed,           // the program did not start
    Started,
};

struct PlayOutcome {
    PlayResult result = PlayResult::NothingToPlay;
    std::string gameExecutable;  // the executable in use, as the settings hold it
    std::string reason;          // for RealmlistNotWritable: the file and the system's reason
};

// Resolves the game executable in use, checks it, writes the realmlist for the
// server's address and starts the server's preloader or the game.
PlayOutcome playServer(const settings::IniFile& store, const settings::TWoWServer& server);

}  // namespace kovrel::launch
