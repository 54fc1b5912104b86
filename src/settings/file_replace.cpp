/*
 * Reads whole files and replaces them through a temporary sibling, which is filled and flushed
 * before it takes the target's name. Both versions of replaceFileContents follow links first and
 * put the temporary file next to the file found there. Its name carries the process id, which
 * removeLeftoverTemporaryFiles reads back to tell abandoned files from those a running process may
 * still be writing. Failures to read or replace are thrown as std::system_error, while
 * readWholeFile, identifyFile and the cleanup swallow them.
 */
#include "file_replace.h"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kovrel::settings {

namespace {

#ifdef _WIN32

// Where the new content must go: the file a path finally leads to, links and
// junctions followed; the path itself when nothing exists there yet.
fs::path resolveTarget(const fs::path& path)
{
    // Access 0 asks for neither reading nor writing, so a file held by another program can still
    // be resolved; FILE_FLAG_BACKUP_SEMANTICS is needed to open a directory.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return path;
    std::wstring buffer(1024, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    // On success the length excludes the terminator; for a short buffer it is the needed size
    // including it. A path of 1499 characters first gives 1500, then 1499 in a buffer of 1501.
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    CloseHandle(file);
    if (length == 0 || length >= buffer.size())
        return path;
    buffer.resize(length);
    return fs::path(buffer);
}

#else

// Where the new content must go: the file itself, or the end of its chain of
// links (even a dangling one, so that a link is never replaced by a file).
fs::path resolveTarget(const fs::path& path)
{
    fs::path target = path;
    // The limit ends a loop of links, which would otherwise be followed forever.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec)))
            break;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

#endif

// ".<name>.tmp-", in the system's own path characters (any file name).
fs::path::string_type temporaryPrefix(const fs::path& target)
{
    return fs::path(".").native() + target.filename().native() + fs::path(".tmp-").native();
}

unsigned long currentProcessId()
{
#ifdef _WIN32
    return static_cast<unsigned long>(GetCurrentProcessId());
#else
    return static_cast<unsigned long>(getpid());
#endif
}

// False only when the system says no process has this id.
bool processRunning(unsigned long pid)
{
#ifdef _WIN32
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // An id without a process gives ERROR_INVALID_PARAMETER. Other errors, such as denied access,
    // leave the process possibly alive, so it counts as running.
    if (!process)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    // A process that has ended can still be opened while someone holds a handle to it, so the exit
    // code decides.
    const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    // The range is checked first because kill treats zero and negative ids as groups of processes.
    // Signal 0 delivers nothing; a refusal with EPERM still proves that the process exists.
    return pid > 0 && pid <= static_cast<unsigned long>(std::numeric_limits<pid_t>::max()) &&
           (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
#endif
}

fs::path temporarySibling(const fs::path& target)
{
    // Shared by all threads, so no two calls get the same number. For servers.ini, process 4211
    // makes .servers.ini.tmp-4211-0, then .servers.ini.tmp-4211-1.
    static std::atomic<unsigned> counter{0};
    fs::path name(temporaryPrefix(target));
    name += std::to_string(currentProcessId()) + "-" + std::to_string(counter.fetch_add(1));
    // It must be in the target's folder: a rename cannot cross file systems.
    return target.parent_path() / name;
}

class FileKindCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "file kind"; }
    std::string message(int) const override { return "not a regular file"; }
};

std::error_code notARegularFile()
{
    // An error_code keeps a pointer to its category, so the category has to outlive the call. The
    // value is 1 because 0 would mean no error.
    static const FileKindCategory category;
    return {1, category};
}

// Call it directly after the failed system call, before another one can overwrite the thread's
// last error.
[[noreturn]] void throwLastError(const char* what)
{
#ifdef _WIN32
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
#else
    throw std::system_error(errno, std::generic_category(), what);
#endif
}

#ifndef _WIN32
// Owns one descriptor and closes it once, which is why copying is deleted. A negative value is
// allowed and is not closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};
#endif

}  // namespace

// Deletes matching files only when their process is gone. Files of this process are kept, since
// another thread may be writing one, and so are those whose id now belongs to a different process.
void removeLeftoverTemporaryFiles(const fs::path& path)
{
    const fs::path target = resolveTarget(path);
    const fs::path::string_type prefix = temporaryPrefix(target);
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path::string_type name = it->path().filename().native();
        if (!name.starts_with(prefix))
            continue;
        // "<pid>-<counter>", digits only.
        std::string rest;
        // Other characters become 'x', so that narrowing a wide character can never turn it into a
        // digit.
        for (const auto c : name.substr(prefix.size()))
            rest += (c >= '0' && c <= '9') || c == '-' ? static_cast<char>(c) : 'x';
        const auto dash = rest.find('-');
        const auto digits = [](std::string_view text) {
            return !text.empty() && text.size() <= 18 &&
                   text.find_first_not_of("0123456789") == std::string_view::npos;
        };
        // "4211-0" passes; "4211-", "-0" and "4211-0-1" do not, as both sides of the first dash
        // must be digits alone.
        if (dash == std::string::npos || !digits(std::string_view(rest).substr(0, dash)) ||
            !digits(std::string_view(rest).substr(dash + 1)))
            continue;
        const unsigned long pid = std::stoul(rest.substr(0, dash));
        std::error_code kind;
        // is_regular_file follows links, so links have to be ruled out separately.
        if (pid == currentProcessId() || processRunning(pid) || !it->is_regular_file(kind) ||
            it->is_symlink(kind))
            continue;
        std::error_code removed;
        fs::remove(it->path(), removed);
    }
}

