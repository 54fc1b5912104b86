// The main window on Win32: the form that places the server list, its
// buttons, the game path, the detail panel with the server's status, the
// picture buttons, the options menu and the play button. Its rules live in the
// window logic; this class shows what the logic asks for and forwards the
// window's messages to it and to the rooms that hold each kind of control.
#pragma once

#include "controls.h"
#include "dialogs.h"
#include "options_menu.h"
#include "probe/prober.h"
#include "window/colours.h"
#include "window/main_window_logic.h"
#include "window/type_ahead.h"
#include "window/view.h"
#include "window_thread_queue.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace kovrel::window {
class PostedStatusProbes;
}

namespace kovrel::win32 {

class PictureButtons;
class ServerListBox;
class TAddForm;

// The controls' identifiers: each is also the control's place in the caption table.
enum MainControl : int {
    ServerList = 1001,
    addbtn,
    rembtn,
    editbtn,
    wowcestal,
    wowcesta,
    pathbtn,
    GroupBox1,
    Label1,
    Status,
    optbtn,
    downbtn,
    wowadresal,
    wowadresa,
    Bevel1,
    prell,
    prel,
    Bevel2,
    altl,
    alt,
    Bevel3,
    popisl,
    popis,
    playbtn,
    latency,
};

class TMainForm : private window::MainWindowView {
public:
    static constexpr int kProbeTimeoutMs = 4000;
    static constexpr int kClientWidth = 297;
    static constexpr int kExpandedHeight = 400;
    static constexpr int kCollapsedHeight = 293;

    // The server dialog, made by the source when the window first needs it.
    using AddFormSource = std::function<TAddForm&()>;

    TMainForm(HINSTANCE instance, std::filesystem::path settingsPath, TAddForm& addForm,
              int probeTimeoutMs = kProbeTimeoutMs, probe::ProbeSeams probeSeams = {},
              window::MainWindowLogic::ClearFunction clear = {},
              std::chrono::milliseconds probeRepeat = window::MainWindowLogic::kRepeatInterval,
              window::CheckTiming checkTiming = {});
    TMainForm(HINSTANCE instance, std::filesystem::path settingsPath, AddFormSource addForm,
              int probeTimeoutMs = kProbeTimeoutMs, probe::ProbeSeams probeSeams = {},
              window::MainWindowLogic::ClearFunction clear = {},
              std::chrono::milliseconds probeRepeat = window::MainWindowLogic::kRepeatInterval,
              window::CheckTiming checkTiming = {});
    ~TMainForm() override;
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // Shows the window centred on the screen; the list gains the focus, which
    // loads the first server.
    void show();
    // Tests set the clock the list's search by typing measures its pause on.
    void setClock(window::TypeAhead::Clock clock);

    HWND handle() const { return window_; }
    HWND control(int id) const;
    // The window description: every control's name, place, caption and font.
    static std::span<const ControlDescription> controls();
    HMENU popupMenu() const { return PopupMenu->handle(); }
    bool destroyed() const { return window_ == nullptr; }
    const settings::TWoWServer& currentServer() const { return logic_->currentServer(); }
    // The row's mark while every server is checked.
    window::ServerMark serverMark(int row) const;

    // Runs once, as soon as the window and its controls are first drawn.
    void onFirstPaint(std::function<void()> hook) { firstPaint_ = std::move(hook); }
    // Runs when the window is destroyed (the program then ends its loop).
    void onDestroyed(std::function<void()> hook) { destroyedHook_ = std::move(hook); }

    // The caption of the menu's drawn header.
    void setMenuHeader(std::wstring caption) { PopupMenu->setHeader(std::move(caption)); }
    const std::wstring& menuHeader() const { return PopupMenu->header(); }
    // The text fitted to the label's width, ending in "..." when cut.
    static std::wstring MinimizeCaption(const std::wstring& text, HWND label);

private:
    template <typename Owner> friend LRESULT CALLBACK ownedWindowProcedure(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK groupBoxProcedure(HWND groupBox, UINT message, WPARAM wParam, LPARAM lParam,
                                              UINT_PTR id, DWORD_PTR self);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    void command(int id, int notification);
    void optbtnClick();
    void runPosted();
    // Runs a handler of the window logic, once it is there, and reports what it throws.
    template <typename Handler> void guard(Handler&& handler)
    {
        if (logic_)
            guarded(window_, handler);
    }

    // What the window logic asks to be shown or asked.
    void showServerNames(window::ServerNames names) override;
    void selectRow(int row) override;
    int selectedRow() const override;
    void showDetails(const window::Details& details) override;
    void showGamePath(const std::string& path, const std::string& client) override;
    void showStatus(const std::string& caption, window::Rgb colour) override;
    void showStatusDetails(const std::string& latency, const std::string& reason) override;
    void enable(window::Control control, bool enabled) override;
    void showPlayToolTip(const std::string& text) override;
    void schedule(window::Timer timer, std::chrono::milliseconds after) override;
    void showDetailPanel(bool expanded) override;
    void showServerMark(int row, const window::ServerMark& mark) override;
    std::pair<int, int> visibleRows() const override;
    window::MessageAnswer showMessage(const window::Message& message) override;
    void showGameFolders(const std::vector<std::string>& folders) override;
    std::optional<std::string> pickExecutable(const std::string& offered) override;
    std::optional<settings::TWoWServer> askServer(window::DialogMode mode,
                                                  const settings::TWoWServer& initial) override;
    std::optional<std::size_t> askChoice(const window::ListQuestion& question) override;
    void closeWindow() override;
    void showClientPlaces(const settings::IniFile& store, const std::string& serverName) override;
    std::optional<std::string> pickServerList(bool forSaving) override;

    HINSTANCE instance_;
    HWND window_ = nullptr;
    AddFormSource addForm_;
    Scale scale_;
    Font font_;
    Font boldFont_;
    FileOpenDialog OpenDialog;
    std::vector<std::wstring> gameFolders_;  // offered by every file dialog, the server dialog's too
    FileOpenDialog ImportDialog = FileOpenDialog::forServerLists(false);
    FileOpenDialog ExportDialog = FileOpenDialog::forServerLists(true);
    window::Rgb statusColour_ = window::kGrey;
    HWND focusBeforeDeactivation_ = nullptr;
    std::vector<HWND> controls_;  // in the order of the window's description
    std::function<void()> firstPaint_;
    std::function<void()> destroyedHook_;
    WindowThreadQueue posted_;
    // The rooms, made with the controls.
    std::unique_ptr<Tooltips> tooltips_;
    std::unique_ptr<ServerListBox> serverList_;
    std::unique_ptr<PictureButtons> pictureButtons_;
    std::unique_ptr<OptionsMenu> PopupMenu;
    // Declared last: destroyed first, so no probe result or clearing outlives
    // the window it would show.
    std::unique_ptr<window::PostedStatusProbes> probes_;
    std::unique_ptr<window::MainWindowLogic> logic_;
};

}  // namespace kovrel::win32
