/*
 * Turns the main window's messages into calls on MainWindowLogic and carries out what that logic
 * asks through the view methods, so decisions stay in the logic and Win32 work stays here.
 * Construction goes from the window to its controls, then the posted queue, the probes and the
 * logic; FormCreate comes last because it may call back into the rest. Work posted for the
 * window's thread waits in posted_ until the queue's message arrives and runPosted runs it. Two
 * pointers tell which stage of life the window is in: logic_ is null until construction is nearly
 * done, and window_ is null again once WM_DESTROY has been handled.
 */
#include "kovrel_main.h"

#include "colours.h"

#include "client_places_form.h"
#include "kovrel/version.h"
#include "kovrel_add.h"
#include "picture_buttons.h"
#include "server_list_box.h"
#include "wide_text.h"
#include "window/colours.h"
#include "window/posted_probes.h"
#include "window/text_fitting.h"

#include <commctrl.h>
#include <windowsx.h>

#include <utility>

namespace fs = std::filesystem;

namespace kovrel::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TMainForm";
constexpr UINT_PTR kGroupBoxSubclass = 1;
// Used both to create the window and to compute its outer size, so the two agree. It has no sizing
// border and no maximise box: the height changes only when showDetailPanel sets it.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// SS_NOTIFY lets a label receive the mouse instead of passing it through to its parent, which a
// tooltip over it needs. SS_NOPREFIX shows an ampersand in a caption as it is.
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX | SS_NOTIFY;

// Buttons start disabled; the logic enables them one by one through enable() as its state allows.
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED;
// SS_CENTERIMAGE also keeps the text on a single line, centred by height, so a long value does not
// wrap out of its row.
constexpr DWORD kValue = SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY;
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
     ServerListBox::kStyle,
     {8, 8, 281, 129},
     false,
     WS_EX_CLIENTEDGE},
    {addbtn, "addbtn", 0, L"BUTTON", L"P\u0159id&at server...", kButton, {8, 144, 89, 25}},
    {rembtn, "rembtn", 0, L"BUTTON", L"&Odstranit", kButton, {104, 144, 89, 25}},
    {editbtn, "editbtn", 0, L"BUTTON", L"&Editovat...", kButton, {200, 144, 89, 25}},
    {wowcestal, "wowcestal", 0, L"STATIC", L"Cesta k WoW:", kLabel, {8, 178, 0, 0}, true},
    {wowcesta, "wowcesta", 0, L"STATIC", L"-----", kLabel, {8, 192, 209, 15}},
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

// What showDetailPanel hides when the panel is collapsed. The status, its duration and the two
// picture buttons are left out because they stay in view in the short group box. A new row of
// details must be added here as well as in kControls.
const int kDetailControls[] = {wowadresal, wowadresa, prell,  prel,   altl,  alt,
                               popisl,     popis,     Bevel1, Bevel2, Bevel3};

// Leading folders give way to "..." until the path fits.
std::wstring shortenPath(const std::wstring& path, HWND label, int width)
{
    // The width is in pixels and each candidate is measured on the label itself, so the result
    // follows the display's scale.
    return window::shortenPath(path, std::wstring(L"..."),
                               [&](const std::wstring& text) { return textExtent(label, text).cx <= width; });
}

// A timer's identifier for SetTimer: its place in window::kTimers, from 1.
UINT_PTR timerId(window::Timer timer)
{
    return static_cast<UINT_PTR>(timer) + 1;
}

}  // namespace

// Wraps an existing dialog as the source the other constructor expects. Only a reference is held,
// so the dialog must live as long as this window can still ask for a server.
TMainForm::TMainForm(HINSTANCE instance, fs::path settingsPath, TAddForm& addForm, int probeTimeoutMs,
                     probe::ProbeSeams probeSeams, window::MainWindowLogic::ClearFunction clear,
                     std::chrono::milliseconds probeRepeat, window::CheckTiming checkTiming)
    : TMainForm(
          instance, std::move(settingsPath), [&addForm]() -> TAddForm& { return addForm; }, probeTimeoutMs,
          std::move(probeSeams), std::move(clear), probeRepeat, std::move(checkTiming))
{
}

