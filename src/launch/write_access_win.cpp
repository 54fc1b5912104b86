#include "write_access.h"

#include "files/file_replace.h"

#include <string>
#include <system_error>

#include <windows.h>

namespace fs = std::filesystem;

namespace kovrel::launch {

void checkWriteAccess(const fs::path& file)
{
    files::checkWritable(file);
    const auto refuse = [](DWORD error) {
        throw std::system_error(static_cast<int>(error), std::system_category(), "open");
    };
    if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // Every sharing mode: another program holding the file open is the
        // write's own concern (it waits and names it), not a lack of rights.
        HANDLE handle =
            CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (const DWORD error = GetLastError(); error != ERROR_SHARING_VIOLATION)
                refuse(error);
            return;
        }
        CloseHandle(handle);
        return;
    }
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(L".");
    const fs::path probe = folder / (L".kovrel-write-test-" + std::to_wstring(GetCurrentProcessId()));
    HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // One left by a Kovrel of the same number that was killed says the folder takes files.
        if (const DWORD error = GetLastError(); error != ERROR_FILE_EXISTS)
            refuse(error);
        return;
    }
    CloseHandle(handle);
}

}  // namespace kovrel::launch
