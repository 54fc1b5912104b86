// Texts fitted to a label's width. The front end measures (in its own string
// type and font); which characters or folders give way is decided here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace kovrel::window {

// Count characters of the text from pos, for std::string, std::wstring and QString alike.
template <typename Text> Text textPiece(const Text& text, std::size_t pos, std::size_t count)
{
    using Size = decltype(text.size());
    return Text(text.data() + static_cast<Size>(pos), static_cast<Size>(count));
}

template <typename Text> std::size_t textSize(const Text& text)
{
    return static_cast<std::size_t>(text.size());
}

// As many of the text's leading characters as fit together with the
// ellipsis, followed by it (the ellipsis alone when none does). A longer text
// never fits where a shorter one does not, so the count is searched for,
// first doubling, then halving: a huge text is measured a few times, in
// pieces about as long as the label holds.
template <typename Text, typename Fits>
Text leadingCharactersThatFit(const Text& text, const Text& ellipsis, Fits fits)
{
    const auto fitsWith = [&](std::size_t count) { return fits(textPiece(text, 0, count) + ellipsis); };
    const std::size_t size = textSize(text);
    std::size_t fitting = 0;         // fits, or is 0
    std::size_t tooMany = size + 1;  // does not fit, or is past the text
    for (std::size_t count = 1; count <= size; count *= 2) {
        if (!fitsWith(count)) {
            tooMany = count;
            break;
        }
        fitting = count;
    }
    while (tooMany - fitting > 1) {
        const std::size_t middle = fitting + (tooMany - fitting) / 2;
        if (fitsWith(middle))
            fitting = middle;
        else
            tooMany = middle;
    }
    return textPiece(text, 0, fitting) + ellipsis;
}

// The text when it fits; otherwise its leading characters that fit, then the ellipsis.
template <typename Text, typename Fits>
Text MinimizeCaption(const Text& text, const Text& ellipsis, Fits fits)
{
    return fits(text) ? text : leadingCharactersThatFit(text, ellipsis, fits);
}

// Whether the character separates a path's parts: '/' and '\' alike, so that
// a path shortens the same whichever it uses, on every system.
template <typename Char> constexpr bool isPathSeparator(Char c)
{
    return c == u'/' || c == u'\\';
}

// A path that does not fit keeps its first part and as many of its last parts
// as fit, the folders between them given way to the ellipsis, every separator
// as the path has it; nullopt when not even the first and the last part fit so.
template <typename Text, typename Fits>
std::optional<Text> foldersDroppedToFit(const Text& path, const Text& ellipsis, Fits fits)
{
    std::vector<std::size_t> separators;
    const std::size_t size = textSize(path);
    for (std::size_t i = 0; i < size; ++i) {
        if (isPathSeparator(path[i]))
            separators.push_back(i);
    }
    if (separators.size() < 2)
        return std::nullopt;
    // Dropping the folders up to the separator at index `kept` of the list:
    // the first part and its separator, the ellipsis, then the rest from that separator.
    const auto candidate = [&](std::size_t kept) {
        return textPiece(path, 0, separators.front() + 1) + ellipsis +
               textPiece(path, separators[kept], size - separators[kept]);
    };
    // More folders dropped never make a longer text: the fewest that fit is searched for.
    std::size_t fewest = separators.size();  // none fits
    std::size_t lowest = 1, highest = separators.size() - 1;
    while (lowest <= highest) {
        const std::size_t middle = lowest + (highest - lowest) / 2;
        if (fits(candidate(middle))) {
            fewest = middle;
            highest = middle - 1;
        } else {
            lowest = middle + 1;
        }
    }
    if (fewest == separators.size())
        return std::nullopt;
    return candidate(fewest);
}

// The path itself when it fits, else as above.
template <typename Text, typename Fits>
std::optional<Text> dropLeadingFolders(const Text& path, const Text& ellipsis, Fits fits)
{
    if (fits(path))
        return path;
    return foldersDroppedToFit(path, ellipsis, fits);
}

// The path shortened to fit: its leading folders give way to the ellipsis
// first; when even its first and last part do not fit, its last part is cut
// at the end after the ellipsis and the separator before it.
template <typename Text, typename Fits> Text shortenPath(const Text& path, const Text& ellipsis, Fits fits)
{
    if (fits(path))
        return path;
    if (auto shortened = foldersDroppedToFit(path, ellipsis, fits))
        return *shortened;
    const std::size_t size = textSize(path);
    std::size_t last = size;  // where the last part begins
    while (last > 0 && !isPathSeparator(path[last - 1]))
        --last;
    if (last == 0)
        return leadingCharactersThatFit(path, ellipsis, fits);
    return MinimizeCaption(ellipsis + textPiece(path, last - 1, size - last + 1), ellipsis, fits);
}

// Labels for a list of folders that shows each by name, such as a file
// dialog's side bar: each folder's last parts, at least two ("<parent>/<folder>")
// and as many as tell it from every other folder of the list, so that the
// _retail_ folders of two installs, or a _classic_ beside a _classic_era_, read
// apart. Separators stay as the paths have them; a trailing one is left off.
template <typename Text> std::vector<Text> distinctFolderLabels(const std::vector<Text>& folders)
{
    // Where each folder's last parts begin, its last part first; 0 (the whole
    // path) at the end.
    std::vector<std::size_t> ends;
    std::vector<std::vector<std::size_t>> starts;
    for (const Text& folder : folders) {
        std::size_t end = textSize(folder);
        while (end > 1 && isPathSeparator(folder[end - 1]))
            --end;
        std::vector<std::size_t> begins;
        for (std::size_t at = end; at > 0; --at)
            if (isPathSeparator(folder[at - 1]) && at < end)
                begins.push_back(at);
        begins.push_back(0);
        ends.push_back(end);
        starts.push_back(std::move(begins));
    }
    const auto lastParts = [&](std::size_t folder, std::size_t parts) {
        const std::vector<std::size_t>& begins = starts[folder];
        const std::size_t begin = begins[std::min(parts, begins.size()) - 1];
        return textPiece(folders[folder], begin, ends[folder] - begin);
    };
    std::vector<Text> labels;
    for (std::size_t folder = 0; folder < folders.size(); ++folder) {
        std::size_t parts = 2;
        const auto shared = [&] {
            for (std::size_t other = 0; other < folders.size(); ++other)
                if (other != folder && lastParts(other, parts) == lastParts(folder, parts))
                    return true;
            return false;
        };
        while (parts < starts[folder].size() && shared())
            ++parts;
        labels.push_back(lastParts(folder, parts));
    }
    return labels;
}

}  // namespace kovrel::window
