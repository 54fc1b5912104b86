#include "realmlist.h"

#include "text/path_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kovrel::launch {

namespace {

#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/";
#else
constexpr std::string_view kSeparators = "/";
#endif

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& reason)
{
    throw std::runtime_error("Unable to write " + text::textFromPath(file) + ": " + reason);
}

[[noreturn]] void fail(const std::filesystem::path& file, int error)
{
    fail(file, std::strerror(error));
}

}  // namespace

std::string gameFolder(const std::string& gameExecutable)
{
    const auto separator = gameExecutable.find_last_of(kSeparators);
    return separator == std::string::npos ? std::string() : gameExecutable.substr(0, separator + 1);
}

std::filesystem::path realmlistPath(const std::string& gameExecutable)
{
    return text::pathFromText(gameFolder(gameExecutable) + "realmlist.wtf");
}

#ifdef _WIN32

void writeRealmlist(const std::filesystem::path& file, std::string_view address)
{
    const std::string line = "set realmlist " + std::string(address);
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        fail(file, "not a regular file");
    std::FILE* out = _wfopen(file.c_str(), L"wb");
    if (!out)
        fail(file, errno);
    const bool written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    const int writeError = errno;
    if (std::fclose(out) != 0 || !written)
        fail(file, written ? errno : writeError);
}

#else

void writeRealmlist(const std::filesystem::path& file, std::string_view address)
{
    const std::string line = "set realmlist " + std::string(address);
    // Opened without blocking and checked before anything is truncated: a FIFO,
    // socket or device put where the file should be is refused, never waited on.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ENXIO)  // a FIFO nobody reads, or a socket
            fail(file, "not a regular file");
        fail(file, errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        fail(file, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(file, "not a regular file");
    }
    std::string_view rest = line;
    int error = ::ftruncate(fd, 0) == 0 ? 0 : errno;
    while (error == 0 && !rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        fail(file, error);
}

#endif

}  // namespace kovrel::launch
