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

// Finds a file's section headers and the blocks of lines between them, from
// its bytes fed in pieces or all at once. Only "[" is searched for: a line is
// looked at when it holds one, so a long list is outlined at memchr's pace.
// Lines are split as lineEnd and breakAt split them.
class IniFile::Outliner {
public:
    explicit Outliner(const IniFile& file) : file_(file) {}

    // A piece of the file: its complete lines are outlined, the rest waits
    // for the next piece.
    void feed(std::string_view piece)
    {
        // A CR that ended the bytes waiting may be the first half of a CR LF.
        const std::size_t searchFrom =
            pending_.empty() ? 0 : pending_.size() - (pending_.back() == '\r' ? 1 : 0);
        pending_.append(piece);
        const std::size_t complete = completeLinesEnd(pending_, searchFrom);
        if (complete == 0)
            return;
        outline(std::string_view(pending_).substr(0, complete), pendingOffset_, false);
        pending_.erase(0, complete);
        pendingOffset_ += complete;
    }

    // The end of the file: what waits is its last line.
    void finish() { end(pending_, pendingOffset_); }

    // The whole file at once.
    void outlineAll(std::string_view bytes) { end(bytes, 0); }

private:
    // Where the last complete line break of the bytes ends, looking no
    // further back than from; 0 for none. A CR at the very end is not known
    // to be complete: an LF may follow.
    static std::size_t completeLinesEnd(std::string_view bytes, std::size_t from)
    {
        for (std::size_t i = bytes.size(); i > from; --i) {
            if (bytes[i - 1] == '\n' || (bytes[i - 1] == '\r' && i < bytes.size()))
                return i;
        }
        return 0;
    }

    void end(std::string_view rest, std::uint64_t offset)
    {
        outline(rest, offset, true);
        const std::uint64_t size = offset + rest.size();
        if (cursor_ >= size)
            return;
        // A line break at the very end ends the last line; it starts none.
        std::uint64_t last = size;
        if (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
            last -= rest.size() >= 2 && rest.back() == '\n' && rest[rest.size() - 2] == '\r' ? 2 : 1;
        else if (rest.empty())
            last -= lastBreak_;
        closeBlock(cursor_, last);
    }

    // Bytes that start at a line start, at this offset in the file. Unless
    // final, they end with a complete line break.
    void outline(std::string_view bytes, std::uint64_t offset, bool final)
    {
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            const void* found = std::memchr(bytes.data() + pos, '[', bytes.size() - pos);
            if (!found)
                break;
            const auto bracket = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
            std::size_t start = bracket;
            while (start > 0 && isBlank(bytes[start - 1]))
                --start;
            const std::size_t lineStop = lineEnd(bytes, bracket);
            const std::size_t stop = lineStop == std::string_view::npos ? bytes.size() : lineStop;
            const bool atLineStart = start == 0 || bytes[start - 1] == '\r' || bytes[start - 1] == '\n';
            const std::string_view line = bytes.substr(start, stop - start);
            if (atLineStart && headerName(line)) {
                if (cursor_ < offset + start)
                    closeBlock(cursor_, offset + start - breakBefore(bytes, start));
                addHeader(line);
                cursor_ = offset + (lineStop == std::string_view::npos ? bytes.size()
                                                                       : lineStop + breakAt(bytes, lineStop));
            }
            // Nothing further on this line can start a header.
            pos = stop;
        }
        if (!final && !bytes.empty())
            lastBreak_ = bytes.size() >= 2 && bytes.back() == '\n' && bytes[bytes.size() - 2] == '\r' ? 2 : 1;
    }

    // The length of the line break just before start, a line start.
    std::size_t breakBefore(std::string_view bytes, std::size_t start) const
    {
        if (start == 0)
            return lastBreak_;
        return bytes[start - 1] == '\n' && start >= 2 && bytes[start - 2] == '\r' ? 2 : 1;
    }

    void addHeader(std::string_view text)
    {
        Line header;
        header.text = kHeaderText;
        header.offset = checked(file_.headerText_.size(), kMaxOffset);
        header.length = checked(text.size(), kMaxLength) & kMaxLength;
        header.kind = Line::Header;
        file_.headerText_.append(text);
        file_.headers_.push_back(checked(file_.lines_.size(), kMaxOffset));
        file_.lines_.push_back(header);
    }

    // The lines from begin to end (which ends the last of them, before its line break).
    void closeBlock(std::uint64_t begin, std::uint64_t end)
    {
        Line block;
        block.text = kFileText;
        block.offset = checked(begin, kMaxOffset);
        block.length = checked(end - begin, kMaxLength) & kMaxLength;
        block.kind = Line::Block;
        file_.lines_.push_back(block);
    }

