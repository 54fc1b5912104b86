#include "caption_language.h"

#include <windows.h>

namespace kovrel::window {

std::string systemCaptionLanguage()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH,
                         0) == 0)
        return {};
    // A locale name is ASCII ("cs-CZ"); anything else is no language code.
    std::string narrow;
    for (const wchar_t* c = name; *c; ++c)
        narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
    return captionLanguage(narrow);
}

}  // namespace kovrel::window
