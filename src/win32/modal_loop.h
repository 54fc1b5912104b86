// The message loop of a modal dialog of the program's own (the server dialog,
// the check window): its owner takes no input while it runs.
#pragma once

#include <functional>

#include <windows.h>

namespace kovrel::win32 {

// The window styles of such a dialog: a fixed modal frame, its controls
// reached with the keyboard.
constexpr DWORD kModalDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
constexpr DWORD kModalDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// Disables the owner, shows the dialog (show), then runs the messages until
// ended() says so, and makes the owner active again. When the program is
// asked to end meanwhile, endForQuit() ends the dialog and the request goes on
// to the program's own loop.
void runModalLoop(HWND owner, HWND dialog, const std::function<void()>& show,
                  const std::function<bool()>& ended, const std::function<void()>& endForQuit);

}  // namespace kovrel::win32
