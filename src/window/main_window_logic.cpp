#include "main_window_logic.h"

#include "client/game_search.h"
#include "kovrel/version.h"
#include "launch/game_places.h"
#include "launch/play_messages.h"
#include "launch/play_server.h"
#include "launch/program_start.h"
#include "launch/realmlist.h"
#include "launch/running_client.h"
#include "settings/server_list_file.h"
#include "settings/settings_location.h"
#include "text/path_text.h"

#include <exception>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kovrel::window {

namespace {

// What the player is told when the settings file has no "main" section.
constexpr char kNoMainSection[] = "List index out of bounds (-1)";

// How long a save waits for another process that holds the settings file's
// lock: a moment, so that the window never freezes; the save then fails
// with the reason and the player tries again.
constexpr std::chrono::milliseconds kSaveLockWait{200};

// Play's tooltip while it is off for want of a game path.
constexpr char kPlayNeedsGamePath[] =
    "Choose the game under Path to WoW first: Play stays off until it is set, even for a server "
    "with its own executable.";

}  // namespace

namespace {

Message simpleMessage(std::string text, std::string details = {})
{
    return {kApplicationTitle, std::move(text), MessageIcon::None, MessageButtons::Ok, std::move(details)};
}

// The first entry that stayed, why, and how many did: "…/Cache/WDB/x: Permission denied (3 entries kept)".
std::string failureDetails(const maintenance::ClearResult& result)
{
    if (result.firstFailure.empty())
        return {};
    const std::string count =
        result.failures == 1 ? "1 entry kept" : std::to_string(result.failures) + " entries kept";
    return text::textFromPath(result.firstFailure) + ": " + result.firstReason + " (" + count + ")";
}

}  // namespace

MainWindowLogic::MainWindowLogic(MainWindowView& view, StatusProbes& probes, PostToWindow post,
                                 ClearFunction clear, std::chrono::milliseconds repeatInterval,
                                 CheckTiming checkTiming, GameSearch gameSearch,
                                 std::chrono::milliseconds startConfirmation)
    : view_(view), probes_(probes), post_(std::move(post)), clear_(std::move(clear)),
      repeatInterval_(repeatInterval), startConfirmation_(startConfirmation),
      checks_(
          view, probes, names_,
          [this](const std::string& name) { return store_->ReadString(name, "Address"); },
          std::move(checkTiming)),
      gameSearch_(std::move(gameSearch))
{
    if (!gameSearch_)
        gameSearch_ = [](const std::atomic<bool>& cancelled) {
            return client::findGameClients(launch::gameSearchRoots(), {}, &cancelled);
        };
    if (!clear_)
        clear_ = [](const fs::path& folder, const maintenance::Progress& progress) {
            return maintenance::clearFolderContents(folder, progress);
        };
}

MainWindowLogic::~MainWindowLogic()
{
    FormClose();
}

void MainWindowLogic::FormCreate(const fs::path& settingsFile)
{
    store_ = settings::openSettings(settingsFile);
    store_->setChangeLockWait(kSaveLockWait);
    // A settings file that cannot be written still shows what it holds; the
    // error is reported once the window is filled.
    std::exception_ptr writeError;
    try {
        if (!store_->SectionExists(settings::kMainSection))
            settings::EnsureMainSection(*store_);
    } catch (const settings::WriteError&) {
        writeError = std::current_exception();
    }
    showDetailPanel(settings::DetailPanelShown(*store_));
    // Its checks begin once the window is shown.
    checks_.setOn(settings::CheckEveryServer(*store_));
    // No "main" because it could not be written: the write error says why.
    if (!loadServerList() && !writeError)
        throw std::out_of_range(kNoMainSection);
    UpdateDetails();
    if (!names_->empty())
        view_.selectRow(0);
    UpdateButtons();
    if (writeError)
        std::rethrow_exception(writeError);
}

