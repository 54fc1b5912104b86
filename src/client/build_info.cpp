/*
 * Finds a game client's version in the ".build.info" table near its executable. The file is looked
 * for beside the executable and then one folder up, read into memory up to a limit, and split into
 * lines and fields separated by bars. The header line gives the positions of the columns, and the
 * version comes from the first row marked active, or from the first row if none is. Each step that
 * fails gives an empty result instead of an error.
 */
#include "build_info.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kovrel::client {

namespace {

// One MiB, the most that is read; the rest of a larger file is ignored.
constexpr std::uint64_t maxBuildInfoBytes = std::uint64_t{1024} * 1024;

// Keeps empty fields so that positions still match the header: "a||b" gives "a", "" and "b". The
// views point into the caller's text, which must outlive them.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const auto bar = line.find('|');
        fields.push_back(line.substr(0, bar));
        if (bar == std::string_view::npos)
            return fields;
        line.remove_prefix(bar + 1);
    }
}

// Also drops the carriage return left when a CRLF file is split at line feeds.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Folds only A to Z, so the result does not depend on the locale. Texts of different length are
// never equal.
bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The column whose name (the part before '!') is the given one.
std::optional<std::size_t> columnNamed(const std::vector<std::string_view>& header, std::string_view name)
{
    // A header field "Version!STRING:0" is compared as "Version"; one without '!' is compared
    // whole.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (equalIgnoringCase(trimmed(header[i].substr(0, header[i].find('!'))), name))
            return i;
    return std::nullopt;
}

}  // namespace

std::optional<ClientVersion> buildInfoVersion(std::string_view table)
{
    std::vector<std::vector<std::string_view>> lines;
    while (!table.empty()) {
        const auto end = table.find('\n');
        const std::string_view line = trimmed(table.substr(0, end));
        if (!line.empty())
            lines.push_back(splitFields(line));
        // A last line without a line feed takes all that is left, which ends the loop.
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
    }
    // A usable table needs the header and at least one row, so lines[1] below exists.
    if (lines.size() < 2)
        return std::nullopt;
    const auto version = columnNamed(lines.front(), "Version");
    if (!version)
        return std::nullopt;
    const auto active = columnNamed(lines.front(), "Active");
    const std::vector<std::string_view>* row = &lines[1];
    if (active) {
        const auto firstActive = std::find_if(lines.begin() + 1, lines.end(), [&](const auto& fields) {
            // A row may be shorter than the header, so the position is checked before the field is
            // read.
            return *active < fields.size() && trimmed(fields[*active]) == "1";
        });
        if (firstActive != lines.end())
            row = &*firstActive;
    }
    // The chosen row can also end before the version column.
    if (*version >= row->size())
        return std::nullopt;
    return ClientVersion::parse(trimmed((*row)[*version]));
}

std::optional<ClientVersion> buildInfoVersion(ByteSource& bytes)
{
    std::string text(static_cast<std::size_t>(std::min(bytes.size(), maxBuildInfoBytes)), '\0');
    if (!bytes.readAt(0, std::as_writable_bytes(std::span(text))))
        return std::nullopt;
    return buildInfoVersion(std::string_view(text));
}

std::optional<ClientVersion> installBuildInfoVersion(const std::filesystem::path& gameExecutable)
{
    const std::filesystem::path folder = gameExecutable.parent_path();
    std::vector<std::filesystem::path> roots{folder};
    // A root folder is its own parent and would be searched twice. A bare file name has an empty
    // folder, which is likewise kept once and read as "." below.
    if (folder.parent_path() != folder)
        roots.push_back(folder.parent_path());
    for (const auto& root : roots) {
        // A file that is missing, unreadable or without a version does not end the search; the
        // next folder is tried.
        if (const auto file = openRegularFile((root.empty() ? "." : root) / ".build.info"))
            if (const auto version = buildInfoVersion(*file))
                return version;
    }
    return std::nullopt;
}

}  // namespace kovrel::client
