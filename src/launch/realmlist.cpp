#include "realmlist.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace kovrel::launch {

namespace {

#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/";
#else
constexpr std::string_view kSeparators = "/";
#endif

[[noreturn]] void fail(const std::filesystem::path& file, int error)
{
    throw std::runtime_error("Unable to write " + file.string() + ": " + std::strerror(error));
}

}  // namespace

std::string gameFolder(const std::string& gameExecutable)
{
    const auto separator = gameExecutable.find_last_of(kSeparators);
    return separator == std::string::npos ? std::string() : gameExecutable.substr(0, separator + 1);
}

std::filesystem::path realmlistPath(const std::string& gameExecutable)
{
    return std::filesystem::path(gameFolder(gameExecutable) + "realmlist.wtf");
}

void writeRealmlist(const std::filesystem::path& file, std::string_view address)
{
    const std::string line = "set realmlist " + std::string(address);
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    if (!out)
        fail(file, errno);
    const bool written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    const int writeError = errno;
    if (std::fclose(out) != 0 || !written)
        fail(file, written ? errno : writeError);
}

}  // namespace kovrel::launch