void MainWindowLogic::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    StopProbe();
    checks_.pause();
    // A clearing stops at its next entry; what it did so far is not reported.
    if (clearCancelled_)
        *clearCancelled_ = true;
    if (clearWorker_.joinable())
        clearWorker_.join();
    // The game goes on; only the watch of its first moments ends.
    if (startWatch_)
        startWatch_->cancel();
    if (startWorker_.joinable())
        startWorker_.join();
    // The search may be stuck in a call on a path that does not answer (a dead
    // network mount): it is left behind, never waited for, and posts nothing
    // once the window is closing.
    {
        const std::lock_guard lock(search_->posting);
        search_->cancelled = true;
    }
    if (searchWorker_.joinable())
        searchWorker_.detach();
    // An import under way finishes on its own (its file is replaced in one
    // step); nothing of it is shown.
    {
        const std::lock_guard lock(importGate_->posting);
        importGate_->cancelled = true;
    }
    if (importWorker_.joinable())
        importWorker_.detach();
}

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

void MainWindowLogic::wineCommand()
{
    if (closed_)
        return;
    // The file as it is now, not as it was read last.
    store_->readAnew();
    const std::string chosen = settings::WineProgram(*store_);
    const std::string game = launch::GameExecutableInUse(*store_, server_);
    const launch::WineInUse wine =
        launch::wineInUse(game.empty() ? fs::path() : text::pathFromText(game), {chosen, false});
    WineQuestion question{text::textFromPath(wine.program), wineReasonText(wine.reason), !chosen.empty()};
    if (!wine.refusal.empty())
        question.reason = wine.refusal;
    switch (view_.askWine(question)) {
    case WineAnswer::Close:
        return;
    case WineAnswer::Automatic:
        store_->EraseKey(settings::kMainSection, "Wine");
        return;
    case WineAnswer::Choose:
        break;
    }
    const auto program = view_.pickProgram();
    if (!program)
        return;
    if (const std::string refusal = launch::wineRefusal(text::pathFromText(*program)); !refusal.empty()) {
        view_.showMessage({"Error", "This program cannot start the game: " + refusal, MessageIcon::Error});
        return;
    }
    store_->WriteString(settings::kMainSection, "Wine", *program);
}

void MainWindowLogic::startGameSearch()
{
    if (searchWorker_.joinable() || closed_)
        return;
    searchWorker_ = std::thread([this, search = gameSearch_, state = search_, post = post_] {
        const std::vector<fs::path> clients = search(state->cancelled);
        std::vector<std::string> folders;
        for (const fs::path& folder : client::clientFolders(clients))
            folders.push_back(text::textFromPath(folder));
        const std::lock_guard lock(state->posting);
        if (!folders.empty() && !state->cancelled)
            post([this, folders] { view_.showGameFolders(folders); });
    });
}

void MainWindowLogic::FormDestroy()
{
    FormClose();
    if (!store_)
        return;
    settings::SetDetailPanelShown(*store_, expanded_);
    store_.reset();
}

void MainWindowLogic::ReloadServerList()
{
    if (!loadServerList())
        throw std::out_of_range(kNoMainSection);
}

bool MainWindowLogic::loadServerList()
{
    // Nothing changes when "main" is missing: the list keeps its entries.
    auto names = settings::ListServerNames(*store_);
    if (!names)
        return false;
    names_ = std::make_shared<const std::vector<std::string>>(std::move(*names));
    view_.showServerNames(names_);
    checks_.listChanged();
    view_.selectRow(-1);
    return true;
}

void MainWindowLogic::UpdateButtons()
{
    const bool selected = view_.selectedRow() >= 0;
    const bool busy = clearing();
    view_.enable(Control::addbtn, true);
    view_.enable(Control::rembtn, selected && !busy);
    view_.enable(Control::editbtn, selected && !busy);
    const bool gamePathSet = !settings::GamePath(*store_).empty();
    playEnabled_ = selected && !busy && !starting() && !server_.address.empty() && gamePathSet;
    view_.enable(Control::playbtn, playEnabled_);
    view_.showPlayToolTip(playEnabled_ || gamePathSet ? std::string() : kPlayNeedsGamePath);
    view_.enable(Control::pathbtn, true);
}

