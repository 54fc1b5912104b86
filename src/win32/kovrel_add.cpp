/*
 * Shows the dialog in which a server is added or edited, and leaves the decisions to logic_. The
 * window is made hidden by the constructor and lives as long as the object, so one form serves
 * many calls of ask. Messages arrive in handleMessage, and command passes clicks and edits on to
 * the logic, which finds controls by name. A modal run goes from runModal through dialogs() to
 * runModalLoop, starts with showForInput and stops once end has set ended_; accepted_ then holds
 * the result.
 */
#include "kovrel_add.h"

#include "modal_loop.h"
#include "wide_text.h"

namespace kovrel::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TAddForm";
// SS_NOPREFIX shows "&" as it is written; textExtent reads the same style, so the measured width
// agrees with what is drawn.
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
// ES_AUTOHSCROLL lets a box take text longer than its visible width.
constexpr DWORD kBox = WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;

// The window description: every control with its place and caption, in the
// focus order (OK first, as designed); each label comes right before the box
// it names, which is how a screen reader finds a box's name.
const ControlDescription kControls[] = {
    {btnadd,
     "btnadd",
     0,
     L"BUTTON",
     L"&P\u0159idat",
     WS_TABSTOP | BS_DEFPUSHBUTTON | WS_DISABLED,
     {152, 240, 89, 25}},
    {servname, "servname", 0, L"STATIC", L"N\u00e1zev serveru:", kLabel, {8, 5, 0, 0}},
    {ServNameEdit, "ServNameEdit", 0, L"EDIT", L"", kBox, {8, 21, 329, 21}, false, WS_EX_CLIENTEDGE},
    {servaddr, "servaddr", 0, L"STATIC", L"Adresa serveru:", kLabel, {8, 45, 0, 0}},
    {ServAddrEdit, "ServAddrEdit", 0, L"EDIT", L"", kBox, {8, 61, 329, 21}, false, WS_EX_CLIENTEDGE},
    {servpop, "servpop", 0, L"STATIC", L"Popis serveru:", kLabel, {8, 85, 0, 0}},
    {ServPopEdit, "ServPopEdit", 0, L"EDIT", L"", kBox, {8, 101, 329, 21}, false, WS_EX_CLIENTEDGE},
    {btnstorno, "btnstorno", 0, L"BUTTON", L"&Storno", kButton, {248, 240, 89, 25}},
    {ChPreloader,
     "ChPreloader",
     0,
     L"BUTTON",
     L"Pou\u017e\u00edv\u00e1 preloader/CD",
     WS_TABSTOP | BS_AUTOCHECKBOX,
     {8, 128, 129, 17}},
    {prelpathl, "prelpathl", 0, L"STATIC", L"Preloader/C-D:", kLabel | WS_DISABLED, {8, 149, 0, 0}},
    {PrelPath, "PrelPath", 0, L"EDIT", L"", kBox | WS_DISABLED, {8, 164, 249, 21}, false, WS_EX_CLIENTEDGE},
    {btnsetprel, "btnsetprel", 0, L"BUTTON", L"Naj\u00edt...", kButton | WS_DISABLED, {262, 163, 75, 23}},
    {ChAltPath,
     "ChAltPath",
     0,
     L"BUTTON",
     L"Alternativn\u00ed um\u00edst\u011bn\u00ed WoW",
     WS_TABSTOP | BS_AUTOCHECKBOX,
     {8, 192, 146, 17}},
    {AltPathPath,
     "AltPathPath",
     0,
     L"EDIT",
     L"",
     kBox | WS_DISABLED,
     {8, 211, 249, 21},
     false,
     WS_EX_CLIENTEDGE},
    {btnsetaltpath,
     "btnsetaltpath",
     0,
     L"BUTTON",
     L"Naj\u00edt...",
     kButton | WS_DISABLED,
     {262, 210, 75, 23}},
};

}  // namespace

