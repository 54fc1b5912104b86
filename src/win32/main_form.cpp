/*
 * Turns Win32 messages into calls on the window logic and carries the logic's answers back to the
 * controls. The constructor makes the window, then its controls, then the probes and last the
 * logic, because each step uses the one before. Messages reach handleMessage directly or, for the
 * list, the group box and the picture buttons, through handleChild first; both call the logic
 * inside guard. Work from elsewhere goes into the locked queue posted_, and runPosted runs it on
 * the window's thread. WM_DESTROY is the single end: it stops the logic, closes the queue and
 * clears window_, which other methods test to learn that the window is gone.
 */
#include "main_form.h"

#include "kovrel/version.h"
#include "kovrel_add.h"
#include "status_probes.h"
#include "wide_text.h"
#include "window/colours.h"
#include "window/text_fitting.h"

#include <commctrl.h>
#include <windowsx.h>

namespace fs = std::filesystem;

namespace kovrel::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TMainForm";
// Tells the window that posted_ holds work; the message carries no data, since runPosted takes
// whatever the queue holds.
constexpr UINT kRunPosted = WM_APP + 1;
// Both timers belong to the main window, so WM_TIMER tells them apart by these numbers alone.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT_PTR kCheckTimer = 2;
// There is no sizing frame and no maximise box: the size changes only through showDetailPanel. The
// same style must go to CreateWindowExW and to windowSizeFor, or the client area comes out at the
// wrong size.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// SS_NOTIFY lets a label receive the mouse, which the tooltips on the path and the status depend
// on. SS_NOPREFIX shows an ampersand in a text as it is instead of underlining the next letter.
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX | SS_NOTIFY;

// The buttons start disabled and stay so until the logic calls enable for them.
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED;
// SS_CENTERIMAGE centres a single line vertically and does not wrap it.
constexpr DWORD kValue = SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY;
// Without WS_TABSTOP the Tab key passes the picture buttons by, in keeping with their taking no
// focus from a click.
constexpr DWORD kPicture = BS_OWNERDRAW | BS_PUSHBUTTON;
constexpr DWORD kBevel = SS_ETCHEDHORZ;

// The window description: every control with its place, caption and font, in
// the focus order (the list, its buttons, the path's button, the group box, Play).
// The picture buttons carry as text the name a screen reader reads; the bevels
// are lines drawn at the top of their place.
const ControlDescription kControls[] = {
    {ServerList,
     "ServerList",
     0,
     L"LISTBOX",
     L"Servers",
     WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED,
     {8, 8, 281, 129},
     false,
     WS_EX_CLIENTEDGE},
    {addbtn, "addbtn", 0, L"BUTTON", L"P\u0159id&at server...", kButton, {8, 144, 89, 25}},
    {rembtn, "rembtn", 0, L"BUTTON", L"&Odstranit", kButton, {104, 144, 89, 25}},
    {editbtn, "editbtn", 0, L"BUTTON", L"&Editovat...", kButton, {200, 144, 89, 25}},
    {wowcestal, "wowcestal", 0, L"STATIC", L"Cesta k WoW:", kLabel, {8, 178, 0, 0}, true},
    {wowcesta, "wowcesta", 0, L"STATIC", L"-----", kLabel, {8, 192, 209, 13}},
    {pathbtn, "pathbtn", 0, L"BUTTON", L"Zm\u011b&nit...", kButton, {221, 188, 68, 20}},
    {GroupBox1,
     "GroupBox1",
     0,
     L"BUTTON",
     L"Server",
     BS_GROUPBOX | WS_CLIPSIBLINGS,
     {8, 216, 281, 169},
     false,
     WS_EX_CONTROLPARENT},
    {Label1, "Label1", GroupBox1, L"STATIC", L"Status:", kLabel, {6, 17, 0, 0}},
    {Status, "Status", GroupBox1, L"STATIC", L"-----", kLabel, {49, 17, 0, 0}, true},
    // Beside the status, in the group box's free space: the connect's duration.
    {latency, "latency", GroupBox1, L"STATIC", L"", SS_RIGHT | SS_NOPREFIX, {156, 17, 62, 15}},
    {optbtn, "optbtn", GroupBox1, L"BUTTON", L"Additional options", kPicture, {222, 13, 23, 22}},
    {downbtn, "downbtn", GroupBox1, L"BUTTON", L"Show details", kPicture, {249, 13, 23, 22}},
    {wowadresal, "wowadresal", GroupBox1, L"STATIC", L"Adresa serveru:", kLabel, {6, 37, 0, 0}, true},
    {wowadresa, "wowadresa", GroupBox1, L"STATIC", L"-----", kValue, {102, 37, 171, 15}},
    {Bevel1, "Bevel1", GroupBox1, L"STATIC", L"", kBevel, {5, 54, 270, 2}},
    {prell, "prell", GroupBox1, L"STATIC", L"Preloader/C-D:", kLabel, {6, 56, 0, 0}, true},
    {prel, "prel", GroupBox1, L"STATIC", L"-----", kValue, {92, 56, 181, 15}},
    {Bevel2, "Bevel2", GroupBox1, L"STATIC", L"", kBevel, {5, 72, 270, 2}},
    {altl,
     "altl",
     GroupBox1,
     L"STATIC",
     L"Alternativn\u00ed um\u00edst\u011bn\u00ed WoW:",
     kLabel,
     {6, 75, 0, 0},
     true},
    {alt, "alt", GroupBox1, L"STATIC", L"-----", kValue, {168, 75, 105, 15}},
    {Bevel3, "Bevel3", GroupBox1, L"STATIC", L"", kBevel, {5, 92, 270, 2}},
    {popisl, "popisl", GroupBox1, L"STATIC", L"Popis:", kLabel, {6, 93, 0, 0}, true},
    {popis,
     "popis",
     GroupBox1,
     L"STATIC",
     L"-----",
     SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL,
     {6, 107, 267, 45}},
    {playbtn, "playbtn", 0, L"BUTTON", L"&Pa\u0159it!", kButton | BS_DEFPUSHBUTTON, {101, 370, 89, 25}, true},
};

