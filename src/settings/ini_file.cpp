#include "ini_file.h"

#include "files/file_replace.h"
#include "text/hash.h"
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

// FNV-1a of the name with its letters in upper case.
std::size_t foldedHash(std::string_view name)
{
    text::Fnv1a64 hash;
    for (const char c : name)
        hash.add(static_cast<unsigned char>(text::upperAscii(c)));
    return static_cast<std::size_t>(hash.value() ^ (hash.value() >> 32));
}

// True when every line of the bytes ends in CR LF: no lone CR or LF, and a
// line break at the end. Eight bytes are looked at together, and only a
// group holding a CR or an LF byte by byte.
bool crLfOnly(std::string_view bytes)
{
    if (bytes.empty())
        return true;
    if (!bytes.ends_with("\r\n"))
        return false;
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto holds = [](std::uint64_t group, std::uint64_t pattern) {
        const std::uint64_t x = group ^ pattern;
        return ((x - kOnes) & ~x & kHighs) != 0;
    };
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t group = 0;
            std::memcpy(&group, bytes.data() + i, 8);
            if (!holds(group, kOnes * '\r') && !holds(group, kOnes * '\n')) {
                i += 8;
                continue;
            }
        }
        for (const std::size_t stop = std::min(size, i + 8); i < stop; ++i) {
            if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
                return false;
            if (bytes[i] == '\r' && (i + 1 == size || bytes[i + 1] != '\n'))
                return false;
        }
    }
    return true;
}

// Larger settings files are refused as too large rather than read into memory.
constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{1} << 30;

}  // namespace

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
        // The same bytes as those held, unchanged in memory: what was found
        // in them holds (a save reads the file it has just written).
        if (!(pristine_ && read && bytes == source_))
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
    slots_.clear();
    indexed_ = false;
    pristine_ = true;
    source_ = std::move(bytes);
    crLfOnly_.reset();
    const std::string_view all = source_;
    std::size_t bodyStart = 0;  // where the lines after the last header found begin
    std::size_t pos = 0;
    const auto closeBody = [&](std::size_t end) {
        if (sections_.empty()) {
            prelude_ = all.substr(bodyStart, end - bodyStart);
        } else {
            sections_.back().bodyAt = static_cast<std::uint32_t>(bodyStart);
            sections_.back().bodySize = static_cast<std::uint32_t>(end - bodyStart);
        }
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
            sections_.push_back(Section{static_cast<std::uint32_t>(start),
                                        static_cast<std::uint32_t>(line.size()), 0, 0, nullptr});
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
    forEachLineOf(bodyOf(section), f);
}

std::string_view IniFile::sectionName(std::size_t section) const
{
    return headerName(headerLine(sections_[section])).value_or(std::string_view());
}

// Twice as many slots as sections, or more: a search meets few others.
void IniFile::buildIndex() const
{
    std::size_t size = 16;
    while (size < 2 * sections_.size() + 2)
        size *= 2;
    slots_.assign(size, 0);
    for (std::size_t i = 0; i < sections_.size(); ++i)
        addToIndex(i);
    indexed_ = true;
}

// The first section of a name keeps its place: a later one of the same name is not added.
void IniFile::addToIndex(std::size_t section) const
{
    if (2 * (section + 1) >= slots_.size()) {
        buildIndex();
        return;
    }
    const std::string_view name = sectionName(section);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = foldedHash(name) & mask;; slot = (slot + 1) & mask) {
        if (slots_[slot] == 0) {
            slots_[slot] = static_cast<std::uint32_t>(section + 1);
            return;
        }
        if (equalsIgnoreCase(sectionName(slots_[slot] - 1), name))
            return;
    }
}

std::optional<std::size_t> IniFile::findSection(std::string_view section) const
{
    refresh();
    // Built at the first lookup, which a start makes: a later one, in a step
    // of the check of every server, say, would wait for it on a long list.
    if (!indexed_)
        buildIndex();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = foldedHash(section) & mask; slots_[slot] != 0; slot = (slot + 1) & mask)
        if (equalsIgnoreCase(sectionName(slots_[slot] - 1), section))
            return slots_[slot] - 1;
    return std::nullopt;
}