// The dialog's source is stored but not called here; askServer calls it when a server is first
// added or edited, so a source may put off making the dialog until then. Throws when the window
// cannot be made.
TMainForm::TMainForm(HINSTANCE instance, fs::path settingsPath, AddFormSource addForm, int probeTimeoutMs,
                     probe::ProbeSeams probeSeams, window::MainWindowLogic::ClearFunction clear,
                     std::chrono::milliseconds probeRepeat, window::CheckTiming checkTiming)
    : instance_(instance), addForm_(std::move(addForm)),
      font_(L"Arial", 12, EASTEUROPE_CHARSET, false, scale_),
      boldFont_(L"Arial", 12, EASTEUROPE_CHARSET, true, scale_)
{
    registerWindowClass(instance, kClassName, ownedWindowProcedure<TMainForm>, true);
    // The window is made at its expanded height, which matches the places in kControls, where Play
    // stands at 370.
    const SIZE outer =
        windowSizeFor(kWindowStyle, WS_EX_CONTROLPARENT, scale_(kClientWidth), scale_(kExpandedHeight));
    // The returned handle is not kept: window_ is filled in while the window is being made, by the
    // window procedure, which gets this object through the last argument. The check below
    // therefore reads window_.
    CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, wideOf(kApplicationTitle).c_str(), kWindowStyle,
                    CW_USEDEFAULT, CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr, instance, this);
    if (!window_)
        throw std::runtime_error("The main window cannot be created.");
    // The controls come before the logic, whose FormCreate may already fill them through the view.
    createControls();

    // The queue needs the window before its poster is handed out, as the probes and the logic both
    // use that poster to get work back to the window's thread.
    posted_.attach(window_);
    const window::PostToWindow post = posted_.poster();
    // The callback looks up logic_ when it runs, not when it is made. That lets the probes be
    // built first, which is necessary because the logic takes them by reference.
    probes_ = std::make_unique<window::PostedStatusProbes>(
        post,
        [this](std::uint64_t probe, const window::ProbeReport& report) {
            logic_->probeFinished(probe, report);
        },
        std::chrono::milliseconds(probeTimeoutMs), std::move(probeSeams));
    window::MainWindowView& view = *this;
    logic_ = std::make_unique<window::MainWindowLogic>(view, *probes_, post, std::move(clear), probeRepeat,
                                                       std::move(checkTiming));
    // Runs last, when the controls, the queue, the probes and logic_ are all in place for the
    // calls it makes back into the view.
    guard([&] { logic_->FormCreate(settingsPath); });
}

TMainForm::~TMainForm()
{
    // Destroying the window closes it as the player does (its destruction
    // stops the probe and the clearing, and saves).
    if (window_)
        DestroyWindow(window_);
    // The logic holds a reference to the probes, so it goes before them. If the player has closed
    // the window already, window_ is null and only these two steps remain.
    logic_.reset();
    probes_.reset();
}

std::span<const ControlDescription> TMainForm::controls()
{
    return kControls;
}

HWND TMainForm::control(int id) const
{
    // The handles kept when they were made: asking the system for a child by
    // its id costs a call to Wine's server each time.
    if (!window_)
        return nullptr;
    // controls_ runs parallel to kControls: the handle at a row belongs to the description at the
    // same row. While makeControls is still working controls_ is empty, so a lookup made then
    // answers null.
    for (std::size_t row = 0; row < controls_.size(); ++row) {
        if (kControls[row].id == id)
            return controls_[row];
    }
    return nullptr;
}