// These are hidden while the panel is collapsed; the status, its latency and the two picture
// buttons stay in view. A new control of the detail part must be listed here too, or it remains
// visible in the small window.
const int kDetailControls[] = {wowadresal, wowadresa, prell,  prel,   altl,  alt,
                               popisl,     popis,     Bevel1, Bevel2, Bevel3};

// Leading folders give way to "..." until the path fits.
std::wstring shortenPath(const std::wstring& path, HWND label, int width)
{
    // One backslash anywhere makes the path a Windows path; a path without any is split at forward
    // slashes.
    const wchar_t separator = path.find(L'\\') != std::wstring::npos ? L'\\' : L'/';
    const auto fits = [&](const std::wstring& text) { return textExtent(label, text).cx <= width; };
    if (auto shortened = window::dropLeadingFolders(path, separator, std::wstring(L"..."), fits))
        return *shortened;
    // Even the shortest form was too wide, so only the file name is kept and then cut:
    // "C:\Games\Wow.exe" becomes "...\Wow.exe" before MinimizeCaption trims its end. With no
    // separator rfind gives npos, npos + 1 wraps to 0, and the whole text is taken.
    return TMainForm::MinimizeCaption(
        L"..." + std::wstring(1, separator) + path.substr(path.rfind(separator) + 1), label);
}

COLORREF colourOf(window::Rgb rgb)
{
    return RGB(rgb.red, rgb.green, rgb.blue);
}

window::Rgb rgbOf(COLORREF colour)
{
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

}  // namespace

// Wraps a dialog that already exists in a source that hands it out. Only the reference is kept, so
// the dialog must outlive this form.
TMainForm::TMainForm(HINSTANCE instance, fs::path settingsPath, TAddForm& addForm, int probeTimeoutMs,
                     probe::ProbeSeams probeSeams, window::MainWindowLogic::ClearFunction clear,
                     std::chrono::milliseconds probeRepeat, window::CheckTiming checkTiming)
    : TMainForm(
          instance, std::move(settingsPath), [&addForm]() -> TAddForm& { return addForm; }, probeTimeoutMs,
          std::move(probeSeams), std::move(clear), probeRepeat, std::move(checkTiming))
{
}

TMainForm::TMainForm(HINSTANCE instance, fs::path settingsPath, AddFormSource addForm, int probeTimeoutMs,
                     probe::ProbeSeams probeSeams, window::MainWindowLogic::ClearFunction clear,
                     std::chrono::milliseconds probeRepeat, window::CheckTiming checkTiming)
    : instance_(instance), addForm_(std::move(addForm)),
      font_(L"Arial", 12, EASTEUROPE_CHARSET, false, scale_),
      boldFont_(L"Arial", 12, EASTEUROPE_CHARSET, true, scale_)
{
    registerWindowClass(instance, kClassName, ownedWindowProcedure<TMainForm>, true);
    const SIZE outer =
        windowSizeFor(kWindowStyle, WS_EX_CONTROLPARENT, scale_(kClientWidth), scale_(kExpandedHeight));
    // The returned handle is not used: window_ is filled in while the window is being created,
    // through the pointer to this object passed as the last argument. Messages sent during
    // creation therefore already find it.
    CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, wideOf(kApplicationTitle).c_str(), kWindowStyle,
                    CW_USEDEFAULT, CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr, instance, this);
    if (!window_)
        throw std::runtime_error("The main window cannot be created.");
    // The controls must exist before FormCreate runs below, because the logic shows names, details
    // and button states through them.
    createControls();

    // The function holds its own copy of posted_ and not this form, so calling it late does not
    // touch a form that is gone. The message is posted under the lock: WM_DESTROY clears the
    // handle under the same lock, so nothing is posted to a destroyed window. Work that arrives
    // after that is dropped.
    window::PostToWindow post = [queue = posted_](std::function<void()> work) {
        const std::lock_guard lock(queue->mutex);
        if (!queue->window)
            return;
        queue->work.push_back(std::move(work));
        PostMessageW(queue->window, kRunPosted, 0, 0);
    };
    // Until this line the queue has no window and would drop whatever is posted, so it comes
    // before the probes and the logic are made.
    posted_->window = window_;
    probes_ = std::make_unique<Win32StatusProbes>(
        post,
        [this](std::uint64_t probe, const window::ProbeReport& report) {
            guard([&] { logic_->probeFinished(probe, report); });
        },
        std::chrono::milliseconds(probeTimeoutMs), std::move(probeSeams));
    window::MainWindowView& view = *this;
    logic_ = std::make_unique<window::MainWindowLogic>(view, *probes_, post, std::move(clear), probeRepeat,
                                                       std::move(checkTiming));
    // Called after logic_ is assigned, not from the logic's constructor: guard does nothing while
    // logic_ is null, and the messages that the first display causes need it as well.
    guard([&] { logic_->FormCreate(settingsPath); });
}

TMainForm::~TMainForm()
{
    // Destroying the window closes it as the player does (its destruction
    // stops the probe and the clearing, and saves).
    if (window_)
        DestroyWindow(window_);
    // The logic holds a reference to the probes, so it has to go before them.
    logic_.reset();
    probes_.reset();
    // The popup menu is not attached to the window, so destroying the window does not free it.
    if (PopupMenu)
        DestroyMenu(PopupMenu);
}

std::span<const ControlDescription> TMainForm::controls()
{
    return kControls;
}

// Finds a control by its identifier wherever it stands. GetDlgItem looks only at direct children,
// so the group box is searched second. Gives null once the window is destroyed.
HWND TMainForm::control(int id) const
{
    if (!window_)
        return nullptr;
    if (HWND direct = GetDlgItem(window_, id))
        return direct;
    return GetDlgItem(GetDlgItem(window_, GroupBox1), id);
}

