// Makes writes beyond a size fail for its lifetime, as a full disk would:
// running as root, permission bits cannot make a write fail.
#pragma once

#ifndef _WIN32

#include <csignal>
#include <cstddef>

#include <sys/resource.h>

namespace kovrel::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::size_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit tight = old_;
        tight.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int);
};

}  // namespace kovrel::testing

#endif
