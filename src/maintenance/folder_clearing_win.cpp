/*
 * Empties a folder on Windows with an explicit stack of frames instead of recursion. Each frame
 * owns an open handle, the listing read through it and the index of the next entry. An entry is
 * opened by path, checked to be where the walk expects it, and then deleted through that same
 * handle; a subfolder is pushed as a new frame and deleted when its listing is used up. Failures
 * are recorded and the walk goes on, except when a folder turns out to have moved, which ends it.
 */
#include "folder_clearing.h"

#include "file_calls_win.h"
#include "text/system_message.h"

#include <string>
#include <utility>
#include <vector>

#include <windows.h>

namespace fs = std::filesystem;

namespace kovrel::maintenance {

using detail::Handle;
using detail::longPath;
using text::systemMessage;

namespace {

// A missing parent counts too: the entry went with it, so there is nothing left to remove.
bool vanished(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Where an open handle is on its volume, as the system knows it: each opened
// entry is checked against it (under Wine, a link's handle names its target).
std::wstring nameOf(HANDLE handle)
{
    // Room for the longest path Windows allows, 32767 characters, after the fixed part of the
    // structure.
    std::vector<unsigned char> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    if (!GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(), static_cast<DWORD>(buffer.size())))
        return {};
    const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
    // The length is in bytes and the name has no terminating null: 20 bytes make 10 characters.
    return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
}

// A volume's root already ends in a backslash, so "\" and "Games" give "\Games", while "\Games"
// and "WDB" give "\Games\WDB".
std::wstring child(const std::wstring& folder, const std::wstring& name)
{
    return folder.ends_with(L'\\') ? folder + name : folder + L"\\" + name;
}

// Needed beside nameOf, whose names carry no drive: the same name can exist on two volumes.
DWORD volumeOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(handle, &info) ? info.dwVolumeSerialNumber : 0;
}

bool samePath(const std::wstring& a, const std::wstring& b)
{
    // An empty first name means that nameOf failed, and is treated as a mismatch so that an entry
    // which cannot be checked is kept. The comparison ignores case.
    return !a.empty() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Opens the entry itself, never what a link or junction leads to; delete
// access so that it goes through this very handle.
Handle openEntry(const std::wstring& path, bool folder)
{
    // Listing access is asked for only when the entry was listed as a folder, since listFolder
    // later reads through this handle.
    const DWORD access = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE | (folder ? FILE_LIST_DIRECTORY : 0);
    return Handle(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Marks the entry for deletion; it goes once the handle is closed. Working on the handle rather
// than the path means that a rename in between cannot redirect the deletion.
bool deleteThrough(HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

struct Entry {
    std::wstring name;
    DWORD attributes = 0;
};

// The entries of the folder behind the handle, as the listing gives them: a
// link or junction shows as a reparse point, never as what it leads to.
bool listFolder(HANDLE folder, std::vector<Entry>& entries)
{
    // One buffer per thread, reused by each call: names are copied into entries before the next
    // read overwrites it.
    alignas(LONGLONG) static thread_local unsigned char buffer[64 * 1024];
    // The first read restarts the listing from the beginning; the later ones must use the other
    // class, or they would return the same first batch again.
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(folder, kind, buffer, sizeof buffer))
            return GetLastError() == ERROR_NO_MORE_FILES;
        kind = FileIdBothDirectoryInfo;
        for (std::size_t offset = 0;;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + offset);
            const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                entries.push_back({name, info->FileAttributes});
            if (info->NextEntryOffset == 0)
                break;
            // Records vary in size and are chained by byte offsets from the current one; an offset
            // of 0 marks the last of the batch.
            offset += info->NextEntryOffset;
        }
    }
}

struct Frame {
    Handle handle;
    std::wstring path;  // a "\\?\" path of the folder
    std::wstring name;  // and its name on the volume when it was opened
    std::vector<Entry> entries;
    std::size_t next = 0;
};

// Turns a path of the walk back into the caller's spelling, without the "\\?\" prefix, for
// reports. With the root "\\?\C:\G\WDB", the path "\\?\C:\G\WDB\a\b" becomes the caller's folder
// followed by "a\b"; the root itself gives the folder as it was passed.
fs::path shown(const fs::path& root, const std::wstring& rootPath, const std::wstring& path)
{
    return path.size() > rootPath.size() ? root / fs::path(path.substr(rootPath.size() + 1)) : root;
}

}  // namespace

std::optional<fs::path> firstPresentFolder(const std::vector<fs::path>& candidates)
{
    for (const auto& candidate : candidates) {
        std::error_code ec;
        // Follows links. The error code keeps a missing or unreadable candidate from throwing, so
        // the next one is tried.
        if (fs::is_directory(candidate, ec))
            return candidate;
    }
    return std::nullopt;
}

ClearResult clearFolderContents(const fs::path& folder, const Progress& progress,
                                const BeforeEnter& beforeEnter)
{
    ClearResult result;
    std::vector<Frame> frames(1);
    // The cleared folder itself may be a link (the screenshots on another disk): followed.
    Frame& root = frames.back();
    root.path = longPath(folder);
    // No delete access is asked for, as this folder stays, and the reparse point flag is left out
    // so that a link is followed here, unlike in openEntry.
    root.handle =
        Handle(CreateFileW(root.path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!root.handle.valid() || (root.name = nameOf(root.handle.get())).empty() ||
        !listFolder(root.handle.get(), root.entries)) {
        result.fail(folder, systemMessage(GetLastError()));
        return result;
    }
    // A copy, because pushing a frame may move the vector's storage and leave the reference root
    // dangling.
    const std::wstring rootPath = root.path;
    const DWORD rootVolume = volumeOf(root.handle.get());

    while (!frames.empty()) {
        Frame& top = frames.back();
        // The listing is used up: the root ends the walk and is kept, any other folder is now
        // removed.
        if (top.next == top.entries.size()) {
            if (frames.size() == 1)
                break;
            // Moved out of the stack so that its handle closes at the end of this block. The
            // deletion has then taken effect before the parent's turn comes.
            Frame done = std::move(frames.back());
            frames.pop_back();
            // A folder that still holds a kept entry cannot be deleted and counts as well: one
            // read-only file in "a" gives 2 failures, with the file as the first.
            if (!deleteThrough(done.handle.get()) && !vanished(GetLastError()))
                result.fail(shown(folder, rootPath, done.path), systemMessage(GetLastError()));
        } else {
            // Copied, since pushing a frame below may invalidate top and everything reached
            // through it.
            const Entry entry = top.entries[top.next++];
            const std::wstring path = child(top.path, entry.name);
            const std::wstring name = child(top.name, entry.name);
            const auto here = [&] { return shown(folder, rootPath, path); };
            const bool listedAsFolder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                                        !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
            bool entered = false;
            // Only real folders are held back by these attributes; hidden files and links go on to
            // be deleted.
            if (listedAsFolder && (entry.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) {
                result.fail(here(), "a hidden folder is not entered");
            } else {
                if (listedAsFolder)
                    if (beforeEnter)
                        beforeEnter(here());
                Handle handle = openEntry(path, listedAsFolder);
                FILE_ATTRIBUTE_TAG_INFO tag{};
                if (!handle.valid()) {
                    if (!vanished(GetLastError()))
                        result.fail(here(), systemMessage(GetLastError()));
                } else if (!GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &tag,
                                                         sizeof tag)) {
                    result.fail(here(), systemMessage(GetLastError()));
                } else if (volumeOf(handle.get()) != rootVolume || !samePath(nameOf(handle.get()), name)) {
                    // The handle leads elsewhere: a link the system could only follow
                    // (Wine opens a Unix link's target), so deleting would reach outside.
                    result.fail(here(), "a link that cannot be removed without following it");
                } else if (!samePath(nameOf(top.handle.get()), top.name)) {
                    // The entry's path was built from this folder's path, so once the folder's
                    // present name differs from the one recorded at opening, the remaining paths
                    // can no longer be relied on. The whole walk stops, reported as a failure and
                    // not as cancelled.
                    result.fail(shown(folder, rootPath, top.path),
                                "the folder was moved while it was cleared");
                    break;
                } else if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                    // A link or junction (perhaps swapped in after the listing) goes as a link.
                    if (!deleteThrough(handle.get()))
                        result.fail(here(), systemMessage(GetLastError()));
                } else if (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Frame inner;
                    inner.path = path;
                    inner.name = name;
                    // Listed as something else, so the handle was opened without listing access
                    // and the hidden check was not made: the folder is kept.
                    if (!listedAsFolder) {
                        result.fail(here(), "replaced by a folder while the walk ran");
                    } else if (listFolder(handle.get(), inner.entries)) {
                        // The frame takes over the handle that was checked and listed, and the
                        // folder is later deleted through it.
                        inner.handle = std::move(handle);
                        frames.push_back(std::move(inner));
                        entered = true;
                    } else {
                        result.fail(here(), systemMessage(GetLastError()));
                    }
                } else if (tag.FileAttributes & FILE_ATTRIBUTE_READONLY) {
                    // Tested after the folder and link cases, so the attribute keeps plain files
                    // only.
                    result.fail(here(), "the file is read-only");
                } else if (!deleteThrough(handle.get())) {
                    result.fail(here(), systemMessage(GetLastError()));
                }
            }
            // An entered folder is not finished yet; progress is called for it when it is removed.
            if (entered)
                continue;
        }
        if (progress && !progress()) {
            // Stopping leaves the folders still on the stack in place, without counting them as
            // failures.
            result.cancelled = true;
            break;
        }
    }
    return result;
}

namespace detail {

// So trees deeper than 260 characters are reached.
std::wstring longPath(const fs::path& folder)
{
    // Windows takes "\\?\" paths literally, so the path must first be absolute, free of "." and
    // "..", and written with backslashes.
    std::wstring path = fs::absolute(folder).lexically_normal().wstring();
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    if (path.starts_with(L"\\\\?\\"))
        return path;
    // A network path needs its own form: "\\srv\share\x" becomes "\\?\UNC\srv\share\x".
    if (path.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

}  // namespace detail

}  // namespace kovrel::maintenance
