/*
 * Carries out --check by looking up the server, writing its files first when fix is set, then
 * examining the client and turning the report into text. A failure at any of these steps adds its
 * message to err and returns before anything is added to out. Writing has to come before
 * examining, so that the report shows what the places hold after the fix.
 */
#include "command_line.h"
#include "command_support.h"
#include "commands.h"
#include "launch/client_places.h"
#include "launch/play_messages.h"
#include "launch/play_server.h"

#include <optional>

namespace kovrel::command {

// Where the client looks, one place a line: "*" before the one it uses; then
// what the client needs beyond the files, one a line.
int check(const settings::IniFile& store, const std::string& wanted, bool fix, std::string& out,
          std::string& err)
{
    // findServer has already added its message to err, so only the status is left to return.
    const std::optional<settings::TWoWServer> found = findServer(store, wanted, err);
    if (!found)
        return kStatusUsage;
    const settings::TWoWServer& server = *found;
    if (fix) {
        const launch::PlayOutcome written = launch::writeServerFiles(store, server);
        if (written.result != launch::PlayResult::Written) {
            const launch::PlayMessage message = launch::describePlayOutcome(written);
            err += messageLines(message.text);
            return kStatusFailed;
        }
    }
    const launch::CheckOutcome outcome = launch::checkServer(store, server);
    if (outcome.result != launch::CheckResult::Checked) {
        err += messageLines(launch::checkRefusal(outcome, server.name));
        return kStatusFailed;
    }
    const launch::ClientReport& report = outcome.report;
    out += server.name + ": " + server.address + "\n";
    out += "Client: " + (report.client.empty() ? std::string("version unknown") : report.client) +
           (report.locale.empty() ? std::string() : ", locale " + report.locale) + " (" +
           outcome.gameExecutable + ")\n";
    // Two spaces take the width of "* ", which keeps the names of used and unused places in line.
    for (const launch::ClientPlace& place : report.places)
        out += std::string(place.used ? "* " : "  ") + launch::placeName(place) + ": " +
               launch::heldText(place) + " (" + launch::stateText(place) + ")\n";
    out += "(* the place the client uses)\n";
    if (!report.needs.empty())
        out += "Needs beyond the files:\n";
    // An informative need is a remark in parentheses and gets no state; the others show their
    // state and, when by is not empty, that text after a comma.
    for (const launch::ClientNeed& need : report.needs)
        out += need.informative ? "  (" + need.text + ")\n"
                                : "  " + need.text + ": " + launch::needStateText(need) +
                                      (need.by.empty() ? std::string() : ", " + need.by) + "\n";
    out += launch::summaryText(report, server.name) + "\n";
    // A finished report can still end in kStatusFailed: the status follows nothingMissing(), not
    // whether the examination ran.
    return report.nothingMissing() ? kStatusDone : kStatusFailed;
}

}  // namespace kovrel::command
