// The "Where the client looks" window on Win32: the selected server's client,
// one row per place it reads its server from and per thing it needs beyond
// them, and "Make them right". Its rules live in the check window logic; this
// class shows them.
#pragma once

#include "controls.h"
#include "window/client_places_logic.h"

#include <windows.h>

#include <commctrl.h>

#include <span>
#include <string>
#include <vector>

namespace kovrel::win32 {

enum CheckControl : int { serverl = 3101, clientl, places, summary, fixbtn, closebtn };

class TClientPlacesForm : private window::ClientPlacesView {
public:
    static constexpr int kClientWidth = 560;
    static constexpr int kClientHeight = 270;

    TClientPlacesForm(HINSTANCE instance, HWND owner, const settings::IniFile& store,
                      const std::string& serverName);
    ~TClientPlacesForm() override;
    TClientPlacesForm(const TClientPlacesForm&) = delete;
    TClientPlacesForm& operator=(const TClientPlacesForm&) = delete;

    HWND handle() const { return window_; }
    HWND control(int id) const { return GetDlgItem(window_, id); }
    static std::span<const ControlDescription> controls();
    // The rows as shown: each one's four cells.
    std::vector<std::vector<std::wstring>> shownRows() const;

    // Reads every place and shows the window; the modal loop then runs until Close.
    void showForInput();
    void runModalLoop();
    void end();

private:
    template <typename Owner> friend LRESULT CALLBACK ownedWindowProcedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT drawRow(NMLVCUSTOMDRAW& draw) const;

    void showHeading(const std::string& server, const std::string& client) override;
    void showRows(const std::vector<window::CheckRow>& rows) override;
    void showSummary(const std::string& text, bool allGood) override;
    void enableFix(bool enabled) override;
    window::MessageAnswer showMessage(const window::Message& message) override;

    HWND window_ = nullptr;
    HWND owner_ = nullptr;
    Scale scale_;
    Font font_;
    Font bold_;
    std::vector<window::CheckRow> rows_;
    bool allGood_ = false;
    bool ended_ = true;
    window::ClientPlacesLogic logic_;
};

}  // namespace kovrel::win32
