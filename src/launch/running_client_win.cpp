/*
 * Looks for a running process whose image is the game's file, comparing file identities instead of
 * paths. clientRunning takes the game's identity first, then goes through a snapshot of the
 * processes, sorts them out by name and compares the image of those left. A game file that cannot
 * be opened gives false, and a process that cannot be opened is passed over.
 */
#include "running_client.h"

#include <string>

#include <windows.h>

#include <tlhelp32.h>

namespace fs = std::filesystem;

namespace kovrel::launch {

namespace {

// A file index is unique only within its volume, so the serial number belongs to the comparison.
struct FileIdentity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file itself, whatever name reaches it (short names, links, letter case).
bool identityOf(const std::wstring& path, FileIdentity& identity)
{
    // Asking for attributes alone and sharing everything lets this open a file that is in use.
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    // Stays all zero when the query failed, so the identity counts only if the function returns
    // true.
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return known;
}

bool sameName(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

}  // namespace

// The process list names each program's file; only those of the game's file
// name are opened to read their image's full path.
bool clientRunning(const fs::path& gameExecutable)
{
    std::error_code ec;
    const fs::path game = fs::absolute(gameExecutable, ec);
    FileIdentity wanted;
    if (ec || !game.has_filename() || !identityOf(game.wstring(), wanted))
        return false;
    const std::wstring name = game.filename().wstring();
    HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (processes == INVALID_HANDLE_VALUE)
        return false;
    const DWORD self = GetCurrentProcessId();
    bool running = false;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(processes, &entry); more && !running;
         more = Process32NextW(processes, &entry)) {
        if (entry.th32ProcessID == self || !sameName(entry.szExeFile, name))
            continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        std::wstring image(32768, L'\0');
        // Goes in as the buffer's size and comes back as the path's length without the final zero,
        // to which the string is then cut.
        DWORD length = static_cast<DWORD>(image.size());
        if (QueryFullProcessImageNameW(process, 0, image.data(), &length)) {
            image.resize(length);
            FileIdentity found;
            running = identityOf(image, found) && found == wanted;
        }
        CloseHandle(process);
    }
    CloseHandle(processes);
    return running;
}

}  // namespace kovrel::launch
