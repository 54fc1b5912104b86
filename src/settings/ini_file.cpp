#include "ini_file.h"

#include "files/file_replace.h"
#include "text/integer_text.h"
#include "text/path_text.h"

#include <algorithm>
#include <cstring>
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

// Splits bytes into lines: a line ends at CR, LF or CR LF, and a break at the
// very end ends the last line without starting another.
template <typename F> void forEachLineOf(std::string_view bytes, F f)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t stop = lineEnd(bytes, pos);
        if (stop == std::string_view::npos) {
            f(bytes.substr(pos));
            return;
        }
        if (f(bytes.substr(pos, stop - pos)))
            return;
        pos = stop + breakAt(bytes, stop);
    }
}

std::string folded(std::string_view name)
{
    std::string out(name);
    for (auto& c : out)
        c = asciiUpper(c);
    return out;
}

// Larger settings files are refused as too large rather than read into memory.
constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{1} << 30;

}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiUpper(x) == asciiUpper(y); });
}

IniFile::IniFile(fs::path path, ReplaceFile replace) : path_(std::move(path)), replace_(std::move(replace)) {}

// The file is read whole when it is not the one read last; only a missing file
// reads as empty. A file that is there but cannot be read (no permission, held
// by another program, a FIFO) is never taken for an empty list: it would be
// overwritten with one by the next write.
void IniFile::refresh() const
{
    if (updateDepth_ > 0)
        return;  // the pending update is ahead of the file
    if (loaded_ && files::identifyFile(path_) == stamp_)
        return;
    read();
}

void IniFile::read() const
{
    const files::FileIdentity before = files::identifyFile(path_);
    std::string bytes;
    try {
        if (before.size > kMaxFileSize)
            throw std::system_error(std::make_error_code(std::errc::file_too_large), "read");
        bytes.reserve(static_cast<std::size_t>(before.size));
        const auto read = files::readRegularFileInPieces(path_, [&bytes](std::string_view piece) {
            if (bytes.size() + piece.size() > kMaxFileSize)
                throw std::system_error(std::make_error_code(std::errc::file_too_large), "read");
            bytes.append(piece);
        });
        parse(std::move(bytes));
        readError_.clear();
        stamp_ = read.value_or(files::FileIdentity{});
        loaded_ = true;
    } catch (const std::system_error& error) {
        parse({});
        readError_ = error.code().message();
        stamp_ = before;
        loaded_ = false;
    }
}

// Finds the header lines, at memchr's pace for "[": a line is looked at only
// when it holds one. The lines between them stay as they are until used.
void IniFile::parse(std::string bytes) const
{
    sections_.clear();
    index_.clear();
    indexed_ = false;
    source_ = std::move(bytes);
    const std::string_view all = source_;
    std::size_t bodyStart = 0;  // where the lines after the last header found begin
    std::size_t pos = 0;
    const auto closeBody = [&](std::size_t end) {
        const std::string_view body = all.substr(bodyStart, end - bodyStart);
        if (sections_.empty())
            prelude_ = body;
        else
            sections_.back().body = body;
    };
    prelude_ = {};
    while (pos < all.size()) {
        const void* found = std::memchr(all.data() + pos, '[', all.size() - pos);
        if (!found)
            break;
        const auto bracket = static_cast<std::size_t>(static_cast<const char*>(found) - all.data());
        std::size_t start = bracket;
        while (start > 0 && isBlank(all[start - 1]))
            --start;
        const std::size_t lineStop = lineEnd(all, bracket);
        const std::size_t stop = lineStop == std::string_view::npos ? all.size() : lineStop;
        const bool atLineStart = start == 0 || all[start - 1] == '\r' || all[start - 1] == '\n';
        const std::string_view line = all.substr(start, stop - start);
        if (atLineStart && headerName(line)) {
            closeBody(start);
            sections_.push_back(Section{line, {}, nullptr});
            bodyStart = lineStop == std::string_view::npos ? all.size() : lineStop + breakAt(all, lineStop);
        }
        // Nothing further on this line can start a header.
        pos = stop;
    }
    closeBody(all.size());
}

template <typename F> void IniFile::forEachLine(const Section& section, F f) const
{
    if (section.lines) {
        for (auto line = section.lines->begin() + 1; line != section.lines->end(); ++line)
            if (f(std::string_view(*line)))
                return;
        return;
    }
    forEachLineOf(section.body, f);
}

