#include "folder_clearing.h"

#include "folder_clearing_internal.h"

#include <windows.h>

namespace fs = std::filesystem;

namespace kovrel::maintenance {

namespace {

// The folder as a "\\?\" path, so trees deeper than 260 characters are reached.
std::wstring longPath(const fs::path& folder)
{
    std::wstring path = fs::absolute(folder).wstring();
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    if (path.starts_with(L"\\\\?\\"))
        return path;
    if (path.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

struct Entry {
    std::wstring name;
    DWORD attributes = 0;
};

// The folder's entries with their attributes as the listing gives them: a link
// or junction shows as a reparse point, never as what it leads to.
bool listFolder(const std::wstring& folder, std::vector<Entry>& entries)
{
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back({name, data.dwFileAttributes});
    } while (FindNextFileW(search, &data));
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    return complete;
}

bool gone()
{
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A link is removed as a link: a folder link or junction with RemoveDirectoryW,
// a file link with DeleteFileW.
bool removeLink(const std::wstring& path, DWORD attributes)
{
    const bool removed =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    return removed || gone();
}

}  // namespace

std::optional<fs::path> firstPresentFolder(const std::vector<fs::path>& candidates)
{
    for (const auto& candidate : candidates) {
        std::error_code ec;
        if (fs::is_directory(candidate, ec))
            return candidate;
    }
    return std::nullopt;
}

ClearResult clearFolderContents(const fs::path& folder, const Progress& progress)
{
    ClearResult result;
    struct Frame {
        std::wstring path;
        std::vector<Entry> entries;
        std::size_t next = 0;
    };
    std::vector<Frame> frames(1);
    frames.back().path = longPath(folder);
    if (!listFolder(frames.back().path, frames.back().entries)) {
        result.failed = true;
        return result;
    }
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.next == top.entries.size()) {
            const std::wstring done = top.path;
            frames.pop_back();
            if (!frames.empty() && !RemoveDirectoryW(done.c_str()) && !gone())
                result.failed = true;
        } else {
            const Entry entry = top.entries[top.next++];
            const std::wstring path = top.path + L"\\" + entry.name;
            if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                if (!removeLink(path, entry.attributes))
                    result.failed = true;
            } else if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (entry.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) {
                    result.failed = true;  // not entered, and a folder cannot go as a file
                } else {
                    runBeforeEnterHook(fs::path(path));
                    // Looked at again just before entering: a folder swapped for a
                    // link meanwhile is removed as a link, never followed.
                    const DWORD now = GetFileAttributesW(path.c_str());
                    Frame child;
                    child.path = path;
                    if (now == INVALID_FILE_ATTRIBUTES) {
                        if (!gone())
                            result.failed = true;
                    } else if ((now & FILE_ATTRIBUTE_REPARSE_POINT) || !(now & FILE_ATTRIBUTE_DIRECTORY)) {
                        if (!removeLink(path, now))
                            result.failed = true;
                    } else if (listFolder(path, child.entries)) {
                        frames.push_back(std::move(child));
                        continue;
                    } else {
                        result.failed = true;
                    }
                }
            } else if (!DeleteFileW(path.c_str()) && !gone()) {
                result.failed = true;  // in use, or read-only
            }
        }
        if (progress && !progress()) {
            result.cancelled = true;
            break;
        }
    }
    return result;
}

}  // namespace kovrel::maintenance
