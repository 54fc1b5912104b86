#include "command_line.h"
#include "command_support.h"
#include "commands.h"
#include "launch/play_messages.h"
#include "launch/play_server.h"

#include <optional>

namespace kovrel::command {

int play(const settings::IniFile& store, const std::string& wanted, std::string& err)
{
    const std::optional<settings::TWoWServer> found = findServer(store, wanted, err);
    if (!found)
        return kStatusUsage;
    const settings::TWoWServer& server = *found;
    // Done only once the program is on its way: one that ends at once with a
    // failure (a Wine that cannot run the game) is reported with what it wrote.
    const launch::PlayOutcome outcome = launch::confirmStart(launch::playServer(store, server));
    if (outcome.result == launch::PlayResult::Started)
        return kStatusDone;
    const launch::PlayMessage message = launch::describePlayOutcome(outcome);
    err += messageLines(message.text) + messageLines(message.details);
    return kStatusFailed;
}

}  // namespace kovrel::command
