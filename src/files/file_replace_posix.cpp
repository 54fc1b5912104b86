#include "file_replace.h"

#include "file_replace_internal.h"

#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kovrel::files {

void throwLastError(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

namespace {

// Sole owner of a descriptor. A value of -1 means it holds nothing, after a release or when the
// file was missing.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Opens a regular file without blocking and checks what was opened: a FIFO,
// socket or device put where the file should be is refused, never waited on.
// Without O_CREAT, a missing file gives a descriptor of -1. What fstat said
// of the file goes to seen.
Descriptor openRegularFile(const fs::path& path, int flags, struct stat& seen)
{
    // Without O_NONBLOCK, opening a FIFO would wait for its other end. The mode counts only with
    // O_CREAT, and the umask reduces it.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // With O_CREAT, ENOENT means that a folder on the way is missing, which is an error.
        if (errno == ENOENT && !(flags & O_CREAT))
            return Descriptor(-1);
        if (errno == ENXIO)  // a FIFO nobody reads, or a socket
            throw std::system_error(notARegularFile(), "open");
        throwLastError("open");
    }
    Descriptor file(fd);
    // Asking the descriptor, not the path, leaves no gap in which another file could take the
    // name.
    if (::fstat(file.get(), &seen) != 0)
        throwLastError("stat");
    if (!S_ISREG(seen.st_mode))
        throw std::system_error(notARegularFile(), "open");
    return file;
}

}  // namespace

// Even a dangling link is followed to where it points, so that a link is
// never replaced by a file.
fs::path resolveTarget(const fs::path& path)
{
    fs::path target = path;
    // The limit ends the walk when links lead round in a ring.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec)))
            break;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            break;
        // A relative link counts from the folder it lies in: /a/conf pointing to ../b/real gives
        // /a/../b/real.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

unsigned long currentProcessId()
{
    return static_cast<unsigned long>(getpid());
}

bool processRunning(unsigned long pid)
{
    // Signal 0 only tests for the process. EPERM means it exists but belongs to another user, so
    // ESRCH alone counts as gone. The range check comes first because kill gives zero and negative
    // ids other meanings.
    return pid > 0 && pid <= static_cast<unsigned long>(std::numeric_limits<pid_t>::max()) &&
           (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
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
        // A write may take only part: if 4 of 10 bytes went out, the next round sends the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void syncFolder(const fs::path& folder)
{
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
    // The rename needs only the folder's permission; a file the player made
    // read-only is kept all the same.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        throwLastError("replace file");

    fs::path temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = temporarySibling(target);
        // O_EXCL never reuses an existing file. A taken name leads to another try with the next
        // counter, up to 100 times.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            throwLastError("create temporary file");
    }
    if (fd < 0)
        throwLastError("create temporary file");
    Descriptor file(fd);
    try {
        // The temporary file is a new file, so it has to be given the old one's mode and owner. A
        // failed fchown is accepted, as an ordinary user may not give files away.
        if (exists) {
            ::fchmod(file.get(), existing.st_mode & 07777);
            [[maybe_unused]] int ignored = ::fchown(file.get(), existing.st_uid, existing.st_gid);
        }
        writeAll(file.get(), bytes);
        // Synced before the rename, or a crash could leave the target's name on content that never
        // reached the disk.
        if (::fsync(file.get()) != 0)
            throwLastError("sync");
        // Released first, so that the destructor does not close the same number again.
        if (::close(file.release()) != 0)
            throwLastError("close");
        // A rename is atomic only within one file system, hence the temporary file in the target's
        // own folder.
        if (::rename(temp.c_str(), target.c_str()) != 0)
            throwLastError("rename");
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    // The rename itself is a change to the folder, which needs its own sync to last through a
    // crash.
    syncFolder(target.parent_path());
}

void checkWritable(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            throw std::system_error(S_ISDIR(st.st_mode) ? std::make_error_code(std::errc::is_a_directory)
                                                        : notARegularFile(),
                                    "open");
        // AT_EACCESS tests the effective user, as a real open does; the default would test the
        // real one.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            throwLastError("open");
        return;
    }
    // ENOENT may also mean a missing folder; the folder check below then fails and reports it.
    if (errno != ENOENT)
        throwLastError("open");
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        throwLastError("open");
}

namespace {

void writeAllAt(int fd, std::string_view bytes)
{
    std::uint64_t offset = 0;
    while (offset < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + offset, bytes.size() - offset, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwLastError("write");
        }
        offset += static_cast<std::uint64_t>(n);
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        throwLastError("write");
}

}  // namespace

void writeFileInPlace(const fs::path& path, std::string_view bytes)
{
    // Checked before anything is written.
    struct stat st {};
    Descriptor file = openRegularFile(path, O_WRONLY | O_CREAT, st);
    // The new bytes go over the old ones from the start, and what is left of
    // the old ones is cut off after them: nothing is truncated first. When the
    // write fails (a full disk, a size limit), the old bytes, kept here, are
    // put back over the part that was written.
    std::string old;
    try {
        old = readRegularFile(path, kMaxConfigSize).value_or(std::string());
    } catch (const FileTooLarge&) {
        throw;  // refused before anything is written: its old bytes could not be put back
    } catch (const std::system_error&) {
        old.clear();  // a file that cannot be read: nothing to put back
    }
    try {
        writeAllAt(file.get(), bytes);
    } catch (const std::system_error&) {
        try {
            writeAllAt(file.get(), old);
        } catch (const std::system_error&) {
            // The first reason is the one the player sees.
        }
        throw;
    }
    if (::close(file.release()) != 0)
        throwLastError("close");
}

}  // namespace kovrel::files
