/*
 * Builds a report of what each file a game client reads its server from holds now, and turns that
 * report into text for the player. checkServer screens the settings first, then checkClientFiles
 * reads the realmlists and Config.wtf, has judge compare each place's values with the address, and
 * marks the one place the client would take. clientNeeds works apart from the files, from names
 * and the address alone. The text functions at the end only read the finished report, so they rely
 * on the states, reasons and flags set before them.
 */
#include "client_places.h"

#include "client/client_info.h"
#include "client_files.h"
#include "files/file_read.h"
#include "play_server.h"
#include "probe/address_parts.h"
#include "realmlist.h"
#include "text/path_text.h"
#include "text/translation.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace kovrel::launch {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return settings::equalsIgnoreCase(a, b);
}

// The file's bytes; nullopt when it is not there. An unreadable file marks the
// place and reads as nothing.
std::optional<std::string> readPlace(const fs::path& file, ClientPlace& place)
{
    // Config.wtf holds the most of the places' files: one bound for all.
    try {
        // A file that is not there passes through as nullopt with the state untouched, so judge
        // later turns it into Missing rather than Unreadable.
        return files::readRegularFile(file, files::kMaxConfigSize);
    } catch (const files::FileTooLarge& error) {
        place.state = PlaceState::Unreadable;
        // This error's own text is kept as the reason, while a system error below gives only its
        // code's message. stateText shows either one to the player.
        place.reason = error.what();
        return std::nullopt;
    } catch (const std::system_error& error) {
        place.state = PlaceState::Unreadable;
        place.reason = error.code().message();
        return std::nullopt;
    }
}

// Sets the state from the values already gathered, so it must run after the file was read and
// place.values filled.
void judge(ClientPlace& place, std::string_view address)
{
    // An unreadable file also has no values; without this early return it would be reported as
    // Missing and its reason would never be shown.
    if (place.state == PlaceState::Unreadable)
        return;
    if (place.values.empty()) {
        place.state = PlaceState::Missing;
        return;
    }
    // Values are compared with each other before the address is looked at. Two lines "a" and "a"
    // checked against "a" give Good, but "b" then "a" gives Conflicting, although the last line
    // names the address. The comparison is exact, letter case included.
    const bool allSame = std::all_of(place.values.begin(), place.values.end(),
                                     [&](const std::string& value) { return value == place.values.front(); });
    if (!allSame)
        place.state = PlaceState::Conflicting;
    else
        place.state = place.values.front() == address ? PlaceState::Good : PlaceState::Stale;
}

// What a need asks for, as the player reads it; the port's %1 is the port.
std::string_view needTemplate(NeedKind kind)
{
    // The returned views point at string literals, so callers may keep them. The same English
    // sentence serves as ClientNeed::text and as the text that needText hands to the translation.
    switch (kind) {
    case NeedKind::PatchedExecutableOrLauncher:
        return "a patched executable (one with \"patched\" in its name) or a launcher that patches the "
               "client, "
               "set as this server's preloader";
    case NeedKind::PatchingLauncher:
        return "a launcher that patches the client as it starts it, set as this server's preloader";
    case NeedKind::HostName:
        return "a host name: the launcher accepts a bare IP address only for a server on this machine";
    case NeedKind::PortalPort:
        break;
    }
    return "the address names no port: the client connects to port %1";
}

}  // namespace

// VirtualStore copies are places too, so a file in the game folder that the client skips in favour
// of its copy must still name the server for this to be true.
bool ClientReport::allGood() const
{
    return std::all_of(places.begin(), places.end(),
                       [](const ClientPlace& place) { return place.state == PlaceState::Good; });
}

bool ClientReport::nothingMissing() const
{
    // A note keeps satisfied false for good, so it has to be let through by its informative flag.
    return allGood() && std::all_of(needs.begin(), needs.end(), [](const ClientNeed& need) {
               return need.satisfied || need.informative;
           });
}

