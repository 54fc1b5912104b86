// Work posted to the window's thread from other threads (the probes' and the
// clearing's workers): queued, and run when the window's message arrives.
#pragma once

#include "window/view.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kovrel::win32 {

class WindowThreadQueue {
public:
    // Posted to the window when work is waiting.
    static constexpr UINT kMessage = WM_APP + 1;

    // Work posted from now on goes to this window.
    void attach(HWND window);
    // The window is going: work waiting and work posted later are dropped.
    void detach();
    // Posts work from any thread; it runs in the order posted.
    window::PostToWindow poster() const;
    // The work waiting, taken off the queue (on the window's thread, for kMessage).
    std::vector<std::function<void()>> take();

private:
    struct Shared {
        std::mutex mutex;
        HWND window = nullptr;  // none once the window is gone
        std::vector<std::function<void()>> work;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace kovrel::win32
