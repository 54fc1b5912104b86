/*
 * Windows side of copying a folder tree: it lists one folder at a time, copies single files and
 * makes folders, while the walk that joins these steps is called from the snapshot code. Failures
 * come back as an empty optional or false, with the system's reason in the caller's error string.
 * Links are refused throughout, so a tree holding one cannot be copied. Each file is flushed as it
 * is copied, which leaves the final sync with nothing to do.
 */
#include "tree_copy.h"

#include "file_calls_win.h"
#include "text/system_message.h"

#include <utility>

#include <windows.h>

namespace fs = std::filesystem;

namespace kovrel::maintenance::detail {

using text::systemMessage;

namespace {

std::string lastError()
{
    return systemMessage(GetLastError());
}

}  // namespace

TreeReader::TreeReader(const fs::path&) {}

std::optional<std::vector<ListedEntry>> TreeReader::list(const fs::path& folder, std::string& error) const
{
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW((longPath(folder) + L"\\*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        error = lastError();
        return std::nullopt;
    }
    std::vector<ListedEntry> entries;
    // The first search call has already filled in an entry, so the body runs before the next one
    // is asked for.
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        ListedEntry listed{fs::path(name), EntryKind::File, 0, {}};
        const DWORD attributes = found.dwFileAttributes;
        // Tested before the directory bit, because a junction carries both and would otherwise be
        // listed as a folder.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A junction, a link or a mounted volume: Windows cannot make
            // one again without a privilege, so it is not kept and not cleared.
            listed.kind = EntryKind::Unsupported;
            listed.why = "a link or junction cannot be kept in a snapshot on Windows";
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Only folders are skipped for being hidden or system; a hidden file is still listed
            // as a file.
            listed.kind = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) ? EntryKind::Skipped
                                                                                         : EntryKind::Folder;
        } else {
            // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301.
            listed.size = (static_cast<std::uintmax_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        }
        entries.push_back(std::move(listed));
    } while (FindNextFileW(search, &found));
    // Read before FindClose, which may replace it. Any code but "no more files" means the listing
    // broke off, and a partial list must not pass for a whole one.
    const DWORD ended = GetLastError();
    FindClose(search);
    if (ended != ERROR_NO_MORE_FILES) {
        error = systemMessage(ended);
        return std::nullopt;
    }
    return entries;
}

std::optional<std::uintmax_t> copyFile(const fs::path& from, const fs::path& to, std::string& error)
{
    // Opens a link itself rather than its target, so the attribute check below sees a file swapped
    // for a link since it was listed.
    const Handle in(CreateFileW(
        longPath(from).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!in.valid() || !GetFileInformationByHandleEx(in.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
        error = lastError();
        return std::nullopt;
    }
    if (tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
        error = "not a regular file any more";
        return std::nullopt;
    }
    const DWORD kept = tag.FileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM);
    // CREATE_NEW fails when the name exists, so a file already there is never overwritten.
    const Handle out(CreateFileW(longPath(to).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.valid()) {
        error = lastError();
        return std::nullopt;
    }
    std::uintmax_t copied = 0;
    // One buffer per thread, kept off the stack.
    static thread_local char buffer[64 * 1024];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(in.get(), buffer, sizeof buffer, &read, nullptr)) {
            error = lastError();
            return std::nullopt;
        }
        // A successful read of zero bytes is the end of the file. An empty file therefore returns
        // 0, which is distinct from the empty optional of a failure.
        if (read == 0)
            break;
        DWORD written = 0;
        if (!WriteFile(out.get(), buffer, read, &written, nullptr) || written != read) {
            error = lastError();
            return std::nullopt;
        }
        copied += read;
    }
    // Set after the last write, since writing would move the modified time again. A failure here
    // does not fail the copy.
    FILETIME created{}, accessed{}, modified{};
    if (GetFileTime(in.get(), &created, &accessed, &modified))
        SetFileTime(out.get(), &created, &accessed, &modified);
    if (!FlushFileBuffers(out.get())) {
        error = lastError();
        return std::nullopt;
    }
    if (kept != 0)
        SetFileAttributesW(longPath(to).c_str(), kept);
    return copied;
}

std::optional<std::string> readLink(const fs::path&, std::string& error)
{
    error = "a link cannot be kept in a snapshot on Windows";
    return std::nullopt;
}

bool makeLink(const std::string&, const fs::path&, std::string& error)
{
    error = "a link cannot be made again on Windows";
    return false;
}

bool makeFolder(const fs::path& folder, bool mayExist, std::string& error)
{
    const std::wstring path = longPath(folder);
    if (CreateDirectoryW(path.c_str(), nullptr))
        return true;
    // Saved before the attributes are queried, as that call can replace it.
    const DWORD failure = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // An existing name passes only if it is a real folder, not a file or junction. Snapshots pass
    // mayExist as false, so a taken name fails and the next one, such as "name (2)", is tried.
    if (failure == ERROR_ALREADY_EXISTS && mayExist && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    error = systemMessage(failure);
    return false;
}

// Each file was flushed as it was written.
bool syncTree(const fs::path&, std::string&)
{
    return true;
}

}  // namespace kovrel::maintenance::detail
