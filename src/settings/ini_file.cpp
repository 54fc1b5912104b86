#include "ini_file.h"

#include "files/file_replace.h"
#include "text/integer_text.h"
#include "text/path_text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace kovrel::settings {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool holdsLineBreak(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

void checkSectionName(std::string_view section)
{
    if (holdsLineBreak(section))
        throw InvalidEntry("A server name cannot hold a line break.");
}

void checkKey(std::string_view key)
{
    if (key.empty() || holdsLineBreak(key) || key.find('=') != std::string_view::npos ||
        trimBlanks(key) != key || key.front() == '[' || key.front() == ';')
        throw InvalidEntry("'" + std::string(key) + "' cannot be used as a settings key.");
}

void checkValue(std::string_view value)
{
    if (holdsLineBreak(value))
        throw InvalidEntry("A settings value cannot hold a line break.");
}

// A header is "[" name "]" after optional blanks; the name runs to the last "]",
// so names holding "]" or blanks at their ends read back as written.
std::optional<std::string_view> headerName(std::string_view line)
{
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const auto close = line.rfind(']');
    if (close == std::string_view::npos || close == 0)
        return std::nullopt;
    return line.substr(1, close - 1);
}

std::optional<std::string_view> entryKey(std::string_view line)
{
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const auto key = trimBlanks(line.substr(0, equals));
    if (key.empty() || key.front() == ';')
        return std::nullopt;
    return key;
}

// Where the line starting at pos ends (its CR or LF), npos for the last line
// without a line end. Only the line itself is looked at, so a file whose
// lines end in CR alone is read in one pass too.
std::size_t lineEnd(std::string_view bytes, std::size_t pos)
{
    for (std::size_t i = pos; i < bytes.size(); ++i)
        if (bytes[i] == '\n' || bytes[i] == '\r')
            return i;
    return std::string_view::npos;
}

// The length of the line break that ends just before pos (0 at the start).
std::size_t breakBefore(std::string_view bytes, std::size_t pos)
{
    if (pos == 0)
        return 0;
    return (bytes[pos - 1] == '\n' && pos >= 2 && bytes[pos - 2] == '\r') ? 2 : 1;
}

// The length of the line break at pos, which lineEnd found.
std::size_t breakAt(std::string_view bytes, std::size_t pos)
{
    return (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ? 2 : 1;
}

}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiUpper(x) == asciiUpper(y); });
}

IniFile::IniFile(fs::path path) : path_(std::move(path)) {}

void IniFile::refresh() const
{
    if (updateDepth_ > 0)
        return;  // the pending update is ahead of the file
    const files::FileIdentity now = files::identifyFile(path_);
    if (loaded_ && now == stamp_)
        return;
    // Only a missing file reads as empty. A file that is there but cannot be
    // read (no permission, held by another program, a FIFO) is never taken for
    // an empty list: it would be overwritten with one by the next write.
    std::optional<std::string> bytes;
    try {
        bytes = files::readRegularFile(path_);
        readError_.clear();
    } catch (const std::system_error& error) {
        readError_ = error.code().message();
    }
    parse(bytes ? std::move(*bytes) : std::string());
    loaded_ = readError_.empty();
    stamp_ = now;
}

// Only the section headers are found when the file is read: the lines between
// two headers stay one block of the file's bytes until their section is used.
// A list of thousands of servers is thus opened by one pass for "[".
void IniFile::parse(std::string bytes) const
{
    source_ = std::move(bytes);
    owned_.clear();
    lines_.clear();
    headers_.clear();

    const std::string_view all(source_);
    std::size_t cursor = 0;  // where the lines after the last header begin
    std::size_t search = 0;
    while (search < all.size()) {
        const void* found = std::memchr(all.data() + search, '[', all.size() - search);
        if (!found)
            break;
        const auto bracket = static_cast<std::size_t>(static_cast<const char*>(found) - all.data());
        std::size_t start = bracket;
        while (start > cursor && isBlank(all[start - 1]))
            --start;
        const bool atLineStart = start == 0 || all[start - 1] == '\r' || all[start - 1] == '\n';
        if (!atLineStart) {
            search = bracket + 1;
            continue;
        }
        const std::size_t end = lineEnd(all, bracket);
        const std::size_t stop = end == std::string_view::npos ? all.size() : end;
        const std::string_view line = all.substr(start, stop - start);
        const auto header = headerName(line);
        if (!header) {
            search = stop;
            continue;
        }
        if (cursor < start)
            appendBlock(cursor, start - breakBefore(all, start));
        Line record;
        record.offset = start;
        record.length = static_cast<std::uint32_t>(std::min<std::size_t>(line.size(), UINT32_MAX));
        record.kind = Line::Header;
        record.nameOffset = static_cast<std::uint32_t>(header->data() - line.data());
        record.nameLength = static_cast<std::uint32_t>(header->size());
        headers_.push_back(lines_.size());
        lines_.push_back(record);
        cursor = end == std::string_view::npos ? all.size() : end + breakAt(all, end);
        search = cursor;
    }
    if (cursor < all.size()) {
        // A line break at the very end ends the last line; it starts none.
        std::size_t last = all.size();
        if (all[last - 1] == '\n' || all[last - 1] == '\r')
            last -= breakBefore(all, last);
        appendBlock(cursor, last);
    }
    loaded_ = true;
}

