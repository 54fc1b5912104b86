#include "client_files.h"

#include "files/file_replace.h"
#include "text/path_text.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace kovrel::launch {

namespace {

// Four letters (enUS, deDE); Wine finds "Data\\enUS" in a folder named "enus" too.
bool isLocaleName(const std::string& name)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return name.size() == 4 && std::all_of(name.begin(), name.end(), letter);
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Skips the word at pos, letter case ignored; npos when it is not there.
std::size_t skipWord(std::string_view line, std::size_t pos, std::string_view word)
{
    if (line.size() - pos < word.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (asciiLower(line[pos + i]) != asciiLower(word[i]))
            return std::string_view::npos;
    return pos + word.size();
}

std::size_t skipBlanks(std::string_view line, std::size_t pos)
{
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    return pos;
}

// Where the value of a "SET realmList <value>" line begins; npos for any other line.
std::size_t realmListValue(std::string_view line)
{
    // A byte-order mark before the file's first line belongs to no word.
    const std::size_t start = line.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    std::size_t pos = skipWord(line, skipBlanks(line, start), "set");
    if (pos == std::string_view::npos || pos == line.size() || !isBlank(line[pos]))
        return std::string_view::npos;
    pos = skipWord(line, skipBlanks(line, pos), "realmlist");
    if (pos == std::string_view::npos || pos == line.size() || !isBlank(line[pos]))
        return std::string_view::npos;
    return skipBlanks(line, pos);
}

bool holdsRealmList(std::string_view config)
{
    std::size_t pos = 0;
    while (pos < config.size()) {
        const std::size_t newline = config.find('\n', pos);
        const std::size_t end = newline == std::string_view::npos ? config.size() : newline;
        if (realmListValue(config.substr(pos, end - pos)) != std::string_view::npos)
            return true;
        pos = end + 1;
    }
    return false;
}

[[noreturn]] void fail(const fs::path& file, const std::string& reason)
{
    throw std::runtime_error("Unable to write " + text::textFromPath(file) + ": " + reason);
}

}  // namespace

std::vector<fs::path> localeRealmlists(const fs::path& gameFolder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(gameFolder / "Data", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (isLocaleName(it->path().filename().string()) && it->is_directory(kind))
            files.push_back(it->path() / "realmlist.wtf");
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string withRealmListSet(std::string_view config, std::string_view address)
{
    std::string out;
    out.reserve(config.size() + address.size() + 2);
    std::size_t pos = 0;
    while (pos < config.size()) {
        const std::size_t newline = config.find('\n', pos);
        const std::size_t end = newline == std::string_view::npos ? config.size() : newline;
        // The line without its end: "\n", or "\r\n".
        const std::size_t contentEnd = end > pos && config[end - 1] == '\r' ? end - 1 : end;
        const std::string_view line = config.substr(pos, contentEnd - pos);
        const std::size_t value = realmListValue(line);
        if (value == std::string_view::npos) {
            out.append(line);
        } else {
            out.append(line.substr(0, value)).append("\"").append(address).append("\"");
        }
        out.append(
            config.substr(contentEnd, (newline == std::string_view::npos ? end : end + 1) - contentEnd));
        pos = newline == std::string_view::npos ? config.size() : newline + 1;
    }
    return out;
}

std::optional<ConfigUpdate> configRealmListUpdate(const fs::path& gameFolder, std::string_view address)
{
    const fs::path file = gameFolder / "WTF" / "Config.wtf";
    std::optional<std::string> config;
    try {
        config = files::readRegularFile(file);
    } catch (const std::system_error& error) {
        fail(file, error.code().message());
    }
    if (!config || !holdsRealmList(*config))
        return std::nullopt;
    // A quote would end the value early and leave the rest as garbage.
    if (address.find('"') != std::string_view::npos)
        fail(file, "the address holds a double quote");
    std::string updated = withRealmListSet(*config, address);
    if (updated == *config)
        return std::nullopt;  // already set to this server
    try {
        files::checkWritable(file);
    } catch (const std::system_error& error) {
        fail(file, error.code().message());
    }
    return ConfigUpdate{file, std::move(updated)};
}

void writeConfig(const ConfigUpdate& update)
{
    try {
        // What a replacement killed half-way left behind goes first.
        files::removeLeftoverTemporaryFiles(update.file);
        files::replaceFileContents(update.file, update.bytes);
    } catch (const std::system_error& error) {
        fail(update.file, error.code().message());
    }
}

void setConfigRealmList(const fs::path& gameFolder, std::string_view address)
{
    if (const auto update = configRealmListUpdate(gameFolder, address))
        writeConfig(*update);
}

}  // namespace kovrel::launch