// Puts the patching need first, met or not, then the needs that depend on the address. The files
// play no part, which lets checkServer call it again with a preloader.
std::vector<ClientNeed> clientNeeds(client::ClientFamily family, const std::string& gameExecutable,
                                    std::string_view address, const std::string& preloader)
{
    using client::ClientFamily;
    if (family == ClientFamily::filesSuffice)
        return {};
    // Only the last component of a path is judged, so a folder with "patched" in its name does not
    // meet the need.
    const auto fileName = [](const std::string& path) {
        return path.empty() ? std::string() : text::textFromPath(text::pathFromText(path).filename());
    };
    const std::string gameName = fileName(gameExecutable);
    const std::string preloaderName = fileName(preloader);
    const bool launcher = !preloaderName.empty() && client::namesPatchingLauncher(preloaderName);

    std::vector<ClientNeed> needs;
    ClientNeed patched;
    if (family == ClientFamily::needsPatchedExecutableOrLauncher) {
        patched.kind = NeedKind::PatchedExecutableOrLauncher;
        patched.text = needTemplate(patched.kind);
        // The game executable's own name is tried first and, when it matches, is what the need
        // records as met by; the launcher is then not consulted. In the other branch a patched
        // name counts for nothing and only a launcher will do.
        if (client::namesPatchedExecutable(gameName)) {
            patched.satisfied = true;
            patched.by = gameName;
        }
    } else {
        patched.kind = NeedKind::PatchingLauncher;
        patched.text = needTemplate(patched.kind);
    }
    if (!patched.satisfied && launcher) {
        patched.satisfied = true;
        patched.by = preloaderName;
    }
    needs.push_back(std::move(patched));

    // An address the probe cannot split is the address dialog's to refuse.
    std::optional<probe::Endpoint> endpoint;
    // A failure to split the address leaves endpoint empty, and the function then returns with the
    // patching need alone.
    try {
        endpoint = probe::endpointOf(address);
    } catch (const std::exception&) {
    }
    if (!endpoint)
        return needs;
    if (family == ClientFamily::needsPatchingLauncher && probe::isIPAddress(endpoint->host) &&
        !probe::isLoopbackAddress(endpoint->host)) {
        needs.push_back({NeedKind::HostName, std::string(needTemplate(NeedKind::HostName)), false,
                         endpoint->host, false});
    }
    // The endpoint's host is the whole address (bracketed or not) when no port follows.
    if (address == endpoint->host || address == "[" + endpoint->host + "]") {
        // The port goes into by as well as into the text, because needText fills the sentence's %1
        // from by when it translates it.
        needs.push_back(
            {NeedKind::PortalPort,
             text::filled(needTemplate(NeedKind::PortalPort), {std::to_string(client::kPortalPort)}), false,
             std::to_string(client::kPortalPort), true});
    }
    return needs;
}

