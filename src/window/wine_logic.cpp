#include "wine_logic.h"

#include "launch/play_server.h"
#include "launch/program_start.h"
#include "settings/server_records.h"
#include "text/path_text.h"

namespace fs = std::filesystem;

namespace kovrel::window {

namespace {

std::string_view wineReasonText(launch::WineReason reason)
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
    // A refusal the start gives in fixed words has its translation; one naming a
    // program or a reason of the system shows as the start gives it.
    const text::Translation& language = view.language();
    WineQuestion question{text::textFromPath(wine.program), text::say(language, wineReasonText(wine.reason)),
                          !chosen.empty()};
    if (!wine.refusal.empty())
        question.reason =
            language.utf8(wine.refusal) == wine.refusal ? wine.refusal : text::say(language, wine.refusal);
    // The dialog comes back until the player closes it or a choice is kept, so a
    // refused program leaves it open with the reason, to choose again.
    for (;;) {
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
            continue;
        const std::string refusal = launch::wineRefusal(text::pathFromText(*program));
        if (refusal.empty()) {
            settings::SetWineProgram(store, *program);
            return;
        }
        question.refused = text::say(language, "This program cannot start the game: %1", {refusal});
    }
}

}  // namespace kovrel::window
