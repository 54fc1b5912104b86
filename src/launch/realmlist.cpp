#include "realmlist.h"

#include "files/file_replace.h"
#include "text/path_text.h"

#include <stdexcept>
#include <system_error>

namespace kovrel::launch {

void failWriting(const std::filesystem::path& file, const std::string& reason)
{
    throw std::runtime_error("Unable to write " + text::textFromPath(file) + ": " + reason);
}

// Split as a path after the one conversion, never as 8-bit text: in a
// double-byte code page a '\\' byte can be the second half of a character.
std::string gameFolder(const std::string& gameExecutable)
{
    const std::filesystem::path file = text::pathFromText(gameExecutable);
    const auto& whole = file.native();
    const auto name = file.filename().native().size();
    return text::textFromPath(std::filesystem::path(whole.substr(0, whole.size() - name)));
}

std::filesystem::path realmlistPath(const std::string& gameExecutable)
{
    return text::pathFromText(gameExecutable).replace_filename("realmlist.wtf");
}

void checkRealmlistWritable(const std::filesystem::path& file)
{
    try {
        files::checkWritable(file);
    } catch (const std::system_error& error) {
        failWriting(file, error.code().message());
    }
}

void writeRealmlist(const std::filesystem::path& file, std::string_view address)
{
    try {
        files::writeFileInPlace(file, "set realmlist " + std::string(address));
    } catch (const std::system_error& error) {
        failWriting(file, error.code().message());
    }
}

}  // namespace kovrel::launch
