// The dialog for adding and editing a server on Win32, asked as a question:
// it is filled from a server, shown modally, and answers with the fields or
// nothing. It never touches the settings file. Its rules live in the server
// dialog logic; this class shows what the logic asks for and forwards events.
#pragma once

#include "controls.h"
#include "dialogs.h"
#include "settings/server_records.h"
#include "window/server_dialog_logic.h"
#include "window/view.h"

#include <windows.h>

#include <optional>
#include <span>
#include <string>

namespace kovrel::win32 {

enum DialogControl : int {
    btnadd = 3001,
    servname,
    ServNameEdit,
    servaddr,
    ServAddrEdit,
    servpop,
    ServPopEdit,
    btnstorno,
    ChPreloader,
    prelpathl,
    PrelPath,
    btnsetprel,
    ChAltPath,
    AltPathPath,
    btnsetaltpath,
};

class TAddForm : private window::ServerDialogView {
public:
    static constexpr int kClientWidth = 345;
    static constexpr int kClientHeight = 271;

    explicit TAddForm(HINSTANCE instance);
    ~TAddForm() override;
    TAddForm(const TAddForm&) = delete;
    TAddForm& operator=(const TAddForm&) = delete;

    // Shows the dialog for a new server (Add) or the given one (Edit), owned by
    // the window; the fields when the player confirms, nullopt when cancelled.
    std::optional<settings::TWoWServer> ask(HWND owner, window::DialogMode mode,
                                            const settings::TWoWServer& initial);
    // The game folders its two file dialogs offer.
    void setGamePlaces(const std::vector<std::wstring>& places)
    {
        OpenDialog.setPlaces(places);
        AltOpenDialog.setPlaces(places);
    }

    HWND handle() const { return window_; }
    HWND control(int id) const { return GetDlgItem(window_, id); }
    // The window description: every control's name, place and caption.
    static std::span<const ControlDescription> controls();

    // The modal loop: the owner disabled, the dialog shown with the focus in its
    // first enabled box, messages handled until OK or Cancel; true for OK.
    bool runModalLoop();
    // Shows the dialog as the modal loop does, without a loop (tests drive it).
    void showForInput();
    // Ends the modal loop with this result and hides the dialog.
    void end(bool ok);
    bool ended() const { return ended_; }
    bool accepted() const { return accepted_; }

private:
    template <typename Owner> friend LRESULT CALLBACK ownedWindowProcedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    void command(int id, int notification);
    // The control the logic names, found by its name in the window description.
    HWND control(window::DialogControl which) const;

    // What the server dialog logic asks to be shown or asked.
    void setBoxText(window::DialogControl box, const std::string& text) override;
    std::string boxText(window::DialogControl box) const override;
    bool boxTextFits(window::DialogControl box) const override;
    void showError(const std::string& text) override;
    void setChecked(window::DialogControl toggle, bool checked) override;
    bool isChecked(window::DialogControl toggle) const override;
    void enable(window::DialogControl which, bool enabled) override;
    void setOkCaption(const std::string& caption) override;
    void focusBox(window::DialogControl box) override;
    std::optional<std::string> pickExecutable(window::DialogControl box, const std::string& offered) override;
    bool runModal() override;
    void closeDialog(bool ok) override;

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HWND owner_ = nullptr;
    Scale scale_;
    Font font_;
    FileOpenDialog OpenDialog;
    FileOpenDialog AltOpenDialog;
    bool ended_ = true;
    bool accepted_ = false;
    window::ServerDialogLogic logic_{*this};
};

}  // namespace kovrel::win32