void TMainForm::createControls()
{
    // The handles come back in the order of kControls, which control() relies on. The lookups
    // below work only after this assignment.
    controls_ = makeControls(window_, kControls, font_.handle(), boldFont_.handle(), scale_);
    // The controls inside the group box send their notifications to it as their parent, and a
    // plain group box would drop them. The subclass passes them on to the window.
    SetWindowSubclass(control(GroupBox1), groupBoxProcedure, kGroupBoxSubclass,
                      reinterpret_cast<DWORD_PTR>(this));
    tooltips_ = std::make_unique<Tooltips>(window_, scale_);
    // Two of the list's events lead to the same click handler; the third tells whether the focus
    // came from inside the window or with its activation. The callbacks read logic_ when they
    // fire, as it does not exist yet here.
    serverList_ = std::make_unique<ServerListBox>(
        control(ServerList), scale_, *tooltips_,
        ServerListEvents{[this] { guard([&] { logic_->ServerListClick(); }); },
                         [this] { guard([&] { logic_->ServerListClick(); }); },
                         [this](bool insideWindow) {
                             // The list still exists for a moment after its parent's WM_DESTROY
                             // has cleared window_; a focus change reported then is dropped.
                             if (window_)
                                 guard([&] { logic_->ServerListEnter(insideWindow); });
                         }});
    serverList_->setDefaultButton(control(playbtn));
    // The state is asked for at each drawing rather than stored. WM_DRAWITEM is let through before
    // the logic exists, and the test of logic_ makes the button show the collapsed state then.
    pictureButtons_ = std::make_unique<PictureButtons>(
        control(optbtn), control(downbtn), scale_, [this] { return logic_ && logic_->detailsExpanded(); },
        // The focus given back after a click selects nothing.
        [this](HWND focus) { serverList_->focusQuietly(focus); });
    PopupMenu = std::make_unique<OptionsMenu>(window_, scale_);
}

void TMainForm::setClock(window::TypeAhead::Clock clock)
{
    serverList_->setClock(std::move(clock));
}

window::ServerMark TMainForm::serverMark(int row) const
{
    return serverList_->mark(row);
}

void TMainForm::show()
{
    centreOnScreen(window_);
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    // UpdateWindow has painted the window by now instead of leaving it to the message loop, so the
    // hook runs with the window on screen. Taking it out of firstPaint_ first makes it run once,
    // even if show() is called again.
    if (auto hook = std::exchange(firstPaint_, nullptr))
        hook();
    SetForegroundWindow(window_);
    // The list reports the focus it gains, which loads the first server.
    SetFocus(control(ServerList));
    guard([&] { logic_->windowShown(); });
}