// The lines from begin to end (which ends the last of them, before its line
// break) as one block; a block too long for its record is indexed at once.
void IniFile::appendBlock(std::size_t begin, std::size_t end) const
{
    if (end - begin > UINT32_MAX) {
        splitBlock(begin, end, lines_);
        return;
    }
    Line block;
    block.offset = begin;
    block.length = static_cast<std::uint32_t>(end - begin);
    block.kind = Line::Block;
    lines_.push_back(block);
}

// Each line of a block as its own record, in order.
void IniFile::splitBlock(std::size_t begin, std::size_t end, std::vector<Line>& out) const
{
    const std::string_view block = std::string_view(source_).substr(begin, end - begin);
    std::size_t pos = 0;
    for (;;) {
        const std::size_t lineStop = lineEnd(block, pos);
        const std::size_t length = (lineStop == std::string_view::npos ? block.size() : lineStop) - pos;
        const std::string_view line = block.substr(pos, length);
        Line record;
        record.offset = begin + pos;
        record.length = static_cast<std::uint32_t>(std::min<std::size_t>(length, UINT32_MAX));
        if (const auto key = entryKey(line)) {
            record.kind = Line::Entry;
            record.nameOffset = static_cast<std::uint32_t>(key->data() - line.data());
            record.nameLength = static_cast<std::uint32_t>(key->size());
        }
        out.push_back(record);
        if (lineStop == std::string_view::npos)
            break;
        pos = lineStop + breakAt(block, lineStop);
    }
}

void IniFile::indexSection(std::size_t section) const
{
    const std::size_t at = headers_[section] + 1;
    if (at >= lines_.size() || lines_[at].kind != Line::Block)
        return;
    const Line block = lines_[at];
    std::vector<Line> split;
    splitBlock(block.offset, block.offset + block.length, split);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), split.begin(), split.end());
    for (std::size_t later = section + 1; later < headers_.size(); ++later)
        headers_[later] += split.size() - 1;
}

std::string_view IniFile::text(const Line& line) const
{
    if (line.owned)
        return owned_[line.offset];
    return std::string_view(source_).substr(line.offset, line.length);
}

std::string_view IniFile::name(const Line& line) const
{
    return text(line).substr(line.nameOffset, line.nameLength);
}

std::optional<std::size_t> IniFile::findSection(std::string_view section) const
{
    refresh();
    for (std::size_t i = 0; i < headers_.size(); ++i)
        if (equalsIgnoreCase(name(lines_[headers_[i]]), section))
            return i;
    return std::nullopt;
}

std::size_t IniFile::sectionEnd(std::size_t section) const
{
    return section + 1 < headers_.size() ? headers_[section + 1] : lines_.size();
}

std::optional<std::size_t> IniFile::findEntry(std::size_t section, std::string_view key) const
{
    indexSection(section);
    for (std::size_t i = headers_[section] + 1; i < sectionEnd(section); ++i)
        if (lines_[i].kind == Line::Entry && equalsIgnoreCase(name(lines_[i]), key))
            return i;
    return std::nullopt;
}

IniFile::Line IniFile::ownedLine(std::string text, Line::Kind kind, std::size_t nameLength)
{
    Line line;
    line.owned = true;
    line.offset = owned_.size();
    line.length = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
    line.kind = kind;
    line.nameOffset = kind == Line::Header ? 1 : 0;
    line.nameLength = static_cast<std::uint32_t>(nameLength);
    owned_.push_back(std::move(text));
    return line;
}

