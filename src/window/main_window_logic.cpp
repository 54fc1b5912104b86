#include "main_window_logic.h"

#include "colours.h"
#include "executable_offer.h"
#include "kovrel/version.h"
#include "launch/play_messages.h"
#include "launch/play_server.h"
#include "maintenance/folder_care.h"
#include "settings/server_records.h"
#include "text/path_text.h"
#include "wine_logic.h"

#include <exception>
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

Message simpleMessage(std::string text, std::string details = {})
{
    return {kApplicationTitle, std::move(text), MessageIcon::None, MessageButtons::Ok, std::move(details)};
}

}  // namespace

MainWindowLogic::MainWindowLogic(MainWindowView& view, StatusProbes& probes, PostToWindow post,
                                 ClearFunction clear, std::chrono::milliseconds repeatInterval,
                                 CheckTiming checkTiming, GameSearch gameSearch,
                                 std::chrono::milliseconds startConfirmation)
    : view_(view), probes_(probes), post_(std::move(post)), startConfirmation_(startConfirmation),
      status_(view, probes, repeatInterval),
      checks_(
          view, probes, names_,
          [this](const std::string& name) { return settings::ServerAddress(*store_, name); },
          std::move(checkTiming)),
      care_(
          view, post_, [this] { return maintenance::gameCareFor(*store_, server_); },
          [this] { UpdateButtons(); }, std::move(clear)),
      search_(view, post_, std::move(gameSearch)), listIo_(view, post_, [this](const std::string& name) {
          store_->readAnew();
          showSavedServer(name);
          ServerListClick();
      })
{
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
    care_.close();
    // The game goes on; only the watch of its first moments ends.
    if (startWatch_)
        startWatch_->cancel();
    if (startWorker_.joinable())
        startWorker_.join();
    search_.close();
    listIo_.close();
}

void MainWindowLogic::wineCommand()
{
    if (!closed_)
        window::wineCommand(view_, *store_, server_);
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
    view_.showPlayToolTip(playEnabled_ || gamePathSet ? std::string()
                                                      : text::say(view_.language(), kPlayNeedsGamePath));
    view_.enable(Control::pathbtn, true);
}

void MainWindowLogic::UpdateDetails()
{
    if (view_.selectedRow() < 0) {
        view_.showDetails({});
        status_.showNone();
    } else {
        const auto yesOrNo = [this](const std::string& set) {
            return text::say(view_.language(), set.empty() ? "No" : "Yes");
        };
        view_.showDetails(
            {server_.address, server_.comments, yesOrNo(server_.preloader), yesOrNo(server_.altPath)});
    }
    // The client is read once per path: a few bounded reads of its headers.
    const std::string path = settings::GamePath(*store_);
    if (path != describedPath_) {
        describedPath_ = path;
        clientDescription_ = path.empty() ? std::string() : client::describeClient(text::pathFromText(path));
    }
    view_.showGamePath(path, clientDescription_);
}

void MainWindowLogic::StartProbe()
{
    checks_.watch(server_.name);
    status_.start(server_.address, !names_->empty());
}

void MainWindowLogic::StopProbe()
{
    status_.stop();
}

void MainWindowLogic::probeFinished(std::uint64_t probe, const ProbeReport& report)
{
    if (closed_ || probe == 0)
        return;
    if (checks_.probeFinished(probe, report))
        return;
    if (!status_.owns(probe))
        return;  // a probe stopped meanwhile
    checks_.serverProbed(server_.name, report);
    status_.finished(probe, report, minimised_);
    runServerChecks();
}

void MainWindowLogic::repeatProbe()
{
    // Only a server whose status has been shown is probed again, and never
    // two probes at once.
    if (closed_ || names_->empty() || view_.selectedRow() < 0)
        return;
    status_.repeat(server_.address);
}

void MainWindowLogic::windowActivated()
{
    minimised_ = false;
    status_.cancelRepeat();
    repeatProbe();
    runServerChecks();
}

void MainWindowLogic::windowMinimised()
{
    minimised_ = true;
    status_.cancelRepeat();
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

bool MainWindowLogic::clearCacheOnSwitch() const
{
    return store_ && settings::ClearCacheOnSwitch(*store_);
}

void MainWindowLogic::setClearCacheOnSwitch(bool on)
{
    if (!store_ || closed_)
        return;
    // Play reads it from the file as it starts; nothing else to change here.
    settings::SetClearCacheOnSwitch(*store_, on);
}

void MainWindowLogic::timerElapsed(Timer timer)
{
    switch (timer) {
    case Timer::ProbeRepeat:
        repeatProbe();
        break;
    case Timer::ServerChecks:
        runServerChecks();
        break;
    }
}

void MainWindowLogic::windowShown()
{
    if (!selectionHandled_)
        ServerListClick();
    // The clients on the system are looked for once the window is up, so that
    // the search does not compete with its start.
    search_.start();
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
    const auto file = view_.pickExecutable(offeredExecutable(settings::GamePath(*store_)));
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
        const Message question{kApplicationTitle,
                               launch::runningClientQuestion(outcome.gameExecutable, view_.language()),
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
    const launch::PlayMessage message = launch::describePlayOutcome(outcome, view_.language());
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
            store_ && view_.selectedRow() >= 0 && !clearing(), clearCacheOnSwitch()};
}

void MainWindowLogic::clientPlacesCommand()
{
    if (!store_ || view_.selectedRow() < 0 || clearing())
        return;
    view_.showClientPlaces(*store_, server_.name);
}

void MainWindowLogic::importCommand()
{
    if (!closed_ && store_)
        listIo_.importCommand(*store_);
}

void MainWindowLogic::exportCommand()
{
    listIo_.exportCommand(*store_);
}

}  // namespace kovrel::window
