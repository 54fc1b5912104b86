#include "play_server.h"

#include "cache_folder.h"
#include "client_files.h"
#include "files/file_replace.h"
#include "maintenance/folder_clearing.h"
#include "program_start.h"
#include "realmlist.h"
#include "running_client.h"
#include "settings/settings_location.h"
#include "text/ascii_case.h"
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

namespace {

// The files Play writes for the client, each checked: the realmlists, then
// the Config.wtf updates.
struct ClientWrites {
    std::vector<fs::path> realmlists;
    std::vector<ConfigUpdate> configs;
    ClientVirtualisation virtualStore;
    std::string address;
};

fs::path gameFolderPath(const std::string& gameExecutable)
{
    const std::string folderText = gameFolder(gameExecutable);
    return folderText.empty() ? fs::path(".") : text::pathFromText(folderText);
}

// Throws std::runtime_error naming the file and the reason; writes nothing.
ClientWrites checkedClientWrites(const std::string& gameExecutable, std::string_view address,
                                 const client::ClientTargets& targets,
                                 const ClientVirtualisation& virtualStore,
                                 const std::optional<settings::LoginNames>& login)
{
    ClientWrites writes{{}, {}, virtualStore, std::string(address)};
    for (const fs::path& file : realmlistTargets(gameExecutable, targets))
        for (fs::path& written : realmlistWrites(file, virtualStore))
            writes.realmlists.push_back(std::move(written));
    const fs::path folder = gameFolderPath(gameExecutable);
    writes.configs = configWrites(folder, address, targets, virtualStore, login);
    for (const fs::path& file : writes.realmlists) {
        refuseLinksOutOf(folder, file);
        refuseTooLargeRealmlist(file);
    }
    for (const ConfigUpdate& config : writes.configs)
        refuseLinksOutOf(folder, config.file);
    return writes;
}

// Throws std::runtime_error naming the file and the reason.
void writeChecked(const ClientWrites& writes)
{
    for (const fs::path& file : writes.realmlists) {
        if (writes.virtualStore.isCopy(file))
            makeFoldersFor(file);
        writeRealmlist(file, writes.address);
    }
    for (const ConfigUpdate& config : writes.configs) {
        if (writes.virtualStore.isCopy(config.file))
            makeFoldersFor(config.file);
        writeConfig(config);
    }
}

// What Play keeps in the settings for the game folder, decided under the
// settings' lock and saved in the same update once the game's files are
// written.
struct LoginMemory {
    std::optional<settings::IniFile::Update> update;  // held from the read to the save
    bool switching = false;                           // another server was played there last
    std::string lastPlayed;
    std::optional<settings::LoginNames> leftBehind;  // the client's login, kept for lastPlayed
    std::optional<settings::LoginNames> toWrite;     // the login lines Config.wtf gets
};

// Why the settings file could not keep what Play records there; empty when it can.
std::string settingsRefusal(const settings::IniFile& saver)
{
    if (!saver.readError().empty())
        return saver.readError();
    try {
        files::checkWritable(saver.path());
    } catch (const std::system_error& error) {
        return error.code().message();
    }
    return {};
}

PlayOutcome refused(PlayOutcome outcome, PlayResult result, std::string reason)
{
    outcome.result = result;
    outcome.reason = std::move(reason);
    return outcome;
}

std::string settingsWriteText(const settings::IniFile& saver, const std::string& reason)
{
    return "Unable to write to " + text::textFromPath(fs::absolute(saver.path())) + ": " + reason;
}

// "…/Cache/WDB/x: Permission denied (3 entries kept)".
std::string firstKept(const maintenance::ClearResult& cleared)
{
    return text::textFromPath(cleared.firstFailure) + ": " + cleared.firstReason + " (" +
           std::to_string(cleared.failures) + (cleared.failures == 1 ? " entry" : " entries") + " kept)";
}

}  // namespace

