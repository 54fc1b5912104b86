/*
 * Cuts a locale name down to its lower-case language code, and picks by precedence which of three
 * locale values counts.
 */
#include "caption_language.h"

#include "text/ascii_case.h"

namespace kovrel::window {

// "cs_CZ.UTF-8" stops at '_' with "cs"; "C.UTF-8" stops at '.' with "c", which the length check
// turns into an empty result.
std::string captionLanguage(std::string_view localeName)
{
    std::string language;
    for (const char c : localeName) {
        if (c == '_' || c == '-' || c == '.' || c == '@')
            break;
        // A non-letter before the first separator rejects the whole name instead of ending the
        // code: "cs1" gives nothing, not "cs".
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return {};
        language += text::lowerAscii(c);
    }
    // "C" and "POSIX" are one letter and five: neither is a language code.
    if (language.size() < 2 || language.size() > 3)
        return {};
    return language;
}

// The result views the caller's own characters, so they must outlive it; it is empty when all
// three are.
std::string_view messagesLocale(std::string_view lcAll, std::string_view lcMessages, std::string_view lang)
{
    if (!lcAll.empty())
        return lcAll;
    if (!lcMessages.empty())
        return lcMessages;
    return lang;
}

}  // namespace kovrel::window
