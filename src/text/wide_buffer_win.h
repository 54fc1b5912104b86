// The Windows calls that fill a wide buffer and return the length they wrote,
// or the size they need when the buffer is too small (GetFullPathNameW,
// GetLongPathNameW, GetEnvironmentVariableW, ...), called until it fits.
#pragma once

#include <string>

#include <windows.h>

namespace kovrel::text {

// What the call filled in; empty when it failed.
template <typename Fill> std::wstring filledWide(Fill fill)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length + 1);
    }
    return {};
}

}  // namespace kovrel::text