#ifndef _WIN32

std::optional<std::string> readRegularFile(const fs::path& path)
{
    // Opened without blocking: a FIFO where the file should be is never waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        // Opening a socket fails with ENXIO, so it is reported like other files of the wrong kind.
        if (errno == ENXIO)
            throw std::system_error(notARegularFile(), "open");
        throwLastError("open");
    }
    Descriptor file(fd);
    struct stat st {};
    // The open descriptor is examined, not the path, so the file checked is the file read even if
    // the path is replaced meanwhile.
    if (::fstat(file.get(), &st) != 0)
        throwLastError("stat");
    if (!S_ISREG(st.st_mode))
        throw std::system_error(notARegularFile(), "open");
    std::string bytes;
    // The size is only a hint for the reservation; reading goes on until read returns 0, so a
    // growing file is no problem.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throwLastError("read");
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

#else

std::optional<std::string> readRegularFile(const fs::path& path)
{
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!fs::exists(status))
        return std::nullopt;
    if (!fs::is_regular_file(status))
        throw std::system_error(notARegularFile(), "open");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::system_error(std::make_error_code(std::errc::permission_denied), "open");
    std::string bytes;
    char buffer[64 * 1024];
    // The last piece usually fails to fill the buffer, yet its bytes count: 100 KiB arrive as
    // 65536 and then 36864 bytes.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad())
        throw std::system_error(std::make_error_code(std::errc::io_error), "read");
    return bytes;
}

#endif

// A missing file, an unreadable one and an empty one all give an empty string; callers that must
// tell them apart need readRegularFile.
std::string readWholeFile(const fs::path& path)
{
    try {
        return readRegularFile(path).value_or(std::string());
    } catch (const std::system_error&) {
        return {};
    }
}

#ifdef _WIN32

