#include "file_lock.h"

#include "file_replace_internal.h"

#include <cerrno>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kovrel::files {

// The lock is on the folder the file's content is replaced in (the end of its
// links): a replacement puts a new file in place, so a lock on the file itself
// would be on the old one. flock is advisory, so only Kovrel waits for it.
ChangeLock::ChangeLock(const fs::path& file, std::chrono::milliseconds limit)
{
    const fs::path target = resolveTarget(file);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            handle_ = fd;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);  // no locks here: go on without one
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            throw std::system_error(lockHeldElsewhere(), "lock");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

ChangeLock::~ChangeLock()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));  // closing releases the lock
}

}  // namespace kovrel::files
