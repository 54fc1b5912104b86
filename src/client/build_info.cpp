/*
 * Picks one row out of a '|'-separated .build.info table and returns its version and product.
 * installBuildInfo tries the executable's own folder and then the parent, reads a bounded part of
 * the file and passes the text to buildInfoRow, which does the parsing and the row choice. Both
 * buildInfoVersion overloads end in that same choice, without a product to look for. While
 * parsing, lines and fields are views into the table's text, so the text has to outlive them; the
 * returned product is a copy.
 */
#include "build_info.h"

#include "text/ascii_case.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kovrel::client {

using text::equalsIgnoreCase;

namespace {

// A larger file is cut here rather than refused, so the last line parsed from it may be
// incomplete.
constexpr std::uint64_t maxBuildInfoBytes = std::uint64_t{1024} * 1024;

// Empty fields are kept so that a field's index still matches its header column: "a||b" gives "a",
// "" and "b", and a trailing bar adds one more empty field.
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

std::string_view trimmed(std::string_view text)
{
    // Including '\r' lets tables with CRLF line ends parse like those with '\n' alone.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The column whose name (the part before '!') is the given one.
std::optional<std::size_t> columnNamed(const std::vector<std::string_view>& header, std::string_view name)
{
    // "Version!STRING:0" is cut at index 7 and compared as "Version"; a header without '!' is
    // compared whole, as find then gives npos. The first match wins when a name repeats.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (equalsIgnoreCase(trimmed(header[i].substr(0, header[i].find('!'))), name))
            return i;
    return std::nullopt;
}

}  // namespace

BuildInfoRow buildInfoRow(std::string_view table, std::string_view product)
{
    std::vector<std::vector<std::string_view>> lines;
    while (!table.empty()) {
        const auto end = table.find('\n');
        const std::string_view line = trimmed(table.substr(0, end));
        if (!line.empty())
            lines.push_back(splitFields(line));
        // A last line without '\n' uses up all that is left, which ends the loop.
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
    }
    // Past this check lines[1] exists, which the default row below relies on. A header alone gives
    // neither version nor product.
    if (lines.size() < 2)
        return {};
    const auto version = columnNamed(lines.front(), "Version");
    const auto active = columnNamed(lines.front(), "Active");
    const auto productColumn = columnNamed(lines.front(), "Product");
    // A missing column and a row shorter than the header both read as an empty field, so no index
    // runs past the row.
    const auto field = [](const std::vector<std::string_view>& fields, std::optional<std::size_t> column) {
        return column && *column < fields.size() ? trimmed(fields[*column]) : std::string_view();
    };
    const std::vector<std::string_view>* row = &lines[1];
    // Without an Active column each field reads as empty and equals no "1", so the first data row
    // stays chosen.
    const auto firstActive = std::find_if(lines.begin() + 1, lines.end(),
                                          [&](const auto& fields) { return field(fields, active) == "1"; });
    if (firstActive != lines.end())
        row = &*firstActive;
    // An empty product must not be searched for: in a table without a Product column it would
    // equal the empty field of the first row and override the active one.
    if (!product.empty()) {
        const auto own = std::find_if(lines.begin() + 1, lines.end(), [&](const auto& fields) {
            return equalsIgnoreCase(field(fields, productColumn), product);
        });
        if (own != lines.end())
            row = &*own;
    }
    BuildInfoRow found;
    found.product = std::string(field(*row, productColumn));
    if (version && *version < row->size())
        found.version = ClientVersion::parse(trimmed((*row)[*version]));
    return found;
}

std::optional<ClientVersion> buildInfoVersion(std::string_view table)
{
    return buildInfoRow(table).version;
}

std::optional<ClientVersion> buildInfoVersion(ByteSource& bytes)
{
    // Taking the minimum before the cast keeps the size within std::size_t, and asking for no more
    // than size() keeps readAt from refusing the range.
    std::string text(static_cast<std::size_t>(std::min(bytes.size(), maxBuildInfoBytes)), '\0');
    if (!bytes.readAt(0, std::as_writable_bytes(std::span(text))))
        return std::nullopt;
    return buildInfoVersion(std::string_view(text));
}

std::string productOfFolder(std::string_view folder)
{
    static constexpr std::pair<std::string_view, std::string_view> kProducts[] = {
        {"_retail_", "wow"},
        {"_ptr_", "wowt"},
        {"_xptr_", "wowxptr"},
        {"_beta_", "wow_beta"},
        {"_classic_", "wow_classic"},
        {"_classic_ptr_", "wow_classic_ptr"},
        {"_classic_beta_", "wow_classic_beta"},
        {"_classic_era_", "wow_classic_era"},
        {"_classic_era_ptr_", "wow_classic_era_ptr"},
    };
    for (const auto& [name, product] : kProducts)
        if (equalsIgnoreCase(folder, name))
            return std::string(product);
    return {};
}

BuildInfoRow installBuildInfo(const std::filesystem::path& gameExecutable)
{
    const std::filesystem::path folder = gameExecutable.parent_path();
    const std::string product = productOfFolder(folder.filename().string());
    std::vector<std::filesystem::path> roots{folder};
    // A file system root is its own parent, and so is the empty folder of a bare "Wow.exe";
    // neither is tried twice. For "_classic_/Wow.exe" the parent is empty, which stands for the
    // current directory below.
    if (folder.parent_path() != folder)
        roots.push_back(folder.parent_path());
    for (const auto& root : roots) {
        const auto file = openRegularFile((root.empty() ? "." : root) / ".build.info");
        if (!file)
            continue;
        std::string text(static_cast<std::size_t>(std::min(file->size(), maxBuildInfoBytes)), '\0');
        if (!file->readAt(0, std::as_writable_bytes(std::span(text))))
            continue;
        BuildInfoRow row = buildInfoRow(text, product);
        // A table that yields no version does not end the search, so the parent's file still gets
        // its turn.
        if (row.version)
            return row;
    }
    return {};
}

std::optional<ClientVersion> installBuildInfoVersion(const std::filesystem::path& gameExecutable)
{
    return installBuildInfo(gameExecutable).version;
}

}  // namespace kovrel::client
