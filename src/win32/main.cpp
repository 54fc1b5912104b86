// The Windows program: the command line, or the main window and its loop.
#include "command/command_line.h"
#include "kovrel/version.h"
#include "kovrel_add.h"
#include "kovrel_loc.h"
#include "kovrel_main.h"
#include "wide_text.h"
#include "window/caption_language.h"

#include <windows.h>

#include <commctrl.h>

#include <shellapi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The arguments after the program's name, in the program's 8-bit text, as
// the C runtime split the command line (by the same rules as the shell's
// CommandLineToArgvW, whose library is then not loaded at every start).
std::vector<std::string> arguments()
{
    std::vector<std::string> result;
    for (int i = 1; i < __argc && __wargv; ++i)
        result.push_back(kovrel::win32::bytesOf(__wargv[i]));
    return result;
}

// A window program has no console of its own: its texts go where the standard
// handles the starting program gave it lead (a file, a pipe), or else to the
// console of the program that started it.
void write(DWORD which, const std::string& text)
{
    if (text.empty())
        return;
    HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    const bool console = handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
    if (handle && handle != INVALID_HANDLE_VALUE && !console) {
        DWORD written = 0;
        WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    if (!console) {
        if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
            return;
        handle = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return;
        SetStdHandle(which, handle);
    }
    const std::wstring wide = kovrel::win32::wideOf(text);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    using namespace kovrel::win32;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    // --list, --play, --help and --version run without a window.
    const auto commandLine = kovrel::command::runArguments(arguments());
    write(STD_OUTPUT_HANDLE, commandLine.out);
    write(STD_ERROR_HANDLE, commandLine.err);
    if (!commandLine.invocation.openWindow)
        return commandLine.invocation.status;
    const std::filesystem::path& settings = commandLine.invocation.settings;
    const std::string language = kovrel::window::systemCaptionLanguage();
    std::unique_ptr<TAddForm> addForm;
    std::unique_ptr<TMainForm> mainForm;
    try {
        // The server dialog is made when it is first opened, which keeps start-up short.
        mainForm =
            std::make_unique<TMainForm>(instance, settings, [instance, &addForm, &language]() -> TAddForm& {
                if (!addForm) {
                    addForm = std::make_unique<TAddForm>(instance);
                    ApplyEnglishCaptions(*addForm, language);
                }
                return *addForm;
            });
    } catch (const std::exception& error) {
        showErrorMessage(nullptr, error.what());
        return kovrel::command::kStatusFailed;
    }
    ApplyEnglishCaptions(*mainForm, language);
    mainForm->onDestroyed([] { PostQuitMessage(0); });
    // For measuring start-up: the program ends as soon as its window has been
    // drawn, without the work of closing (stopping the probe, saving).
    if (const char* exitAfterPaint = std::getenv("KOVREL_EXIT_AFTER_FIRST_PAINT");
        exitAfterPaint && *exitAfterPaint == '1')
        mainForm->onFirstPaint([] { ExitProcess(0); });
    mainForm->show();

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        HWND window = mainForm->destroyed() ? nullptr : mainForm->handle();
        if (window && IsDialogMessageW(window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
