#include "ini_file.h"

#include "file_replace.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace kovrel::settings {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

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

}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return asciiUpper(x) == asciiUpper(y); });
}

std::optional<std::int32_t> parseInteger(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    // Hexadecimal may use all 32 bits, as the classic conversion allows ("$FFFFFFFF" is -1).
    const std::int64_t limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
    std::int64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && asciiUpper(c) >= 'A' && asciiUpper(c) <= 'F')
            digit = asciiUpper(c) - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    if (base == 16)
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return static_cast<std::int32_t>(negative ? -value : value);
}

IniFile::IniFile(fs::path path) : path_(std::move(path)) {}

void IniFile::refresh() const
{
    if (updateDepth_ > 0)
        return;  // the pending update is ahead of the file
    const FileIdentity now = identifyFile(path_);
    const FileStamp stamp{now.exists, now.size, now.mtimeNs, now.inode};
    if (!loaded_ || !(stamp == stamp_))
        load();
}

void IniFile::load() const
{
    const FileIdentity id = identifyFile(path_);
    const std::string bytes = readWholeFile(path_);
    stamp_ = {id.exists, id.size, id.mtimeNs, id.inode};
    sections_.clear();
    sections_.push_back(Section{});

    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto end = bytes.find_first_of("\r\n", pos);
        const std::string_view line =
            std::string_view(bytes).substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (end == std::string::npos)
            pos = bytes.size();
        else
            pos = end + ((bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1);

        if (const auto name = headerName(line)) {
            sections_.push_back(Section{true, std::string(*name), std::string(line), {}});
        } else if (const auto key = entryKey(line)) {
            sections_.back().lines.push_back(Line{std::string(line), true, std::string(*key)});
        } else {
            sections_.back().lines.push_back(Line{std::string(line), false, {}});
        }
    }
    loaded_ = true;
}

IniFile::Section* IniFile::findSection(std::string_view name) const
{
    refresh();
    for (auto& section : sections_)
        if (section.hasHeader && equalsIgnoreCase(section.name, name))
            return &section;
    return nullptr;
}

IniFile::Section& IniFile::ensureSection(std::string_view name)
{
    if (Section* found = findSection(name))
        return *found;
    const std::string header = "[" + std::string(name) + "]";
    sections_.push_back(Section{true, std::string(name), header, {}});
    return sections_.back();
}

std::string IniFile::ReadString(std::string_view section, std::string_view key) const
{
    const Section* found = findSection(section);
    if (!found)
        return {};
    for (const auto& line : found->lines) {
        if (!line.isEntry || !equalsIgnoreCase(line.key, key))
            continue;
        std::string_view value = trimBlanks(std::string_view(line.text).substr(line.text.find('=') + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value.substr(0, kMaxValueLength));
    }
    return {};
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    checkSectionName(section);
    checkKey(key);
    checkValue(value);
    beginChange();
    Section& target = ensureSection(section);
    auto lastEntry = target.lines.end();
    for (auto it = target.lines.begin(); it != target.lines.end(); ++it) {
        if (!it->isEntry)
            continue;
        if (equalsIgnoreCase(it->key, key)) {
            it->text = it->key + "=" + std::string(value);
            endChange();
            return;
        }
        lastEntry = it;
    }
    const auto at = lastEntry == target.lines.end() ? target.lines.begin() : std::next(lastEntry);
    target.lines.insert(at, Line{std::string(key) + "=" + std::string(value), true, std::string(key)});
    endChange();
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    const auto value = parseInteger(ReadString(section, key));
    return value ? *value != 0 : defaultValue;
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(std::string_view section) const
{
    const Section* found = findSection(section);
    return found && std::any_of(found->lines.begin(), found->lines.end(),
                                [](const Line& line) { return line.isEntry; });
}

std::vector<std::string> IniFile::ListSections() const
{
    refresh();
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const auto& section : sections_)
        if (section.hasHeader)
            names.push_back(section.name);
    return names;
}

void IniFile::EraseSection(std::string_view section)
{
    checkSectionName(section);
    beginChange();
    const Section* found = findSection(section);
    if (found)
        sections_.erase(sections_.begin() + (found - sections_.data()));
    else if (updateDepth_ == 0)
        dirty_ = false;  // nothing to write
    endChange();
}

void IniFile::Flush()
{
    if (updateDepth_ == 0 && dirty_)
        writeOut();
}

void IniFile::beginChange()
{
    refresh();
    dirty_ = true;
}

void IniFile::endChange()
{
    if (updateDepth_ == 0 && dirty_)
        writeOut();
}

std::string IniFile::render() const
{
    std::string out;
    for (const auto& section : sections_) {
        if (section.hasHeader)
            out.append(section.headerText).append("\r\n");
        for (const auto& line : section.lines)
            out.append(line.text).append("\r\n");
    }
    return out;
}

void IniFile::writeOut()
{
    try {
        replaceFileContents(path_, render());
    } catch (const std::system_error&) {
        // The file keeps its previous content, and so does the store.
        dirty_ = false;
        loaded_ = false;
        throw WriteError("Unable to write to " + fs::absolute(path_).string());
    }
    dirty_ = false;
    const FileIdentity id = identifyFile(path_);
    stamp_ = {id.exists, id.size, id.mtimeNs, id.inode};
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