void TMainForm::createControls()
{
    makeControls(window_, kControls, font_.handle(), boldFont_.handle(), scale_);
    // The list asks for its row height while it is being created, when there is no logic yet and
    // handleMessage leaves the question to the default procedure. The height is therefore set
    // here; it must agree with the 15 in WM_MEASUREITEM.
    SendMessageW(control(ServerList), LB_SETITEMHEIGHT, 0, scale_(15));
    for (const int id : {ServerList, GroupBox1, optbtn, downbtn})
        SetWindowSubclass(control(id), childProcedure, static_cast<UINT_PTR>(id),
                          reinterpret_cast<DWORD_PTR>(this));

    // One tooltip window serves all the controls; setTip adds and removes their texts.
    // TTS_ALWAYSTIP shows them even while the window is inactive.
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
    // A maximum width also makes the tooltip break lines at a newline, which showGamePath puts
    // between the path and the client.
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, scale_(400));

    // The first entry is the header. Being owner-drawn, it has no text here: Windows asks for its
    // size with WM_MEASUREITEM and for its picture with WM_DRAWITEM, and both use menuHeader_.
    PopupMenu = CreatePopupMenu();
    AppendMenuW(PopupMenu, MF_OWNERDRAW, DalsiMoznosti, nullptr);
    AppendMenuW(PopupMenu, MF_STRING, VymazatWDB, L"Vypr\u00e1zdnit slo\u017eku WDB");
    AppendMenuW(PopupMenu, MF_STRING, VymazatWTF, L"Vypr\u00e1zdnit slo\u017eku WTF");
    AppendMenuW(PopupMenu, MF_STRING, VymazatSS, L"Vypr\u00e1zdnit slo\u017eku Screenshots");
    // Below the clear commands: the player's choice to check every listed server.
    AppendMenuW(PopupMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(PopupMenu, MF_STRING, CheckEveryServer, L"Check every server");
}

// Setting the focus sends WM_SETFOCUS to the list at once, so ServerListEnter has already run when
// selectionHandled is asked below.
void TMainForm::show()
{
    centreOnScreen(window_);
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
    SetFocus(control(ServerList));
    // The list reports the focus it gains, which loads the first server; a
    // window that did not become active gets its first selection all the same.
    if (!logic_->selectionHandled())
        guard([&] { logic_->ServerListClick(); });
}

// Handles what is sent to the main window, and what the group box passes on from the controls
// inside it. WM_CTLCOLORSTATIC and WM_DRAWITEM are answered even before the logic exists, since
// they need only this form's own fields. Past that first test the cases may use logic_ directly.
LRESULT TMainForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages sent while the window is being made find no logic yet.
    if (!logic_ && message != WM_CTLCOLORSTATIC && message != WM_DRAWITEM)
        return DefWindowProcW(window_, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    // IsDialogMessageW asks this when Enter is pressed. The answer 0 means there is no default
    // button, so Enter does not start a game while Play is disabled.
    case DM_GETDEFID:
        // Enter presses Play while it is enabled.
        return IsWindowEnabled(control(playbtn)) ? MAKELRESULT(playbtn, DC_HASDEFID) : 0;
    // Colours the labels, those in the group box included, since it forwards this message with the
    // label's own handle in lParam. Only the status has a colour of its own, taken from
    // statusColour_.
    case WM_CTLCOLORSTATIC: {
        const auto context = reinterpret_cast<HDC>(wParam);
        SetBkColor(context, GetSysColor(COLOR_BTNFACE));
        COLORREF ink = GetSysColor(COLOR_BTNTEXT);
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == Status) {
            // As designed on a light window; lightened enough to read on a dark one.
            ink = colourOf(window::readableOn(statusColour_, rgbOf(GetSysColor(COLOR_BTNFACE))));
        }
        SetTextColor(context, ink);
        // A system brush belongs to Windows and must not be deleted; Windows fills the label's
        // background with it.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlType == ODT_MENU)
            drawHeader(item);
        else if (item.CtlType == ODT_LISTBOX)
            drawServer(item);
        else
            drawSpeedButton(item);
        return TRUE;
    }
    // The rows of the list take a fixed height, while the menu's header is measured from its text.
    case WM_MEASUREITEM: {
        auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item.CtlType == ODT_MENU)
            measureHeader(item);
        else
            item.itemHeight = static_cast<UINT>(scale_(15));
        return TRUE;
    }
    case WM_INITMENUPOPUP:
        if (reinterpret_cast<HMENU>(wParam) == PopupMenu) {
            // Stays false when the logic throws, so the clear commands are then greyed rather than
            // left as they were.
            bool enabled = false;
            guard([&] { enabled = logic_->PopupMenuPopup(); });
            for (const int item : {VymazatWDB, VymazatWTF, VymazatSS})
                EnableMenuItem(PopupMenu, static_cast<UINT>(item),
                               MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
            // The check mark is brought up to date each time the menu opens, so the command that
            // switches the setting need not touch the menu.
            CheckMenuItem(PopupMenu, CheckEveryServer,
                          MF_BYCOMMAND | (logic_->checkEveryServer() ? MF_CHECKED : MF_UNCHECKED));
        }
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer) {
            // Windows timers repeat, so the timer is stopped to make it fire once. This happens
            // before the handler, which may set the same timer again; stopping it afterwards would
            // cancel that new wait.
            KillTimer(window_, kRepeatTimer);
            guard([&] { logic_->repeatProbe(); });
        } else if (wParam == kCheckTimer) {
            // Stopped first for the same reason as the repeat timer.
            KillTimer(window_, kCheckTimer);
            guard([&] { logic_->checkServers(); });
        }
        return 0;
    case kRunPosted:
        runPosted();
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            // Remembered here because the activation below does not go to the default procedure,
            // which would put the focus on the window itself instead of on a control.
            focusBeforeDeactivation_ = GetFocus();
            return 0;
        }
        // The high word is set while the window is minimised; the focus is then left alone until
        // the window is restored.
        if (!HIWORD(wParam)) {
            // The focus goes back where it was; the list then reports it as
            // the window's own activation, not a move inside the window.
            HWND focus = focusBeforeDeactivation_ && IsChild(window_, focusBeforeDeactivation_)
                             ? focusBeforeDeactivation_
                             : control(ServerList);
            SetFocus(focus);
            guard([&] { logic_->windowActivated(); });
        }
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED)
            logic_->windowMinimised();
        return 0;
    case WM_PAINT: {
        // The default procedure validates the window; without it Windows would send WM_PAINT over
        // and over.
        const LRESULT result = DefWindowProcW(window_, message, wParam, lParam);
        if (!painted_) {
            // The hook is not called from inside the painting: a posted message lets runPosted
            // call it afterwards. A hook set only after the first paint waits for the next posted
            // work.
            painted_ = true;
            if (firstPaint_)
                PostMessageW(window_, kRunPosted, 1, 0);
        }
        return result;
    }
    // Also arrives when the end of the session is called off; wParam is then zero and the window
    // stays open.
    case WM_ENDSESSION:
        // The session ends: the window closes as it does for the player, so
        // that the detail panel's state is saved.
        if (wParam)
            DestroyWindow(window_);
        return 0;
    case WM_SYSCOLORCHANGE:
        // Another colour scheme (a dark one): the pictures and colours are drawn anew in it.
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return 0;
    // The child controls still exist at this point, since Windows destroys them after their parent
    // has handled this message. FormDestroy can therefore still read them and window_.
    case WM_DESTROY: {
        // Every way the window goes (its close box, Play, the session's end)
        // ends here: the probe and any clearing stop first, then the state is saved.
        logic_->FormClose();
        KillTimer(window_, kRepeatTimer);
        KillTimer(window_, kCheckTimer);
        guard([&] { logic_->FormDestroy(); });
        {
            // From here on post finds no window and drops its work; what was queued but not yet
            // run is thrown away too.
            const std::lock_guard lock(posted_->mutex);
            posted_->window = nullptr;
            posted_->work.clear();
        }
        HWND gone = window_;
        // Cleared before the hook runs, so that destroyed() already answers true there and
        // control() gives null.
        window_ = nullptr;
        SetWindowLongPtrW(gone, GWLP_USERDATA, 0);
        if (destroyedHook_)
            destroyedHook_();
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// The form's pointer was handed over as reference data when the control was subclassed, which is
// how this static function finds its object.
LRESULT CALLBACK TMainForm::childProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR self)
{
    return reinterpret_cast<TMainForm*>(self)->handleChild(control, message, wParam, lParam);
}