// Works in three steps whose order matters: the realmlists, then Config.wtf, then the choice of
// the place in use, which needs the complete list, the locale and the record of which files have
// copies.
ClientReport checkClientFiles(const std::string& gameExecutable, std::string_view address,
                              const VirtualStorePlaces& virtualStorePlaces)
{
    ClientReport report;
    const fs::path game = text::pathFromText(gameExecutable);
    // The executable's headers are read once, for the files and the words.
    const client::ClientInfo info = client::identifyClient(game);
    const client::ClientTargets targets = client::targetsFor(info);
    report.client = client::describeClient(info);
    report.family = client::familyOf(info);
    report.needs = clientNeeds(report.family, gameExecutable, address, {});

    // The files a virtualised client reads from its VirtualStore instead:
    // those whose copy is there (a folder in its place included).
    const ClientVirtualisation virtualStore = clientVirtualisation(game, virtualStorePlaces);
    std::vector<fs::path> copied;
    // Besides answering, this records the file in copied, which the choice of the used place
    // relies on later. It must therefore be called for each file that may have a copy.
    const auto copyExists = [&](const fs::path& file) {
        std::error_code ec;
        const bool exists =
            virtualStore.virtualised && fs::exists(fs::symlink_status(virtualStore.copyOf(file), ec));
        if (exists)
            copied.push_back(file);
        return exists;
    };

    // The realmlists, the root first: exactly the files Play writes.
    for (const fs::path& file : realmlistTargets(gameExecutable, targets)) {
        ClientPlace place;
        // The kind rests on realmlistTargets giving the root file first: the list is empty only on
        // the first pass.
        place.kind = report.places.empty() ? PlaceKind::RootRealmlist : PlaceKind::LocaleRealmlist;
        place.file = file;
        if (const auto bytes = readPlace(file, place))
            place.values = variableValues(*bytes, "realmlist");
        judge(place, address);
        report.places.push_back(place);
        // The copy is read and judged on its own, so the two can differ, say Good in the game
        // folder and Stale in the VirtualStore. It takes its kind from the original, and the
        // search for the used place tells them apart by the virtualStore flag.
        if (copyExists(file)) {
            ClientPlace copy;
            copy.kind = place.kind;
            copy.file = virtualStore.copyOf(file);
            copy.virtualStore = true;
            if (const auto bytes = readPlace(copy.file, copy))
                copy.values = variableValues(*bytes, "realmlist");
            judge(copy, address);
            report.places.push_back(std::move(copy));
        }
    }

    const std::string folderText = gameFolder(gameExecutable);
    // A game executable given without a folder is looked up relative to the current directory.
    const fs::path folder = folderText.empty() ? fs::path(".") : text::pathFromText(folderText);
    const fs::path configFile = folder / "WTF" / "Config.wtf";
    // Config.wtf's lines as Play writes them: realmList added from 5.0.4 and
    // kept where present from 3.0 (and for an unknown version); portal from 6.0.
    // The locale is the one of the file the client reads.
    const auto configPlaces = [&](const fs::path& file, bool copy) {
        ClientPlace configRead;
        configRead.virtualStore = copy;
        const std::optional<std::string> config = readPlace(file, configRead);
        const std::vector<std::string> locales =
            config ? variableValues(*config, "locale") : std::vector<std::string>{};
        // The last locale line wins. The call for a VirtualStore copy comes second and replaces
        // the locale found in the game folder's file, even with an empty one, since the client
        // reads only the copy.
        report.locale = locales.empty() ? std::string() : locales.back();
        const auto configPlace = [&](PlaceKind kind, std::string_view name) {
            // Starting from configRead carries an Unreadable state, its reason and the
            // virtualStore flag into both places.
            ClientPlace place = configRead;
            place.kind = kind;
            place.file = file;
            if (config)
                place.values = variableValues(*config, name);
            judge(place, address);
            return place;
        };
        ClientPlace realmList = configPlace(PlaceKind::ConfigRealmList, "realmList");
        // Where Play only updates an existing line, a file without one is no fault and is left out
        // of the list. An unreadable file is still listed, because whether it holds the line
        // cannot be told.
        const bool realmListRead = targets.configRealmList ||
                                   (keepsExistingRealmListLine(targets) &&
                                    (!realmList.values.empty() || realmList.state == PlaceState::Unreadable));
        if (realmListRead)
            report.places.push_back(std::move(realmList));
        if (targets.configPortal)
            report.places.push_back(configPlace(PlaceKind::ConfigPortal, "portal"));
    };
    // The game folder's file goes first and the copy second; the locale kept in the report depends
    // on this order.
    configPlaces(configFile, false);
    if (copyExists(configFile))
        configPlaces(virtualStore.copyOf(configFile), true);

    // Which place wins: the portal of a modern client, whatever it holds; else
    // the first in the client's order that names a server. Of a file with a
    // copy, only the copy is read.
    std::vector<ClientPlace>& places = report.places;
    const auto read = [&](const ClientPlace& p) {
        return p.virtualStore || std::find(copied.begin(), copied.end(), p.file) == copied.end();
    };
    const auto find = [&](PlaceKind kind) {
        return std::find_if(places.begin(), places.end(),
                            [&](const ClientPlace& p) { return p.kind == kind && read(p); });
    };
    // The portal is taken even without a value, whereas the realmList line must hold one, or the
    // search goes on to the realmlist files.
    auto used = find(PlaceKind::ConfigPortal);
    if (used == places.end()) {
        used = find(PlaceKind::ConfigRealmList);
        if (used != places.end() && used->values.empty())
            used = places.end();
    }
    if (used == places.end()) {
        // The locale's folder, found without regard to letter case as Wine does.
        auto localeFile = std::find_if(places.begin(), places.end(), [&](const ClientPlace& p) {
            return p.kind == PlaceKind::LocaleRealmlist && read(p) && !report.locale.empty() &&
                   sameIgnoringCase(text::textFromPath(p.file.parent_path().filename()), report.locale);
        });
        // With no locale known, or no folder matching it, the first locale realmlist that the
        // client reads stands in.
        if (localeFile == places.end())
            localeFile = find(PlaceKind::LocaleRealmlist);
        // A chosen locale file without values leads to the root realmlist, not to another locale's
        // file.
        if (localeFile != places.end() && !localeFile->values.empty())
            used = localeFile;
    }
    if (used == places.end())
        used = find(PlaceKind::RootRealmlist);
    if (used != places.end())
        used->used = true;
    return report;
}

// Returns at the first obstacle, so the report is filled in only when the result is Checked. With
// no game executable the default result, NothingToCheck, stands.
CheckOutcome checkServer(const settings::IniFile& store, const settings::TWoWServer& server)
{
    CheckOutcome outcome;
    outcome.gameExecutable = GameExecutableInUse(store, server);
    if (outcome.gameExecutable.empty())
        return outcome;
    if (server.address.empty()) {
        outcome.result = CheckResult::NoAddress;
        return outcome;
    }
    std::error_code ec;
    const fs::path game = text::pathFromText(outcome.gameExecutable);
    // The error code overloads do not throw: a path that cannot be examined is reported as
    // GameMissing, as a folder is.
    if (!fs::exists(game, ec) || fs::is_directory(game, ec)) {
        outcome.result = CheckResult::GameMissing;
        return outcome;
    }
    outcome.result = CheckResult::Checked;
    outcome.report = checkClientFiles(outcome.gameExecutable, server.address);
    // checkClientFiles worked out the needs with an empty preloader; they are replaced here so
    // that the server's launcher can meet them.
    outcome.report.needs =
        clientNeeds(outcome.report.family, outcome.gameExecutable, server.address, server.preloader);
    return outcome;
}

