// The files beyond the root realmlist that newer clients read their server
// from: the realmlist of each locale folder, and the realmList setting of
// their configuration.
#pragma once

#include "client/client_info.h"
#include "settings/server_records.h"
#include "virtual_store.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::launch {

// "Data/<locale>/realmlist.wtf" for every locale folder (four letters, in any
// letter case: enUS, deDE, enus) under the game folder's
// "Data", in name order; empty when there is none.
std::vector<std::filesystem::path> localeRealmlists(const std::filesystem::path& gameFolder);

// The realmlist files Play writes for the client of the game executable: the
// root realmlist.wtf first, as the older clients read it, then the locale
// realmlists when the client reads them (an unknown version gets them too).
std::vector<std::filesystem::path> realmlistTargets(const std::string& gameExecutable,
                                                    const client::ClientTargets& targets);

// The value of every "SET <name> <value>" line of the text (name and "SET" in
// any letter case), in order: a quoted value without its quotes, else the rest
// of the line without trailing blanks. A realmlist file's lines are read the
// same way ("set realmlist <address>").
std::vector<std::string> variableValues(std::string_view text, std::string_view name);

// Whether Config.wtf's realmList line is one Play keeps (a line there is
// updated) without adding it: clients from 3.0 up to 5.0.3, and unknown ones.
bool keepsExistingRealmListLine(const client::ClientTargets& targets);

// Whether the client keeps its login in Config.wtf: every client from 1.x up
// writes "SET accountName" there (with "Remember account name" ticked) and
// "SET realmName" (the realm it enters at once), so every known version does;
// for an unknown version only a file that already holds such a line tells.
// The one place this rule is made.
bool keepsLoginLines(const client::ClientTargets& targets, std::string_view config);

// The login the configuration holds: the last "SET accountName" and "SET
// realmName" lines' values (names in any letter case), and nothing else of
// it; a value that no quoted SET line could carry counts as none.
settings::LoginNames loginNamesOf(std::string_view config);

// The configuration with its login lines as the names have them: each set
// (added at the end when missing), or removed when its name is empty (or one
// no quoted SET line could carry); every other byte stays.
std::string withLoginNames(std::string_view config, const settings::LoginNames& names);

// The login the client reads from Config.wtf of the game folder (for a
// virtualised client the VirtualStore copy when there is one); nullopt when
// the client keeps none there (keepsLoginLines). A missing file holds none.
// Throws std::runtime_error naming the file and the reason when it cannot be
// read.
std::optional<settings::LoginNames> rememberedLogin(const std::filesystem::path& gameFolder,
                                                    const client::ClientTargets& targets,
                                                    const ClientVirtualisation& virtualStore);

// The configuration's text with the value of every "SET realmList" line
// (letter case ignored, value quoted or not) replaced by the address in
// double quotes; every other byte stays. The same text when no line sets it.
std::string withRealmListSet(std::string_view config, std::string_view address);

// The new content of "WTF/Config.wtf" of the game folder, when the file holds
// a realmList line that does not name the address yet; nullopt when nothing is
// to be written. Throws std::runtime_error naming the file and the reason: a
// file that cannot be read or written, an address holding a double quote.
struct ConfigUpdate {
    std::filesystem::path file;
    std::string bytes;
};
std::optional<ConfigUpdate> configRealmListUpdate(const std::filesystem::path& gameFolder,
                                                  std::string_view address);

// The new content of "WTF/Config.wtf" for a client that reads the files of
// the targets: from 5.0.4 a "SET realmList" line (and from 6.0 a "SET portal"
// line) set to the address, added at the end in the file's line-end style (CR
// LF when it has none) when missing, the file made when missing; from 3.0 up
// to 5.0.3 only an existing realmList line is updated; below 3.0 the file is
// left alone; for an unknown version, configRealmListUpdate. nullopt when
// nothing is to be written. Throws as configRealmListUpdate does.
std::optional<ConfigUpdate> configUpdateFor(const std::filesystem::path& gameFolder, std::string_view address,
                                            const client::ClientTargets& targets);

// configUpdateFor's new content without asking whether the file can be
// written, with the login lines as login has them when it is given and the
// client keeps them there (keepsLoginLines): the same one replacement of the
// file. Throws as configRealmListUpdate does for a file that cannot be read
// and an address holding a double quote.
std::optional<ConfigUpdate> configChangeFor(const std::filesystem::path& gameFolder, std::string_view address,
                                            const client::ClientTargets& targets,
                                            const std::optional<settings::LoginNames>& login = std::nullopt);

// Why this user could not write the update (a WTF that is not a folder, a file
// or a folder that refuses it); nullopt when it can. makeFolders as
// writeRefusal (realmlist.h) has it.
std::optional<std::string> configWriteRefusal(const ConfigUpdate& update, bool makeFolders = false);

// The updates Play writes for the client's Config.wtf, each checked, as
// realmlistWrites has it: for a virtualised client, the VirtualStore copy's
// update made from the copy when there is one, else from the file itself
// (which the system would copy there at the client's first write). Throws
// std::runtime_error naming the file and the reason.
// With login, each update also sets the login lines, as configChangeFor has it.
std::vector<ConfigUpdate> configWrites(const std::filesystem::path& gameFolder, std::string_view address,
                                       const client::ClientTargets& targets,
                                       const ClientVirtualisation& virtualStore,
                                       const std::optional<settings::LoginNames>& login = std::nullopt);

// Replaces the file in one step, a link staying a link, after removing what
// replacements killed half-way left behind; a missing WTF folder is made.
// Throws std::runtime_error naming the file and the reason.
void writeConfig(const ConfigUpdate& update);

}  // namespace kovrel::launch
