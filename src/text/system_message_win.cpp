/*
 * Asks Windows for an error's text, trims it, fills in the file name and converts the result to
 * the 8-bit code page.
 */
#include "system_message.h"

#include "path_text.h"

#include <windows.h>

namespace kovrel::text {

std::string systemMessage(unsigned long error, const std::wstring& file)
{
    wchar_t* buffer = nullptr;
    // Windows allocates the buffer, so the argument is the pointer's address and LocalFree
    // releases it; ignoring inserts keeps "%1" as text.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() &&
           (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    if (text.empty())
        return "error " + std::to_string(error);
    // Done after trimming, so dots that end the file name stay.
    if (const auto insert = text.find(L"%1"); insert != std::wstring::npos && !file.empty())
        text.replace(insert, 2, file);
    return textFromPath(std::filesystem::path(text));
}

}  // namespace kovrel::text