LRESULT TMainForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages sent while the window is being made find no logic yet.
    if (!logic_ && message != WM_CTLCOLORSTATIC && message != WM_DRAWITEM)
        return DefWindowProcW(window_, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    // The dialog keyboard handling asks which button Enter presses. Answering 0 while Play is
    // disabled means there is no default button.
    case DM_GETDEFID:
        // Enter presses Play while it is enabled.
        return IsWindowEnabled(control(playbtn)) ? MAKELRESULT(playbtn, DC_HASDEFID) : 0;
    case WM_CTLCOLORSTATIC: {
        const auto context = reinterpret_cast<HDC>(wParam);
        SetBkColor(context, GetSysColor(COLOR_BTNFACE));
        COLORREF ink = GetSysColor(COLOR_BTNTEXT);
        // The status stands in the group box, so this message arrives by way of groupBoxProcedure,
        // with lParam still naming the label.
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == Status) {
            // As designed on a light window; lightened enough to read on a dark one.
            ink = readableOn(statusColour_, GetSysColor(COLOR_BTNFACE));
        }
        SetTextColor(context, ink);
        // The brush fills the background behind the text. It belongs to the system, so nobody has
        // to delete it.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // The type is tested first because for a menu item hwndItem holds a menu handle, not a
        // window. Each drawer is checked for existence, as this message may come while the
        // controls are still being made.
        if (item.CtlType == ODT_MENU && PopupMenu)
            PopupMenu->drawHeader(item);
        else if (item.CtlType == ODT_LISTBOX && serverList_)
            serverList_->draw(item);
        else if (pictureButtons_ && pictureButtons_->holds(item.hwndItem))
            pictureButtons_->draw(item);
        return TRUE;
    }
    case WM_MEASUREITEM: {
        auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item.CtlType == ODT_MENU)
            PopupMenu->measureHeader(item);
        else
            item.itemHeight = static_cast<UINT>(scale_(ServerListBox::kItemHeight));
        return TRUE;
    }
    case WM_INITMENUPOPUP:
        // Other menus, such as the system menu, send this message too. The options menu takes its
        // state from the logic each time it is about to open, so its items follow the present
        // settings.
        if (reinterpret_cast<HMENU>(wParam) == PopupMenu->handle()) {
            window::OptionsMenuState state;
            guard([&] { state = logic_->PopupMenuPopup(); });
            PopupMenu->PopupMenuPopup(state);
        }
        return 0;
    case WM_TIMER:
        for (const window::Timer timer : window::kTimers) {
            if (wParam == timerId(timer)) {
                // A Win32 timer repeats, but the logic expects one tick for each schedule() call.
                // It is stopped before the logic hears of it, so that the logic can schedule the
                // same timer again from its handler; stopping it afterwards would cancel that new
                // one.
                KillTimer(window_, wParam);
                guard([&] { logic_->timerElapsed(timer); });
            }
        }
        return 0;
    case WindowThreadQueue::kMessage:
        runPosted();
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            // Remembered because Windows does not restore the focus to a child of a plain window
            // when it is activated again.
            focusBeforeDeactivation_ = GetFocus();
            return 0;
        }
        // A non-zero high word means the window is minimised, so there is nothing to focus yet.
        // The IsChild test below covers a remembered handle that no longer belongs to this window;
        // the list takes the focus instead.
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
    case WM_DESTROY: {
        // Every way the window goes (its close box, Play, the session's end)
        // ends here: the probe and any clearing stop first, then the state is saved.
        logic_->FormClose();
        for (const window::Timer timer : window::kTimers)
            KillTimer(window_, timerId(timer));
        // The child controls still exist during WM_DESTROY, so the logic can still use the view
        // while it saves. The timers are gone by now and cannot tick into a logic that is
        // finishing.
        guard([&] { logic_->FormDestroy(); });
        posted_.detach();
        HWND gone = window_;
        // Cleared before the hook runs, so that the hook, the destructor and closeWindow all see
        // that the window is gone. Clearing the user data then parts the window from this object
        // for the messages that still follow, such as WM_NCDESTROY.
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

LRESULT CALLBACK TMainForm::groupBoxProcedure(HWND groupBox, UINT message, WPARAM wParam, LPARAM lParam,
                                              UINT_PTR, DWORD_PTR self)
{
    // The group box holds controls: what they tell their parent goes to the window.
    switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_DRAWITEM: {
        // window_ is null once the main window has handled WM_DESTROY, while the group box and its
        // controls are still being taken down; their messages are then answered with 0.
        HWND window = reinterpret_cast<TMainForm*>(self)->window_;
        return window ? SendMessageW(window, message, wParam, lParam) : 0;
    }
    // A group box does not fill its own inside, and the window leaves its children's area out when
    // it paints, so without this old pixels would stay behind the labels. Returning 1 says the
    // background is done.
    case WM_ERASEBKGND: {
        RECT area{};
        GetClientRect(groupBox, &area);
        FillRect(reinterpret_cast<HDC>(wParam), &area, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_NCDESTROY:
        // A subclass has to be removed before its window is gone. The message still goes on to the
        // group box's own procedure below.
        RemoveWindowSubclass(groupBox, groupBoxProcedure, kGroupBoxSubclass);
        break;
    default:
        break;
    }
    return DefSubclassProc(groupBox, message, wParam, lParam);
}

void TMainForm::command(int id, int notification)
{
    // The clearing commands are a group of menu identifiers that OptionsMenu recognises itself, so
    // they are tried before the single commands. Controls and menu items share the switch because
    // both arrive as WM_COMMAND.
    if (const auto clear = OptionsMenu::clearCommandOf(id)) {
        guard([&] { logic_->clearCommand(*clear); });
        return;
    }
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
        guard([&] { logic_->playbtnClick(); });
        return;
    case optbtn:
        optbtnClick();
        return;
    case downbtn:
        guard([&] { logic_->downbtnClick(); });
        return;
    case CheckEveryServer:
        // A menu item carries no new value, so the present setting is read and turned round: off
        // becomes on, and the next choice turns it off again. The item below works the same way.
        guard([&] { logic_->setCheckEveryServer(!logic_->checkEveryServer()); });
        return;
    case ClearCacheOnSwitch:
        guard([&] { logic_->setClearCacheOnSwitch(!logic_->clearCacheOnSwitch()); });
        return;
    case RestoreWtf:
        guard([&] { logic_->restoreWtf(); });
        return;
    case ClientPlaces:
        guard([&] { logic_->clientPlacesCommand(); });
        return;
    case ImportServers:
        guard([&] { logic_->importCommand(); });
        return;
    case ExportServers:
        guard([&] { logic_->exportCommand(); });
        return;
    default:
        return;
    }
}

void TMainForm::optbtnClick()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    PopupMenu->openAt(cursor);
}

