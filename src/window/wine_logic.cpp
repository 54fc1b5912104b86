#include "wine_logic.h"

#include "launch/play_server.h"
#include "launch/program_start.h"
#include "settings/server_records.h"
#include "text/path_text.h"

namespace fs = std::filesystem;

namespace kovrel::window {

namespace {

std::string wineReasonText(launch::WineReason reason)
{
    switch (reason) {
    case launch::WineReason::Setting:
        return "Chosen here (Wine= in kovrel.ini).";
    case launch::WineReason::Variable:
        return "Set by the WINE variable.";
    case launch::WineReason::Lutris:
        return "The Wine runner of this game's Lutris configuration.";
    case launch::WineReason::Path:
        return "The wine found on PATH.";
    case launch::WineReason::UmuRun:
        return "This game's prefix belongs to Steam's Proton: umu-run starts it.";
    case launch::WineReason::None:
        break;
    }
    return {};
}

}  // namespace

void wineCommand(MainWindowView& view, settings::IniFile& store, const settings::TWoWServer& server)
{
    // The file as it is now, not as it was read last.
    store.readAnew();
    const std::string chosen = settings::WineProgram(store);
    const std::string game = launch::GameExecutableInUse(store, server);
    const launch::WineInUse wine =
        launch::wineInUse(game.empty() ? fs::path() : text::pathFromText(game), {chosen, false});
    WineQuestion question{text::textFromPath(wine.program), wineReasonText(wine.reason), !chosen.empty()};
    if (!wine.refusal.empty())
        question.reason = wine.refusal;
    switch (view.askWine(question)) {
    case WineAnswer::Close:
        return;
    case WineAnswer::Automatic:
        settings::EraseWineProgram(store);
        return;
    case WineAnswer::Choose:
        break;
    }
    const auto program = view.pickProgram();
    if (!program)
        return;
    if (const std::string refusal = launch::wineRefusal(text::pathFromText(*program)); !refusal.empty()) {
        view.showMessage({"Error", "This program cannot start the game: " + refusal, MessageIcon::Error});
        return;
    }
    settings::SetWineProgram(store, *program);
}

}  // namespace kovrel::window
