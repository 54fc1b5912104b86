// A stand-in game for the Windows tests: it records that it ran, with its
// command line, into "<its own path>.marker", and ends.
#include <windows.h>

#include <cstdio>
#include <string>

int main()
{
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    const std::wstring marker = self + L".marker";
    const std::wstring temporary = marker + L".tmp";
    if (FILE* out = _wfopen(temporary.c_str(), L"wb")) {
        const std::wstring line = GetCommandLineW();
        std::fputws(line.c_str(), out);
        std::fputws(L"\n", out);
        std::fclose(out);
        MoveFileExW(temporary.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    return 0;
}
