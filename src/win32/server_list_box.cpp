#include "server_list_box.h"

#include "colours.h"

#include "wide_text.h"
#include "window/colours.h"

#include <commctrl.h>
#include <ole2.h>
#include <oleacc.h>

#include <algorithm>
#include <atomic>
#include <cwchar>

namespace kovrel::win32 {

namespace {

constexpr UINT_PTR kSubclass = 1;

// The system's accessibility calls, loaded when a screen reader first asks,
// so that a start without one loads none of their libraries.
struct AccessibilityCalls {
    HRESULT(WINAPI* initialise)(LPVOID, DWORD) = nullptr;
    HRESULT(WINAPI* standardObject)(HWND, LONG, REFIID, void**) = nullptr;
    LRESULT(WINAPI* resultFromObject)(REFIID, WPARAM, LPUNKNOWN) = nullptr;
    BSTR(WINAPI* allocString)(const OLECHAR*, UINT) = nullptr;

    static const AccessibilityCalls* get()
    {
        static const AccessibilityCalls calls = [] {
            AccessibilityCalls loaded;
            HMODULE ole = LoadLibraryW(L"ole32.dll");
            HMODULE oleaut = LoadLibraryW(L"oleaut32.dll");
            HMODULE oleacc = LoadLibraryW(L"oleacc.dll");
            if (!ole || !oleaut || !oleacc)
                return loaded;
            loaded.initialise = reinterpret_cast<decltype(initialise)>(
                reinterpret_cast<void*>(GetProcAddress(ole, "CoInitializeEx")));
            loaded.standardObject = reinterpret_cast<decltype(standardObject)>(
                reinterpret_cast<void*>(GetProcAddress(oleacc, "CreateStdAccessibleObject")));
            loaded.resultFromObject = reinterpret_cast<decltype(resultFromObject)>(
                reinterpret_cast<void*>(GetProcAddress(oleacc, "LresultFromObject")));
            loaded.allocString = reinterpret_cast<decltype(allocString)>(
                reinterpret_cast<void*>(GetProcAddress(oleaut, "SysAllocStringLen")));
            return loaded;
        }();
        const bool complete =
            calls.initialise && calls.standardObject && calls.resultFromObject && calls.allocString;
        return complete ? &calls : nullptr;
    }
};

// What a screen reader asks of the list: everything as the system's own list
// box object answers it, but the rows' names. That object reads them as the
// list box's strings, which it only marshals for a list box that keeps them;
// here they are asked of the list on its own thread, which answers from the names.
class ListAccessible final : public IAccessible {
public:
    ListAccessible(HWND list, IAccessible* standard, const AccessibilityCalls& calls)
        : list_(list), standard_(standard), calls_(calls)
    {
    }
    ListAccessible(const ListAccessible&) = delete;
    ListAccessible& operator=(const ListAccessible&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override
    {
        return standard_->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argument) override
    {
        return standard_->Invoke(member, id, locale, flags, parameters, result, exception, argument);
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        if (child.vt != VT_I4 || child.lVal == CHILDID_SELF)
            return standard_->get_accName(child, name);
        if (!name)
            return E_POINTER;
        *name = nullptr;
        // Rows are children 1 to the count.
        const auto row = static_cast<WPARAM>(child.lVal - 1);
        const LRESULT length = IsWindow(list_) ? SendMessageW(list_, LB_GETTEXTLEN, row, 0) : LB_ERR;
        if (length < 0)
            return E_INVALIDARG;
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(list_, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
        *name = calls_.allocString(text.c_str(), static_cast<UINT>(length));
        return *name ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
    {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override
    {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        return standard_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override
    {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
    {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override
    {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override
    {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return standard_->put_accValue(child, value);
    }

private:
    ~ListAccessible() { standard_->Release(); }

    HWND list_;
    IAccessible* standard_;  // owned: released with this object
    const AccessibilityCalls& calls_;
    std::atomic<ULONG> references_{1};
};

// The list's accessible object for WM_GETOBJECT; 0 leaves the answer to the system.
LRESULT accessibleObjectOf(HWND list, WPARAM flags)
{
    const AccessibilityCalls* calls = AccessibilityCalls::get();
    if (!calls)
        return 0;
    // The object is handed over through COM, on the window's thread.
    calls->initialise(nullptr, COINIT_APARTMENTTHREADED);
    IAccessible* standard = nullptr;
    if (FAILED(calls->standardObject(list, OBJID_CLIENT, __uuidof(IAccessible),
                                     reinterpret_cast<void**>(&standard))) ||
        !standard)
        return 0;
    auto* accessible = new ListAccessible(list, standard, *calls);
    const LRESULT result = calls->resultFromObject(__uuidof(IAccessible), flags, accessible);
    accessible->Release();
    return result > 0 ? result : 0;
}

}  // namespace

ServerListBox::ServerListBox(HWND list, const Scale& scale, Tooltips& tooltips, ServerListEvents events)
    : list_(list), scale_(scale), tooltips_(tooltips), events_(std::move(events))
{
    SendMessageW(list_, LB_SETITEMHEIGHT, 0, itemHeight());
    SetWindowSubclass(list_, listProcedure, kSubclass, reinterpret_cast<DWORD_PTR>(this));
}

ServerListBox::~ServerListBox()
{
    if (IsWindow(list_))
        RemoveWindowSubclass(list_, listProcedure, kSubclass);
}

void ServerListBox::setServerNames(window::ServerNames names)
{
    names_ = std::move(names);
    marks_.clear();
    tipRow_ = -1;
    // The list box keeps only the count; every row is drawn from the names.
    // Emptied first, so that a list filled anew starts at its top.
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    SendMessageW(list_, LB_SETCOUNT, names_->size(), 0);
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
}

void ServerListBox::selectRow(int row)
{
    SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

std::pair<int, int> ServerListBox::visibleRows() const
{
    const auto count = static_cast<int>(SendMessageW(list_, LB_GETCOUNT, 0, 0));
    const auto top = static_cast<int>(SendMessageW(list_, LB_GETTOPINDEX, 0, 0));
    const auto height = static_cast<int>(SendMessageW(list_, LB_GETITEMHEIGHT, 0, 0));
    RECT area{};
    if (count <= 0 || top < 0 || height <= 0 || !GetClientRect(list_, &area))
        return {0, -1};
    const int rows = (area.bottom - area.top + height - 1) / height;
    return {top, std::min(count - 1, top + std::max(rows, 1) - 1)};
}

int ServerListBox::selectedRow() const
{
    return static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0));
}

void ServerListBox::setMark(int row, const window::ServerMark& mark)
{
    if (row < 0 || static_cast<std::size_t>(row) >= names_->size())
        return;
    // Kept only once a row has a mark: a long list costs nothing while unchecked.
    if (marks_.size() < names_->size())
        marks_.resize(names_->size());
    marks_[static_cast<std::size_t>(row)] = mark;
    if (row == tipRow_)
        tipRow_ = -1;  // the tooltip reads the new mark when the pointer next moves
    RECT item{};
    if (SendMessageW(list_, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) !=
        LB_ERR)
        InvalidateRect(list_, &item, FALSE);
}

window::ServerMark ServerListBox::mark(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < marks_.size() ? marks_[static_cast<std::size_t>(row)]
                                                                     : window::ServerMark{};
}

void ServerListBox::focusQuietly(HWND control)
{
    quietFocus_ = true;
    SetFocus(control);
    quietFocus_ = false;
}

std::optional<std::wstring> ServerListBox::rowText(WPARAM row) const
{
    if (row >= names_->size())
        return std::nullopt;
    return wideOf((*names_)[row]);
}

std::string ServerListBox::rowUtf8(std::size_t row) const
{
    return utf8Of(wideOf((*names_)[row]));
}

LRESULT CALLBACK ServerListBox::listProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                              DWORD_PTR self)
{
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(list, listProcedure, kSubclass);
    return reinterpret_cast<ServerListBox*>(self)->handle(message, wParam, lParam);
}

LRESULT ServerListBox::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LB_GETTEXTLEN:
    case LB_GETTEXT: {
        // The rows' texts come from the names, which the list box does not
        // keep. Asked from another thread (another program's, whose buffer the
        // system sizes for a list box without strings), the list box answers as such.
        if (InSendMessageEx(nullptr) != ISMEX_NOSEND)
            break;
        const auto text = rowText(wParam);
        if (!text || (message == LB_GETTEXT && !lParam))
            return LB_ERR;
        if (message == LB_GETTEXT)
            std::wmemcpy(reinterpret_cast<wchar_t*>(lParam), text->c_str(), text->size() + 1);
        return static_cast<LRESULT>(text->size());
    }
    case WM_GETOBJECT:
        if (static_cast<LONG>(lParam) == OBJID_CLIENT) {
            if (const LRESULT result = accessibleObjectOf(list_, wParam))
                return result;
        }
        break;
    case WM_GETDLGCODE:
        // Enter reaches the list only while the default button is disabled.
        if (lParam && reinterpret_cast<const MSG*>(lParam)->message == WM_KEYDOWN && wParam == VK_RETURN &&
            !(defaultButton_ && IsWindowEnabled(defaultButton_)))
            return DLGC_WANTALLKEYS | DefSubclassProc(list_, message, wParam, lParam);
        break;
    case WM_KEYDOWN:
        // Every key but Tab runs the selection handler before the list acts on it.
        if (wParam != VK_TAB && events_.keyDown)
            events_.keyDown();
        if (wParam == VK_BACK) {
            selectFound(
                typeAhead_.backspace(names_->size(), [this](std::size_t row) { return rowUtf8(row); }));
            return 0;
        }
        break;
    case WM_CHAR:
        typed(static_cast<wchar_t>(wParam));
        return 0;
    case WM_MOUSEMOVE: {
        // The tooltip tells the mark of the row under the pointer ("Online, 12 ms").
        const LRESULT hit = SendMessageW(list_, LB_ITEMFROMPOINT, 0, lParam);
        const int row = HIWORD(hit) ? -1 : static_cast<int>(LOWORD(hit));
        if (row != tipRow_) {
            tipRow_ = row;
            const window::ServerMark shown = mark(row);
            tooltips_.set(list_, shown.state == window::ServerState::Unchecked ? std::wstring()
                                                                               : wideOf(shown.description));
        }
        break;
    }
    case WM_SETFOCUS: {
        const LRESULT result = DefSubclassProc(list_, message, wParam, lParam);
        const auto previous = reinterpret_cast<HWND>(wParam);
        if (!quietFocus_ && events_.focusEntered)
            events_.focusEntered(previous && IsChild(GetAncestor(list_, GA_ROOT), previous));
        return result;
    }
    default:
        break;
    }
    return DefSubclassProc(list_, message, wParam, lParam);
}

void ServerListBox::typed(wchar_t character)
{
    if (character < L' ' || (character >= 0xD800 && character <= 0xDFFF))
        return;
    selectFound(typeAhead_.type(utf8Of(std::wstring(1, character)), names_->size(),
                                [this](std::size_t row) { return rowUtf8(row); }));
}

void ServerListBox::selectFound(std::optional<int> row)
{
    if (!row)
        return;
    selectRow(*row);
    // A found entry is reported as a click, even when the selection stays.
    if (events_.click)
        events_.click();
}

void ServerListBox::draw(const DRAWITEMSTRUCT& item) const
{
    const auto text = rowText(item.itemID);
    if (!text)
        return;
    HDC context = item.hDC;
    const bool selected = item.itemState & ODS_SELECTED;
    FillRect(context, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetBkMode(context, TRANSPARENT);
    SetTextColor(context, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT textArea = item.rcItem;
    textArea.left += scale_(2);
    const window::ServerMark shown = mark(static_cast<int>(item.itemID));
    if (shown.state != window::ServerState::Unchecked) {
        // The mark at the row's end: a dot in the status colour, the latency beside it.
        RECT latencyArea = item.rcItem;
        latencyArea.right -= scale_(3);
        SIZE extent{};
        const std::wstring shownLatency = wideOf(shown.latency);
        GetTextExtentPoint32W(context, shownLatency.c_str(), static_cast<int>(shownLatency.size()), &extent);
        DrawTextW(context, shownLatency.c_str(), -1, &latencyArea,
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        const int dot = scale_(7);
        const int right = latencyArea.right - extent.cx - (extent.cx ? scale_(4) : 0);
        const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - dot) / 2;
        const COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        HBRUSH brush = CreateSolidBrush(readableOn(shown.colour, background));
        HGDIOBJ oldBrush = SelectObject(context, brush);
        HGDIOBJ oldPen = SelectObject(context, GetStockObject(NULL_PEN));
        Ellipse(context, right - dot, top, right + 1, top + dot + 1);
        SelectObject(context, oldPen);
        SelectObject(context, oldBrush);
        DeleteObject(brush);
        textArea.right = right - dot - scale_(4);
    }
    DrawTextW(context, text->c_str(), static_cast<int>(text->size()), &textArea,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (item.itemState & ODS_FOCUS)
        DrawFocusRect(context, &item.rcItem);
}

}  // namespace kovrel::win32