// Sees the messages of the group box, the two picture buttons and the list before the controls do.
// Each part either answers a message itself or passes it to DefSubclassProc, and the part for the
// list is reached only when the identifier is none of the others.
LRESULT TMainForm::handleChild(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int id = GetDlgCtrlID(control);
    if (id == GroupBox1) {
        // The group box holds controls: what they tell their parent goes to the window.
        switch (message) {
        // Labels and picture buttons inside the group box report to it as their parent. Without
        // this forwarding a click on a picture button would have no effect and the status would
        // lose its colour.
        case WM_COMMAND:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_DRAWITEM:
            return SendMessageW(window_, message, wParam, lParam);
        // The group box is filled with the window's own background, so that old text or lines do
        // not show through after a change; the 1 tells Windows that erasing is done.
        case WM_ERASEBKGND: {
            RECT area{};
            GetClientRect(control, &area);
            FillRect(reinterpret_cast<HDC>(wParam), &area, GetSysColorBrush(COLOR_BTNFACE));
            return 1;
        }
        default:
            return DefSubclassProc(control, message, wParam, lParam);
        }
    }
    if (id == optbtn || id == downbtn) {
        // Picture buttons take no focus: it goes back where it was after the click.
        switch (message) {
        // The focus is read before the button's own handling moves it. A quick second click
        // arrives as a double click, so that message is treated alike.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            focusBeforeClick_ = GetFocus();
            break;
        case WM_LBUTTONUP: {
            // The button sends its WM_COMMAND from inside this call, so the whole click, even an
            // open options menu, is over when it returns. The window may be gone by then, which is
            // why window_ is tested next.
            const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
            if (window_ && GetFocus() == control && focusBeforeClick_ && IsWindow(focusBeforeClick_)) {
                // While this is set, the list's WM_SETFOCUS does not call ServerListEnter, so
                // giving the focus back does not count as entering the list. The focus is returned
                // only if the button still has it; a click that moved it elsewhere is respected.
                quietFocus_ = true;
                SetFocus(focusBeforeClick_);
                quietFocus_ = false;
            }
            focusBeforeClick_ = nullptr;
            return result;
        }
        case WM_MOUSEMOVE: {
            // Windows reports the pointer's leaving once per request, so the request is renewed on
            // each move.
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, control, 0};
            TrackMouseEvent(&track);
            if (!GetPropW(control, L"hot")) {
                // The mark "hot" is kept on the button's own window, where drawSpeedButton looks
                // for it. Redrawing only when the mark is first set avoids a repaint at every
                // move.
                SetPropW(control, L"hot", reinterpret_cast<HANDLE>(1));
                InvalidateRect(control, nullptr, FALSE);
            }
            break;
        }
        case WM_MOUSELEAVE:
            RemovePropW(control, L"hot");
            InvalidateRect(control, nullptr, FALSE);
            break;
        // Window properties have to be removed before their window is gone, even if the pointer
        // was still over the button.
        case WM_NCDESTROY:
            RemovePropW(control, L"hot");
            break;
        default:
            break;
        }
        return DefSubclassProc(control, message, wParam, lParam);
    }
    // The server list.
    if (!logic_)
        return DefSubclassProc(control, message, wParam, lParam);
    switch (message) {
    // IsDialogMessageW asks which keys a control wants and passes the key's message in lParam,
    // which may be null. With Play enabled the list leaves Enter to the dialog handling, which
    // then presses Play.
    case WM_GETDLGCODE:
        // Enter reaches the list only while Play is disabled.
        if (lParam && reinterpret_cast<const MSG*>(lParam)->message == WM_KEYDOWN && wParam == VK_RETURN &&
            !IsWindowEnabled(this->control(playbtn)))
            return DLGC_WANTALLKEYS | DefSubclassProc(control, message, wParam, lParam);
        break;
    case WM_KEYDOWN:
        // Every key but Tab runs the selection handler before the list acts on it.
        if (wParam != VK_TAB)
            guard([&] { logic_->ServerListClick(); });
        // Backspace shortens the text typed so far and searches again. The list box itself does
        // not get this key.
        if (wParam == VK_BACK) {
            selectFound(typeAhead_.backspace(utf8Names_));
            return 0;
        }
        break;
    case WM_CHAR:
        // The character is not passed on, because the list box would run its own search by first
        // letter and move the selection again.
        typed(static_cast<wchar_t>(wParam));
        return 0;
    case WM_MOUSEMOVE: {
        // The tooltip tells the mark of the row under the pointer ("Online, 12 ms").
        const LRESULT hit = SendMessageW(control, LB_ITEMFROMPOINT, 0, lParam);
        // The high word is set when the point is outside the list's client area; that counts as no
        // row, -1.
        const int row = HIWORD(hit) ? -1 : static_cast<int>(LOWORD(hit));
        // The tooltip is rebuilt only when the pointer changes rows. Rebuilding it at each move
        // would keep taking it away before it could be read.
        if (row != tipRow_) {
            tipRow_ = row;
            const window::ServerMark mark = serverMark(row);
            setTip(control,
                   mark.state == window::ServerState::Unchecked ? std::wstring() : wideOf(mark.description));
        }
        break;
    }
    case WM_SETFOCUS: {
        const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
        // Null when the focus comes from another program's window. The logic is told whether the
        // focus moved within this window or came from outside.
        const auto previous = reinterpret_cast<HWND>(wParam);
        if (!quietFocus_ && window_)
            guard([&] { logic_->ServerListEnter(previous && IsChild(window_, previous)); });
        return result;
    }
    default:
        break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

void TMainForm::typed(wchar_t character)
{
    // Control characters are ignored: Backspace, for one, also arrives here as a character after
    // WM_KEYDOWN has dealt with it. A surrogate is half of a UTF-16 pair and cannot be turned into
    // UTF-8 alone.
    if (character < L' ' || (character >= 0xD800 && character <= 0xDFFF))
        return;
    selectFound(typeAhead_.type(utf8Of(std::wstring(1, character)), utf8Names_));
}

// Without a match the selection stays and nothing is reported.
void TMainForm::selectFound(std::optional<int> row)
{
    if (!row)
        return;
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the logic would not hear of this selection without
    // the call below.
    SendMessageW(control(ServerList), LB_SETCURSEL, static_cast<WPARAM>(*row), 0);
    // A found entry is reported as a click, even when the selection stays.
    guard([&] { logic_->ServerListClick(); });
}

// Receives the buttons, the list's notifications and the options menu's entries alike, since all
// of them arrive as WM_COMMAND with an identifier. Only the list sends several kinds of
// notification that have to be told apart.
void TMainForm::command(int id, int notification)
{
    switch (id) {
    case ServerList:
        if (notification == LBN_SELCHANGE)
            guard([&] { logic_->ServerListClick(); });
        return;
    case addbtn:
        guard([&] { logic_->addbtnClick(); });
        return;
    case rembtn:
        guard([&] { logic_->rembtnClick(); });
        return;
    case editbtn:
        guard([&] { logic_->editbtnClick(); });
        return;
    case pathbtn:
        guard([&] { logic_->pathbtnClick(); });
        return;
    case playbtn:
        // WM_COMMAND can be sent to the window without passing through the button, so its state is
        // tested here again.
        if (IsWindowEnabled(control(playbtn)))
            guard([&] { logic_->playbtnClick(); });
        return;
    case optbtn:
        optbtnClick();
        return;
    case downbtn:
        // The wanted state is flipped first and then passed to the logic; showDetailPanel sets
        // expanded_ again when the logic asks for the panel to be shown.
        expanded_ = !expanded_;
        downbtnClick();
        return;
    case VymazatWDB:
        guard([&] { logic_->clearCommand(window::ClearCommand::WDB); });
        return;
    case VymazatWTF:
        guard([&] { logic_->clearCommand(window::ClearCommand::WTF); });
        return;
    case VymazatSS:
        guard([&] { logic_->clearCommand(window::ClearCommand::Screenshots); });
        return;
    case CheckEveryServer:
        guard([&] { logic_->setCheckEveryServer(!logic_->checkEveryServer()); });
        return;
    default:
        return;
    }
}

void TMainForm::downbtnClick()
{
    guard([&] { logic_->downbtnClick(expanded_); });
}

void TMainForm::optbtnClick()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    // Does not return until the menu closes. The chosen entry arrives as an ordinary WM_COMMAND at
    // window_, so nothing is read from the result.
    TrackPopupMenuEx(PopupMenu, TPM_CENTERALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, window_,
                     nullptr);
}

