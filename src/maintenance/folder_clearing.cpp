#include "folder_clearing.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kovrel::maintenance {

namespace {

std::function<void(const fs::path&)> beforeEnterHook;

#ifndef _WIN32
// Linux has no hidden attribute: a name beginning with "." is the hidden mark.
bool isHidden(const std::string& name)
{
    return !name.empty() && name.front() == '.';
}
#endif

}  // namespace

void setBeforeEnterHook(std::function<void(const fs::path&)> hook)
{
    beforeEnterHook = std::move(hook);
}

#ifdef _WIN32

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
                    if (beforeEnterHook)
                        beforeEnterHook(fs::path(path));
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

#else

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

ClearResult clearFolderContents(const fs::path& folder, const Progress& progress)
{
    ClearResult result;
    std::vector<Folder> frames;
    frames.emplace_back(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), std::string());
    if (!frames.back().open() || !frames.back().read()) {
        result.failed = true;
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
                    result.failed = true;  // the tree moved under the walk: stop here
                    break;
                }
                ++openHandles;
            }
            done.closeHandle();
            --openHandles;
            if (::unlinkat(parent.fd(), done.nameInParent().c_str(), AT_REMOVEDIR) != 0 && !vanished())
                result.failed = true;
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
            if (type == DT_DIR && isHidden(entry.name)) {
                result.failed = true;  // not entered, and a folder cannot go as a file
            } else if (type == DT_DIR) {
                if (beforeEnterHook)
                    beforeEnterHook(fullPath(folder, frames, entry.name));
                const int fd =
                    ::openat(top.fd(), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd >= 0 && mountOf(fd) != rootMount) {
                    // Another file system mounted here: like rm --one-file-system,
                    // the walk never leaves the cleared folder's own.
                    ::close(fd);
                    result.failed = true;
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
                        result.failed = true;
                    }
                } else if (errno == ELOOP || errno == ENOTDIR) {
                    // Replaced by a link or a file meanwhile: remove that, never follow it.
                    if (::unlinkat(top.fd(), entry.name.c_str(), 0) != 0 && !vanished())
                        result.failed = true;
                } else if (!vanished()) {
                    result.failed = true;
                }
            } else if (type != DT_UNKNOWN) {
                if (writeProtected(top.fd(), entry.name))
                    result.failed = true;  // kept, as rm keeps a file it would have to ask about
                else if (::unlinkat(top.fd(), entry.name.c_str(), 0) != 0 && !vanished())
                    result.failed = true;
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

#endif

}  // namespace kovrel::maintenance
