// A stand-in game for the Windows tests: it records that it ran, with its
// command line and then its working folder, one a line in UTF-16LE, into
// "<its own path>.marker", and ends. One whose name holds "fails" then writes
// a line to its standard error and ends with status 53, as a Wine that cannot
// run a game does.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The marker's path may be longer than MAX_PATH: the "\\?\" form takes any length.
std::wstring extendedForm(const std::wstring& path)
{
    if (path.starts_with(L"\\\\?\\"))
        return path;
    if (path.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

}  // namespace

int main()
{
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    std::wstring folder(32768, L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    const std::wstring marker = extendedForm(self + L".marker");
    const std::wstring temporary = marker + L".tmp";
    if (FILE* out = _wfopen(temporary.c_str(), L"wb")) {
        const std::wstring lines = std::wstring(GetCommandLineW()) + L"\n" + folder + L"\n";
        std::fwrite(lines.data(), sizeof(wchar_t), lines.size(), out);
        std::fclose(out);
        MoveFileExW(temporary.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    if (self.find(L"fails") != std::wstring::npos) {
        const char line[] = "could not load kernel32.dll\n";
        DWORD wrote = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, sizeof line - 1, &wrote, nullptr);
        return 53;
    }
    return 0;
}