std::string writeClientFiles(const std::string& gameExecutable, std::string_view address,
                             const client::ClientTargets& targets, const VirtualStorePlaces& places)
{
    try {
        writeChecked(checkedClientWrites(gameExecutable, address, targets,
                                         clientVirtualisation(text::pathFromText(gameExecutable), places),
                                         std::nullopt));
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
    if (!start.refusal.empty())
        return refused(outcome, PlayResult::StartFailed, start.refusal);

    // The settings file is changed through a store of Play's own, which reads
    // it anew under the lock: the caller's store sees the change at its next read.
    settings::IniFile saver(store.path());
    const fs::path folder = gameFolderPath(outcome.gameExecutable);
    const ClientVirtualisation virtualStore = clientVirtualisation(*game);
    // Played anyway while it runs, the client rewrites Config.wtf when it
    // exits, with whichever login it holds then: its login lines are left
    // alone and the folder's last-played server is forgotten, so that no
    // server is given another's names; its cache it reads as it runs.
    const bool running = allowRunningClient && clientRunning(*game);
    LoginMemory memory;
    if (settings::IsListedServer(saver, server.name)) {
        try {
            memory.update.emplace(saver);
        } catch (const settings::WriteError& error) {
            return refused(outcome, PlayResult::SettingsNotWritable,
                           settingsWriteText(saver, error.reason()));
        }
        if (const std::string reason = settingsRefusal(saver); !reason.empty())
            return refused(outcome, PlayResult::SettingsNotWritable, settingsWriteText(saver, reason));
        if (!settings::IsListedServer(saver, server.name))
            memory.update.reset();  // removed meanwhile: nothing to keep for it
    }
    if (memory.update) {
        memory.lastPlayed = settings::LastPlayedServer(saver, folder);
        memory.switching =
            !memory.lastPlayed.empty() && !text::equalsIgnoreCase(memory.lastPlayed, server.name);
    }
    if (memory.switching && !running) {
        try {
            memory.leftBehind = rememberedLogin(folder, targets, virtualStore);
        } catch (const std::runtime_error& error) {
            return refused(outcome, PlayResult::RealmlistNotWritable, error.what());
        }
        if (memory.leftBehind)
            memory.toWrite = settings::LoadLoginNames(saver, server.name);
    }

    ClientWrites writes;
    try {
        writes = checkedClientWrites(outcome.gameExecutable, server.address, targets, virtualStore,
                                     memory.toWrite);
    } catch (const std::runtime_error& error) {
        return refused(outcome, PlayResult::RealmlistNotWritable, error.what());
    }
    // Emptied once everything is checked and before anything is written, so
    // that a folder that stays stops the play with the game's files as they were.
    if (memory.switching && !running && settings::ClearCacheOnSwitch(saver)) {
        if (const std::optional<fs::path> cache = cacheFolderOf(gameFolder(outcome.gameExecutable))) {
            const maintenance::ClearResult cleared =
                maintenance::clearFolderContents(*cache, [] { return true; });
            if (cleared.failed) {
                outcome.clearedFolder = *cache;
                return refused(outcome, PlayResult::CacheNotCleared, firstKept(cleared));
            }
        }
    }
    try {
        writeChecked(writes);
    } catch (const std::runtime_error& error) {
        return refused(outcome, PlayResult::RealmlistNotWritable, error.what());
    }
    if (memory.update) {
        try {
            if (memory.leftBehind && settings::IsListedServer(saver, memory.lastPlayed))
                settings::SaveLoginNames(saver, memory.lastPlayed, *memory.leftBehind);
            settings::SetLastPlayedServer(saver, folder, running ? std::string() : server.name);
            memory.update->commit();
        } catch (const settings::WriteError& error) {
            return refused(outcome, PlayResult::SettingsNotSaved, settingsWriteText(saver, error.reason()));
        } catch (const settings::InvalidEntry& error) {
            return refused(outcome, PlayResult::SettingsNotSaved, settingsWriteText(saver, error.what()));
        }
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

}  // namespace kovrel::launch
