#include "modal_loop.h"

namespace kovrel::win32 {

void runModalLoop(HWND owner, HWND dialog, const std::function<void()>& show,
                  const std::function<bool()>& ended, const std::function<void()>& endForQuit)
{
    if (owner && IsWindowEnabled(owner))
        EnableWindow(owner, FALSE);
    show();
    MSG message;
    while (!ended()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0)
                PostQuitMessage(static_cast<int>(message.wParam));
            endForQuit();
            break;
        }
        if (!IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (owner)
        SetActiveWindow(owner);
}

}  // namespace kovrel::win32