std::optional<std::size_t> IniFile::findSection(std::string_view section) const
{
    refresh();
    if (!indexed_) {
        index_.reserve(sections_.size());
        for (std::size_t i = 0; i < sections_.size(); ++i)
            index_.try_emplace(folded(headerName(sections_[i].headerLine()).value_or(std::string_view())), i);
        indexed_ = true;
    }
    const auto found = index_.find(folded(section));
    if (found == index_.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::string>& IniFile::changeableLines(std::size_t section)
{
    Section& changed = sections_[section];
    if (!changed.lines) {
        auto lines = std::make_unique<std::vector<std::string>>();
        lines->emplace_back(changed.header);
        forEachLineOf(changed.body, [&lines](std::string_view line) {
            lines->emplace_back(line);
            return false;
        });
        changed.lines = std::move(lines);
    }
    return *changed.lines;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key) const
{
    const auto found = findSection(section);
    if (!found)
        return {};
    std::optional<std::string_view> entry;
    forEachLine(sections_[*found], [&](std::string_view line) {
        const auto name = entryKey(line);
        if (name && equalsIgnoreCase(*name, key))
            entry = line;
        return entry.has_value();
    });
    if (!entry)
        return {};
    std::string_view value = trimBlanks(entry->substr(entry->find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, kMaxValueLength));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    checkSectionName(section);
    checkKey(key);
    checkValue(value);
    if (key.size() + 1 + value.size() > kMaxFileSize || section.size() + 2 > kMaxFileSize)
        throw InvalidEntry("A settings value cannot be this long.");
    const bool outermost = updateDepth_ == 0;
    Update update(*this);
    requireReadable();
    dirty_ = true;
    const auto found = findSection(section);
    if (!found) {
        auto lines = std::make_unique<std::vector<std::string>>();
        lines->push_back("[" + std::string(section) + "]");
        lines->push_back(std::string(key) + "=" + std::string(value));
        sections_.push_back(Section{{}, {}, std::move(lines)});
        index_.try_emplace(folded(section), sections_.size() - 1);
        update.commit();
        return;
    }
    auto& lines = changeableLines(*found);
    std::size_t afterLastEntry = 1;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto name = entryKey(lines[i]);
        if (!name)
            continue;
        if (equalsIgnoreCase(*name, key)) {
            // The key keeps the spelling it has in the file.
            std::string line = std::string(*name) + "=" + std::string(value);
            if (line == lines[i]) {
                // The file would come out byte for byte the same: nothing to write.
                if (outermost)
                    dirty_ = false;
            } else {
                lines[i] = std::move(line);
            }
            update.commit();
            return;
        }
        afterLastEntry = i + 1;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(afterLastEntry),
                 std::string(key) + "=" + std::string(value));
    update.commit();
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
    bool entry = false;
    forEachLine(sections_[*found], [&entry](std::string_view line) {
        entry = entryKey(line).has_value();
        return entry;
    });
    return entry;
}

std::vector<std::string> IniFile::ListSections() const
{
    refresh();
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const auto& section : sections_)
        names.emplace_back(headerName(section.headerLine()).value_or(std::string_view()));
    return names;
}

void IniFile::EraseSection(std::string_view section)
{
    checkSectionName(section);
    const bool outermost = updateDepth_ == 0;
    Update update(*this);
    requireReadable();
    dirty_ = true;
    const auto found = findSection(section);
    if (!found) {
        if (outermost)
            dirty_ = false;  // nothing to write
        update.commit();
        return;
    }
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(*found));
    // A later section of the same name, if any, is now the first.
    index_.clear();
    indexed_ = false;
    update.commit();
}

void IniFile::requireReadable() const
{
    if (!readError_.empty())
        throw WriteError(writeErrorMessage(), readError_);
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

// Every line with a CR LF break, the way the file is always written.
std::string IniFile::render() const
{
    std::string out;
    out.reserve(source_.size() + source_.size() / 8 + 256);
    const auto append = [&out](std::string_view line) {
        out.append(line).append("\r\n");
        return false;
    };
    forEachLineOf(prelude_, append);
    for (const auto& section : sections_) {
        append(section.headerLine());
        forEachLine(section, append);
    }
    return out;
}

void IniFile::writeOut()
{
    std::string bytes = render();
    try {
        replace_(path_, bytes);
    } catch (const std::system_error& error) {
        // The file keeps its previous content; the store reads it again.
        dirty_ = false;
        loaded_ = false;
        throw WriteError(writeErrorMessage(), error.code().message());
    }
    dirty_ = false;
    // The store now holds exactly what the file holds.
    parse(std::move(bytes));
    stamp_ = files::identifyFile(path_);
    loaded_ = true;
}

// A change is made to what the file holds now, read anew whatever its
// identity says (another program may have rewritten it keeping its size and
// times), under a lock that keeps other Kovrel processes from replacing the
// file between this read and this replacement.
IniFile::Update::Update(IniFile& file) : file_(file)
{
    if (file_.updateDepth_ == 0) {
        try {
            file_.lock_ = std::make_unique<files::ChangeLock>(file_.path_);
        } catch (const std::system_error& error) {
            throw WriteError(file_.writeErrorMessage(), error.code().message());
        }
        file_.read();
    }
    ++file_.updateDepth_;
}

void IniFile::Update::commit()
{
    if (done_)
        return;
    done_ = true;
    if (--file_.updateDepth_ > 0)
        return;
    try {
        if (file_.dirty_)
            file_.writeOut();
    } catch (...) {
        file_.lock_.reset();
        throw;
    }
    file_.lock_.reset();
}

IniFile::Update::~Update()
{
    if (done_)
        return;
    if (--file_.updateDepth_ > 0)
        return;
    if (file_.dirty_) {
        // Abandoned: forget the pending writes, the file still holds the truth.
        file_.dirty_ = false;
        file_.loaded_ = false;
    }
    file_.lock_.reset();
}

}  // namespace kovrel::settings