// Runs the queued work on the window's thread, in the order in which it was posted. Several
// messages may be waiting for work that the first of them takes; the later ones then find the
// queue empty.
void TMainForm::runPosted()
{
    std::vector<std::function<void()>> work;
    {
        const std::lock_guard lock(posted_->mutex);
        // The work is taken out under the lock and run without it. An item that posts more work
        // would otherwise wait for a lock its own thread holds; its addition gets a message of its
        // own.
        work.swap(posted_->work);
    }
    for (auto& item : work) {
        // An earlier item may have closed the window; the rest is then dropped, and the
        // first-paint hook with it.
        if (!window_)
            return;
        guard(item);
    }
    if (painted_ && firstPaint_) {
        // Moved out before the call, so that the hook runs once even if it leads back here through
        // another message.
        auto hook = std::move(firstPaint_);
        firstPaint_ = nullptr;
        hook();
    }
}

void TMainForm::drawSpeedButton(const DRAWITEMSTRUCT& item)
{
    const RECT area = item.rcItem;
    HDC context = item.hDC;
    FillRect(context, &area, GetSysColorBrush(COLOR_BTNFACE));
    // The details button also stays pressed in for as long as the panel is open.
    const bool down = (item.itemState & ODS_SELECTED) || (item.CtlID == downbtn && expanded_);
    const bool hot = GetPropW(item.hwndItem, L"hot") != nullptr;
    RECT edge = area;
    // Flat: an edge only while pointed at or pressed.
    if (down)
        DrawEdge(context, &edge, BDR_SUNKENOUTER, BF_RECT);
    else if (hot)
        DrawEdge(context, &edge, BDR_RAISEDINNER, BF_RECT);
    // The pictures in the window's text colour, so that a dark scheme does not hide them.
    const COLORREF ink = GetSysColor(item.itemState & ODS_DISABLED ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    HBRUSH brush = CreateSolidBrush(ink);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // A pressed picture moves one pixel right and down, together with the sunken edge.
    const int shift = down ? 1 : 0;
    if (item.CtlID == optbtn) {
        const int side = scale_(10);
        const int left = area.left + (width - side) / 2 + shift;
        const int top = area.top + (height - side) / 2 + shift;
        const int bar = scale_(2);
        // The plus sign is two crossed bars. Unscaled, in a button 23 by 22, the 10 pixel square
        // starts at 6, 6 and the upright bar covers 10 to 12 across, the middle of the square.
        const RECT vertical{left + (side - bar) / 2, top, left + (side - bar) / 2 + bar, top + side};
        const RECT horizontal{left, top + (side - bar) / 2, left + side, top + (side - bar) / 2 + bar};
        FillRect(context, &vertical, brush);
        FillRect(context, &horizontal, brush);
    } else {
        // A downward triangle, 15 by 9, its bottom 5 pixels above the button's.
        const int triangleWidth = scale_(15);
        const int triangleHeight = scale_(9);
        const int left = area.left + (width - triangleWidth) / 2 + shift;
        const int top = area.bottom - scale_(5) - triangleHeight + shift;
        const POINT corners[] = {
            {left, top}, {left + triangleWidth, top}, {left + triangleWidth / 2, top + triangleHeight}};
        HGDIOBJ oldBrush = SelectObject(context, brush);
        // Without a pen the triangle has no outline in another colour; only the brush shows.
        HGDIOBJ oldPen = SelectObject(context, GetStockObject(NULL_PEN));
        Polygon(context, corners, 3);
        // A brush must not be deleted while it is selected into a device context, so the old
        // objects go back first.
        SelectObject(context, oldPen);
        SelectObject(context, oldBrush);
    }
    DeleteObject(brush);
    if (item.itemState & ODS_FOCUS) {
        RECT focus = area;
        InflateRect(&focus, -2, -2);
        DrawFocusRect(context, &focus);
    }
}

// Draws one row whole: background, then the mark at the right end, then the name in the space that
// is left.
void TMainForm::drawServer(const DRAWITEMSTRUCT& item)
{
    // An empty list that has the focus asks for row -1 to be drawn; there is no text to fetch for
    // it.
    if (item.itemID == static_cast<UINT>(-1))
        return;
    HDC context = item.hDC;
    const bool selected = item.itemState & ODS_SELECTED;
    FillRect(context, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetBkMode(context, TRANSPARENT);
    const COLORREF ink = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    SetTextColor(context, ink);
    RECT text = item.rcItem;
    text.left += scale_(2);
    const auto row = static_cast<std::size_t>(item.itemID);
    // Rows that are unchecked, or have no entry in marks_, keep the full width for their name.
    if (row < marks_.size() && marks_[row].state != window::ServerState::Unchecked) {
        // The mark at the row's end: a dot in the status colour, the latency beside it.
        const window::ServerMark& mark = marks_[row];
        RECT latencyArea = item.rcItem;
        latencyArea.right -= scale_(3);
        SIZE extent{};
        const std::wstring shownLatency = wideOf(mark.latency);
        GetTextExtentPoint32W(context, shownLatency.c_str(), static_cast<int>(shownLatency.size()), &extent);
        DrawTextW(context, shownLatency.c_str(), -1, &latencyArea,
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        const int dot = scale_(7);
        // The layout runs from right to left. In a row ending at 277 with a latency 30 wide, the
        // text ends at 274, the dot covers 233 to 240 and the name stops at 229. Without a latency
        // the 4 pixel gap goes too and the dot ends at 274.
        const int right = latencyArea.right - extent.cx - (extent.cx ? scale_(4) : 0);
        const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - dot) / 2;
        const COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        HBRUSH brush = CreateSolidBrush(colourOf(window::readableOn(mark.colour, rgbOf(background))));
        HGDIOBJ oldBrush = SelectObject(context, brush);
        HGDIOBJ oldPen = SelectObject(context, GetStockObject(NULL_PEN));
        // With no pen GDI draws the shape one pixel smaller to the right and below, which the
        // added 1 makes up for.
        Ellipse(context, right - dot, top, right + 1, top + dot + 1);
        SelectObject(context, oldPen);
        SelectObject(context, oldBrush);
        DeleteObject(brush);
        text.right = right - dot - scale_(4);
    }
    const auto length = SendMessageW(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0);
    // LB_GETTEXT also writes a closing zero that LB_GETTEXTLEN does not count, so one more
    // character is reserved and cut off again below. A negative length, the list's error answer,
    // becomes an empty name.
    std::wstring name(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    SendMessageW(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(name.data()));
    name.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    DrawTextW(context, name.c_str(), static_cast<int>(name.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (item.itemState & ODS_FOCUS)
        DrawFocusRect(context, &item.rcItem);
}

// Windows gives no device context when it asks for a size, so the header's text is measured in the
// window's own, with the system's menu font made bold as drawHeader will show it.
void TMainForm::measureHeader(MEASUREITEMSTRUCT& item)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    metrics.lfMenuFont.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&metrics.lfMenuFont);
    HDC context = GetDC(window_);
    HGDIOBJ previous = SelectObject(context, bold);
    SIZE size{};
    GetTextExtentPoint32W(context, menuHeader_.c_str(), static_cast<int>(menuHeader_.size()), &size);
    SelectObject(context, previous);
    ReleaseDC(window_, context);
    DeleteObject(bold);
    // Leaves room around the text: unscaled, a caption of 100 by 15 gives an entry of 112 by 21.
    item.itemWidth = static_cast<UINT>(size.cx + scale_(12));
    item.itemHeight = static_cast<UINT>(size.cy + scale_(6));
}

void TMainForm::drawHeader(const DRAWITEMSTRUCT& item)
{
    DalsiMoznostiDrawItem(item.hDC, item.rcItem, menuHeader_);
}

void TMainForm::DalsiMoznostiDrawItem(HDC context, const RECT& item, const std::wstring& caption)
{
    HBRUSH blue = CreateSolidBrush(RGB(0, 100, 200));
    FillRect(context, &item, blue);
    DeleteObject(blue);
    // The menu's font, in bold.
    LOGFONTW description{};
    // The context handed over already has the menu's font selected; a copy of its description is
    // changed to bold, so the drawn size follows the player's settings.
    GetObjectW(GetCurrentObject(context, OBJ_FONT), sizeof description, &description);
    description.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&description);
    HGDIOBJ previous = SelectObject(context, bold);
    SIZE size{};
    GetTextExtentPoint32W(context, caption.c_str(), static_cast<int>(caption.size()), &size);
    // Half of the space left over goes before the text: 100 wide in an entry of 200 starts 50 from
    // its left edge.
    const int x = item.left + (item.right - item.left - size.cx) / 2;
    const int y = item.top + (item.bottom - item.top - size.cy) / 2;
    SetTextColor(context, RGB(255, 255, 255));
    SetBkMode(context, TRANSPARENT);
    TextOutW(context, x, y, caption.c_str(), static_cast<int>(caption.size()));
    SelectObject(context, previous);
    DeleteObject(bold);
}

// Gives a control its tooltip, or takes it away when the text is empty.
void TMainForm::setTip(HWND control, const std::wstring& tip)
{
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The control's own handle is the tool's identifier, and with TTF_SUBCLASS the tooltip watches
    // the control's mouse messages by itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    // The old tool is always removed first, so a control has one tooltip at most. Removing a tool
    // that was not there does nothing.
    SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (tip.empty())
        return;
    // The structure wants text it could write to, so a copy is made instead of casting the
    // constness away.
    std::wstring text = tip;
    tool.lpszText = text.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::wstring TMainForm::MinimizeCaption(const std::wstring& text, HWND label)
{
    RECT area{};
    GetClientRect(label, &area);
    return window::MinimizeCaption(text, std::wstring(L"..."),
                                   [label, width = area.right - area.left](const std::wstring& shown) {
                                       return textExtent(label, shown).cx <= width;
                                   });
}

// Refills the list. Row numbers must stay equal to the positions in utf8Names_ and marks_, so the
// three are rebuilt together in the order of the names, and the list box has no sorting style.
void TMainForm::showServerNames(window::ServerNames shared)
{
    const std::vector<std::string>& names = *shared;
    HWND list = control(ServerList);
    // Drawing is off during the filling, so a long list does not flicker; it has to be switched on
    // again before the list is invalidated.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    utf8Names_.clear();
    // Sized before the rows are added, every mark starting unchecked, so that a row being drawn
    // finds its entry.
    marks_.assign(names.size(), {});
    tipRow_ = -1;
    utf8Names_.reserve(names.size());
    for (const auto& name : names) {
        const std::wstring shown = wideOf(name);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        // The names pass through the same conversion as the typed characters, so the search
        // compares UTF-8 with UTF-8.
        utf8Names_.push_back(utf8Of(shown));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// This sends no notification, so the logic can select a row without its own click handler being
// called. Row -1 clears the selection.
void TMainForm::selectRow(int row)
{
    SendMessageW(control(ServerList), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

int TMainForm::selectedRow() const
{
    // Gives -1, the value of LB_ERR, when no row is selected.
    return static_cast<int>(SendMessageW(control(ServerList), LB_GETCURSEL, 0, 0));
}

void TMainForm::showDetails(const window::Details& details)
{
    HWND address = control(wowadresa);
    // Only the address is shortened to its label's width; the other texts are set whole.
    SetWindowTextW(address, MinimizeCaption(wideOf(details.address), address).c_str());
    SetWindowTextW(control(popis), wideOf(details.comments).c_str());
    SetWindowTextW(control(prel), wideOf(details.preloader).c_str());
    SetWindowTextW(control(alt), wideOf(details.altPath).c_str());
}

void TMainForm::showGamePath(const std::string& path, const std::string& client)
{
    HWND label = control(wowcesta);
    const std::wstring shown = wideOf(path);
    RECT area{};
    GetClientRect(label, &area);
    // Shortened to the label's own width, so the file name stays in view.
    SetWindowTextW(label, shortenPath(shown, label, area.right - area.left).c_str());
    // The tooltip keeps the full path that the label may have lost, with the client on a second
    // line when it is known.
    setTip(label, client.empty() ? shown : shown + L"\n" + wideOf(client));
}

void TMainForm::showStatus(const std::string& caption, window::Rgb colour)
{
    // Stored before the repaint, because WM_CTLCOLORSTATIC reads it then. The label is invalidated
    // as well, so that a new colour shows even if the text is the same.
    statusColour_ = colour;
    setLabelText(control(Status), wideOf(caption), true);
    InvalidateRect(control(Status), nullptr, TRUE);
}

// The parameter named latency hides the control's identifier, which is why the identifier is
// written with its enumeration's name.
void TMainForm::showStatusDetails(const std::string& latency, const std::string& reason)
{
    // The connect's duration beside the status; it, or why the server is
    // offline, in the status's tooltip.
    SetWindowTextW(control(MainControl::latency), wideOf(latency).c_str());
    // When both texts are empty the status has no tooltip.
    setTip(control(Status), wideOf(latency.empty() ? reason : latency));
}

void TMainForm::enable(window::Control which, bool enabled)
{
    int id = addbtn;
    switch (which) {
    case window::Control::addbtn:
        id = addbtn;
        break;
    case window::Control::rembtn:
        id = rembtn;
        break;
    case window::Control::editbtn:
        id = editbtn;
        break;
    case window::Control::pathbtn:
        id = pathbtn;
        break;
    case window::Control::playbtn:
        id = playbtn;
        break;
    }
    HWND button = control(id);
    // Read before the button is disabled, since disabling can already take the focus from it.
    const bool hadFocus = GetFocus() == button;
    EnableWindow(button, enabled);
    // A disabled button gives the focus to the list rather than to nothing.
    if (hadFocus && !enabled) {
        // The list gets the focus without the logic taking it for the player's entering the list.
        quietFocus_ = true;
        SetFocus(control(ServerList));
        quietFocus_ = false;
    }
}

// A time of zero or less cancels the waiting repeat. Setting a timer that already runs replaces
// it, so at most one repeat is pending.
void TMainForm::scheduleProbeRepeat(std::chrono::milliseconds after)
{
    if (after.count() <= 0)
        KillTimer(window_, kRepeatTimer);
    else
        SetTimer(window_, kRepeatTimer, static_cast<UINT>(after.count()), nullptr);
}

// Shows or hides the detail controls and fits the group box, Play and the window to the result. It
// calls no logic, so the logic can use it freely to put a saved state on screen.
void TMainForm::showDetailPanel(bool expanded)
{
    expanded_ = expanded;
    HWND toggle = control(downbtn);
    SetWindowTextW(toggle, expanded ? L"Hide details" : L"Show details");
    InvalidateRect(toggle, nullptr, FALSE);
    for (const int id : kDetailControls)
        ShowWindow(control(id), expanded ? SW_SHOWNA : SW_HIDE);
    const RECT group = scale_.rect(8, 216, 281, expanded ? 168 : 41);
    // The group box changes its size only, and Play below its position only.
    SetWindowPos(control(GroupBox1), nullptr, 0, 0, group.right - group.left, group.bottom - group.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(control(playbtn), nullptr, scale_(101), scale_(expanded ? 370 : 262), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Play stands over the group box's lower edge, as it comes after it; the
    // group box leaves Play's place out, for drawing and for the mouse.
    const RECT play = scale_.rect(101, expanded ? 370 : 262, 89, 25);
    HRGN shape = CreateRectRgn(0, 0, group.right - group.left, group.bottom - group.top);
    // The region counts from the group box's own corner, so its place is subtracted. Expanded and
    // unscaled, Play at 101, 370 becomes a hole from 93, 154 to 182, 179. Collapsed, the box ends
    // at 257 and Play starts at 262, so nothing is cut out.
    HRGN hole = CreateRectRgn(play.left - group.left, play.top - group.top, play.right - group.left,
                              play.bottom - group.top);
    CombineRgn(shape, shape, hole, RGN_DIFF);
    DeleteObject(hole);
    SetWindowRgn(control(GroupBox1), shape, TRUE);  // the window owns the region now
    const SIZE outer = windowSizeFor(kWindowStyle, WS_EX_CONTROLPARENT, scale_(kClientWidth),
                                     scale_(expanded ? kExpandedHeight : kCollapsedHeight));
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, TRUE);
}

void TMainForm::showServerMark(int row, const window::ServerMark& mark)
{
    // A result for a row that the list does not have is ignored.
    if (row < 0 || static_cast<std::size_t>(row) >= marks_.size())
        return;
    marks_[static_cast<std::size_t>(row)] = mark;
    if (row == tipRow_)
        tipRow_ = -1;  // the tooltip reads the new mark when the pointer next moves
    RECT item{};
    HWND list = control(ServerList);
    // Only this row is redrawn, and without erasing, because drawServer fills the whole row
    // itself.
    if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) !=
        LB_ERR)
        InvalidateRect(list, &item, FALSE);
}

// Works as scheduleProbeRepeat does, with the timer that starts the next round of checks.
void TMainForm::scheduleServerChecks(std::chrono::milliseconds after)
{
    if (after.count() <= 0)
        KillTimer(window_, kCheckTimer);
    else
        SetTimer(window_, kCheckTimer, static_cast<UINT>(after.count()), nullptr);
}

// Gives the first and last row in view, both included. An empty list gives 0 and -1, a range that
// holds nothing.
std::pair<int, int> TMainForm::visibleRows() const
{
    HWND list = control(ServerList);
    const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    const auto top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    const auto height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    RECT area{};
    if (count <= 0 || top < 0 || height <= 0 || !GetClientRect(list, &area))
        return {0, -1};
    // Rounded up, so a row only partly in view counts: 125 pixels at 15 a row give 9 rows, 0 to 8
    // from the top. The last row is then limited to the end of the list, so 3 servers give 0 to 2.
    const int rows = (area.bottom - area.top + height - 1) / height;
    return {top, std::min(count - 1, top + std::max(rows, 1) - 1)};
}

window::MessageAnswer TMainForm::showMessage(const window::Message& message)
{
    return dialogs().showMessage(window_, message);
}

std::optional<std::string> TMainForm::pickExecutable()
{
    return OpenDialog.execute(window_);
}

std::optional<settings::TWoWServer> TMainForm::askServer(window::DialogMode mode,
                                                         const settings::TWoWServer& initial)
{
    // Calling the source may make the dialog at this moment, if it is the first time it is needed.
    return addForm_().ask(window_, mode, initial);
}

void TMainForm::closeWindow()
{
    // Sent, not posted: the default procedure destroys the window within this call, so window_ is
    // already null on return. The logic itself lives on until the destructor, so the handler that
    // asked for the closing can still finish.
    if (window_)
        SendMessageW(window_, WM_CLOSE, 0, 0);
}

}  // namespace kovrel::win32
