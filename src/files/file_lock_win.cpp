#include "file_lock.h"

#include "file_replace_internal.h"
#include "text/hash.h"
#include "text/wide_buffer_win.h"

#include <cwchar>
#include <string>
#include <system_error>

#include <windows.h>

namespace fs = std::filesystem;

namespace kovrel::files {

namespace {

// A path without the "\\?\" prefix of the extended form, which the
// library's path calls do not understand ("\\?\Z:\x" made absolute
// reads "Z:\?\Z:\x").
std::wstring withoutExtendedPrefix(std::wstring path)
{
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return L"\\\\" + path.substr(8);
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\??\\"))
        return path.substr(4);
    return path;
}

using text::filledWide;

}  // namespace

std::wstring canonicalLockPath(const fs::path& file)
{
    // Full, without the extended prefix, whatever spelling reached here.
    const std::wstring given = withoutExtendedPrefix(file.native());
    std::wstring full = filledWide(
        [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(given.c_str(), size, buffer, nullptr); });
    if (full.empty())
        full = given;
    fs::path at = full;
    std::error_code ec;
    for (int depth = 0; depth < 16 && fs::is_symlink(fs::symlink_status(at, ec)); ++depth) {
        const fs::path next = fs::read_symlink(at, ec);
        if (ec)
            break;
        at = next.is_absolute() ? fs::path(withoutExtendedPrefix(next.native())) : at.parent_path() / next;
    }
    // The folder as the system names it at last (links, junctions and short
    // names resolved), in its long form.
    std::wstring folder = withoutExtendedPrefix(resolveTarget(at.parent_path()).native());
    const std::wstring extended =
        folder.starts_with(L"\\\\") ? L"\\\\?\\UNC\\" + folder.substr(2) : L"\\\\?\\" + folder;
    if (std::wstring longForm = filledWide(
            [&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(extended.c_str(), buffer, size); });
        !longForm.empty())
        folder = withoutExtendedPrefix(longForm);
    std::wstring text = (fs::path(folder) / at.filename()).native();
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

namespace {

// A mutex named after the file's canonical path: every Kovrel of this session
// that changes the file opens the same one, whichever spelling of the path it
// was given. The path is the system's final one of the file's folder, with
// the file's name: the file itself is never opened for it, since another
// Kovrel's replacement renames the old file away, and a name read through a
// handle opened just before would then be that of the old file, a lock of its
// own. A link is followed by reading it, for the same reason.
std::wstring mutexName(const fs::path& file)
{
    const std::wstring canonical = canonicalLockPath(file);
    // A hash of the path: names may not hold '\\' and are limited in length.
    const std::uint64_t hash = text::fnv1a64(canonical);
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
