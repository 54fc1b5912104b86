/*
 * Opens and reads regular files through POSIX calls. The open checks the descriptor it got, takes
 * the file's identity from that same check and hands both to a PosixFile, which owns the
 * descriptor from then on and closes it when destroyed. Identities of opened files and of mere
 * paths are built by one function, so they can be compared with each other.
 */
#include "file_read.h"

#include "file_replace_internal.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kovrel::files {

namespace {

FileIdentity identityOf(const struct stat& st)
{
    FileIdentity id;
    id.exists = true;
    id.size = static_cast<std::uintmax_t>(st.st_size);
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005. The cast comes first
    // so that the product is computed in 64 bits.
    id.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    id.ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return id;
}

class PosixFile final : public RegularFile {
public:
    PosixFile(int fd, FileIdentity identity) : fd_(fd), identity_(identity) {}
    ~PosixFile() override { ::close(fd_); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    const FileIdentity& identity() const override { return identity_; }

    std::size_t readAt(std::uint64_t offset, std::span<std::byte> out) override
    {
        std::size_t filled = 0;
        // pread may return fewer bytes than asked for before the end of the file, so it is
        // repeated until out is full or it returns 0. It takes the offset as an argument and
        // leaves the descriptor's own position alone.
        while (filled < out.size()) {
            const ssize_t n =
                ::pread(fd_, out.data() + filled, out.size() - filled, static_cast<off_t>(offset + filled));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throwLastError("read");
            if (n == 0)
                break;
            filled += static_cast<std::size_t>(n);
        }
        return filled;
    }

private:
    int fd_;
    FileIdentity identity_;
};

}  // namespace

// Opened without blocking, then checked: a FIFO, socket or device put where
// the file should be is refused, never waited on.
std::unique_ptr<RegularFile> RegularFile::open(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return nullptr;
        if (errno == ENXIO)  // a FIFO nobody writes, or a socket
            throw std::system_error(notARegularFile(), "open");
        throwLastError("open");
    }
    struct stat st {};
    // Asked of the descriptor, not the path: the path could lead to another file by now.
    if (::fstat(fd, &st) != 0) {
        // Kept before close, which may change errno.
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "stat");
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::system_error(notARegularFile(), "open");
    }
    return std::make_unique<PosixFile>(fd, identityOf(st));
}

FileIdentity identifyFile(const fs::path& path)
{
    struct stat st {};
    // Any failure of stat, not just a missing file, gives an identity whose exists is false.
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return identityOf(st);
}

}  // namespace kovrel::files
