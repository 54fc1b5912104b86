// The second reference for kovrel.exe's start-up: a window of the same size
// and style holding the same 25 controls, made from kovrel.exe's own table
// of them in the same fonts, with ten rows in the list, and none of Kovrel's
// logic (no settings file, no probe, no search). Kovrel against it is the
// cost of what Kovrel does beyond its controls. With
// KOVREL_EXIT_AFTER_FIRST_PAINT=1 it exits right after the window's first
// WM_PAINT, as kovrel.exe does.
#include "win32/controls.h"
#include "win32/kovrel_main.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool exitAfterFirstPaint = false;

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        if (exitAfterFirstPaint)
            ExitProcess(0);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    using namespace kovrel::win32;
    const char* exitValue = std::getenv("KOVREL_EXIT_AFTER_FIRST_PAINT");
    exitAfterFirstPaint = exitValue && std::strcmp(exitValue, "1") == 0;

    INITCOMMONCONTROLSEX common{sizeof common, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"KovrelControlsWindow";
    RegisterClassW(&windowClass);

    const Scale scale;
    const Font font(L"Arial", 12, EASTEUROPE_CHARSET, false, scale);
    const Font bold(L"Arial", 12, EASTEUROPE_CHARSET, true, scale);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    const SIZE size = windowSizeFor(style, WS_EX_CONTROLPARENT, scale(297), scale(400));
    HWND window =
        CreateWindowExW(WS_EX_CONTROLPARENT, windowClass.lpszClassName, L"Controls", style, CW_USEDEFAULT,
                        CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr, instance, nullptr);
    const std::vector<HWND> controls =
        makeControls(window, TMainForm::controls(), font.handle(), bold.handle(), scale);
    for (int row = 0; row < 10; ++row) {
        const std::wstring name = L"Server " + std::to_wstring(row);
        SendMessageW(controls.front(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
