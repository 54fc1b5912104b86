// The main window's rules, without a toolkit: what each handler does, which
// controls are enabled, what a selection loads, which message a command
// shows. A front end forwards its events here and implements the view.
#pragma once

#include "folder_care_logic.h"
#include "game_search_logic.h"
#include "launch/program_start.h"
#include "server_checks.h"
#include "server_list_io.h"
#include "server_status.h"
#include "settings/ini_file.h"
#include "settings/server_records.h"
#include "view.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kovrel::launch {
struct PlayOutcome;
}

namespace kovrel::window {

// What the options menu shows as it opens.
struct OptionsMenuState {
    bool clearCommandsEnabled = false;  // a game path is set and no clearing runs (Restore WTF folder too)
    bool checkEveryServer = false;      // the check's item is checked
    bool clientPlacesEnabled = false;   // "Where the client looks...": a server is selected, no clearing runs
    bool clearCacheOnSwitch = false;    // "Empty the cache when switching servers" is checked
    bool operator==(const OptionsMenuState&) const = default;
};

class MainWindowLogic {
public:
    // Every 15 s: often enough that a status is never long wrong, seldom
    // enough to be no load on a server (one connect, nothing sent).
    static constexpr std::chrono::milliseconds kRepeatInterval{15000};

    // Empties a folder; the folder clearing unless a test passes another.
    using ClearFunction = FolderCareLogic::ClearFunction;
    // The search for installed clients; the places players keep them unless a test passes another.
    using GameSearch = window::GameSearch;

    MainWindowLogic(MainWindowView& view, StatusProbes& probes, PostToWindow post, ClearFunction clear = {},
                    std::chrono::milliseconds repeatInterval = kRepeatInterval, CheckTiming checkTiming = {},
                    GameSearch gameSearch = {},
                    std::chrono::milliseconds startConfirmation = launch::kStartConfirmation);
    ~MainWindowLogic();
    MainWindowLogic(const MainWindowLogic&) = delete;
    MainWindowLogic& operator=(const MainWindowLogic&) = delete;

    // Starts the search for installed clients beside the window (its folders
    // reach the view when it ends), opens the settings file, makes sure
    // "main" is there, restores the detail panel and fills the list. Write errors of the start reach the
    // caller after the window is filled (the file may be read-only).
    void FormCreate(const std::filesystem::path& settingsFile);
    // Stops the probe, any clearing, the watch of a started game and the
    // search for clients, and waits for them.
    void FormClose();
    // Saves the detail panel's state.
    void FormDestroy();
    // The window is shown: the first server is loaded, unless the list's
    // focus did that already (without a window manager the window may never
    // become active, and the list never gains the focus).
    void windowShown();

    // The selection handler: a click, a key that moved the selection, the focus gained.
    void ServerListClick();
    // The list gained the focus; insideWindow is false when only the window
    // itself was activated again (or a popup closed).
    void ServerListEnter(bool insideWindow);

    void addbtnClick();
    void rembtnClick();
    void editbtnClick();
    void pathbtnClick();
    // Plays only while Play is enabled: Enter or a click that reaches a
    // disabled button does nothing. The window closes once the started
    // program is on its way (watched off the window's thread); one that ends
    // at once with a failure keeps the window open with its reason.
    void playbtnClick();
    bool starting() const { return startWorker_.joinable(); }
    // Shows or hides the detail panel; its state is remembered at close.
    void downbtnClick();
    bool detailsExpanded() const { return expanded_; }

    OptionsMenuState PopupMenuPopup() const;
    // "Wine..." in the options menu: which Wine starts the game in use and
    // why; the player may set another program (Wine= in "main", refused
    // unless the start would run it) or go back to the automatic choice.
    void wineCommand();
    void clearCommand(ClearCommand command) { care_.clearCommand(command); }
    // "Where the client looks...": the check window for the selected server.
    void clientPlacesCommand();
    // "Import...": adds the servers a list file names, names made unique,
    // nothing else carried; the first one added is selected. The list is
    // read and written off the window's thread.
    bool importing() const { return listIo_.importing(); }
    void importCommand();
    // "Export...": every server's name, address and comment to a list file.
    void exportCommand();
    // "Restore WTF folder...": one of the game folder's WTF snapshots put back.
    void restoreWtf() { care_.restoreWtf(); }
    bool clearing() const { return care_.clearing(); }

    void probeFinished(std::uint64_t probe, const ProbeReport& report);
    // The selected server's status is never stale: its probe repeats while the
    // window is shown, and at once when the window is activated again; a
    // repeat changes what is shown only when the outcome changes.
    void repeatProbe();
    void windowActivated();
    void windowMinimised();

    // "Check every server" in the options menu: whether it is on, as the menu
    // opens; choosing it turns it on or off and remembers that in the settings.
    bool checkEveryServer() const { return checks_.on(); }
    void setCheckEveryServer(bool on);
    // "Empty the cache when switching servers", just below it: whether Play
    // empties the cache before it starts another server than the one last
    // played in that game folder; choosing it turns it on or off in the settings.
    bool clearCacheOnSwitch() const;
    void setClearCacheOnSwitch(bool on);
    // The time asked for by MainWindowView::schedule has come.
    void timerElapsed(Timer timer);

    const settings::TWoWServer& currentServer() const { return server_; }
    const std::vector<std::string>& serverNames() const { return *names_; }
    settings::IniFile* store() const { return store_.get(); }

private:
    // Fills the list anew; reports a file without "main" (removed by another
    // program) as an error, and the list keeps its entries.
    void ReloadServerList();
    bool loadServerList();  // false, and nothing changed, without "main"
    void UpdateButtons();
    void UpdateDetails();
    void showDetailPanel(bool expanded);
    void StartProbe();
    void StopProbe();
    void showSavedServer(const std::string& name);
    void saveServer(const std::string& name, const settings::TWoWServer& fields);
    void startConfirmed(const launch::PlayOutcome& outcome);
    void showPlayOutcome(const launch::PlayOutcome& outcome);
    void runServerChecks();

    MainWindowView& view_;
    StatusProbes& probes_;
    PostToWindow post_;
    std::unique_ptr<settings::IniFile> store_;
    settings::TWoWServer server_;
    ServerNames names_ = std::make_shared<const std::vector<std::string>>();
    bool minimised_ = false;
    bool expanded_ = false;
    bool playEnabled_ = false;  // as Play was last shown
    bool selectionHandled_ = false;
    bool closed_ = false;
    std::string describedPath_;
    std::string clientDescription_;
    std::chrono::milliseconds startConfirmation_;
    std::thread startWorker_;
    std::shared_ptr<launch::StartWatch> startWatch_;
    ServerStatus status_;
    ServerChecks checks_;
    FolderCareLogic care_;
    GameSearchLogic search_;
    ServerListIo listIo_;
};

}  // namespace kovrel::window
