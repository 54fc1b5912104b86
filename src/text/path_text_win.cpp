#include "path_text.h"

#include <windows.h>

namespace kovrel::text {

namespace {

// Characters the code page lacks become the default '?', never a look-alike
// ("ř" as "r" would name another file); '?' cannot be in a file name, so such
// a path fails when it is opened instead of reaching the wrong file.
std::string narrow(const std::wstring& wide, bool& lost)
{
    lost = false;
    if (wide.empty())
        return {};
    const bool utf8 = GetACP() == CP_UTF8;  // the flags below are refused for UTF-8
    const UINT page = utf8 ? CP_UTF8 : CP_ACP;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* used = utf8 ? nullptr : &usedDefault;
    const int length = static_cast<int>(wide.size());
    int size = WideCharToMultiByte(page, flags, wide.data(), length, nullptr, 0, nullptr, used);
    if (size <= 0) {
        // Only an unpaired surrogate (UTF-8 code page) gets here.
        lost = true;
        size = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
        WideCharToMultiByte(CP_ACP, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
        return text;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(page, flags, wide.data(), length, text.data(), size, nullptr, used);
    lost = usedDefault != FALSE;
    return text;
}

}  // namespace

std::filesystem::path pathFromText(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    DWORD flags = MB_ERR_INVALID_CHARS;
    int size = MultiByteToWideChar(CP_ACP, flags, text.data(), length, nullptr, 0);
    if (size <= 0) {
        // Bytes no character of the code page is made of (a cut double-byte
        // character): converted as the system would, as no path can hold them.
        flags = 0;
        size = MultiByteToWideChar(CP_ACP, flags, text.data(), length, nullptr, 0);
    }
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    MultiByteToWideChar(CP_ACP, flags, text.data(), length, wide.data(), size);
    return std::filesystem::path(wide);
}

std::string textFromPath(const std::filesystem::path& path)
{
    bool lost = false;
    return narrow(path.native(), lost);
}

std::optional<std::string> textFromPathExactly(const std::filesystem::path& path)
{
    bool lost = false;
    std::string text = narrow(path.native(), lost);
    if (lost)
        return std::nullopt;
    return text;
}

}  // namespace kovrel::text
