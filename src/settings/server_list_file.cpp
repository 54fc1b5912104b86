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

// The servers of the list as name and address, the name's letter case
// ignored, and with the numbered names an import gives beside a name taken
// ("Name (2)") as that name too: a server imported before under such a name is
// the same server again. Only the sections that may be a listed server have
// their address read, so a long settings file is not read whole for a short list.
class KnownServers {
public:
    KnownServers(const IniFile& store, const std::vector<std::string>& sections,
                 const std::vector<ListedServer>& listed)
    {
        std::unordered_set<std::string> wanted;
        for (const ListedServer& server : listed)
            wanted.insert(text::loweredAscii(server.name.empty() ? server.address : server.name));
        for (const std::string& section : sections) {
            if (text::equalsIgnoreCase(section, kMainSection))
                continue;
            const std::string name = text::loweredAscii(section);
            const std::optional<std::string_view> base = unnumbered(name);
            if (!wanted.contains(name) && !(base && wanted.contains(std::string(*base))))
                continue;
            const std::string address = store.ReadString(section, kAddressKey);
            known_.insert(key(name, address));
            if (base)
                known_.insert(key(*base, address));
        }
    }
    bool has(std::string_view name, std::string_view address) const
    {
        return known_.contains(key(text::loweredAscii(name), address));
    }
    // A server added as "given", listed as "wanted".
    void add(std::string_view wanted, std::string_view given, std::string_view address)
    {
        known_.insert(key(text::loweredAscii(wanted), address));
        known_.insert(key(text::loweredAscii(given), address));
    }

private:
    // A line break never is in a name added, so it parts the two.
    static std::string key(std::string_view name, std::string_view address)
    {
        std::string joined(name);
        joined.append("\n").append(address);
        return joined;
    }
    // "Name" of "Name (2)", "Name (3)", ...; nullopt for any other name.
    static std::optional<std::string_view> unnumbered(std::string_view name)
    {
        if (!name.ends_with(')'))
            return std::nullopt;
        const std::size_t open = name.rfind(" (");
        if (open == std::string_view::npos || open == 0)
            return std::nullopt;
        const std::string_view number = name.substr(open + 2, name.size() - open - 3);
        if (number.empty() || number.front() == '0' ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return name.substr(0, open);
    }
    std::unordered_set<std::string> known_;
};

// The text of a comment line ("# Frostmourne (3.3.5a)", "// ...", "-- ...",
// "; ..."), which names the server whose line it stands directly above;
// nullopt for any other line, for a "# Name:" or "# Comment:" line, for a
// commented-out "set" line and for a comment of marks alone ("#####").
std::optional<std::string_view> commentText(std::string_view line)
{
    if (tagged(line, kNameLine) || tagged(line, kCommentLine))
        return std::nullopt;
    std::string_view marks;
    for (const std::string_view mark : {"#", "//", "--", ";"})
        if (line.starts_with(mark))
            marks = mark;
    if (marks.empty())
        return std::nullopt;
    // The marks a heading repeats around its text ("## Dalaran ##") are no part of it.
    while (!line.empty() && line.front() == marks.front())
        line.remove_prefix(1);
    line = trimmed(line);
    while (!line.empty() && line.back() == marks.front())
        line.remove_suffix(1);
    line = trimmed(line);
    if (line.empty() || publishedAddress(line))
        return std::nullopt;
    return line;
}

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
    // The comment on the line before, a name for the server of this line when
    // no "# Name:" line gave one.
    std::optional<std::string_view> commentAbove;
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
        // A CR LF is one line end, not an empty line between a comment and its server.
        if (newline != std::string_view::npos && text[newline] == '\r' && pos < text.size() &&
            text[pos] == '\n')
            ++pos;
        const std::optional<std::string_view> comment = commentText(line);
        if (const auto name = tagged(line, kNameLine)) {
            next.name = *name;
        } else if (const auto comments = tagged(line, kCommentLine)) {
            next.comments = *comments;
        } else if (const auto address = publishedAddress(line)) {
            next.address = *address;
            if (next.name.empty() && commentAbove)
                next.name = *commentAbove;
            servers.push_back(std::move(next));
            next = {};
        }
        commentAbove = comment;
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
    const std::vector<std::string> sections = store.ListSections();
    TakenNames taken(sections);
    KnownServers known(store, sections, listed);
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
        // The same name at the same address is a server the list has: importing a
        // list again adds nothing. The same address under another name is added.
        if (known.has(wanted, server.address)) {
            ++result.alreadyListed;
            continue;
        }
        const std::string name = taken.take(wanted);
        known.add(wanted, name, server.address);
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
