#include "play_server.h"

#include "client_files.h"
#include "files/file_replace.h"
#include "program_start.h"
#include "realmlist.h"
#include "running_client.h"
#include "settings/settings_location.h"
#include "text/path_text.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace kovrel::launch {

std::string GameExecutableInUse(const settings::IniFile& store, const settings::TWoWServer& server)
{
    return server.altPath.empty() ? settings::GamePath(store) : server.altPath;
}

namespace {

// The checks Play and the writes alone share: an executable in use, an
// address, the game there and not running. The game's path when they pass;
// else nullopt, the outcome saying why.
std::optional<fs::path> gameToWrite(const settings::IniFile& store, const settings::TWoWServer& server,
                                    bool allowRunningClient, PlayOutcome& outcome)
{
    outcome.gameExecutable = GameExecutableInUse(store, server);
    if (outcome.gameExecutable.empty())
        return std::nullopt;
    // "set realmlist " with nothing after it would send the client nowhere.
    if (server.address.empty()) {
        outcome.result = PlayResult::NoAddress;
        outcome.reason = server.name;
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path game = text::pathFromText(outcome.gameExecutable);
    if (!fs::exists(game, ec) || fs::is_directory(game, ec)) {
        outcome.result = PlayResult::GameMissing;
        return std::nullopt;
    }
    // What a play killed while it replaced Config.wtf left behind.
    files::removeLeftoverTemporaryFiles(game.parent_path() / "WTF" / "Config.wtf");
    if (!allowRunningClient && clientRunning(game)) {
        outcome.result = PlayResult::ClientRunning;
        return std::nullopt;
    }
    return game;
}

}  // namespace

std::string writeClientFiles(const std::string& gameExecutable, std::string_view address,
                             const client::ClientTargets& targets, const VirtualStorePlaces& places)
{
    try {
        const ClientVirtualisation virtualStore =
            clientVirtualisation(text::pathFromText(gameExecutable), places);
        std::vector<fs::path> realmlists;
        for (const fs::path& file : realmlistTargets(gameExecutable, targets))
            for (fs::path& written : realmlistWrites(file, virtualStore))
                realmlists.push_back(std::move(written));
        const std::string folderText = gameFolder(gameExecutable);
        const fs::path folder = folderText.empty() ? fs::path(".") : text::pathFromText(folderText);
        const std::vector<ConfigUpdate> configs = configWrites(folder, address, targets, virtualStore);
        for (const fs::path& file : realmlists) {
            refuseLinksOutOf(folder, file);
            refuseTooLargeRealmlist(file);
        }
        for (const ConfigUpdate& config : configs)
            refuseLinksOutOf(folder, config.file);
        for (const fs::path& file : realmlists) {
            if (virtualStore.isCopy(file))
                makeFoldersFor(file);
            writeRealmlist(file, address);
        }
        for (const ConfigUpdate& config : configs) {
            if (virtualStore.isCopy(config.file))
                makeFoldersFor(config.file);
            writeConfig(config);
        }
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

PlayOutcome playServer(const settings::IniFile& store, const settings::TWoWServer& server,
                       bool allowRunningClient)
{
    PlayOutcome outcome;
    const std::optional<fs::path> game = gameToWrite(store, server, allowRunningClient, outcome);
    if (!game)
        return outcome;

    // Everything is checked before anything is written, so that a refusal
    // never leaves the files naming another server than the game would start on.
    const client::ClientInfo info = client::identifyClient(*game);
    const client::ClientTargets targets = client::targetsFor(info);
    StartOptions options;
    options.wine = settings::WineProgram(store);
    options.needs32Bit = info.bitness == client::Bitness::bits32;
    const std::string program = server.preloader.empty() ? outcome.gameExecutable : server.preloader;
    const StartPlan start = planStart(text::pathFromText(program), options);
    if (!start.refusal.empty()) {
        outcome.result = PlayResult::StartFailed;
        outcome.reason = start.refusal;
        return outcome;
    }
    outcome.reason = writeClientFiles(outcome.gameExecutable, server.address, targets);
    if (!outcome.reason.empty()) {
        outcome.result = PlayResult::RealmlistNotWritable;
        return outcome;
    }
    outcome.program = program;
    outcome.startLog = startLogFor(store);
    StartedProgram started = startWatched(start, outcome.startLog);
    outcome.reason = std::move(started.failure);
    outcome.watch = std::move(started.watch);
    outcome.result = outcome.reason.empty() ? PlayResult::Started : PlayResult::StartFailed;
    return outcome;
}

PlayOutcome confirmStart(PlayOutcome started, std::chrono::milliseconds time)
{
    if (started.result != PlayResult::Started || !started.watch)
        return started;
    started.ended = started.watch->wait(time);
    if (started.ended.endedAtOnce)
        started.result = PlayResult::EndedAtOnce;
    return started;
}

fs::path startLogFor(const settings::IniFile& store)
{
    return settings::dataFolderFor(store.path()) / "start.log";
}

PlayOutcome writeServerFiles(const settings::IniFile& store, const settings::TWoWServer& server,
                             bool allowRunningClient)
{
    PlayOutcome outcome;
    const std::optional<fs::path> game = gameToWrite(store, server, allowRunningClient, outcome);
    if (!game)
        return outcome;
    outcome.reason = writeClientFiles(outcome.gameExecutable, server.address,
                                      client::targetsFor(client::identifyClient(*game)));
    outcome.result = outcome.reason.empty() ? PlayResult::Written : PlayResult::RealmlistNotWritable;
    return outcome;
}

std::string describeClient(const fs::path& gameExecutable)
{
    return describeClient(client::identifyClient(gameExecutable));
}

std::string describeClient(const client::ClientInfo& info)
{
    if (!info.version)
        return {};
    std::string text = "World of Warcraft " + client::toString(*info.version);
    if (info.bitness != client::Bitness::unknown)
        text += ", " + std::to_string(static_cast<int>(info.bitness)) + "-bit";
    return text;
}

}  // namespace kovrel::launch
