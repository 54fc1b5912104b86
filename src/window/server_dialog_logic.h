// The server dialog's rules, without a toolkit: how it is filled for adding
// and for editing, what its toggles enable, when OK closes it, and what its
// answer holds. A front end's dialog forwards its events here and implements
// the view.
#pragma once

#include "settings/server_records.h"
#include "view.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kovrel::window {

// Typed values are at most this many characters.
inline constexpr int kMaxTypedLength = 128;

// The dialog's controls that its rules speak of, by the names the window
// descriptions give them.
enum class DialogControl {
    btnadd,
    ServNameEdit,
    ServAddrEdit,
    ServPopEdit,
    ChPreloader,
    prelpathl,
    PrelPath,
    btnsetprel,
    ChAltPath,
    AltPathPath,
    btnsetaltpath,
};

// The control's name in the window descriptions, by which a front end finds it.
std::string_view controlName(DialogControl control);

// How the player asks to leave the dialog without OK.
enum class CancelRequest { btnstorno, closeBox, escapeKey };

// What a front end's server dialog offers its logic. Texts are bytes in the
// settings file's encoding.
class ServerDialogView {
public:
    virtual ~ServerDialogView() = default;
    // The language of the texts the dialog logic shows: the system's.
    virtual const text::Translation& language() const { return shownLanguage(); }

    // A text box's whole text, even past the typing limit (a picked path or a
    // name edited into the settings file by hand must not be cut).
    virtual void setBoxText(DialogControl box, const std::string& text) = 0;
    // The text as the box shows it: bytes the box cannot show come back changed.
    virtual std::string boxText(DialogControl box) const = 0;
    // False when the box holds characters the settings file cannot hold (on
    // Windows those the system's code page lacks), which boxText changes.
    virtual bool boxTextFits(DialogControl box) const = 0;
    // An error message over the dialog, which stays open.
    virtual void showError(const std::string& text) = 0;
    virtual void setChecked(DialogControl toggle, bool checked) = 0;
    virtual bool isChecked(DialogControl toggle) const = 0;
    virtual void enable(DialogControl control, bool enabled) = 0;
    virtual void setOkCaption(const std::string& caption) = 0;
    virtual void focusBox(DialogControl box) = 0;
    // The file-open dialog for executables that belongs to the box, offering
    // the file given (opening in its folder; in the first game folder when it
    // is empty); nullopt when cancelled.
    virtual std::optional<std::string> pickExecutable(DialogControl box, const std::string& offered) = 0;
    // Shows the dialog modally until closeDialog; true when it closed with OK.
    virtual bool runModal() = 0;
    virtual void closeDialog(bool ok) = 0;
};

// The OK button is enabled while the name and the address are not empty and
// the name is not "main" in any letter case (the settings' own section).
bool serverFieldsAcceptable(std::string_view name, std::string_view address);

class ServerDialogLogic {
public:
    explicit ServerDialogLogic(ServerDialogView& view) : view_(view) {}

    // Shows the dialog for a new server (Add) or the given one (Edit); the
    // fields when the player confirms, nullopt when cancelled.
    std::optional<settings::TWoWServer> ask(DialogMode mode, const settings::TWoWServer& initial);

    // The dialog has been shown.
    void FormShow();
    // The validation: the name's or the address's text changed.
    void ServNameEditChange();
    void ChPreloaderClick();
    void ChAltPathClick();
    void btnsetprelClick();
    void btnsetaltpathClick();
    void btnaddClick();
    void cancelRequested(CancelRequest request);

private:
    void fill(DialogControl box, const std::string& text);
    std::string field(DialogControl box) const;
    // True when the answer would keep what the box shows: the bytes it was
    // filled with, or a text the settings file can hold.
    bool fieldKept(DialogControl box) const;

    ServerDialogView& view_;
    DialogMode mode_ = DialogMode::Add;
    // Each box's bytes as filled in, and the text it showed for them: a box
    // still showing that text gives back those bytes.
    struct Filled {
        std::string bytes;
        std::string shown;
    };
    std::map<DialogControl, Filled> filled_;
};

}  // namespace kovrel::window
