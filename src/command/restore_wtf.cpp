#include "command_line.h"
#include "command_support.h"
#include "commands.h"
#include "maintenance/folder_care.h"
#include "maintenance/folder_care_messages.h"

#include <cstddef>
#include <optional>

namespace kovrel::command {

namespace {

// The outcome in the window's words, every line of it on standard error.
std::string describedLines(const maintenance::CareOutcome& outcome)
{
    const maintenance::CareMessage message = maintenance::describeCareOutcome(outcome);
    return messageLines(message.text) + messageLines(message.details);
}

}  // namespace

// The WTF copies of the game executable in use, which without a server chosen
// is the one under Path to WoW: listed, or one put back as the window does.
int restoreWtf(const settings::IniFile& store, const std::vector<std::string>& chosen, std::string& out,
               std::string& err)
{
    using maintenance::CareResult;
    const maintenance::CareOutcome listed = maintenance::listWtfCopies(maintenance::gameCareFor(store));
    if (listed.result == CareResult::NoGame) {
        err += describedLines(listed);
        return kStatusFailed;
    }
    const std::vector<maintenance::Snapshot>& kept = listed.copies;
    if (chosen.empty()) {
        if (listed.result == CareResult::NoCopyKept)
            err += describedLines(listed);
        for (std::size_t at = 0; at < kept.size(); ++at)
            out += std::to_string(at + 1) + "  " + kept[at].name + "  " +
                   maintenance::describeSnapshot(kept[at]) + "\n";
        return kStatusDone;
    }
    const std::string& wanted = chosen.front();
    std::optional<std::size_t> index;
    for (std::size_t at = 0; at < kept.size(); ++at)
        if (wanted == kept[at].name || wanted == std::to_string(at + 1))
            index = at;
    if (!index) {
        err += "kovrel: no kept copy \"" + wanted + "\" of the WTF folder of " + listed.game.gameFolder +
               "; kovrel --restore-wtf lists them\n";
        return kStatusUsage;
    }
    const maintenance::CareOutcome checked = maintenance::checkRestore(listed.game, kept[*index]);
    if (checked.result != CareResult::Ready) {
        err += describedLines(checked);
        return kStatusFailed;
    }
    const maintenance::CareOutcome restored = maintenance::runCare(checked, {});
    if (restored.result != CareResult::Done) {
        err += describedLines(restored);
        return kStatusFailed;
    }
    // Done: the same words, as the report of what was done, on standard output.
    const maintenance::CareMessage message = maintenance::describeCareOutcome(restored);
    out += message.text + "\n" + (message.details.empty() ? std::string() : message.details + "\n");
    return kStatusDone;
}

}  // namespace kovrel::command
