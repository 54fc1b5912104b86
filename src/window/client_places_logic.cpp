/*
 * Checks what the selected server's client has in its files and shows it as a heading, rows and a
 * summary, and rewrites those files on request. Both entry points load the server from the store
 * afresh, so neither relies on what an earlier look found. The fix ends by running the look again,
 * so the window is refreshed from the files and not from the outcome of the write.
 */
#include "client_places_logic.h"

#include "kovrel/version.h"
#include "launch/client_places.h"
#include "launch/play_messages.h"
#include "launch/play_server.h"

namespace kovrel::window {

// The view and the store are kept by reference and must outlive this object; the server is kept by
// name only, so its record can be loaded anew each time.
ClientPlacesLogic::ClientPlacesLogic(ClientPlacesView& view, const settings::IniFile& store,
                                     std::string serverName)
    : view_(view), store_(store), serverName_(std::move(serverName))
{
}

// The store is const here, yet readAnew has to come before LoadServer, or the record would be
// taken from what the store read earlier.
settings::TWoWServer ClientPlacesLogic::loadServer() const
{
    // The file as it is now: another program may have changed the server.
    store_.readAnew();
    settings::TWoWServer server;
    settings::LoadServer(store_, serverName_, server);
    return server;
}

// Shows either a refusal or a full report. Both paths set the heading, the rows, the summary and
// the button, because fixbtnClick calls this again on a window that already shows an earlier look.
void ClientPlacesLogic::FormShow()
{
    const settings::TWoWServer server = loadServer();
    const launch::CheckOutcome outcome = launch::checkServer(store_, server);
    const text::Translation& language = view_.language();
    const std::string heading = server.name + (server.address.empty() ? "" : " (" + server.address + ")");
    // No report is used unless the check went through: the rows are emptied so that none stay from
    // an earlier look, the refusal takes the summary's place, and the fix is turned off.
    if (outcome.result != launch::CheckResult::Checked) {
        view_.showHeading(heading, outcome.gameExecutable);
        view_.showRows({});
        view_.showSummary(launch::checkRefusal(outcome, server.name, language), false);
        view_.enableFix(false);
        return;
    }
    const launch::ClientReport& report = outcome.report;
    std::string client =
        report.client.empty() ? text::say(language, "Client version unknown") : report.client;
    // The locale is appended to whichever text came before, so it also follows "Client version
    // unknown".
    if (!report.locale.empty())
        client += text::say(language, ", locale %1", {report.locale});
    // The carriage return puts the executable on a second line of the same text; in the refusal
    // above the executable stands alone.
    view_.showHeading(heading, client + "\r" + outcome.gameExecutable);
    // Places come first and needs after them, in the report's order. A place is marked in every
    // state but Good; a need is marked only when it is unmet and not merely informative, so a note
    // never takes the error colour. A need leaves the "used" column empty.
    std::vector<CheckRow> rows;
    for (const launch::ClientPlace& place : report.places)
        rows.push_back({launch::placeName(place), launch::heldText(place, language),
                        place.used ? text::say(language, "Used") : "", launch::stateText(place, language),
                        place.state != launch::PlaceState::Good});
    // What the client needs beyond the files, below the places.
    for (const launch::ClientNeed& need : report.needs)
        rows.push_back({launch::needTitle(need, language),
                        need.by.empty() ? text::say(language, "(none)") : need.by, "",
                        launch::needStateText(need, language), !need.satisfied && !need.informative});
    view_.showRows(rows);
    view_.showSummary(launch::summaryText(report, server.name, language), report.nothingMissing());
    // The button follows allGood, while the summary's flag above follows nothingMissing: the two
    // are separate tests of the report, and one cannot stand in for the other.
    view_.enableFix(!report.allGood());
}

// Writes at most twice: once plainly, and once more with the running client overridden if the
// player agrees. Whatever comes of it, the window is then refreshed.
void ClientPlacesLogic::fixbtnClick()
{
    const settings::TWoWServer server = loadServer();
    // Without the third argument a running client is reported back as ClientRunning, which is what
    // leads to the question below.
    launch::PlayOutcome outcome = launch::writeServerFiles(store_, server);
    if (outcome.result == launch::PlayResult::ClientRunning) {
        // A running client rewrites Config.wtf when it exits: the player decides.
        const Message question{
            kApplicationTitle,
            text::say(view_.language(),
                      "%1 is running. It rewrites WTF/Config.wtf when it exits, which undoes the "
                      "change. Make them right anyway?",
                      {outcome.gameExecutable}),
            MessageIcon::Question, MessageButtons::YesNo};
        // The second outcome replaces the first, so a failure of the repeated write is the one
        // reported below. On any other answer the outcome stays ClientRunning.
        if (view_.showMessage(question) == MessageAnswer::Yes)
            outcome = launch::writeServerFiles(store_, server, true);
    }
    // Success needs no message, as the new look shows it, and ClientRunning gets none because the
    // question has already told the player. The other results are described in the same words as
    // Play's.
    if (outcome.result != launch::PlayResult::Written &&
        outcome.result != launch::PlayResult::ClientRunning) {
        const launch::PlayMessage message = launch::describePlayOutcome(outcome, view_.language());
        view_.showMessage({kApplicationTitle, message.text,
                           message.error ? MessageIcon::Error : MessageIcon::None, MessageButtons::Ok,
                           message.details});
    }
    // Runs after a failure or a declined question too, since the files may hold something other
    // than what the window last showed.
    FormShow();
}

}  // namespace kovrel::window
