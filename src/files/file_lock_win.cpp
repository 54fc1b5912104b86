#include "file_lock.h"

#include "file_replace_internal.h"

#include <cwchar>
#include <string>
#include <system_error>

#include <windows.h>

namespace fs = std::filesystem;

namespace kovrel::files {

namespace {

// A mutex named after the file's full path, letter case folded: every Kovrel
// of this session that changes the file opens the same one. The path is the
// system's final one of the file's folder, with the file's name: the file
// itself is never opened for it, since another Kovrel's replacement renames
// the old file away, and a name read through a handle opened just before would
// then be that of the old file, a lock of its own. A link is followed by
// reading it, for the same reason.
std::wstring mutexName(const fs::path& file)
{
    std::error_code ec;
    fs::path at = fs::absolute(file, ec);
    if (ec)
        at = file;
    for (int depth = 0; depth < 16 && fs::is_symlink(fs::symlink_status(at, ec)); ++depth) {
        const fs::path next = fs::read_symlink(at, ec);
        if (ec)
            break;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    std::wstring text = (resolveTarget(at.parent_path()) / at.filename()).native();
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    // FNV-1a of the path: names may not hold '\\' and are limited in length.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const wchar_t c : text) {
        hash ^= static_cast<std::uint64_t>(c);
        hash *= 1099511628211ULL;
    }
    wchar_t name[64];
    std::swprintf(name, 64, L"Local\\kovrel-settings-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

}  // namespace

ChangeLock::ChangeLock(const fs::path& file, std::chrono::milliseconds limit)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName(file).c_str());
    if (!mutex)
        return;  // no lock to be had: go on without one
    const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(limit.count()));
    // WAIT_ABANDONED: the process that held it ended; the lock is ours now.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        handle_ = reinterpret_cast<std::intptr_t>(mutex);
        return;
    }
    CloseHandle(mutex);
    if (waited == WAIT_TIMEOUT)
        throw std::system_error(lockHeldElsewhere(), "lock");
}

ChangeLock::~ChangeLock()
{
    if (handle_ == -1)
        return;
    HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

}  // namespace kovrel::files
