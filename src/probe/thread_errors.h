// Errors raised on a probe's worker thread while it handles its events are
// handed to that thread's hook instead of being shown.
#pragma once

#include <exception>
#include <functional>

namespace kovrel::probe {

using ThreadErrorHook = std::function<void(std::exception_ptr)>;

void setThreadErrorHook(ThreadErrorHook hook);
// The hook of the calling thread; empty on threads that set none.
const ThreadErrorHook& threadErrorHook();

}  // namespace kovrel::probe