void MainWindowLogic::UpdateDetails()
{
    if (view_.selectedRow() < 0) {
        view_.showDetails({});
        view_.showStatus({}, kGrey);
        view_.showStatusDetails({}, {});
    } else {
        view_.showDetails({server_.address, server_.comments, server_.preloader.empty() ? "No" : "Yes",
                           server_.altPath.empty() ? "No" : "Yes"});
    }
    // The client is read once per path: a few bounded reads of its headers.
    const std::string path = settings::GamePath(*store_);
    if (path != describedPath_) {
        describedPath_ = path;
        clientDescription_ = path.empty() ? std::string() : launch::describeClient(text::pathFromText(path));
    }
    view_.showGamePath(path, clientDescription_);
}

void MainWindowLogic::StartProbe()
{
    view_.showStatus("Connecting - N/A", kGrey);
    view_.showStatusDetails({}, {});
    shownOutcome_.reset();
    repeating_ = false;
    checks_.watch(server_.name);
    if (!names_->empty())
        currentProbe_ = probes_.start(server_.address);
}

void MainWindowLogic::StopProbe()
{
    if (currentProbe_ != 0)
        probes_.stop(currentProbe_);
    currentProbe_ = 0;
    view_.schedule(Timer::ProbeRepeat, std::chrono::milliseconds(0));
}

void MainWindowLogic::probeFinished(std::uint64_t probe, const ProbeReport& report)
{
    if (closed_ || probe == 0)
        return;
    if (checks_.probeFinished(probe, report))
        return;
    if (probe != currentProbe_)
        return;  // a probe stopped meanwhile
    currentProbe_ = 0;
    checks_.serverProbed(server_.name, report);
    // A repeat that found what is shown changes nothing but the details:
    // the status does not flash.
    if (!repeating_ || shownOutcome_ != report.outcome) {
        if (report.outcome == ProbeOutcome::Online)
            view_.showStatus("Online", kGreen);
        else
            view_.showStatus("Offline", kRed);
    }
    shownOutcome_ = report.outcome;
    if (report.outcome == ProbeOutcome::Online)
        view_.showStatusDetails(std::to_string(report.duration.count()) + " ms", {});
    else
        view_.showStatusDetails({}, report.reason);
    if (!minimised_)
        view_.schedule(Timer::ProbeRepeat, repeatInterval_);
    runServerChecks();
}

void MainWindowLogic::repeatProbe()
{
    // Only a server whose status has been shown is probed again, and never
    // two probes at once.
    if (closed_ || !shownOutcome_ || currentProbe_ != 0 || names_->empty() || view_.selectedRow() < 0)
        return;
    repeating_ = true;
    currentProbe_ = probes_.start(server_.address);
}

void MainWindowLogic::windowActivated()
{
    minimised_ = false;
    view_.schedule(Timer::ProbeRepeat, std::chrono::milliseconds(0));
    repeatProbe();
    runServerChecks();
}

void MainWindowLogic::windowMinimised()
{
    minimised_ = true;
    view_.schedule(Timer::ProbeRepeat, std::chrono::milliseconds(0));
    checks_.pause();
}

void MainWindowLogic::setCheckEveryServer(bool on)
{
    if (!store_ || closed_)
        return;
    // Remembered first: a setting that cannot be written changes nothing.
    settings::SetCheckEveryServer(*store_, on);
    checks_.setOn(on);
    runServerChecks();
}

void MainWindowLogic::timerElapsed(Timer timer)
{
    switch (timer) {
    case Timer::ProbeRepeat:
        repeatProbe();
        break;
    case Timer::ServerChecks:
        checkServers();
        break;
    }
}