std::string placeName(const ClientPlace& place)
{
    // Names the place by calling itself on a copy with the flag cleared, which ends after one
    // step: "VirtualStore: WTF/Config.wtf: SET realmList".
    if (place.virtualStore) {
        ClientPlace inGameFolder = place;
        inGameFolder.virtualStore = false;
        return "VirtualStore: " + placeName(inGameFolder);
    }
    switch (place.kind) {
    case PlaceKind::RootRealmlist:
        return "realmlist.wtf";
    case PlaceKind::LocaleRealmlist:
        return "Data/" + text::textFromPath(place.file.parent_path().filename()) + "/realmlist.wtf";
    case PlaceKind::ConfigRealmList:
        return "WTF/Config.wtf: SET realmList";
    case PlaceKind::ConfigPortal:
        return "WTF/Config.wtf: SET portal";
    }
    return {};
}

std::string stateText(const ClientPlace& place, const text::Translation& language)
{
    switch (place.state) {
    case PlaceState::Good:
        return text::say(language, "points here");
    case PlaceState::Stale:
        return text::say(language, "stale");
    case PlaceState::Missing:
        return text::say(language, "missing");
    case PlaceState::Conflicting:
        return text::say(language, "conflicting");
    case PlaceState::Unreadable:
        return text::say(language, "unreadable: %1", {place.reason});
    }
    return {};
}

std::string needText(const ClientNeed& need, const text::Translation& language)
{
    return text::say(language, needTemplate(need.kind), {need.by});
}

// Counts each place that is not Good as wrong, whether stale, missing, conflicting or unreadable,
// and gathers the needs that are neither met nor mere notes.
std::string summaryText(const ClientReport& report, const std::string& serverName,
                        const text::Translation& language)
{
    const auto wrong = static_cast<std::size_t>(
        std::count_if(report.places.begin(), report.places.end(),
                      [](const ClientPlace& p) { return p.state != PlaceState::Good; }));
    std::string unmet;
    for (const ClientNeed& need : report.needs)
        if (!need.satisfied && !need.informative)
            unmet += (unmet.empty() ? "" : text::say(language, "; and ")) + needText(need, language);
    if (wrong == 0)
        return unmet.empty()
                   ? text::say(language, "Every place points at %1.", {serverName})
                   : text::say(language, "Every place points at %1, but this client still needs %2.",
                               {serverName, unmet});
    // Picks the grammar by the total first, then by the number wrong: 1 of 1 gives "place does", 1
    // of 3 "places does", 2 of 3 "places do". The sentence has no full stop, as either one or the
    // clause about needs follows.
    const std::string_view sentence = report.places.size() == 1 ? "%1 of %2 place does not point at %3"
                                      : wrong == 1              ? "%1 of %2 places does not point at %3"
                                                                : "%1 of %2 places do not point at %3";
    return text::say(language, sentence,
                     {std::to_string(wrong), std::to_string(report.places.size()), serverName}) +
           (unmet.empty() ? "." : text::say(language, ", and this client also needs %1.", {unmet}));
}

std::string checkRefusal(const CheckOutcome& outcome, const std::string& serverName,
                         const text::Translation& language)
{
    switch (outcome.result) {
    case CheckResult::NothingToCheck:
        return text::say(language, "no game executable is set; choose one under Path to WoW");
    case CheckResult::NoAddress:
        return text::say(language, "Server %1 has no address; give it one with Edit.", {serverName});
    case CheckResult::GameMissing:
        return text::say(language, "%1 does not exist!", {outcome.gameExecutable});
    case CheckResult::Checked:
        break;
    }
    return {};
}

// Values stay in file order with duplicates kept, so two equal lines show the address twice.
std::string heldText(const ClientPlace& place, const text::Translation& language)
{
    if (place.values.empty())
        return text::say(language, "(nothing)");
    std::string text = place.values.front();
    for (std::size_t at = 1; at < place.values.size(); ++at)
        text += ", " + place.values[at];
    return text;
}

std::string needTitle(const ClientNeed& need, const text::Translation& language)
{
    switch (need.kind) {
    case NeedKind::PatchedExecutableOrLauncher:
        return text::say(language, "Patched executable or launcher");
    case NeedKind::PatchingLauncher:
        return text::say(language, "Patching launcher");
    case NeedKind::HostName:
        return text::say(language, "Host name");
    case NeedKind::PortalPort:
        return text::say(language, "Port");
    }
    return {};
}

std::string needStateText(const ClientNeed& need, const text::Translation& language)
{
    // Tested before satisfied, which is false for a note and would otherwise show it as "needed".
    if (need.informative)
        return text::say(language, "note");
    return text::say(language, need.satisfied ? "yes" : "needed");
}

}  // namespace kovrel::launch