void IniFile::insertLine(std::size_t at, Line line)
{
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
    for (auto& header : headers_)
        if (header >= at)
            ++header;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key) const
{
    const auto found = findSection(section);
    if (!found)
        return {};
    const auto entry = findEntry(*found, key);
    if (!entry)
        return {};
    const std::string_view line = text(lines_[*entry]);
    std::string_view value = trimBlanks(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, kMaxValueLength));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    checkSectionName(section);
    checkKey(key);
    checkValue(value);
    beginChange();
    const auto found = findSection(section);
    if (!found) {
        headers_.push_back(lines_.size());
        lines_.push_back(ownedLine("[" + std::string(section) + "]", Line::Header, section.size()));
        lines_.push_back(ownedLine(std::string(key) + "=" + std::string(value), Line::Entry, key.size()));
    } else if (const auto entry = findEntry(*found, key)) {
        // The key keeps the spelling it has in the file.
        const std::string stored(name(lines_[*entry]));
        std::string line = stored + "=" + std::string(value);
        if (line == text(lines_[*entry])) {
            // The file would come out byte for byte the same: nothing to write.
            if (updateDepth_ == 0)
                dirty_ = false;
        } else {
            lines_[*entry] = ownedLine(std::move(line), Line::Entry, stored.size());
        }
    } else {
        std::size_t at = headers_[*found] + 1;
        for (std::size_t i = at; i < sectionEnd(*found); ++i)
            if (lines_[i].kind == Line::Entry)
                at = i + 1;
        insertLine(at, ownedLine(std::string(key) + "=" + std::string(value), Line::Entry, key.size()));
    }
    endChange();
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    const auto value = text::parseInteger(ReadString(section, key));
    return value ? *value != 0 : defaultValue;
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(std::string_view section) const
{
    const auto found = findSection(section);
    if (!found)
        return false;
    indexSection(*found);
    for (std::size_t i = headers_[*found] + 1; i < sectionEnd(*found); ++i)
        if (lines_[i].kind == Line::Entry)
            return true;
    return false;
}

std::vector<std::string> IniFile::ListSections() const
{
    refresh();
    std::vector<std::string> names;
    names.reserve(headers_.size());
    for (const std::size_t header : headers_)
        names.emplace_back(name(lines_[header]));
    return names;
}

void IniFile::EraseSection(std::string_view section)
{
    checkSectionName(section);
    beginChange();
    const auto found = findSection(section);
    if (!found) {
        if (updateDepth_ == 0)
            dirty_ = false;  // nothing to write
        endChange();
        return;
    }
    const std::size_t first = headers_[*found];
    const std::size_t count = sectionEnd(*found) - first;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
                 lines_.begin() + static_cast<std::ptrdiff_t>(first + count));
    headers_.erase(headers_.begin() + static_cast<std::ptrdiff_t>(*found));
    for (auto& header : headers_)
        if (header > first)
            header -= count;
    endChange();
}

void IniFile::beginChange()
{
    refresh();
    if (!readError_.empty())
        throw WriteError(writeErrorMessage(), readError_);
    dirty_ = true;
}

std::string IniFile::writeErrorMessage() const
{
    return "Unable to write to " + text::textFromPath(fs::absolute(path_));
}

const std::string& IniFile::readError() const
{
    refresh();
    return readError_;
}

void IniFile::endChange()
{
    if (updateDepth_ == 0 && dirty_)
        writeOut();
}

std::string IniFile::render() const
{
    std::string out;
    out.reserve(source_.size() + 2 * lines_.size() + 256);
    std::vector<Line> split;
    for (const auto& line : lines_) {
        if (line.kind != Line::Block) {
            out.append(text(line)).append("\r\n");
            continue;
        }
        split.clear();
        splitBlock(line.offset, line.offset + line.length, split);
        for (const auto& each : split)
            out.append(text(each)).append("\r\n");
    }
    return out;
}

void IniFile::writeOut()
{
    std::string bytes = render();
    try {
        files::replaceFileContents(path_, bytes);
    } catch (const std::system_error& error) {
        // The file keeps its previous content, and so does the store.
        dirty_ = false;
        loaded_ = false;
        throw WriteError(writeErrorMessage(), error.code().message());
    }
    dirty_ = false;
    // The store now holds exactly what the file holds.
    parse(std::move(bytes));
    stamp_ = files::identifyFile(path_);
}

IniFile::Update::Update(IniFile& file) : file_(file)
{
    if (file_.updateDepth_ == 0)
        file_.refresh();
    ++file_.updateDepth_;
}

void IniFile::Update::commit()
{
    if (done_)
        return;
    done_ = true;
    --file_.updateDepth_;
    file_.endChange();
}

IniFile::Update::~Update()
{
    if (done_)
        return;
    if (--file_.updateDepth_ == 0 && file_.dirty_) {
        // Abandoned: forget the pending writes, the file still holds the truth.
        file_.dirty_ = false;
        file_.loaded_ = false;
    }
}

}  // namespace kovrel::settings