void MainWindowLogic::checkServers()
{
    runServerChecks();
}

void MainWindowLogic::windowShown()
{
    if (!selectionHandled_)
        ServerListClick();
    // The clients on the system are looked for once the window is up, so that
    // the search does not compete with its start.
    startGameSearch();
}

void MainWindowLogic::runServerChecks()
{
    // Only while the window is shown: the first selection runs when it first is.
    if (closed_ || minimised_ || !selectionHandled_)
        return;
    checks_.run();
}

void MainWindowLogic::ServerListClick()
{
    if (!store_ || closed_)
        return;
    selectionHandled_ = true;
    const int row = view_.selectedRow();
    if (row >= 0 && row < static_cast<int>(names_->size()))
        settings::LoadServer(*store_, (*names_)[static_cast<std::size_t>(row)], server_);
    StopProbe();
    UpdateDetails();
    UpdateButtons();
    StartProbe();
    runServerChecks();
}

void MainWindowLogic::ServerListEnter(bool insideWindow)
{
    // The list "gains the focus" when the focus moves to it inside the window,
    // not when the window itself is activated again or a popup closes.
    if (!selectionHandled_ || insideWindow)
        ServerListClick();
}

void MainWindowLogic::saveServer(const std::string& name, const settings::TWoWServer& fields)
{
    settings::SaveServer(*store_, name, fields.address, fields.comments, fields.preloader, fields.altPath);
    checks_.forget(name);
}

void MainWindowLogic::showSavedServer(const std::string& name)
{
    ReloadServerList();
    UpdateButtons();
    UpdateDetails();
    // Found by the store's own rule for names, on the name's bytes.
    for (std::size_t row = 0; row < names_->size(); ++row) {
        if (settings::equalsIgnoreCase((*names_)[row], name)) {
            view_.selectRow(static_cast<int>(row));
            break;
        }
    }
}

void MainWindowLogic::addbtnClick()
{
    if (const auto fields = view_.askServer(DialogMode::Add, {})) {
        saveServer(fields->name, *fields);
        showSavedServer(fields->name);
    }
    ServerListClick();
}

void MainWindowLogic::editbtnClick()
{
    if (const auto fields = view_.askServer(DialogMode::Edit, server_)) {
        // The name cannot change in the dialog; its bytes are the current server's.
        const std::string name = server_.name;
        // The erase and the new section reach the file together, so a failed
        // save never leaves the server erased.
        settings::IniFile::Update update(*store_);
        settings::EraseServer(*store_, name);
        saveServer(name, *fields);
        update.commit();
        showSavedServer(name);
    }
    ServerListClick();
}

void MainWindowLogic::rembtnClick()
{
    if (clearing())
        return;
    int index = 0;
    if (view_.selectedRow() >= 0) {
        index = view_.selectedRow();
        settings::EraseServer(*store_, server_.name);
        ReloadServerList();
        UpdateButtons();
        UpdateDetails();
    }
    if (names_->empty())
        return;
    view_.selectRow(index - 1);
    ServerListClick();
}

void MainWindowLogic::pathbtnClick()
{
    const auto file = view_.pickExecutable();
    if (!file)
        return;
    settings::SetGamePath(*store_, *file);
    UpdateDetails();
    UpdateButtons();
}

