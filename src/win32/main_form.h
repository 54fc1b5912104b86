// The main window on Win32: the server list, its buttons, the game path, the
// detail panel with the server's status, the options menu and the play
// button. Its rules live in the window logic; this class shows what the logic
// asks for and forwards the window's messages.
#pragma once

#include "controls.h"
#include "dialogs.h"
#include "probe/prober.h"
#include "window/main_window_logic.h"
#include "window/type_ahead.h"
#include "window/view.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace kovrel::win32 {

class TAddForm;
class Win32StatusProbes;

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

// The options menu's commands, by position.
enum MenuCommand : int { DalsiMoznosti = 2000, VymazatWDB, VymazatWTF, VymazatSS, CheckEveryServer };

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
    void setClock(window::TypeAhead::Clock clock) { typeAhead_ = window::TypeAhead(std::move(clock)); }

    HWND handle() const { return window_; }
    HWND control(int id) const;
    // The window description: every control's name, place, caption and font.
    static std::span<const ControlDescription> controls();
    HMENU popupMenu() const { return PopupMenu; }
    bool destroyed() const { return window_ == nullptr; }
    const settings::TWoWServer& currentServer() const { return logic_->currentServer(); }
    // The row's mark while every server is checked.
    window::ServerMark serverMark(int row) const
    {
        return row >= 0 && static_cast<std::size_t>(row) < marks_.size()
                   ? marks_[static_cast<std::size_t>(row)]
                   : window::ServerMark{};
    }

    // Runs once, after the window's first paint.
    void onFirstPaint(std::function<void()> hook) { firstPaint_ = std::move(hook); }
    // Runs when the window is destroyed (the program then ends its loop).
    void onDestroyed(std::function<void()> hook) { destroyedHook_ = std::move(hook); }

    // The caption of the menu's drawn header.
    void setMenuHeader(std::wstring caption) { menuHeader_ = std::move(caption); }
    const std::wstring& menuHeader() const { return menuHeader_; }
    // The text fitted to the label's width, ending in "..." when cut.
    static std::wstring MinimizeCaption(const std::wstring& text, HWND label);
    // The header item's drawing: filled blue, the caption in white bold, centred.
    static void DalsiMoznostiDrawItem(HDC context, const RECT& item, const std::wstring& caption);

private:
    template <typename Owner> friend LRESULT CALLBACK ownedWindowProcedure(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK childProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR id, DWORD_PTR self);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleChild(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    void command(int id, int notification);
    void drawSpeedButton(const DRAWITEMSTRUCT& item);
    void drawHeader(const DRAWITEMSTRUCT& item);
    void drawServer(const DRAWITEMSTRUCT& item);
    void measureHeader(MEASUREITEMSTRUCT& item);
    void typed(wchar_t character);
    void selectFound(std::optional<int> row);
    void downbtnClick();
    void optbtnClick();
    void runPosted();
    void setTip(HWND control, const std::wstring& tip);
    template <typename Handler> void guard(Handler&& handler) { guarded(window_, handler); }

    // What the window logic asks to be shown or asked.
    void showServerNames(window::ServerNames names) override;
    void selectRow(int row) override;
    int selectedRow() const override;
    void showDetails(const window::Details& details) override;
    void showGamePath(const std::string& path, const std::string& client) override;
    void showStatus(const std::string& caption, window::Rgb colour) override;
    void showStatusDetails(const std::string& latency, const std::string& reason) override;
    void enable(window::Control control, bool enabled) override;
    void scheduleProbeRepeat(std::chrono::milliseconds after) override;
    void showDetailPanel(bool expanded) override;
    void showServerMark(int row, const window::ServerMark& mark) override;
    void scheduleServerChecks(std::chrono::milliseconds after) override;
    std::pair<int, int> visibleRows() const override;
    window::MessageAnswer showMessage(const window::Message& message) override;
    std::optional<std::string> pickExecutable() override;
    std::optional<settings::TWoWServer> askServer(window::DialogMode mode,
                                                  const settings::TWoWServer& initial) override;
    void closeWindow() override;

    // Work posted from other threads, run on the window's.
    struct PostQueue {
        std::mutex mutex;
        HWND window = nullptr;  // none once the window is gone: later work is dropped
        std::vector<std::function<void()>> work;
    };

    HINSTANCE instance_;
    HWND window_ = nullptr;
    AddFormSource addForm_;
    Scale scale_;
    Font font_;
    Font boldFont_;
    HWND tooltip_ = nullptr;
    HMENU PopupMenu = nullptr;
    FileOpenDialog OpenDialog;
    std::wstring menuHeader_ = L"Dal\u0161\u00ed mo\u017enosti";
    std::vector<window::ServerMark> marks_;  // by row, while every server is checked
    int tipRow_ = -1;                        // the row whose mark the list's tooltip tells
    std::vector<std::string> utf8Names_;     // the names as the type-ahead compares them
    window::TypeAhead typeAhead_;
    window::Rgb statusColour_ = window::MainWindowLogic::kGrey;
    bool expanded_ = false;
    bool quietFocus_ = false;  // focus given back after a picture button: no selection
    HWND focusBeforeClick_ = nullptr;
    HWND focusBeforeDeactivation_ = nullptr;
    bool painted_ = false;
    std::function<void()> firstPaint_;
    std::function<void()> destroyedHook_;
    std::shared_ptr<PostQueue> posted_ = std::make_shared<PostQueue>();
    // Declared last: destroyed first, so no probe result or clearing outlives
    // the window it would show.
    std::unique_ptr<Win32StatusProbes> probes_;
    std::unique_ptr<window::MainWindowLogic> logic_;
};

}  // namespace kovrel::win32
