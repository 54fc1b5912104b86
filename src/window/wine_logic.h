// "Wine..." in the options menu: which Wine starts the game in use and why.
#pragma once

#include "settings/ini_file.h"
#include "settings/server_records.h"
#include "view.h"

namespace kovrel::window {

// Asks the Wine question for the game the server plays; the player may set
// another program (Wine= in "main", refused unless the start would run it) or
// go back to the automatic choice.
void wineCommand(MainWindowView& view, settings::IniFile& store, const settings::TWoWServer& server);

}  // namespace kovrel::window
