#include "translation.h"

#include "path_text.h"

#include <filesystem>

namespace kovrel::text {

namespace {

class English : public Translation {
public:
    std::string_view utf8(std::string_view english) const override { return english; }
};

// The English texts are ASCII, the same bytes in every encoding; another
// language's are converted through the program's one conversion.
std::string programText(std::string_view utf8)
{
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return textFromPath(std::filesystem::path(std::u8string(utf8.begin(), utf8.end())));
    }
    return std::string(utf8);
}

std::string sayComposedAt(const Translation& language, std::string_view message, int depth);

// The template's form filled with the parts, each said in the language in
// turn: a reason inside a reason ("Wine is not started: <why>").
std::string filledMatch(const Translation& language, const Translation::Match& match, int depth)
{
    const std::string form = programText(match.form);
    std::vector<std::string> parts;
    for (const std::string& part : match.parts)
        parts.push_back(sayComposedAt(language, part, depth + 1));
    std::string text;
    for (std::size_t at = 0; at < form.size(); ++at) {
        const char c = form[at];
        if (c == '%' && at + 1 < form.size() && form[at + 1] >= '1' && form[at + 1] <= '9') {
            const auto part = static_cast<std::size_t>(form[at + 1] - '1');
            if (part < parts.size())
                text += parts[part];
            ++at;
            continue;
        }
        text += c;
    }
    return text;
}

std::string sayComposedAt(const Translation& language, std::string_view message, int depth)
{
    if (message.empty())
        return {};
    if (const std::string_view fixed = language.utf8(message); fixed != message)
        return programText(fixed);
    // Three levels are as deep as the program's reasons go.
    if (depth < 3)
        if (const auto found = language.match(message))
            return filledMatch(language, *found, depth);
    return std::string(message);
}

}  // namespace

const Translation& english()
{
    static const English language;
    return language;
}

std::string filled(std::string_view pattern, std::initializer_list<std::string_view> parts)
{
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char c = pattern[at];
        if (c == '%' && at + 1 < pattern.size() && pattern[at + 1] >= '1' && pattern[at + 1] <= '9') {
            const auto part = static_cast<std::size_t>(pattern[at + 1] - '1');
            if (part < parts.size())
                text += parts.begin()[part];
            ++at;
            continue;
        }
        text += c;
    }
    return text;
}

std::string say(const Translation& language, std::string_view english,
                std::initializer_list<std::string_view> parts)
{
    return filled(programText(language.utf8(english)), parts);
}

std::string sayComposed(const Translation& language, std::string_view message)
{
    return sayComposedAt(language, message, 0);
}

}  // namespace kovrel::text
