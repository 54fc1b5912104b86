#include "trash.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kovrel::maintenance {

namespace {

std::uint64_t systemDeviceOf(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_dev) : 0;
}

// Up from the entry while the parent is on the same file system.
fs::path systemTopFolderOf(const fs::path& path)
{
    std::error_code ec;
    fs::path at = fs::absolute(path, ec).lexically_normal();
    const std::uint64_t device = systemDeviceOf(at);
    while (at.has_relative_path()) {
        const fs::path parent = at.parent_path();
        if (systemDeviceOf(parent) != device)
            break;
        at = parent;
    }
    return at;
}

fs::path systemHomeTrash()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "Trash";
    const char* home = std::getenv("HOME");
    std::string folder = home ? home : "";
    if (folder.empty())
        if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
            folder = entry->pw_dir;
    return folder.empty() ? fs::path() : fs::path(folder) / ".local" / "share" / "Trash";
}

// The nearest folder of the path that exists: the home trash may not be made yet.
fs::path existingPart(fs::path path)
{
    std::error_code ec;
    while (!path.empty() && !fs::exists(fs::symlink_status(path, ec)) && path.has_relative_path())
        path = path.parent_path();
    return path;
}

bool folderOfMine(const fs::path& folder)
{
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// The trash folder's "files" and "info", made when missing, private to the user.
bool ready(const fs::path& trash, bool makeParents)
{
    std::error_code ec;
    if (makeParents) {
        fs::create_directories(trash.parent_path(), ec);
        ::mkdir(trash.c_str(), 0700);
    }
    if (!folderOfMine(trash))
        return false;
    for (const char* part : {"files", "info"}) {
        const fs::path inner = trash / part;
        ::mkdir(inner.c_str(), 0700);
        if (!folderOfMine(inner))
            return false;
    }
    return true;
}

// The freedesktop.org way for a trash on another file system: a shared
// $topdir/.Trash with the sticky bit (not a link) holds one folder per user;
// else the user's own $topdir/.Trash-$uid.
fs::path topTrash(const fs::path& top)
{
    const std::string uid = std::to_string(::geteuid());
    const fs::path shared = top / ".Trash";
    struct stat st {};
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        fs::path mine = shared / uid;
        ::mkdir(mine.c_str(), 0700);
        if (ready(mine, false))
            return mine;
    }
    const fs::path own = top / (".Trash-" + uid);
    ::mkdir(own.c_str(), 0700);
    return ready(own, false) ? own : fs::path();
}

// The path as a .trashinfo writes it: its bytes, with all but the unreserved
// characters and "/" escaped as in a URL.
std::string urlEscaped(const std::string& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            std::strchr("-_.~/!*'()", c) != nullptr) {
            text += c;
        } else {
            text += '%';
            text += hex[byte >> 4];
            text += hex[byte & 15];
        }
    }
    return text;
}

std::string deletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return text;
}

// Marks Kovrel's own .trashinfo with the process that wrote it; the trash's
// readers pass over a key they do not know.
constexpr char kWriterKey[] = "X-Kovrel-Pid=";

// A kill between a move's .trashinfo and its rename leaves the info without
// its file. Such an info of Kovrel's, whose writer no longer runs, is removed;
// another program's, or one whose file is there, is never touched.
void removeOrphanInfo(const fs::path& trash)
{
    const fs::path infoFolder = trash / "info";
    DIR* dir = ::opendir(infoFolder.c_str());
    if (!dir)
        return;
    const std::string suffix = ".trashinfo";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string infoName = entry->d_name;
        if (infoName.size() <= suffix.size() || !infoName.ends_with(suffix))
            continue;
        const fs::path file = trash / "files" / infoName.substr(0, infoName.size() - suffix.size());
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0 || errno != ENOENT)
            continue;
        const int fd =
            ::openat(::dirfd(dir), infoName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[4096];
        ssize_t size = 0;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            size = ::read(fd, text, sizeof text);
        ::close(fd);
        const std::string content(text, static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
        const std::size_t at = content.find(std::string("\n") + kWriterKey);
        if (content.rfind("[Trash Info]\n", 0) != 0 || at == std::string::npos)
            continue;
        const long writer = std::strtol(content.c_str() + at + 1 + std::strlen(kWriterKey), nullptr, 10);
        // A writer still running (this process's other moves too) may be about to move its file in.
        if (writer <= 0 || writer == ::getpid() || ::kill(static_cast<pid_t>(writer), 0) == 0 ||
            errno != ESRCH)
            continue;
        ::unlinkat(::dirfd(dir), infoName.c_str(), 0);
    }
    ::closedir(dir);
}

enum class InfoMade : std::uint8_t { Made, NameTaken, Failed };