void MainWindowLogic::playbtnClick()
{
    if (!playEnabled_ || clearing() || starting())
        return;
    // The server as the file holds it now: another program may have changed
    // it since it was selected, keeping the file's size and times.
    store_->readAnew();
    settings::LoadServer(*store_, server_.name, server_);
    UpdateDetails();
    auto outcome = launch::playServer(*store_, server_);
    if (outcome.result == launch::PlayResult::ClientRunning) {
        // A running client rewrites its configuration when it exits, which
        // would undo the change; the player decides.
        const Message question{kApplicationTitle, launch::runningClientQuestion(outcome.gameExecutable),
                               MessageIcon::Question, MessageButtons::YesNo};
        if (view_.showMessage(question) != MessageAnswer::Yes)
            return;
        outcome = launch::playServer(*store_, server_, true);
    }
    switch (outcome.result) {
    case launch::PlayResult::NothingToPlay:
    case launch::PlayResult::ClientRunning:
        return;
    case launch::PlayResult::Started:
        // The window closes once the program is on its way; Play stays off meanwhile.
        startWatch_ = outcome.watch;
        startWorker_ = std::thread([this, outcome, time = startConfirmation_, post = post_] {
            const launch::PlayOutcome confirmed = launch::confirmStart(outcome, time);
            post([this, confirmed] { startConfirmed(confirmed); });
        });
        UpdateButtons();
        return;
    default:
        break;
    }
    showPlayOutcome(outcome);
}

void MainWindowLogic::startConfirmed(const launch::PlayOutcome& outcome)
{
    if (startWorker_.joinable())
        startWorker_.join();
    startWatch_.reset();
    if (closed_)
        return;
    if (outcome.result == launch::PlayResult::Started) {
        view_.closeWindow();
        return;
    }
    UpdateButtons();
    showPlayOutcome(outcome);
}

void MainWindowLogic::showPlayOutcome(const launch::PlayOutcome& outcome)
{
    const launch::PlayMessage message = launch::describePlayOutcome(outcome);
    Message shown = simpleMessage(message.text, message.details);
    if (message.error)
        shown.icon = MessageIcon::Error;
    view_.showMessage(shown);
}

void MainWindowLogic::downbtnClick()
{
    showDetailPanel(!expanded_);
}

void MainWindowLogic::showDetailPanel(bool expanded)
{
    expanded_ = expanded;
    view_.showDetailPanel(expanded);
}

OptionsMenuState MainWindowLogic::PopupMenuPopup() const
{
    return {store_ && !settings::GamePath(*store_).empty() && !clearing(), checks_.on(),
            store_ && view_.selectedRow() >= 0 && !clearing()};
}

void MainWindowLogic::clientCheckCommand()
{
    if (!store_ || view_.selectedRow() < 0 || clearing())
        return;
    view_.showClientCheck(*store_, server_.name);
}

void MainWindowLogic::importCommand()
{
    if (importWorker_.joinable() || closed_ || !store_)
        return;
    const auto file = view_.pickServerList(false);
    if (!file)
        return;
    // Read, planned and written off the window's thread, through a store of
    // its own on the same file and under its lock: a long list never freezes
    // the window, and the window reads the file anew once it is written.
    importWorker_ =
        std::thread([this, path = store_->path(), file = *file, gate = importGate_, post = post_] {
            ImportDone done;
            done.file = file;
            try {
                const std::unique_ptr<settings::IniFile> own = settings::openSettings(path);
                done.result = settings::importServerList(*own, text::pathFromText(file));
            } catch (const settings::WriteError& error) {
                done.error = error.what();
                done.reason = error.reason();
            } catch (const std::exception& error) {
                done.error = error.what();
            }
            const std::lock_guard lock(gate->posting);
            if (!gate->cancelled)
                post([this, done] { importEnded(done); });
        });
}

