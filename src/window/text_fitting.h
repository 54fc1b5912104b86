// Texts fitted to a label's width. The front end measures (in its own string
// type and font); which characters or folders give way is decided here.
#pragma once

#include <optional>
#include <vector>

namespace kovrel::window {

// The text when it fits; otherwise as many of its leading characters as fit
// together with the ellipsis, followed by it.
template <typename Text, typename Fits>
Text MinimizeCaption(const Text& text, const Text& ellipsis, Fits fits)
{
    if (fits(text))
        return text;
    Text kept = text;
    while (kept.size() > 0 && !fits(kept + ellipsis))
        kept.resize(kept.size() - 1);
    return kept + ellipsis;
}

// A path that does not fit keeps its first part and as many of its last parts
// as fit, the folders between them given way to the ellipsis; nullopt when
// not even the first and the last part fit so.
template <typename Text, typename Fits>
std::optional<Text> dropLeadingFolders(const Text& path, typename Text::value_type separator,
                                       const Text& ellipsis, Fits fits)
{
    if (fits(path))
        return path;
    std::vector<Text> parts(1);
    for (const auto c : path) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    for (std::size_t dropped = 1; dropped + 1 < parts.size(); ++dropped) {
        Text candidate = parts.front();
        candidate += separator;
        candidate += ellipsis;
        for (std::size_t i = dropped + 1; i < parts.size(); ++i) {
            candidate += separator;
            candidate += parts[i];
        }
        if (fits(candidate))
            return candidate;
    }
    return std::nullopt;
}

}  // namespace kovrel::window
