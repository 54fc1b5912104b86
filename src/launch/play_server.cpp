#include "play_server.h"

#include "client_files.h"
#include "files/file_replace.h"
#include "program_start.h"
#include "realmlist.h"
#include "running_client.h"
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

PlayOutcome playServer(const settings::IniFile& store, const settings::TWoWServer& server,
                       bool allowRunningClient)
{
    PlayOutcome outcome;
    outcome.gameExecutable = GameExecutableInUse(store, server);
    if (outcome.gameExecutable.empty())
        return outcome;
    // "set realmlist " with nothing after it would send the client nowhere.
    if (server.address.empty()) {
        outcome.result = PlayResult::NoAddress;
        outcome.reason = server.name;
        return outcome;
    }
    std::error_code ec;
    const fs::path game = text::pathFromText(outcome.gameExecutable);
    if (!fs::exists(game, ec) || fs::is_directory(game, ec)) {
        outcome.result = PlayResult::GameMissing;
        return outcome;
    }
    // What a play killed while it replaced Config.wtf left behind.
    files::removeLeftoverTemporaryFiles(game.parent_path() / "WTF" / "Config.wtf");
    if (!allowRunningClient && clientRunning(game)) {
        outcome.result = PlayResult::ClientRunning;
        return outcome;
    }

    // Everything is checked before anything is written, so that a refusal
    // never leaves the files naming another server than the game would start on.
    const client::ClientInfo info = client::identifyClient(game);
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
    std::vector<fs::path> realmlists{realmlistPath(outcome.gameExecutable)};
    std::optional<ConfigUpdate> config;
    try {
        // The root file first, as the older clients read it; then the files
        // the newer ones read. An unknown version gets them all.
        const std::string folderText = gameFolder(outcome.gameExecutable);
        const fs::path folder = folderText.empty() ? fs::path(".") : text::pathFromText(folderText);
        if (!targets.versionKnown || targets.localeRealmlists)
            for (const fs::path& localeFile : localeRealmlists(folder))
                realmlists.push_back(localeFile);
        for (const fs::path& file : realmlists)
            checkRealmlistWritable(file);
        config = configUpdateFor(folder, server.address, targets);
        for (const fs::path& file : realmlists)
            writeRealmlist(file, server.address);
        if (config)
            writeConfig(*config);
    } catch (const std::runtime_error& error) {
        outcome.result = PlayResult::RealmlistNotWritable;
        outcome.reason = error.what();
        return outcome;
    }
    outcome.reason = startPlanned(start);
    outcome.result = outcome.reason.empty() ? PlayResult::Started : PlayResult::StartFailed;
    return outcome;
}

std::string describeClient(const fs::path& gameExecutable)
{
    const client::ClientInfo info = client::identifyClient(gameExecutable);
    if (!info.version)
        return {};
    std::string text = "World of Warcraft " + client::toString(*info.version);
    if (info.bitness != client::Bitness::unknown)
        text += ", " + std::to_string(static_cast<int>(info.bitness)) + "-bit";
    return text;
}

}  // namespace kovrel::launch
