#include "play_server.h"

#include "client_files.h"
#include "program_start.h"
#include "realmlist.h"
#include "text/path_text.h"

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kovrel::launch {

PlayOutcome playServer(const settings::IniFile& store, const settings::TWoWServer& server)
{
    PlayOutcome outcome;
    outcome.gameExecutable = settings::GameExecutableInUse(store, server);
    if (outcome.gameExecutable.empty())
        return outcome;
    std::error_code ec;
    const fs::path game = text::pathFromText(outcome.gameExecutable);
    if (!fs::exists(game, ec) || fs::is_directory(game, ec)) {
        outcome.result = PlayResult::GameMissing;
        return outcome;
    }
    try {
        // The root file first, as the older clients read it; then the files
        // the newer ones read. The first failure stops the command.
        writeRealmlist(realmlistPath(outcome.gameExecutable), server.address);
        const std::string folderText = gameFolder(outcome.gameExecutable);
        const fs::path folder = folderText.empty() ? fs::path(".") : text::pathFromText(folderText);
        for (const fs::path& localeFile : localeRealmlists(folder))
            writeRealmlist(localeFile, server.address);
        setConfigRealmList(folder, server.address);
    } catch (const std::runtime_error& error) {
        outcome.result = PlayResult::RealmlistNotWritable;
        outcome.reason = error.what();
        return outcome;
    }
    const std::string program = server.preloader.empty() ? outcome.gameExecutable : server.preloader;
    outcome.result =
        startProgram(text::pathFromText(program)) ? PlayResult::Started : PlayResult::StartFailed;
    return outcome;
}

}  // namespace kovrel::launch
