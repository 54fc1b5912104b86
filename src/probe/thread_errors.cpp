/*
 * Keeps one hook per thread, so setting one never changes what other threads see.
 */
#include "thread_errors.h"

namespace kovrel::probe {

namespace {
thread_local ThreadErrorHook hookOfThisThread;
}

void setThreadErrorHook(ThreadErrorHook hook)
{
    hookOfThisThread = std::move(hook);
}

const ThreadErrorHook& threadErrorHook()
{
    return hookOfThisThread;
}

}  // namespace kovrel::probe