    static std::uint32_t checked(std::uint64_t value, std::uint64_t limit)
    {
        if (value > limit)
            throw std::system_error(std::make_error_code(std::errc::file_too_large), "read");
        return static_cast<std::uint32_t>(value);
    }

    const IniFile& file_;
    std::string pending_;              // bytes after the last complete line break
    std::uint64_t pendingOffset_ = 0;  // where they are in the file
    std::uint64_t cursor_ = 0;         // where the lines after the last header begin
    std::size_t lastBreak_ = 0;        // the line break that ended the bytes outlined so far
};

IniFile::IniFile(fs::path path, ReplaceFile replace) : path_(std::move(path)), replace_(std::move(replace)) {}

void IniFile::clearRecords() const
{
    source_.clear();
    headerText_.clear();
    owned_.clear();
    lines_.clear();
    headers_.clear();
}

// Room for the records of a file of this size, so that they are not copied
// as they grow; memory reserved but not used is never touched.
void IniFile::reserveRecords(std::uintmax_t fileSize) const
{
    const auto size = static_cast<std::size_t>(std::min<std::uintmax_t>(fileSize, UINT32_MAX));
    lines_.reserve(size / 16 + 16);
    headers_.reserve(size / 32 + 16);
    headerText_.reserve(size / 4 + 64);
}

// Only the section headers are kept when the file is read: the lines between
// two headers stay in the file until their section is used, so that a list of
// thousands of servers is opened by one pass through a small buffer.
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
    clearRecords();
    reserveRecords(now.size);
    try {
        Outliner outliner(*this);
        const auto read =
            files::readRegularFileInPieces(path_, [&](std::string_view piece) { outliner.feed(piece); });
        outliner.finish();
        readError_.clear();
        stamp_ = read.value_or(files::FileIdentity{});
        whole_ = !read;  // nothing there, nothing left to read
    } catch (const std::system_error& error) {
        clearRecords();
        readError_ = error.code().message();
        stamp_ = now;
        whole_ = true;
    }
    loaded_ = readError_.empty();
}

// Before a change, the whole file is read, once: the file written is made of
// it. A store that holds the whole file as it still is reads nothing.
void IniFile::refreshWhole() const
{
    if (updateDepth_ > 0)
        return;  // the pending update is ahead of the file
    if (loaded_ && whole_ && files::identifyFile(path_) == stamp_)
        return;
    loadWhole();
}

void IniFile::loadWhole() const
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(files::identifyFile(path_).size));
    std::optional<files::FileIdentity> read;
    try {
        read = files::readRegularFileInPieces(path_, [&](std::string_view piece) { bytes.append(piece); });
        readError_.clear();
    } catch (const std::system_error& error) {
        readError_ = error.code().message();
        bytes.clear();
    }
    try {
        parse(std::move(bytes));
    } catch (const std::system_error& error) {
        clearRecords();
        readError_ = error.code().message();
    }
    stamp_ = read.value_or(files::FileIdentity{});
    loaded_ = readError_.empty();
}

void IniFile::parse(std::string bytes) const
{
    clearRecords();
    source_ = std::move(bytes);
    reserveRecords(source_.size());
    Outliner(*this).outlineAll(source_);
    whole_ = true;
    loaded_ = true;
}

// Each line of a block as its own record, in order; the block's bytes are
// text from the given offset on.
void IniFile::splitBlock(std::uint32_t textId, std::uint32_t begin, std::uint32_t length,
                         std::vector<Line>& out) const
{
    const std::string_view block = textOf(textId).substr(begin, length);
    std::size_t pos = 0;
    for (;;) {
        const std::size_t lineStop = lineEnd(block, pos);
        const std::size_t lineLength = (lineStop == std::string_view::npos ? block.size() : lineStop) - pos;
        Line record;
        record.text = textId;
        record.offset = begin + static_cast<std::uint32_t>(pos);
        record.length = static_cast<std::uint32_t>(lineLength) & kMaxLength;  // within its block
        record.kind = entryKey(block.substr(pos, lineLength)) ? Line::Entry : Line::Raw;
        out.push_back(record);
        if (lineStop == std::string_view::npos)
            break;
        pos = lineStop + breakAt(block, lineStop);
    }
}

