#include "server_list_file.h"

#include "files/file_read.h"
#include "files/file_replace.h"
#include "server_records.h"
#include "text/ascii_case.h"
#include "text/path_text.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace kovrel::settings {

namespace {

constexpr std::string_view kNameLine = "# Name:";
constexpr std::string_view kCommentLine = "# Comment:";

bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (isSpaceOrTab(text.front()) || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (isSpaceOrTab(text.back()) || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The rest of a "# Name:" style line, letter case ignored; nullopt for another line.
std::optional<std::string_view> tagged(std::string_view line, std::string_view tag)
{
    if (!text::startsWithIgnoreCase(line, tag))
        return std::nullopt;
    return trimmed(line.substr(tag.size()));
}

// The names taken, letter case ignored: each new name is made unique in
// constant time, however many servers share a name.
class TakenNames {
public:
    explicit TakenNames(const std::vector<std::string>& names)
    {
        taken_.insert(folded(kMainSection));
        for (const std::string& name : names)
            taken_.insert(folded(name));
    }
    // The name, or "<name> (2)", "<name> (3)", ...: the first not taken; it is taken then.
    std::string take(const std::string& wanted)
    {
        const std::string key = folded(wanted);
        std::string name = wanted;
        // Each name's next number is kept, so that a thousand servers of one
        // name do not each try every number before theirs.
        int& next = nextNumber_[key];
        if (next == 0)
            next = 2;
        while (!taken_.insert(folded(name)).second)
            name = wanted + " (" + std::to_string(next++) + ")";
        return name;
    }

private:
    static std::string folded(std::string_view name) { return text::loweredAscii(name); }
    std::unordered_set<std::string> taken_;
    std::unordered_map<std::string, int> nextNumber_;
};

}  // namespace

std::optional<std::string> publishedAddress(std::string_view line)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const auto skipBlanks = [&] {
        while (!line.empty() && blank(line.front()))
            line.remove_prefix(1);
    };
    const auto word = [&](std::string_view expected) {
        skipBlanks();
        if (line.size() <= expected.size() || !blank(line[expected.size()]) ||
            !text::startsWithIgnoreCase(line, expected))
            return false;
        line.remove_prefix(expected.size());
        return true;
    };
    if (!word("set"))
        return std::nullopt;
    skipBlanks();
    if (!word("realmlist") && !word("portal"))
        return std::nullopt;
    skipBlanks();
    while (!line.empty() && (blank(line.back()) || line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
        line = line.substr(1, line.size() - 2);
    if (line.empty() || std::any_of(line.begin(), line.end(), [&](char c) { return blank(c) || c == '"'; }))
        return std::nullopt;
    return std::string(line);
}

std::vector<ListedServer> readServerList(std::string_view text)
{
    std::vector<ListedServer> servers;
    ListedServer next;
    std::size_t pos = 0;
    // A byte-order mark before the first line belongs to no line.
    if (text.starts_with("\xEF\xBB\xBF"))
        pos = 3;
    while (pos < text.size()) {
        // A lone CR ends a line too, so that no name or comment holds one.
        const std::size_t newline = text.find_first_of("\r\n", pos);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view line = trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        if (const auto name = tagged(line, kNameLine)) {
            next.name = *name;
        } else if (const auto comment = tagged(line, kCommentLine)) {
            next.comments = *comment;
        } else if (const auto address = publishedAddress(line)) {
            next.address = *address;
            servers.push_back(std::move(next));
            next = {};
        }
    }
    return servers;
}

bool listableAddress(std::string_view address)
{
    const std::string line = "set realmlist " + std::string(address);
    return !address.empty() && publishedAddress(line) == std::optional<std::string>(address);
}

std::string writeServerList(const std::vector<ListedServer>& servers)
{
    std::string text = "# Kovrel server list: each server is a \"set realmlist\" line, with its name and "
                       "comment in the lines above it.\r\n";
    for (const ListedServer& server : servers) {
        if (!listableAddress(server.address))
            continue;
        text += "\r\n";
        text.append(kNameLine).append(" ").append(server.name).append("\r\n");
        if (!server.comments.empty())
            text.append(kCommentLine).append(" ").append(server.comments).append("\r\n");
        text += "set realmlist " + server.address + "\r\n";
    }
    return text;
}

ImportResult importServerList(IniFile& store, const std::filesystem::path& file)
{
    std::optional<std::string> bytes;
    try {
        bytes = files::readRegularFile(file, files::kMaxServerListSize);
    } catch (const files::FileTooLarge& error) {
        throw std::runtime_error(error.what());
    } catch (const std::system_error& error) {
        throw std::runtime_error("Unable to read " + text::textFromPath(file) + ": " +
                                 error.code().message());
    }
    if (!bytes)
        throw std::runtime_error("Unable to read " + text::textFromPath(file) + ": " +
                                 std::make_error_code(std::errc::no_such_file_or_directory).message());
    const std::vector<ListedServer> listed = readServerList(*bytes);
    ImportResult result;
    if (listed.empty())
        return result;
    // Under the lock, on the file as it is now: a server another Kovrel added
    // meanwhile is neither lost nor overwritten.
    IniFile::Update update(store);
    TakenNames taken(store.ListSections());
    if (!store.SectionExists(kMainSection))
        EnsureMainSection(store);
    for (const ListedServer& server : listed) {
        const std::string& wanted = server.name.empty() ? server.address : server.name;
        // A name that would break the settings file's lines is left out, not the whole list.
        if (wanted.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos ||
            server.comments.find('\0') != std::string::npos) {
            ++result.leftOut;
            continue;
        }
        const std::string name = taken.take(wanted);
        store.WriteString(name, kAddressKey, server.address);
        store.WriteString(name, kPreloaderKey, "");
        store.WriteString(name, kAltPathKey, "");
        store.WriteString(name, kCommentsKey, server.comments);
        result.added.push_back(name);
    }
    update.commit();
    return result;
}

ExportResult exportServerList(const IniFile& store, const std::filesystem::path& file)
{
    std::vector<ListedServer> servers;
    ExportResult result;
    const auto names = ListServerNames(store);
    for (const std::string& name : names ? *names : store.ListSections()) {
        TWoWServer server;
        LoadServer(store, name, server);
        if (!listableAddress(server.address)) {
            result.leftOut.push_back(name);
            continue;
        }
        servers.push_back({server.name, server.address, server.comments});
    }
    try {
        files::replaceFileContents(file, writeServerList(servers));
    } catch (const std::system_error& error) {
        throw std::runtime_error("Unable to write " + text::textFromPath(file) + ": " +
                                 error.code().message());
    }
    result.written = servers.size();
    return result;
}

}  // namespace kovrel::settings