void MainWindowLogic::importEnded(const ImportDone& done)
{
    if (importWorker_.joinable())
        importWorker_.join();
    if (closed_)
        return;
    if (!done.error.empty()) {
        view_.showMessage(
            {kApplicationTitle, done.error, MessageIcon::Error, MessageButtons::Ok, done.reason});
        return;
    }
    const settings::ImportResult& result = done.result;
    std::string leftOut;
    if (result.leftOut > 0)
        leftOut = "\rLeft out " + std::to_string(result.leftOut) +
                  (result.leftOut == 1 ? " server whose name holds" : " servers whose names hold") +
                  " a line break or a NUL.";
    if (result.added.empty()) {
        view_.showMessage(simpleMessage((result.leftOut > 0 ? done.file + " adds no server."
                                                            : done.file + " names no server: it has no set "
                                                                          "realmlist or SET portal line.") +
                                        leftOut));
        return;
    }
    store_->readAnew();
    showSavedServer(result.added.front());
    ServerListClick();
    // The first few by name: a list of thousands is a count.
    constexpr std::size_t kNamed = 5;
    std::string text = "Added " + std::to_string(result.added.size()) +
                       (result.added.size() == 1 ? " server: " : " servers: ") + result.added.front();
    const std::size_t named = std::min(result.added.size(), kNamed);
    for (std::size_t at = 1; at < named; ++at)
        text += ", " + result.added[at];
    if (result.added.size() > named)
        text += " and " + std::to_string(result.added.size() - named) + " more";
    view_.showMessage(simpleMessage(text + "." + leftOut));
}

void MainWindowLogic::exportCommand()
{
    const auto file = view_.pickServerList(true);
    if (!file)
        return;
    const settings::ExportResult result = settings::exportServerList(*store_, text::pathFromText(*file));
    std::string text = "Exported " + std::to_string(result.written) +
                       (result.written == 1 ? " server" : " servers") + " to " + *file + ".";
    if (!result.leftOut.empty()) {
        text += "\rLeft out, as no set realmlist line can carry their address: " + result.leftOut.front();
        for (std::size_t at = 1; at < result.leftOut.size(); ++at)
            text += ", " + result.leftOut[at];
        text += ".";
    }
    view_.showMessage(simpleMessage(text));
}

void MainWindowLogic::clearCommand(ClearCommand command)
{
    switch (command) {
    case ClearCommand::WDB:
        clearGameFolder(
            command,
            "In the WDB folder is stored the game cache. If you clear it, the game will try to create "
            "it again, which may cause a little data transmission rise when playing.\r\rAre you sure?",
            {"Cache/WDB", "WDB"});
        break;
    case ClearCommand::WTF:
        clearGameFolder(
            command,
            "In the WTF folder is stored all the game and addons configuration. This configuration "
            "will be lost.\r\rAre you sure?",
            {"WTF"});
        break;
    case ClearCommand::Screenshots:
        clearGameFolder(command, "Really delete all ingame screenshots stored in the Screenshots folder?",
                        {"Screenshots"});
        break;
    }
}

fs::path MainWindowLogic::snapshotsFolder(const std::string& gameFolder) const
{
    return maintenance::snapshotsFolderFor(settings::dataFolderFor(store_->path()),
                                           text::pathFromText(gameFolder.empty() ? "." : gameFolder));
}

bool MainWindowLogic::refusedWhileClientRuns(const std::string& action)
{
    // The client writes its configuration and screenshots as it runs and exits,
    // which would undo or corrupt the change.
    const std::string game = launch::GameExecutableInUse(*store_, server_);
    if (game.empty() || !launch::clientRunning(text::pathFromText(game)))
        return false;
    view_.showMessage({"Error", game + " is running. Close it before " + action + ".", MessageIcon::Error});
    return true;
}

