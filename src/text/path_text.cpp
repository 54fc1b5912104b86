/*
 * Converts between the program's 8-bit text and paths, with one pair of functions for each
 * platform. On Windows a conversion asks for the size first, then fills a string of that size;
 * elsewhere the bytes pass through unchanged.
 */
#include "path_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kovrel::text {

#ifdef _WIN32

std::filesystem::path pathFromText(std::string_view text)
{
    // A length of zero makes the system call fail, so empty text is handled first.
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return std::filesystem::path(wide);
}

std::string textFromPath(const std::filesystem::path& path)
{
    const std::wstring& wide = path.native();
    if (wide.empty())
        return {};
    // The last null means that a character lost to the code page goes unreported.
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                        nullptr);
    return text;
}

#else

std::filesystem::path pathFromText(std::string_view text)
{
    return std::filesystem::path(std::string(text));
}

std::string textFromPath(const std::filesystem::path& path)
{
    return path.native();
}

#endif

}  // namespace kovrel::text
