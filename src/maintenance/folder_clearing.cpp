/*
 * Holds one hook for the whole process: setting replaces the previous one, and running does
 * nothing while the hook is empty.
 */
#include "folder_clearing.h"

#include "folder_clearing_internal.h"

namespace fs = std::filesystem;

namespace kovrel::maintenance {

namespace {

std::function<void(const fs::path&)> beforeEnterHook;

}  // namespace

void setBeforeEnterHook(std::function<void(const fs::path&)> hook)
{
    beforeEnterHook = std::move(hook);
}

void runBeforeEnterHook(const fs::path& folder)
{
    if (beforeEnterHook)
        beforeEnterHook(folder);
}

}  // namespace kovrel::maintenance
