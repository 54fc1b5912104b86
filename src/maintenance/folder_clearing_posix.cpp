#include "folder_clearing.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kovrel::maintenance {

namespace {

// Linux has no hidden attribute: a name beginning with "." is the hidden mark.
bool isHidden(const std::string& name)
{
    return !name.empty() && name.front() == '.';
}

}  // namespace

namespace {

class Folder {
public:
    Folder() = default;
    Folder(int fd, std::string nameInParent) : fd_(fd), nameInParent_(std::move(nameInParent)) {}
    Folder(Folder&& other) noexcept { *this = std::move(other); }
    Folder& operator=(Folder&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        std::swap(dev_, other.dev_);
        std::swap(ino_, other.ino_);
        std::swap(entries_, other.entries_);
        std::swap(next_, other.next_);
        std::swap(nameInParent_, other.nameInParent_);
        return *this;
    }
    ~Folder() { closeHandle(); }

    struct Entry {
        std::string name;
        unsigned char type;
    };

    // Records the folder's identity and reads its entries; the handle stays open.
    bool read()
    {
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            return false;
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        const int listingFd = ::dup(fd_);
        if (listingFd < 0)
            return false;
        DIR* dir = ::fdopendir(listingFd);
        if (!dir) {
            ::close(listingFd);
            return false;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                entries_.push_back({name, entry->d_type});
        }
        ::closedir(dir);
        return true;
    }

    int fd() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    void closeHandle()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Opens the folder again through its child's "..", refusing a folder that is
    // not the one read before (the tree was moved meanwhile).
    bool reopenFrom(int childFd)
    {
        const int fd = ::openat(childFd, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        fd_ = fd;
        return true;
    }
    bool finished() const { return next_ == entries_.size(); }
    const Entry& nextEntry() { return entries_[next_++]; }
    const std::string& nameInParent() const { return nameInParent_; }

private:
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::vector<Entry> entries_;
    std::size_t next_ = 0;
    std::string nameInParent_;
};

// Deep trees keep only the innermost handles open; the others are opened again
// through ".." on the way back up.
constexpr std::size_t kOpenHandles = 64;

bool vanished()
{
    return errno == ENOENT;
}

// A regular file that no one may write: a read-only file, kept as on Windows,
// where deleting it fails.
bool writeProtected(int folderFd, const std::string& name)
{
    struct stat st {};
    return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Which mounted file system an open folder belongs to: its device, and on Linux
// its mount, which also tells a bind mount of a folder of the same disk.
struct MountIdentity {
    dev_t device = 0;
    std::uint64_t mount = 0;
    bool operator==(const MountIdentity&) const = default;
};

std::optional<MountIdentity> mountOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    MountIdentity identity{st.st_dev, 0};
#ifdef STATX_MNT_ID
    struct statx extended {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &extended) == 0 && (extended.stx_mask & STATX_MNT_ID))
        identity.mount = extended.stx_mnt_id;
#endif
    return identity;
}

fs::path fullPath(const fs::path& root, const std::vector<Folder>& frames, const std::string& name)
{
    fs::path path = root;
    for (std::size_t i = 1; i < frames.size(); ++i)
        path /= frames[i].nameInParent();
    return path / name;
}

}  // namespace

std::optional<fs::path> firstPresentFolder(const std::vector<fs::path>& candidates)
{
    for (const auto& candidate : candidates) {
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
    }
    return std::nullopt;
}

ClearResult clearFolderContents(const fs::path& folder, const Progress& progress,
                                const BeforeEnter& beforeEnter)
{
    ClearResult result;
    std::vector<Folder> frames;
    frames.emplace_back(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), std::string());
    if (!frames.back().open() || !frames.back().read()) {
        result.fail(folder, std::strerror(errno));
        return result;
    }
    const std::optional<MountIdentity> rootMount = mountOf(frames.back().fd());
    std::size_t openHandles = 1;

    while (!frames.empty()) {
        Folder& top = frames.back();
        if (top.finished()) {
            if (frames.size() == 1)
                break;
            Folder done = std::move(frames.back());
            frames.pop_back();
            Folder& parent = frames.back();
            if (!parent.open()) {
                if (!parent.reopenFrom(done.fd())) {
                    // The tree moved under the walk: stop here.
                    result.fail(fullPath(folder, frames, {}), "the folder was moved while it was cleared");
                    break;
                }
                ++openHandles;
            }
            done.closeHandle();
            --openHandles;
            if (::unlinkat(parent.fd(), done.nameInParent().c_str(), AT_REMOVEDIR) != 0 && !vanished())
                result.fail(fullPath(folder, frames, done.nameInParent()), std::strerror(errno));
        } else {
            const Folder::Entry entry = top.nextEntry();
            unsigned char type = entry.type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(top.fd(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                    type = vanished() ? DT_UNKNOWN : DT_REG;
                else
                    type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
            }
            bool entered = false;
            const auto here = [&] { return fullPath(folder, frames, entry.name); };
            if (type == DT_DIR && isHidden(entry.name)) {
                result.fail(here(), "a hidden folder is not entered");
            } else if (type == DT_DIR) {
                if (beforeEnter)
                    beforeEnter(fullPath(folder, frames, entry.name));
                const int fd =
                    ::openat(top.fd(), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd >= 0 && mountOf(fd) != rootMount) {
                    // Another file system mounted here: like rm --one-file-system,
                    // the walk never leaves the cleared folder's own.
                    ::close(fd);
                    result.fail(here(), "another file system is mounted there");
                } else if (fd >= 0) {
                    Folder child(fd, entry.name);
                    if (child.read()) {
                        frames.push_back(std::move(child));
                        if (++openHandles > kOpenHandles) {
                            frames[frames.size() - kOpenHandles - 1].closeHandle();
                            --openHandles;
                        }
                        entered = true;
                    } else {
                        result.fail(here(), std::strerror(errno));
                    }
                } else if (errno == ELOOP || errno == ENOTDIR) {
                    // Replaced by a link or a file meanwhile: remove that, never follow it.
                    if (::unlinkat(top.fd(), entry.name.c_str(), 0) != 0 && !vanished())
                        result.fail(here(), std::strerror(errno));
                } else if (!vanished()) {
                    result.fail(here(), std::strerror(errno));
                }
            } else if (type != DT_UNKNOWN) {
                if (writeProtected(top.fd(), entry.name))  // kept, as rm keeps a file it would ask about
                    result.fail(here(), "the file is write-protected");
                else if (::unlinkat(top.fd(), entry.name.c_str(), 0) != 0 && !vanished())
                    result.fail(here(), std::strerror(errno));
            }
            if (entered)
                continue;
        }
        if (progress && !progress()) {
            result.cancelled = true;
            break;
        }
    }
    return result;
}

}  // namespace kovrel::maintenance
