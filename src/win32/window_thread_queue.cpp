#include "window_thread_queue.h"

namespace kovrel::win32 {

void WindowThreadQueue::attach(HWND window)
{
    const std::lock_guard lock(shared_->mutex);
    shared_->window = window;
}

void WindowThreadQueue::detach()
{
    const std::lock_guard lock(shared_->mutex);
    shared_->window = nullptr;
    shared_->work.clear();
}

window::PostToWindow WindowThreadQueue::poster() const
{
    // The queue is shared with the posters, so a worker that posts while the
    // window goes finds it detached rather than gone.
    return [shared = shared_](std::function<void()> work) {
        const std::lock_guard lock(shared->mutex);
        if (!shared->window)
            return;
        shared->work.push_back(std::move(work));
        PostMessageW(shared->window, kMessage, 0, 0);
    };
}

std::vector<std::function<void()>> WindowThreadQueue::take()
{
    std::vector<std::function<void()>> work;
    const std::lock_guard lock(shared_->mutex);
    work.swap(shared_->work);
    return work;
}

}  // namespace kovrel::win32
