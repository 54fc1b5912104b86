// Which game client an executable is, and which files that client reads its
// server from.
#pragma once

#include "client/client_version.h"
#include "client/executable_file.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kovrel::client {

enum class VersionSource { none, versionResource, buildInfo };

struct ClientInfo {
    Machine machine = Machine::unknown;
    Bitness bitness = Bitness::unknown;
    std::optional<ClientVersion> version;
    VersionSource versionSource = VersionSource::none;
    // A client of the engine of 6.0 and later, whatever its number: modern
    // Classic ("WowClassic.exe", 1.15 in "_classic_era_", 4.4 in "_classic_")
    // and every client of a Battle.net install ("_retail_", "_ptr_", ...).
    bool modernEngine = false;
};

// The machine and version resource of the executable; when it has no version,
// the install's ".build.info" (its folder, else the parent). Anything that
// cannot be read is unknown: no error is thrown for a missing or damaged file.
ClientInfo identifyClient(const std::filesystem::path& gameExecutable);

// The files a client of the version reads its server from.
struct ClientTargets {
    // False for an unknown version: the booleans below then say nothing and
    // the writer keeps its present rules.
    bool versionKnown = false;
    // realmlist.wtf beside the executable.
    bool rootRealmlist = false;
    // Data/<locale>/realmlist.wtf.
    bool localeRealmlists = false;
    // "SET realmList" in WTF/Config.wtf, added when the file lacks it.
    bool configRealmList = false;
    // "SET portal" in WTF/Config.wtf, added when the file lacks it.
    bool configPortal = false;

    bool operator==(const ClientTargets&) const = default;
};

// Below 3.0 the root realmlist only; up to 5.0.3 also the locale realmlists;
// from 5.0.4 also Config.wtf's realmList; from 6.0 also its portal. The build
// number plays no part.
ClientTargets targetsFor(std::optional<ClientVersion> version);

// The files the client reads: a client of the modern engine reads what 6.0
// and later read, whatever its version number says.
ClientTargets targetsFor(const ClientInfo& info);

// The client the executable is, for the player: "World of Warcraft
// 3.3.5.12340, 32-bit" (the bitness left out when unknown); empty when its
// version is unknown.
std::string describeClient(const std::filesystem::path& gameExecutable);
// The same for a client whose headers were read already.
std::string describeClient(const ClientInfo& info);

}  // namespace kovrel::client