// Makes a .trashinfo, never over another. Where the system can, it is written
// unnamed and linked in whole, so that a kill never leaves an empty one that
// could not be told to be Kovrel's.
InfoMade makeInfo(const fs::path& infoFile, const std::string& info, std::string& error)
{
    const auto writeAll = [&info](int fd) {
        return ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size()) && ::fsync(fd) == 0;
    };
#ifdef O_TMPFILE
    const int unnamed = ::open(infoFile.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        const bool written = writeAll(unnamed);
        const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
        const int linked =
            written ? ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, infoFile.c_str(), AT_SYMLINK_FOLLOW) : -1;
        const int failure = errno;
        ::close(unnamed);
        if (linked == 0)
            return InfoMade::Made;
        if (written && failure == EEXIST)
            return InfoMade::NameTaken;
        // Otherwise (no /proc, a file system without links) the named way below.
    }
#endif
    const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST)
        return InfoMade::NameTaken;
    if (fd < 0) {
        error = std::strerror(errno);
        return InfoMade::Failed;
    }
    const bool written = writeAll(fd);
    ::close(fd);
    if (!written) {
        ::unlink(infoFile.c_str());
        error = "its .trashinfo could not be written";
        return InfoMade::Failed;
    }
    return InfoMade::Made;
}

// Reserves a name in the trash by making its .trashinfo (never over another),
// then moves the entry in; the info goes again when the move fails. A kill in
// between leaves the info alone, which the next move removes.
bool moveInto(const fs::path& trash, const fs::path& entry, const std::string& recordedPath,
              std::string& error)
{
    const std::string name = entry.filename().string();
    const std::string info = "[Trash Info]\nPath=" + urlEscaped(recordedPath) +
                             "\nDeletionDate=" + deletionDate() + "\n" + kWriterKey +
                             std::to_string(::getpid()) + "\n";
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const std::string trashedName = attempt == 1 ? name : name + "." + std::to_string(attempt);
        const fs::path infoFile = trash / "info" / (trashedName + ".trashinfo");
        const InfoMade made = makeInfo(infoFile, info, error);
        if (made == InfoMade::NameTaken)
            continue;
        if (made == InfoMade::Failed)
            return false;
        // Never over a file already there (one left without its info by another program).
        const fs::path target = trash / "files" / trashedName;
        if (::renameat2(AT_FDCWD, entry.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        const int failure = errno;
        ::unlink(infoFile.c_str());
        if (failure == EEXIST)
            continue;
        error = std::strerror(failure);
        return false;
    }
    error = "no free name in the trash";
    return false;
}

}  // namespace

TrashResult moveContentsToTrash(const fs::path& folder, const Progress& progress, const TrashPlaces& given)
{
    TrashResult result;
    const auto deviceOf = given.deviceOf ? given.deviceOf : systemDeviceOf;
    const auto topFolderOf = given.topFolderOf ? given.topFolderOf : systemTopFolderOf;
    const fs::path homeTrash = given.homeTrash.empty() ? systemHomeTrash() : given.homeTrash;
    // The folder as it really is (the screenshots may be a link to another
    // disk): the trash and the recorded paths are those of that disk.
    std::error_code ec;
    fs::path root = fs::canonical(folder, ec);
    if (ec)
        root = fs::absolute(folder, ec).lexically_normal();
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec) {
        result.kept.fail(folder, ec.message());
        return result;
    }
    const std::uint64_t homeDevice = homeTrash.empty() ? 0 : deviceOf(existingPart(homeTrash));
    std::vector<fs::path> tidied;
    const auto tidy = [&tidied](const fs::path& trash) {
        if (std::find(tidied.begin(), tidied.end(), trash) == tidied.end()) {
            removeOrphanInfo(trash);
            tidied.push_back(trash);
        }
    };
    for (const fs::path& entry : entries) {
        const std::uint64_t device = deviceOf(entry);
        std::string error;
        bool moved = false;
        if (device != 0 && device == homeDevice) {
            if (ready(homeTrash, true)) {
                tidy(homeTrash);
                moved = moveInto(homeTrash, entry, entry.string(), error);
            }
            if (!moved && error.empty())
                error = "the home trash cannot be made";
        } else {
            // On another file system the trash is that file system's own, and
            // the path is written relative to its top folder.
            const fs::path top = topFolderOf(entry);
            const fs::path trash = top.empty() ? fs::path() : topTrash(top);
            if (trash.empty() || deviceOf(trash) != device)
                error = "no trash can be made on its file system";
            else {
                tidy(trash);
                moved = moveInto(trash, entry, entry.lexically_relative(top).string(), error);
            }
        }
        if (moved)
            ++result.moved;
        else
            result.kept.fail(entry, error);
        if (progress && !progress()) {
            result.cancelled = true;
            break;
        }
    }
    return result;
}

}  // namespace kovrel::maintenance