std::vector<std::string>& IniFile::changeableLines(std::size_t section)
{
    Section& changed = sections_[section];
    pristine_ = false;
    if (!changed.lines) {
        auto lines = std::make_unique<std::vector<std::string>>();
        lines->emplace_back(headerOf(changed));
        forEachLineOf(bodyOf(changed), [&lines](std::string_view line) {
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
        sections_.push_back(Section{0, 0, 0, 0, std::move(lines)});
        pristine_ = false;
        addToIndex(sections_.size() - 1);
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
        names.emplace_back(headerName(headerLine(section)).value_or(std::string_view()));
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
    pristine_ = false;
    // A later section of the same name, if any, is now the first.
    indexed_ = false;
    update.commit();
}

void IniFile::EraseKey(std::string_view section, std::string_view key)
{
    checkSectionName(section);
    checkKey(key);
    const bool outermost = updateDepth_ == 0;
    Update update(*this);
    requireReadable();
    dirty_ = true;
    const auto isKey = [key](std::string_view line) {
        const auto name = entryKey(line);
        return name && equalsIgnoreCase(*name, key);
    };
    bool present = false;
    if (const auto found = findSection(section)) {
        forEachLine(sections_[*found], [&](std::string_view line) {
            present = isKey(line);
            return present;
        });
        if (present) {
            auto& lines = changeableLines(*found);
            lines.erase(std::remove_if(lines.begin() + 1, lines.end(), isKey), lines.end());
        }
    }
    if (!present && outermost)
        dirty_ = false;  // nothing to write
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

// Every line with a CR LF break, the way the file is always written. When the
// file's lines all end so already, what is unchanged is copied as it is.
// Where each part of the file lands is kept, so that the bytes written become
// the store's own without being searched again.
IniFile::Rendered IniFile::render() const
{
    if (!crLfOnly_)
        crLfOnly_ = crLfOnly(source_);
    const bool asItIs = *crLfOnly_;
    Rendered rendered;
    std::string& out = rendered.bytes;
    out.reserve(source_.size() + (asItIs ? 0 : source_.size() / 8) + 256);
    const auto append = [&out](std::string_view line) {
        out.append(line).append("\r\n");
        return false;
    };
    if (asItIs)
        out.append(prelude_);
    else
        forEachLineOf(prelude_, append);
    rendered.preludeSize = out.size();
    rendered.sections.reserve(sections_.size());
    for (const auto& section : sections_) {
        Rendered::Place place;
        place.header = out.size();
        if (asItIs && !section.lines) {
            // The header line, its break and the lines after it, as they are.
            place.headerSize = section.headerSize;
            out.append(std::string_view(source_).substr(section.headerAt, section.bodyAt + section.bodySize -
                                                                              section.headerAt));
            place.body = place.header + place.headerSize + 2;
        } else {
            place.headerSize = headerLine(section).size();
            append(headerLine(section));
            place.body = out.size();
            forEachLine(section, append);
        }
        place.bodySize = out.size() - place.body;
        rendered.sections.push_back(place);
    }
    return rendered;
}

void IniFile::writeOut()
{
    Rendered rendered = render();
    try {
        replace_(path_, rendered.bytes);
    } catch (const std::system_error& error) {
        // The file keeps its previous content; the store reads it again.
        dirty_ = false;
        loaded_ = false;
        throw WriteError(writeErrorMessage(), error.code().message());
    }
    dirty_ = false;
    // The store now holds exactly what the file holds, every line ending in
    // CR LF, its sections where they were and by the same names.
    source_ = std::move(rendered.bytes);
    const std::string_view all = source_;
    prelude_ = all.substr(0, rendered.preludeSize);
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const Rendered::Place& place = rendered.sections[i];
        sections_[i].headerAt = static_cast<std::uint32_t>(place.header);
        sections_[i].headerSize = static_cast<std::uint32_t>(place.headerSize);
        sections_[i].bodyAt = static_cast<std::uint32_t>(place.body);
        sections_[i].bodySize = static_cast<std::uint32_t>(place.bodySize);
        sections_[i].lines.reset();
    }
    pristine_ = true;
    crLfOnly_ = true;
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
            file_.lock_ = std::make_unique<files::ChangeLock>(file_.path_, file_.lockWait_);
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
