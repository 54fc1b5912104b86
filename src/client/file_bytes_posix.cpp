/*
 * Reads a regular file through a POSIX descriptor at explicit offsets. openRegularFile checks the
 * opened file and hands the descriptor to a FileBytes, which bounds reads by the size noted then
 * and closes the descriptor at the end.
 */
#include "byte_source.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovrel::client {

namespace {

class FileBytes final : public ByteSource {
public:
    FileBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~FileBytes() override { ::close(fd_); }
    // Copying is barred because two owners would close the same descriptor twice.
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::uint64_t size() const override { return size_; }

    bool readAt(std::uint64_t offset, std::span<std::byte> out) override
    {
        if (offset > size_ || out.size() > size_ - offset)
            return false;
        std::size_t done = 0;
        // pread may deliver fewer bytes than asked, so the loop continues after those already
        // done.
        while (done < out.size()) {
            const ssize_t n =
                ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            // A file that shrank since it was opened ends the read.
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_;
};

}  // namespace

std::unique_ptr<ByteSource> openRegularFile(const std::filesystem::path& path)
{
    // Opened without blocking: a FIFO where the file should be is never waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the very one read later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileBytes>(fd, static_cast<std::uint64_t>(st.st_size));
}

}  // namespace kovrel::client