void TMainForm::runPosted()
{
    // An item may close the window. With three items taken and the second closing it, the third is
    // dropped, since its work would find no window.
    for (auto& item : posted_.take()) {
        if (!window_)
            return;
        guard(item);
    }
}

// Shortens the text to the label's present client width, measuring each attempt on the label. Call
// it again when the text changes, as the result is a fixed string.
std::wstring TMainForm::MinimizeCaption(const std::wstring& text, HWND label)
{
    RECT area{};
    GetClientRect(label, &area);
    return window::MinimizeCaption(text, std::wstring(L"..."),
                                   [label, width = area.right - area.left](const std::wstring& shown) {
                                       return textExtent(label, shown).cx <= width;
                                   });
}

void TMainForm::showServerNames(window::ServerNames names)
{
    // The list keeps the shared names and makes text only of the rows it draws.
    serverList_->setServerNames(std::move(names));
}

void TMainForm::selectRow(int row)
{
    serverList_->selectRow(row);
}

int TMainForm::selectedRow() const
{
    return serverList_->selectedRow();
}

void TMainForm::showDetails(const window::Details& details)
{
    // Only the address is shortened; the other values are handed to their labels whole.
    HWND address = control(wowadresa);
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
    // The tooltip keeps the full path that the label may have shortened, with the client on a
    // second line when there is one.
    tooltips_->set(label, client.empty() ? shown : shown + L"\n" + wideOf(client));
}

void TMainForm::showStatus(const std::string& caption, window::Rgb colour)
{
    // Stored before the label is touched, because WM_CTLCOLORSTATIC reads it when the label
    // paints.
    statusColour_ = colour;
    setLabelText(control(Status), wideOf(caption), true);
    // Needed when the colour changes and the caption does not: the label must still be painted
    // anew.
    InvalidateRect(control(Status), nullptr, TRUE);
}

void TMainForm::showStatusDetails(const std::string& latency, const std::string& reason)
{
    // The connect's duration beside the status; it, or why the server is
    // offline, in the status's tooltip.
    SetWindowTextW(control(MainControl::latency), wideOf(latency).c_str());
    tooltips_->set(control(Status), wideOf(latency.empty() ? reason : latency));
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
    // Read before the button is disabled, since disabling it can take the focus away and the
    // answer would be lost.
    const bool hadFocus = GetFocus() == button;
    EnableWindow(button, enabled);
    // A disabled button gives the focus to the list rather than to nothing.
    if (hadFocus && !enabled)
        serverList_->focusQuietly(control(ServerList));
}

void TMainForm::schedule(window::Timer timer, std::chrono::milliseconds after)
{
    // A delay of zero or less stops the timer. Scheduling a running timer replaces its remaining
    // wait, as SetTimer reuses the identifier, so at most one tick is pending for each timer.
    if (after.count() <= 0)
        KillTimer(window_, timerId(timer));
    else
        SetTimer(window_, timerId(timer), static_cast<UINT>(after.count()), nullptr);
}

void TMainForm::showPlayToolTip(const std::string& text)
{
    tooltips_->set(control(playbtn), wideOf(text));
}

