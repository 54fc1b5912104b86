// The windows' texts are UTF-16; the program's texts are bytes in the ANSI
// code page. Both ways go through the program's one conversion.
#pragma once

#include "text/path_text.h"
#include "window/translations.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace kovrel::win32 {

inline std::wstring wideOf(std::string_view bytes)
{
    return text::pathFromText(bytes).native();
}

// Characters the code page lacks become '?'.
inline std::string bytesOf(const std::wstring& wide)
{
    return text::textFromPath(std::filesystem::path(wide));
}

// UTF-8, which the server list's type-ahead and the caption table use.
inline std::string utf8Of(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
    return text;
}

inline std::wstring wideOfUtf8(std::string_view text);

// A text of the front end's own (a menu item, a column, an accessible name) in
// the system's language (window/translations.h).
inline std::wstring shownWide(std::string_view english)
{
    return wideOfUtf8(window::shownText(english));
}

inline std::wstring wideOfUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
    return wide;
}

}  // namespace kovrel::win32