// The object is handed over as the creation parameter, and ownedWindowProcedure stores the handle
// in window_ at WM_NCCREATE. That is why window_ is tested afterwards. Throws when there is no
// window, so a finished object has one.
TAddForm::TAddForm(HINSTANCE instance)
    : instance_(instance), font_(L"MS Sans Serif", 11, DEFAULT_CHARSET, false, scale_)
{
    registerWindowClass(instance, kClassName, ownedWindowProcedure<TAddForm>, false);
    // The client size is scaled first and the frame added after it, because the frame already
    // comes in real pixels.
    const SIZE outer =
        windowSizeFor(kModalDialogStyle, kModalDialogExStyle, scale_(kClientWidth), scale_(kClientHeight));
    CreateWindowExW(kModalDialogExStyle, kClassName, L"P\u0159idat/Editovat server...", kModalDialogStyle,
                    CW_USEDEFAULT, CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr, instance, this);
    if (!window_)
        throw std::runtime_error("The server dialog cannot be created.");
    createControls();
}

TAddForm::~TAddForm()
{
    // Null once WM_NCDESTROY has been handled, so a window that is already gone is not destroyed a
    // second time.
    if (window_)
        DestroyWindow(window_);
}

std::span<const ControlDescription> TAddForm::controls()
{
    return kControls;
}

void TAddForm::createControls()
{
    // The same font is passed as normal and bold, since no row of this table asks for bold.
    makeControls(window_, kControls, font_.handle(), font_.handle(), scale_);
    // Limits what can be typed; setBoxText raises the limit for a longer stored text.
    for (const int box : {ServNameEdit, ServAddrEdit, ServPopEdit, PrelPath, AltPathPath})
        SendMessageW(control(box), EM_SETLIMITTEXT, window::kMaxTypedLength, 0);
}

LRESULT TAddForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // The handler runs inside guarded, because an exception must not pass through the system's
        // window procedure.
        guarded(window_, [&] { command(LOWORD(wParam), HIWORD(wParam)); });
        return 0;
    case DM_GETDEFID:
        // The modal loop's dialog keys ask the window for its default button. This is not a system
        // dialog class, so it has to answer itself for Enter to reach btnadd.
        return MAKELRESULT(btnadd, DC_HASDEFID);
    case WM_CLOSE:
        // Returning 0 keeps the default handling from destroying the window; closing is a request
        // to the logic, like btnstorno and Escape.
        guarded(window_, [&] { logic_.cancelRequested(window::CancelRequest::closeBox); });
        return 0;
    case WM_NCDESTROY:
        window_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void TAddForm::command(int id, int notification)
{
    switch (id) {
    case btnadd:
        logic_.btnaddClick();
        return;
    case btnstorno:
        logic_.cancelRequested(window::CancelRequest::btnstorno);
        return;
    case IDCANCEL:
        // What IsDialogMessage makes of the Escape key.
        logic_.cancelRequested(window::CancelRequest::escapeKey);
        return;
    case ServNameEdit:
    // Both boxes share one handler. A single-line box also sends EN_CHANGE when setBoxText fills
    // it, so the handler runs then too, not only while the user types.
    case ServAddrEdit:
        if (notification == EN_CHANGE)
            logic_.ServNameEditChange();
        return;
    case ChPreloader:
        if (notification == BN_CLICKED)
            logic_.ChPreloaderClick();
        return;
    case ChAltPath:
        if (notification == BN_CLICKED)
            logic_.ChAltPathClick();
        return;
    case btnsetprel:
        logic_.btnsetprelClick();
        return;
    case btnsetaltpath:
        logic_.btnsetaltpathClick();
        return;
    default:
        return;
    }
}

