// The windows' texts are UTF-16; the program's texts are bytes in the ANSI
// code page. Both ways go through the program's one conversion.
#pragma once

#include "text/path_text.h"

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

}  // namespace kovrel::win32
