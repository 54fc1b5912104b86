#include "realmlist.h"

#include "files/file_replace.h"
#include "text/path_text.h"

#include <stdexcept>
#include <system_error>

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

void writeRealmlist(const std::filesystem::path& file, std::string_view address)
{
    try {
        files::writeFileInPlace(file, "set realmlist " + std::string(address));
    } catch (const std::system_error& error) {
        fail(file, error.code().message());
    }
}

}  // namespace kovrel::launch