// The window was created without an owner, so it gets the caller's for this run. owner_ must be
// set before the loop starts, as runModalLoop and end both use it.
std::optional<settings::TWoWServer> TAddForm::ask(HWND owner, window::DialogMode mode,
                                                  const settings::TWoWServer& initial)
{
    owner_ = owner;
    SetWindowLongPtrW(window_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    return logic_.ask(mode, initial);
}

HWND TAddForm::control(window::DialogControl which) const
{
    // The logic's control is matched to a table row by name, so the names in kControls must stay
    // equal to those controlName gives. A name without a row yields null.
    const ControlDescription* described = describedControl(kControls, window::controlName(which));
    return described ? control(described->id) : nullptr;
}

void TAddForm::setBoxText(window::DialogControl box, const std::string& text)
{
    HWND shown = control(box);
    const std::wstring whole = wideOf(text);
    // The typing limit does not cut text set by the program, but a box filled beyond it would
    // accept no further characters. The limit is therefore raised to the length of the text.
    if (whole.size() > window::kMaxTypedLength)
        SendMessageW(shown, EM_SETLIMITTEXT, whole.size(), 0);
    SetWindowTextW(shown, whole.c_str());
}

std::string TAddForm::boxText(window::DialogControl box) const
{
    return bytesOf(windowText(control(box)));
}

bool TAddForm::boxTextFits(window::DialogControl box) const
{
    // Tests whether the settings' code page can hold the typed text exactly; boxText alone does
    // not report a loss.
    return text::textFromPathExactly(std::filesystem::path(windowText(control(box)))).has_value();
}

void TAddForm::showError(const std::string& text)
{
    showErrorMessage(window_, text);
}

void TAddForm::setChecked(window::DialogControl toggle, bool checked)
{
    // BM_SETCHECK sends no BN_CLICKED, so setting a box from here does not run the click handler
    // in command.
    SendMessageW(control(toggle), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TAddForm::isChecked(window::DialogControl toggle) const
{
    return SendMessageW(control(toggle), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TAddForm::enable(window::DialogControl which, bool enabled)
{
    EnableWindow(control(which), enabled);
}

void TAddForm::setOkCaption(const std::string& caption)
{
    SetWindowTextW(control(btnadd), wideOf(caption).c_str());
}

void TAddForm::focusBox(window::DialogControl box)
{
    HWND shown = control(box);
    SetFocus(shown);
    // Selects the whole text, so that typing replaces it.
    SendMessageW(shown, EM_SETSEL, 0, -1);
}

std::optional<std::string> TAddForm::pickExecutable(window::DialogControl box, const std::string& offered)
{
    // PrelPath has its own dialog object and any other box uses the second one. The file offered
    // is the caller's, not the one the dialog last returned.
    return (box == window::DialogControl::PrelPath ? OpenDialog : AltOpenDialog).execute(window_, offered);
}

bool TAddForm::runModal()
{
    // Goes through the replaceable object, so a test can answer without starting a loop.
    return dialogs().runModal(*this);
}

void TAddForm::closeDialog(bool ok)
{
    end(ok);
}

void TAddForm::showForInput()
{
    // Both flags still hold the last run's values and must be reset before FormShow: if the logic
    // closes the dialog from there, ended_ stays true and the loop can stop.
    ended_ = false;
    accepted_ = false;
    // Placed while still hidden, so the window does not jump on screen.
    centreOnScreen(window_);
    ShowWindow(window_, SW_SHOWNORMAL);
    logic_.FormShow();
}

bool TAddForm::runModalLoop()
{
    // A request to end the program counts as Cancel.
    win32::runModalLoop(
        owner_, window_, [this] { showForInput(); }, [this] { return ended_; }, [this] { end(false); });
    // False from showForInput onwards unless end(true) was called.
    return accepted_;
}

void TAddForm::end(bool ok)
{
    // The result is stored before the flag that stops the loop.
    accepted_ = ok;
    ended_ = true;
    // The owner is enabled again before the dialog goes, so that it, and not
    // another program, becomes the active window.
    if (owner_)
        EnableWindow(owner_, TRUE);
    // Only hidden, not destroyed: the controls remain for the next ask.
    ShowWindow(window_, SW_HIDE);
}

}  // namespace kovrel::win32