bool IniFile::indexSection(std::size_t section) const
{
    const std::size_t at = headers_[section] + 1;
    if (at >= lines_.size() || lines_[at].kind != Line::Block)
        return true;
    const Line block = lines_[at];
    std::uint32_t textId = kFileText;
    std::uint32_t begin = block.offset;
    if (!whole_) {
        auto bytes = files::readRangeOfSameFile(path_, stamp_, block.offset, block.length);
        if (!bytes) {
            // The file changed since it was read: read it anew, whole.
            loadWhole();
            return false;
        }
        textId = static_cast<std::uint32_t>(kOwnedText + owned_.size());
        begin = 0;
        owned_.push_back(std::move(*bytes));
    }
    std::vector<Line> split;
    splitBlock(textId, begin, block.length, split);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), split.begin(), split.end());
    for (std::size_t later = section + 1; later < headers_.size(); ++later)
        headers_[later] += split.size() - 1;
    return true;
}

std::string_view IniFile::textOf(std::uint32_t textId) const
{
    if (textId == kFileText)
        return source_;
    if (textId == kHeaderText)
        return headerText_;
    return owned_[textId - kOwnedText];
}

std::string_view IniFile::text(const Line& line) const
{
    return textOf(line.text).substr(line.offset, line.length);
}

std::string_view IniFile::name(const Line& line) const
{
    const std::string_view all = text(line);
    const auto found = line.kind == Line::Header ? headerName(all) : entryKey(all);
    return found.value_or(std::string_view());
}

std::optional<std::size_t> IniFile::findSection(std::string_view section) const
{
    refresh();
    return lookupSection(section);
}

std::optional<std::size_t> IniFile::lookupSection(std::string_view section) const
{
    for (std::size_t i = 0; i < headers_.size(); ++i)
        if (equalsIgnoreCase(name(lines_[headers_[i]]), section))
            return i;
    return std::nullopt;
}

std::optional<std::size_t> IniFile::findIndexedSection(std::string_view section) const
{
    auto found = findSection(section);
    if (found && !indexSection(*found)) {
        // The file changed since it was read, and has just been read whole.
        found = lookupSection(section);
        if (found)
            indexSection(*found);
    }
    return found;
}

std::size_t IniFile::sectionEnd(std::size_t section) const
{
    return section + 1 < headers_.size() ? headers_[section + 1] : lines_.size();
}

std::optional<std::size_t> IniFile::findEntry(std::size_t section, std::string_view key) const
{
    for (std::size_t i = headers_[section] + 1; i < sectionEnd(section); ++i)
        if (lines_[i].kind == Line::Entry && equalsIgnoreCase(name(lines_[i]), key))
            return i;
    return std::nullopt;
}

IniFile::Line IniFile::ownedLine(std::string text, Line::Kind kind)
{
    Line line;
    line.text = static_cast<std::uint32_t>(kOwnedText + owned_.size());
    line.length = static_cast<std::uint32_t>(text.size()) & kMaxLength;  // WriteString checked the length
    line.kind = kind;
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
    const auto found = findIndexedSection(section);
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
    if (key.size() + 1 + value.size() > kMaxLength || section.size() + 2 > kMaxLength)
        throw InvalidEntry("A settings value cannot be this long.");
    beginChange();
    // The whole file is read by now: nothing is read again until the change is written.
    const auto found = lookupSection(section);
    if (found)
        indexSection(*found);
    if (!found) {
        headers_.push_back(lines_.size());
        lines_.push_back(ownedLine("[" + std::string(section) + "]", Line::Header));
        lines_.push_back(ownedLine(std::string(key) + "=" + std::string(value), Line::Entry));
    } else if (const auto entry = findEntry(*found, key)) {
        // The key keeps the spelling it has in the file.
        const std::string stored(name(lines_[*entry]));
        std::string line = stored + "=" + std::string(value);
        if (line == text(lines_[*entry])) {
            // The file would come out byte for byte the same: nothing to write.
            if (updateDepth_ == 0)
                dirty_ = false;
        } else {
            lines_[*entry] = ownedLine(std::move(line), Line::Entry);
        }
    } else {
        std::size_t at = headers_[*found] + 1;
        for (std::size_t i = at; i < sectionEnd(*found); ++i)
            if (lines_[i].kind == Line::Entry)
                at = i + 1;
        insertLine(at, ownedLine(std::string(key) + "=" + std::string(value), Line::Entry));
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
    const auto found = findIndexedSection(section);
    if (!found)
        return false;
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
    const auto found = lookupSection(section);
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
    refreshWhole();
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
        splitBlock(line.text, line.offset, line.length, split);
        for (const auto& each : split)
            out.append(text(each)).append("\r\n");
    }
    return out;
}

void IniFile::writeOut()
{
    std::string bytes = render();
    try {
        replace_(path_, bytes);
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
    file_.refreshWhole();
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
