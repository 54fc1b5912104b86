/*
 * Lists folders and copies files, links and folders with direct POSIX and Linux calls. A
 * TreeReader remembers the device and mount of the tree's root, and its listing marks folders that
 * lie elsewhere as skipped. The copying functions open or inspect entries without following links
 * and create new ones without replacing what is there. Failures come back as a false or empty
 * result with the text of errno, which therefore has to be read before another call can change it.
 */
#include "tree_copy.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kovrel::maintenance::detail {

namespace {

// Must be called straight after the failed call, before anything else can overwrite errno.
std::string reason()
{
    return std::strerror(errno);
}

// Zero means the mount is not known: the headers lack the field, the call failed, or the kernel
// did not fill it in, which the returned mask tells.
std::uint64_t mountOf(const char* path)
{
#ifdef STATX_MNT_ID
    struct statx extended {};
    if (::statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &extended) == 0 &&
        (extended.stx_mask & STATX_MNT_ID))
        return extended.stx_mnt_id;
#else
    (void)path;
#endif
    return 0;
}

// Closes its descriptor on every way out of a function. It may hold a failed open's negative
// value, and it cannot be copied, so that no descriptor is closed twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

TreeReader::TreeReader(const fs::path& root)
{
    struct stat st {};
    if (::stat(root.c_str(), &st) == 0)
        device_ = st.st_dev;
    mount_ = mountOf(root.c_str());
}

std::optional<std::vector<ListedEntry>> TreeReader::list(const fs::path& folder, std::string& error) const
{
    // A folder swapped for a link since it was listed is refused here rather than followed out of
    // the tree.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = reason();
        return std::nullopt;
    }
    // On success the stream owns the descriptor and closedir closes both; on failure it is still
    // ours to close.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        error = reason();
        ::close(fd);
        return std::nullopt;
    }
    std::vector<ListedEntry> entries;
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared beforehand.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;  // gone meanwhile: the clearing would find nothing either
            error = reason();
            ::closedir(dir);
            return std::nullopt;
        }
        ListedEntry listed{name, EntryKind::File, 0, {}};
        if (S_ISDIR(st.st_mode)) {
            // As the clearing does: a hidden folder is not entered, and
            // another file system mounted inside is left alone.
            const fs::path full = folder / name;
            // A folder bind-mounted from the same file system has the same device number, and only
            // the mount id shows it is another mount. An unknown root mount (0) leaves the device
            // test alone to decide. The dot rule is for folders only: hidden files are listed like
            // others.
            if (name.front() == '.' || st.st_dev != device_ ||
                (mount_ != 0 && mountOf(full.c_str()) != mount_))
                listed.kind = EntryKind::Skipped;
            else
                listed.kind = EntryKind::Folder;
        } else if (S_ISLNK(st.st_mode)) {
            listed.kind = EntryKind::Link;
        } else if (S_ISREG(st.st_mode)) {
            listed.size = static_cast<std::uintmax_t>(st.st_size);
        } else {
            listed.kind = EntryKind::Unsupported;
            listed.why = S_ISFIFO(st.st_mode) ? "a FIFO cannot be kept in a snapshot"
                                              : "a device or socket cannot be kept in a snapshot";
        }
        entries.push_back(std::move(listed));
        // The calls made for this entry may have left errno set, which would make the end of the
        // folder look like an error.
        errno = 0;
    }
    // Saved first, since closedir may change errno.
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        error = std::strerror(readError);
        return std::nullopt;
    }
    return entries;
}

std::optional<std::uintmax_t> copyFile(const fs::path& from, const fs::path& to, std::string& error)
{
    // O_NONBLOCK keeps the open from hanging if a FIFO has taken the file's place. The type is
    // then checked on the open descriptor, so the file checked is the file read.
    const Fd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0) {
        error = reason();
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file any more";
        return std::nullopt;
    }
    // The owner's read and write bits are added while copying: a 0444 file starts as 0644 at most
    // and gets 0444 back at the end.
    const Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        (st.st_mode & 07777) | S_IRUSR | S_IWUSR));
    if (out.get() < 0) {
        error = reason();
        return std::nullopt;
    }
    // Counts the bytes really read up to the end of the file, not the size from fstat, so that
    // walkTree can notice a file that changed.
    std::uintmax_t copied = 0;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = reason();
            return std::nullopt;
        }
        if (n == 0)
            break;
        // write may take less than it was given: of 65536 bytes read it may accept 40000, and the
        // next round sends the other 25536.
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out.get(), buffer + written, static_cast<std::size_t>(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                error = reason();
                return std::nullopt;
            }
            written += w;
        }
        copied += static_cast<std::uintmax_t>(n);
    }
    // Set after the last write, which would otherwise move the modification time on.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.get(), times);
    // The mode as it was: a write-protected file stays one.
    ::fchmod(out.get(), st.st_mode & 07777);
    return copied;
}

std::optional<std::string> readLink(const fs::path& link, std::string& error)
{
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    // readlink cuts a long target without saying so, so a full buffer counts as too long: 4095
    // bytes are accepted, 4096 are not.
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
        error = n < 0 ? reason() : "the link's target is too long";
        return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(n));
    return target;
}

bool makeLink(const std::string& target, const fs::path& at, std::string& error)
{
    if (::symlink(target.c_str(), at.c_str()) == 0)
        return true;
    error = reason();
    return false;
}

bool makeFolder(const fs::path& folder, bool mayExist, std::string& error)
{
    if (::mkdir(folder.c_str(), 0700) == 0)
        return true;
    struct stat st {};
    // lstat does not follow links, so a link to a folder is not accepted as the folder, even with
    // mayExist.
    if (errno == EEXIST && mayExist && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    error = reason();
    return false;
}

bool syncTree(const fs::path& folder, std::string& error)
{
    // One call for the whole file system, rather than one per small file.
    const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // syncfs needs only some open descriptor on the file system, so opening the folder for reading
    // is enough.
    if (fd.get() < 0 || ::syncfs(fd.get()) != 0) {
        error = reason();
        return false;
    }
    return true;
}

}  // namespace kovrel::maintenance::detail