void MainWindowLogic::clearGameFolder(ClearCommand command, const char* confirmation,
                                      const std::vector<const char*>& candidates)
{
    if (clearing() || closed_)
        return;
    const Message question{"Confirmation", confirmation, MessageIcon::Question, MessageButtons::YesNo};
    if (view_.showMessage(question) != MessageAnswer::Yes)
        return;
    const std::string gameFolder = launch::gameFolder(launch::GameExecutableInUse(*store_, server_));
    std::vector<fs::path> paths;
    paths.reserve(candidates.size());
    for (const char* candidate : candidates)
        paths.push_back(text::pathFromText(gameFolder + candidate));
    const auto folder = maintenance::firstPresentFolder(paths);
    if (!folder) {
        view_.showMessage({"Error", "Path not found. Folder probably does not exist.", MessageIcon::Error});
        return;
    }
    if (command == ClearCommand::WTF && refusedWhileClientRuns("the WTF folder is cleared"))
        return;
    if (command == ClearCommand::Screenshots && refusedWhileClientRuns("the Screenshots folder is cleared"))
        return;
    // The walk runs on a worker; Play, Remove, Edit and the clear commands
    // wait until it has ended, and closing the window stops it.
    FolderWork work;
    work.command = command;
    work.folder = *folder;
    switch (command) {
    case ClearCommand::WDB:
        startWork([work, clear = clear_](const maintenance::Progress& progress) mutable {
            work.cleared = clear(work.folder, progress);
            return work;
        });
        break;
    case ClearCommand::WTF:
        // Nothing is deleted unless the copy was taken and checked first.
        startWork([work, clear = clear_,
                   place = snapshotsFolder(gameFolder)](const maintenance::Progress& progress) mutable {
            const maintenance::KeptClearResult kept =
                maintenance::clearKeepingSnapshot(work.folder, place, clear, progress);
            work.snapshot = kept.snapshot;
            work.cleared = kept.cleared;
            if (!kept.snapshot.taken)
                work.cleared.cancelled = kept.snapshot.cancelled;
            return work;
        });
        break;
    case ClearCommand::Screenshots:
        startWork([work](const maintenance::Progress& progress) mutable {
            work.trash = maintenance::moveContentsToTrash(work.folder, progress);
            work.cleared.cancelled = work.trash.cancelled;
            return work;
        });
        break;
    }
}

void MainWindowLogic::startWork(std::function<FolderWork(const maintenance::Progress&)> work)
{
    clearCancelled_ = std::make_shared<std::atomic<bool>>(false);
    clearWorker_ = std::thread([this, work = std::move(work), cancelled = clearCancelled_, post = post_] {
        const FolderWork done = work([cancelled] { return !*cancelled; });
        post([this, done] { clearingEnded(done); });
    });
    UpdateButtons();
}

void MainWindowLogic::restoreWtf()
{
    if (clearing() || closed_ || !store_)
        return;
    const std::string game = launch::GameExecutableInUse(*store_, server_);
    if (settings::GamePath(*store_).empty())
        return;
    const std::string gameFolder = launch::gameFolder(game);
    const fs::path place = snapshotsFolder(gameFolder);
    const std::vector<maintenance::Snapshot> kept = maintenance::listSnapshots(place);
    if (kept.empty()) {
        view_.showMessage({"Information", "No copy of this game's WTF folder has been kept yet.",
                           MessageIcon::Information, MessageButtons::Ok, text::textFromPath(place)});
        return;
    }
    ListQuestion question{"Restore WTF folder",
                          "Which copy of the WTF folder should be put back? What the folder holds now is "
                          "kept as a copy first.",
                          {}};
    for (const maintenance::Snapshot& snapshot : kept)
        question.rows.push_back(maintenance::describeSnapshot(snapshot));
    const auto chosen = view_.askChoice(question);
    if (!chosen || *chosen >= kept.size())
        return;
    if (refusedWhileClientRuns("the WTF folder is restored"))
        return;
    FolderWork work;
    work.restore = true;
    work.command = ClearCommand::WTF;
    work.folder = text::pathFromText(gameFolder + "WTF");
    startWork([work, snapshot = kept[*chosen], place](const maintenance::Progress& progress) mutable {
        work.restored = maintenance::restoreSnapshot(snapshot, work.folder, place, progress);
        work.cleared.cancelled = work.restored.before.cancelled || work.restored.cleared.cancelled ||
                                 work.restored.restored.cancelled;
        return work;
    });
}

