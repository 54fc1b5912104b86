#include "file_replace.h"

#include "file_replace_internal.h"
#include "text/wide_buffer_win.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include <windows.h>

namespace fs = std::filesystem;

namespace kovrel::files {

void throwLastError(const char* what)
{
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// Links and junctions are followed; the path itself when nothing exists there yet.
fs::path resolveTarget(const fs::path& path)
{
    // Access 0 is enough to ask for the name, and sharing everything keeps this handle out of
    // other programs' way. FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return path;
    std::wstring buffer(1024, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    // On success the length leaves out the closing null. When the buffer is too small it is the
    // size needed, null included, so a value not below the buffer's size means another call.
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    CloseHandle(file);
    // Zero is a failure, and a name that outgrew the buffer again is given up; both fall back to
    // the path as given.
    if (length == 0 || length >= buffer.size())
        return path;
    buffer.resize(length);
    return fs::path(buffer);
}

unsigned long currentProcessId()
{
    return static_cast<unsigned long>(GetCurrentProcessId());
}

bool processRunning(unsigned long pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // OpenProcess answers ERROR_INVALID_PARAMETER for an id that no process has. Any other
    // refusal, such as access denied, counts as running, so its files are kept.
    if (!process)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    // A process that has ended can still be opened while someone holds a handle to it, so the exit
    // code decides. If that cannot be read, the process counts as running.
    const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

namespace {

// Another program holding the file for a moment (an editor, a virus scanner);
// a refusal (access denied) is final.
bool sharingConflict(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Twenty tries with 50 ms between them wait about one second in all before the error is reported.
constexpr int kAttempts = 20;
constexpr DWORD kRetryPause = 50;

class LinkCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "link"; }
    std::string message(int) const override { return "a link that leads to no file"; }
};

std::error_code danglingLink()
{
    // Static because error codes refer to the category by address.
    static const LinkCategory category;
    return {1, category};
}

// The empty "rf*.tmp" files a failed ReplaceFileW leaves beside the file (Wine does).
std::vector<fs::path> replaceLeftovers(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::wstring name = it->path().filename().wstring();
        // "rf" and ".tmp" take six characters, so a longer name has at least one between them.
        if (name.size() > 6 && (name.starts_with(L"rf") || name.starts_with(L"RF")) &&
            name.ends_with(L".tmp"))
            found.push_back(it->path());
    }
    return found;
}

}  // namespace

namespace {

// The path in full, as the current folder makes it: a bare file name
// ("list.txt") has no folder to put the temporary file in otherwise.
fs::path fullPathOf(const fs::path& path)
{
    const std::wstring full = text::filledWide(
        [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    return full.empty() ? path : fs::path(full);
}

}  // namespace

void replaceFileContents(const fs::path& path, std::string_view bytes)
{
    const fs::path target = resolveTarget(fullPathOf(path));
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw std::system_error(notARegularFile(), "replace file");
    // A file the player made read-only is kept.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        throw std::system_error(static_cast<int>(ERROR_ACCESS_DENIED), std::system_category(),
                                "replace file");

    if (!exists) {
        // The name is claimed first, so that a link leading nowhere is found
        // (making it fails) rather than replaced by a plain file.
        HANDLE placeholder = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        if (placeholder == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                throw std::system_error(danglingLink(), "replace file");
            throw std::system_error(static_cast<int>(error), std::system_category(), "replace file");
        }
        CloseHandle(placeholder);
    }

    fs::path temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temp = temporarySibling(target);
        file =
            CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            throwLastError("create temporary file");
    }
    if (file == INVALID_HANDLE_VALUE)
        throwLastError("create temporary file");
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size() && FlushFileBuffers(file);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    // ReplaceFileW keeps the old file's attributes (hidden, read-only) and
    // identity. Another program reading the file (an editor, a virus scanner)
    // may hold it for a moment: a few short retries, then the error.
    const std::vector<fs::path> leftoversBefore = replaceLeftovers(target.parent_path());
    const auto keepAttributes = [&] {
        // Not every implementation carries the attributes over (Wine does not).
        constexpr DWORD kept =
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD now = GetFileAttributesW(target.c_str());
        if (exists && now != INVALID_FILE_ATTRIBUTES && ((attributes & kept) & ~now))
            SetFileAttributesW(target.c_str(), (now & ~FILE_ATTRIBUTE_NORMAL) | (attributes & kept));
    };
    // When ReplaceFileW could not rename the new file into place, the old one
    // may be gone already (ERROR_UNABLE_TO_MOVE_REPLACEMENT): the new one is
    // then moved there, never deleted with it.
    const auto oldFileGone = [&] { return GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES; };
    const auto moveIntoPlace = [&] {
        return MoveFileExW(temp.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    };
    for (int attempt = 0; ok && attempt < kAttempts; ++attempt) {
        if (ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                         nullptr)) {
            keepAttributes();
            return;
        }
        error = GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT && oldFileGone()) {
            if (moveIntoPlace()) {
                keepAttributes();
                return;
            }
            error = GetLastError();
        }
        if (!sharingConflict(error) && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT)
            break;
        Sleep(kRetryPause);
    }
    if (ok && exists && oldFileGone()) {
        // The old file is gone and the new one could not take its place: it
        // stays under its temporary name rather than be lost too.
        if (moveIntoPlace()) {
            keepAttributes();
            return;
        }
        throw std::system_error(static_cast<int>(error), std::system_category(), "replace file");
    }
    DeleteFileW(temp.c_str());
    for (const fs::path& leftover : replaceLeftovers(target.parent_path())) {
        std::error_code ec;
        if (std::find(leftoversBefore.begin(), leftoversBefore.end(), leftover) == leftoversBefore.end() &&
            fs::file_size(leftover, ec) == 0 && !ec)
            fs::remove(leftover, ec);
    }
    if (!exists)
        DeleteFileW(target.c_str());  // the placeholder, still empty
    throw std::system_error(static_cast<int>(error), std::system_category(), "replace file");
}

void checkWritable(const fs::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // A missing file in an existing folder passes. A missing folder gives ERROR_PATH_NOT_FOUND
        // instead, which is thrown.
        if (error != ERROR_FILE_NOT_FOUND)
            throw std::system_error(static_cast<int>(error), std::system_category(), "open");
        return;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        throw std::system_error(notARegularFile(), "open");
    if (attributes & FILE_ATTRIBUTE_READONLY)
        throw std::system_error(static_cast<int>(ERROR_ACCESS_DENIED), std::system_category(), "open");
}

void writeFileInPlace(const fs::path& path, std::string_view bytes)
{
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw std::system_error(notARegularFile(), "open");
    // The new bytes go over the old ones from the start, and what is left of
    // the old ones is cut off after them. When the write fails (a full disk),
    // the old bytes, kept here, are put back over the part that was written.
    std::string old;
    try {
        old = readRegularFile(path, kMaxConfigSize).value_or(std::string());
    } catch (const FileTooLarge&) {
        throw;  // refused before anything is written: its old bytes could not be put back
    } catch (const std::system_error&) {
        old.clear();  // a file that cannot be read: nothing to put back
    }
    // OPEN_ALWAYS: CREATE_ALWAYS refuses a hidden or system file.
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            break;
        error = GetLastError();
        if (!sharingConflict(error))
            break;
        Sleep(kRetryPause);
    }
    if (file == INVALID_HANDLE_VALUE)
        throw std::system_error(static_cast<int>(error), std::system_category(), "open");
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        throw std::system_error(notARegularFile(), "open");
    }
    const auto writeAll = [file](std::string_view content) {
        LARGE_INTEGER start{};
        DWORD written = 0;
        return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) &&
               WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
               written == content.size() && SetEndOfFile(file);
    };
    const bool ok = writeAll(bytes);
    error = ok ? ERROR_SUCCESS : GetLastError();
    if (!ok)
        writeAll(old);
    CloseHandle(file);
    if (!ok)
        throw std::system_error(static_cast<int>(error), std::system_category(), "write");
}

}  // namespace kovrel::files