// Lays the window out for the open or closed panel: the captions and details first, then the group
// box, Play, the group box's shape and the window's height. It can be repeated with the same
// value, because each size and place is computed anew and not from the last one.
void TMainForm::showDetailPanel(bool expanded)
{
    HWND toggle = control(downbtn);
    SetWindowTextW(toggle, shownWide(expanded ? "Hide details" : "Show details").c_str());
    // The picture depends on whether the details are open, so the button is drawn again along with
    // its new name.
    InvalidateRect(toggle, nullptr, FALSE);
    for (const int id : kDetailControls)
        ShowWindow(control(id), expanded ? SW_SHOWNA : SW_HIDE);
    const RECT group = scale_.rect(8, 216, 281, expanded ? 168 : 41);
    SetWindowPos(control(GroupBox1), nullptr, 0, 0, group.right - group.left, group.bottom - group.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(control(playbtn), nullptr, scale_(101), scale_(expanded ? 370 : 262), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Play stands over the group box's lower edge, as it comes after it; the
    // group box leaves Play's place out, for drawing and for the mouse.
    const RECT play = scale_.rect(101, expanded ? 370 : 262, 89, 25);
    HRGN shape = CreateRectRgn(0, 0, group.right - group.left, group.bottom - group.top);
    // The region counts from the group box's corner. Unscaled and expanded, the box covers 216 to
    // 384 and Play starts at 370, so the hole runs from 93 to 182 across and from 154 to 168 down.
    // Collapsed, the box ends at 257 and Play starts at 262, so the hole lies outside the box and
    // nothing is cut.
    HRGN hole = CreateRectRgn(play.left - group.left, play.top - group.top, play.right - group.left,
                              play.bottom - group.top);
    CombineRgn(shape, shape, hole, RGN_DIFF);
    DeleteObject(hole);
    SetWindowRgn(control(GroupBox1), shape, TRUE);  // the window owns the region now
    const SIZE outer = windowSizeFor(kWindowStyle, WS_EX_CONTROLPARENT, scale_(kClientWidth),
                                     scale_(expanded ? kExpandedHeight : kCollapsedHeight));
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Erases the whole client area, so that the strips the group box and Play have left are filled
    // again.
    InvalidateRect(window_, nullptr, TRUE);
}

void TMainForm::showServerMark(int row, const window::ServerMark& mark)
{
    serverList_->setMark(row, mark);
}

std::pair<int, int> TMainForm::visibleRows() const
{
    return serverList_->visibleRows();
}

window::MessageAnswer TMainForm::showMessage(const window::Message& message)
{
    return dialogs().showMessage(window_, message);
}

std::optional<std::string> TMainForm::pickExecutable(const std::string& offered)
{
    return OpenDialog.execute(window_, offered);
}

void TMainForm::showGameFolders(const std::vector<std::string>& folders)
{
    // The folders replace the earlier ones and are kept, because askServer hands the same list to
    // the server dialog.
    gameFolders_.clear();
    for (const std::string& folder : folders)
        gameFolders_.push_back(wideOf(folder));
    OpenDialog.setPlaces(gameFolders_);
}

std::optional<settings::TWoWServer> TMainForm::askServer(window::DialogMode mode,
                                                         const settings::TWoWServer& initial)
{
    TAddForm& form = addForm_();
    // Given before each question, as the folders may have changed since the dialog was last shown.
    form.setGamePlaces(gameFolders_);
    return form.ask(window_, mode, initial);
}

void TMainForm::showClientPlaces(const settings::IniFile& store, const std::string& serverName)
{
    // The form lives only for this call; runModal returns before it is destroyed, so the store
    // needs to last no longer than that.
    TClientPlacesForm check(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE)), window_,
                            store, serverName);
    dialogs().runModal(check);
}

std::optional<std::string> TMainForm::pickServerList(bool forSaving)
{
    return (forSaving ? ExportDialog : ImportDialog).execute(window_);
}

std::optional<std::size_t> TMainForm::askChoice(const window::ListQuestion& question)
{
    return dialogs().askChoice(window_, question);
}

void TMainForm::closeWindow()
{
    // Sent rather than posted: handleMessage leaves WM_CLOSE to the system, which destroys the
    // window before this returns. The caller then goes on with window_ null, while this object and
    // its logic still exist.
    if (window_)
        SendMessageW(window_, WM_CLOSE, 0, 0);
}

}  // namespace kovrel::win32