FileIdentity identifyFile(const fs::path& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return {};
    FileIdentity id;
    id.exists = true;
    // The high half is widened before the shift, or its bits would be lost: high 1 and low 0 make
    // 4294967296.
    id.size = (static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    id.mtimeNs = ((static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                  data.ftLastWriteTime.dwLowDateTime) *
                 100;
    return id;
}

namespace {

bool sharingConflict(DWORD error)
{
    // Denied access may be a passing conflict or a lasting refusal; the caller's limited retries
    // cover both.
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

}  // namespace

void replaceFileContents(const fs::path& path, std::string_view bytes)
{
    const fs::path target = resolveTarget(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw std::system_error(notARegularFile(), "replace file");

    fs::path temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW refuses an existing name, perhaps left by an earlier process with the same id;
    // each further attempt takes the next counter value.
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
    // Taken before CloseHandle, which could change the last error.
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    // ReplaceFileW keeps the old file's attributes (hidden, read-only) and
    // identity. Another program reading the file (an editor, a virus scanner)
    // may hold it for a moment: a few short retries, then the error.
    for (int attempt = 0; ok && attempt < 20; ++attempt) {
        // ReplaceFileW needs an existing target, so a first write is a move. That move does not
        // overwrite a file that has appeared since the check.
        const bool replaced =
            exists ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                  nullptr, nullptr) != FALSE
                   : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
        if (replaced) {
            // Not every implementation carries the attributes over (Wine does not).
            constexpr DWORD kept =
                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
            const DWORD now = GetFileAttributesW(target.c_str());
            // True when at least one of the kept attributes was set before and is missing now.
            // FILE_ATTRIBUTE_NORMAL is only valid alone, so it is dropped before they are added.
            if (exists && now != INVALID_FILE_ATTRIBUTES && ((attributes & kept) & ~now))
                SetFileAttributesW(target.c_str(), (now & ~FILE_ATTRIBUTE_NORMAL) | (attributes & kept));
            return;
        }
        error = GetLastError();
        if (!sharingConflict(error))
            break;
        // Twenty attempts with 50 ms pauses make about one second at most.
        Sleep(50);
    }
    DeleteFileW(temp.c_str());
    throw std::system_error(static_cast<int>(error), std::system_category(), "replace file");
}

#else

FileIdentity identifyFile(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    FileIdentity id;
    id.exists = true;
    id.size = static_cast<std::uintmax_t>(st.st_size);
    id.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    // A file renamed into place normally has another inode number, even when its size and time
    // match the old one's.
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return id;
}

namespace {

void writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwLastError("write");
        }
        // A write may take only part: after 4 of 10 bytes, the loop goes on with the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void syncFolder(const fs::path& folder)
{
    // The new name is an entry in the folder, so syncing the file alone need not make the rename
    // last through a crash.
    Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());  // best effort: some file systems refuse to sync a folder
}

}  // namespace

void replaceFileContents(const fs::path& path, std::string_view bytes)
{
    const fs::path target = resolveTarget(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        throw std::system_error(notARegularFile(), "replace file");

    fs::path temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = temporarySibling(target);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            throwLastError("create temporary file");
    }
    if (fd < 0)
        throwLastError("create temporary file");
    Descriptor file(fd);
    try {
        // The rename puts a new file in the old one's place, so mode and owner are copied first.
        // Changing the owner usually needs privileges, so a refusal does not stop the write.
        if (exists) {
            ::fchmod(file.get(), existing.st_mode & 07777);
            [[maybe_unused]] int ignored = ::fchown(file.get(), existing.st_uid, existing.st_gid);
        }
        writeAll(file.get(), bytes);
        // The content must be on disk before the rename, or a crash could leave the target's name
        // on incomplete data.
        if (::fsync(file.get()) != 0)
            throwLastError("sync");
        // Released before closing, so the destructor cannot close the same number again, which
        // another thread may have been given by then.
        if (::close(file.release()) != 0)
            throwLastError("close");
        if (::rename(temp.c_str(), target.c_str()) != 0)
            throwLastError("rename");
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    // Outside the try block, because the new content is already in place and there is no temporary
    // file left to remove.
    syncFolder(target.parent_path());
}

#endif

}  // namespace kovrel::settings