void MainWindowLogic::clearingEnded(const FolderWork& work)
{
    if (clearWorker_.joinable())
        clearWorker_.join();
    if (closed_)
        return;
    UpdateButtons();
    if (work.cleared.cancelled)
        return;
    if (work.restore) {
        const maintenance::RestoreResult& restored = work.restored;
        const std::string kept = restored.before.snapshot.folder.empty()
                                     ? std::string()
                                     : "What it held before is kept in " +
                                           text::textFromPath(restored.before.snapshot.folder) + ".";
        if (restored.before.busy)
            view_.showMessage({"Error", restored.before.error, MessageIcon::Error});
        else if (!restored.before.taken)
            view_.showMessage({"Error", "The WTF folder could not be copied, so nothing was changed.",
                               MessageIcon::Error, MessageButtons::Ok, restored.before.error});
        else if (!restored.done)
            view_.showMessage({"Error", "Not everything could be put back.", MessageIcon::Error,
                               MessageButtons::Ok, failureDetails(restored.restored) + ". " + kept});
        else
            view_.showMessage(
                {"Information", "Folder was restored.", MessageIcon::Information, MessageButtons::Ok,
                 restored.cleared.failed ? failureDetails(restored.cleared) + ". " + kept : kept});
        return;
    }
    if (work.command == ClearCommand::Screenshots && !work.deletedForGood) {
        trashEnded(work);
        return;
    }
    if (work.command == ClearCommand::WTF && work.snapshot.busy) {
        view_.showMessage({"Error", work.snapshot.error, MessageIcon::Error});
        return;
    }
    if (work.command == ClearCommand::WTF && !work.snapshot.taken) {
        view_.showMessage({"Error", "The WTF folder could not be copied, so nothing was deleted.",
                           MessageIcon::Error, MessageButtons::Ok, work.snapshot.error});
        return;
    }
    std::string place;
    if (work.command == ClearCommand::WTF && !work.snapshot.snapshot.folder.empty())
        place = "A copy is kept in " + text::textFromPath(work.snapshot.snapshot.folder) + ".";
    if (work.deletedForGood && work.trash.moved > 0)
        place = "The others were moved to the trash.";
    if (work.cleared.failed)
        view_.showMessage(
            {"Error", "An error occured when deleting.", MessageIcon::Error, MessageButtons::Ok,
             place.empty() ? failureDetails(work.cleared) : failureDetails(work.cleared) + ". " + place});
    else
        view_.showMessage(
            {"Information", "Folder was cleared.", MessageIcon::Information, MessageButtons::Ok, place});
}

void MainWindowLogic::trashEnded(const FolderWork& work)
{
    const maintenance::TrashResult& trash = work.trash;
    if (trash.kept.failures == 0) {
        view_.showMessage({"Information", "Folder was cleared.", MessageIcon::Information, MessageButtons::Ok,
                           "Moved to the trash."});
        return;
    }
    // What no trash could take is deleted for good only when the player says so.
    const std::string count =
        trash.kept.failures == 1 ? "1 entry" : std::to_string(trash.kept.failures) + " entries";
    const Message question{"Confirmation",
                           count + " of the Screenshots folder cannot be moved to the trash.\r\rDelete " +
                               (trash.kept.failures == 1 ? "it" : "them") + " for good?",
                           MessageIcon::Question, MessageButtons::YesNo, failureDetails(trash.kept)};
    if (view_.showMessage(question) != MessageAnswer::Yes) {
        view_.showMessage(
            {"Information",
             std::to_string(trash.moved) + " moved to the trash; " + count + " left in the folder.",
             MessageIcon::Information});
        return;
    }
    if (refusedWhileClientRuns("the Screenshots folder is cleared"))
        return;
    FolderWork next = work;
    next.deletedForGood = true;
    startWork([next, clear = clear_](const maintenance::Progress& progress) mutable {
        next.cleared = clear(next.folder, progress);
        return next;
    });
}

}  // namespace kovrel::window
