// Where the client looks: every place the client of the game executable reads
// its server from (the files Play writes for it), what each holds now, which
// one the client takes, and whether it names this server. It only reads.
#pragma once

#include "client/client_family.h"
#include "launch/virtual_store.h"
#include "settings/ini_file.h"
#include "settings/server_records.h"
#include "text/translation.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::launch {

enum class PlaceKind { RootRealmlist, LocaleRealmlist, ConfigRealmList, ConfigPortal };

enum class PlaceState {
    Good,         // names this server, and nothing else
    Stale,        // names another server
    Missing,      // no file, or no line naming a server, where Play writes one
    Conflicting,  // several lines naming different servers
    Unreadable,   // cannot be read (no rights, not a regular file): reason says why
};

struct ClientPlace {
    PlaceKind kind = PlaceKind::RootRealmlist;
    std::filesystem::path file;
    std::vector<std::string> values;  // what its lines name now, in order; the client takes the last
    PlaceState state = PlaceState::Missing;
    bool used = false;   // the place the client takes its server from
    std::string reason;  // Unreadable: the system's reason
    // The VirtualStore copy of the file, listed when it exists: a virtualised
    // client reads it instead of the file in the game folder.
    bool virtualStore = false;
};

enum class NeedKind {
    PatchedExecutableOrLauncher,  // 6.x and 7.x
    PatchingLauncher,             // 8.x and later, the modern engine's Classic
    HostName,                     // the launcher's: a bare IP address only on this machine
    PortalPort,                   // a note: the address names no port
};

// What the client needs beyond its files, and whether the server has it. It
// is met by name: for 6.x and 7.x by a game executable with "patch" in its
// file name or a preloader with "launch" or "patch" in its file name (any
// letter case); for the families that need a patching launcher only by such a
// preloader. Those launchers also take a bare IP address only for a loopback
// one (127.x.x.x, ::1).
struct ClientNeed {
    NeedKind kind = NeedKind::PatchedExecutableOrLauncher;
    std::string text;  // what is needed, as the player reads it
    bool satisfied = false;
    // The file that meets it, or the host that does not; empty when none.
    std::string by;
    // A note (the port the client takes): it is never missing.
    bool informative = false;
};

struct ClientReport {
    std::string client;  // describeClient's words; empty when the version is unknown
    std::string locale;  // the locale the client runs in, when known
    std::vector<ClientPlace> places;
    client::ClientFamily family = client::ClientFamily::filesSuffice;
    std::vector<ClientNeed> needs;  // what the client needs beyond the places
    // True when every place names the server (what the files can mend).
    bool allGood() const;
    // True when every place names the server and no known need is unmet.
    bool nothingMissing() const;
};

// The places of the game executable's client for the address. The client takes
// its server from the first of these that holds one: from 6.0 (and on the
// modern engine) SET portal, whatever it holds; else Config.wtf's realmList;
// else the realmlist of the client's locale (Config.wtf's SET locale, else the
// only or first locale folder); else the root realmlist. Files are read
// through files::RegularFile, never waiting on a FIFO; nothing is written.
// For a client the system virtualises, each file's VirtualStore copy that
// exists is listed after it, and the client reads the copy instead.
// Its needs are those of a server without a preloader.
ClientReport checkClientFiles(const std::string& gameExecutable, std::string_view address,
                              const VirtualStorePlaces& places = systemVirtualStorePlaces());

// What a client of the family needs beyond its files to reach the address,
// met by name by the game executable or the preloader (either may be empty).
std::vector<ClientNeed> clientNeeds(client::ClientFamily family, const std::string& gameExecutable,
                                    std::string_view address, const std::string& preloader);

enum class CheckResult {
    NothingToCheck,  // no game executable set
    NoAddress,       // the server has no address
    GameMissing,     // no file at the game executable's path
    Checked,
};

struct CheckOutcome {
    CheckResult result = CheckResult::NothingToCheck;
    std::string gameExecutable;  // the executable in use, as the settings hold it
    ClientReport report;         // Checked
};

// The check for the server's game executable in use, with its preloader.
CheckOutcome checkServer(const settings::IniFile& store, const settings::TWoWServer& server);

// The place as the player reads it, relative to the game folder:
// "realmlist.wtf", "Data/enUS/realmlist.wtf", "WTF/Config.wtf: SET realmList";
// a VirtualStore copy's with "VirtualStore: " before it.
std::string placeName(const ClientPlace& place);
// "points here", "stale", "missing", "conflicting", "unreadable: <reason>".
std::string stateText(const ClientPlace& place, const text::Translation& language = text::english());
// "Every place points at <name>." or "<n> of <m> places do not point at <name>.",
// followed by the unmet needs' texts.
std::string summaryText(const ClientReport& report, const std::string& serverName,
                        const text::Translation& language = text::english());
// Why there is nothing to check, as the player reads it; empty for Checked.
std::string checkRefusal(const CheckOutcome& outcome, const std::string& serverName,
                         const text::Translation& language = text::english());

// What the place holds, the values joined by ", "; "(nothing)" when none.
std::string heldText(const ClientPlace& place, const text::Translation& language = text::english());

// The need in a few words: "Patched executable or launcher", "Host name", ...
std::string needTitle(const ClientNeed& need, const text::Translation& language = text::english());
// "yes", "needed", or "note" for an informative one.
std::string needStateText(const ClientNeed& need, const text::Translation& language = text::english());
// What the need asks for (its text) in the language.
std::string needText(const ClientNeed& need, const text::Translation& language = text::english());

}  // namespace kovrel::launch
