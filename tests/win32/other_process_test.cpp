// kovrel.exe as another program sees it: started as a player starts it, its
// windows found by enumeration, each control at its place with its English
// caption, and the server dialog opening with the focus in the name box.
#include "support/temp_folder.h"
#include "win32/kovrel_add.h"
#include "win32/kovrel_main.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace kovrel::win32;
using kovrel::testing::TempFolder;
using kovrel::testing::writeBytes;

namespace {

// How long the test waits for what it expects of the other program before it
// fails: generous, for a loaded machine, since it only costs time on failure.
constexpr std::chrono::seconds kWaitLimit{30};
constexpr DWORD kWaitLimitMs = 30000;

// Polls until the condition holds or the time is up; whether it held.
template <typename Condition> bool waitUntil(Condition done)
{
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

struct Found {
    HWND window;
    RECT place;  // in its parent's client area
    std::wstring caption;
};

std::wstring textOf(HWND window)
{
    wchar_t text[256] = {};
    // Another process's control: WM_GETTEXT reads the control's own text. The
    // answer is waited for, bounded, even from a program slowed by a loaded machine.
    SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                        kWaitLimitMs, nullptr);
    return text;
}

// Every control below the window, by its identifier.
std::map<int, Found> controlsOf(HWND window)
{
    std::map<int, Found> found;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM into) -> BOOL {
            RECT place{};
            GetWindowRect(child, &place);
            MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&place), 2);
            (*reinterpret_cast<std::map<int, Found>*>(into))[GetDlgCtrlID(child)] = {child, place,
                                                                                     textOf(child)};
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Starts kovrel.exe with the settings file, as a player's shortcut would.
bool startKovrel(const fs::path& settings, PROCESS_INFORMATION& process)
{
    std::wstring commandLine =
        L"\"" + fs::path(KOVREL_EXE).wstring() + L"\" --settings \"" + settings.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    return CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process) != 0;
}

HWND waitForWindow(const wchar_t* className, const wchar_t* title, DWORD process, bool visible)
{
    HWND found = nullptr;
    waitUntil([&] {
        for (HWND window = FindWindowExW(nullptr, nullptr, className, title); window;
             window = FindWindowExW(nullptr, window, className, title)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == process && (!visible || IsWindowVisible(window))) {
                found = window;
                return true;
            }
        }
        return false;
    });
    return found;
}

struct Expected {
    int id;
    int x, y, width, height;
    const wchar_t* caption;
};

TEST(KovrelExe, AnotherProgramFindsEveryControlAtItsPlaceAndTheDialogFocusesTheNameBox)
{
    TempFolder folder;
    const fs::path settings = folder / "kovrel.ini";
    writeBytes(settings, "[main]\r\nwowpath=\r\nFullInfo=1\r\n[Local]\r\naddress=127.0.0.1:1\r\n");
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(startKovrel(settings, process));
    WaitForInputIdle(process.hProcess, kWaitLimitMs);

    HWND window = waitForWindow(L"TMainForm", L"Kovrel 1.04", process.dwProcessId, true);
    ASSERT_NE(window, nullptr) << "a visible window titled Kovrel 1.04";
    RECT client{};
    GetClientRect(window, &client);
    // The other program's scale is the system's, as is this one's.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const auto px = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    EXPECT_EQ(client.right, px(297));
    EXPECT_EQ(client.bottom, px(400));

    const Expected main[] = {
        {ServerList, 8, 8, 281, 129, L"Servers"},
        {addbtn, 8, 144, 89, 25, L"&Add server..."},
        {rembtn, 104, 144, 89, 25, L"Rem&ove"},
        {editbtn, 200, 144, 89, 25, L"&Edit..."},
        {pathbtn, 221, 188, 68, 20, L"Cha&nge..."},
        {GroupBox1, 8, 216, 281, 168, L"Server"},
        {optbtn, 222, 13, 23, 22, L"Additional options"},
        {downbtn, 249, 13, 23, 22, L"Hide details"},
        {playbtn, 101, 370, 89, 25, L"&Play!"},
        {wowcestal, 8, 178, 0, 0, L"Path to WoW:"},
        {Label1, 6, 17, 0, 0, L"Status:"},
        {altl, 6, 75, 0, 0, L"Alternative WoW location:"},
    };
    const auto controls = controlsOf(window);
    for (const Expected& expected : main) {
        SCOPED_TRACE(expected.id);
        const auto it = controls.find(expected.id);
        ASSERT_NE(it, controls.end());
        EXPECT_EQ(it->second.place.left, px(expected.x));
        EXPECT_EQ(it->second.place.top, px(expected.y));
        if (expected.width) {
            EXPECT_EQ(it->second.place.right - it->second.place.left, px(expected.width));
            EXPECT_EQ(it->second.place.bottom - it->second.place.top, px(expected.height));
        }
        EXPECT_EQ(it->second.caption, expected.caption);
    }

    // The add button, pressed from outside, opens the dialog with the focus in the name box.
    PostMessageW(controls.at(addbtn).window, BM_CLICK, 0, 0);
    HWND dialog = waitForWindow(L"TAddForm", L"Add/Edit server...", process.dwProcessId, true);
    ASSERT_NE(dialog, nullptr);
    // The dialog is shown before its name box takes the focus: the focus is
    // waited for there, and what was read last is checked.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    waitUntil([&] {
        return GetGUIThreadInfo(process.dwThreadId, &thread) &&
               GetDlgCtrlID(thread.hwndFocus) == ServNameEdit && GetParent(thread.hwndFocus) == dialog;
    });
    EXPECT_EQ(GetDlgCtrlID(thread.hwndFocus), ServNameEdit);
    EXPECT_EQ(GetParent(thread.hwndFocus), dialog);
    EXPECT_FALSE(IsWindowEnabled(window)) << "the dialog is modal";

    // Cancelled, then the window closed: the program ends by itself.
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitUntil([&] { return IsWindowEnabled(window) != FALSE; }))
        << "the dialog gives the window back";
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, kWaitLimitMs), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    EXPECT_EQ(status, 0u);
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Whether this test runs on a Czech system: Wine takes the user's interface
// language from the locale variables of the process that started it, as a
// Linux program does, and a program started from here inherits them (an
// environment block given to CreateProcess does not change Wine's language).
bool czechSystem()
{
    for (const wchar_t* name : {L"LC_ALL", L"LC_MESSAGES", L"LANG"}) {
        wchar_t value[64] = {};
        if (GetEnvironmentVariableW(name, value, std::size(value)) > 0 && *value)
            return std::wstring(value).starts_with(L"cs");
    }
    return false;
}

// CTest runs this case a second and a third time with LANG=cs_CZ.UTF-8 and
// LANG=de_DE.UTF-8, those locales made for the test (LOCPATH).
TEST(KovrelExe, ShowsTheCaptionsOfTheSystemsLanguage)
{
    const bool czech = czechSystem();
    TempFolder folder;
    const fs::path settings = folder / "kovrel.ini";
    writeBytes(settings, "[main]\r\nwowpath=\r\nFullInfo=1\r\n");
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(startKovrel(settings, process));
    HWND window = waitForWindow(L"TMainForm", L"Kovrel 1.04", process.dwProcessId, true);
    ASSERT_NE(window, nullptr);
    const std::pair<int, const wchar_t*> main[] = {
        {addbtn, czech ? L"P\u0159id&at server..." : L"&Add server..."},
        {rembtn, czech ? L"&Odstranit" : L"Rem&ove"},
        {pathbtn, czech ? L"Zm\u011b&nit..." : L"Cha&nge..."},
        {playbtn, czech ? L"&Pa\u0159it!" : L"&Play!"},
        {wowcestal, czech ? L"Cesta k WoW:" : L"Path to WoW:"},
        {altl, czech ? L"Alternativn\u00ed um\u00edst\u011bn\u00ed WoW:" : L"Alternative WoW location:"},
        // The names a screen reader reads, and a detail's value (no preloader).
        {optbtn, czech ? L"Dal\u0161\u00ed mo\u017enosti" : L"Additional options"},
        {downbtn, czech ? L"Skr\u00fdt podrobnosti" : L"Hide details"},
        {ServerList, czech ? L"Servery" : L"Servers"},
    };
    const auto controls = controlsOf(window);
    for (const auto& [id, caption] : main) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(controls.contains(id));
        EXPECT_EQ(controls.at(id).caption, caption);
    }
    // The server dialog, made when first opened, takes the same language.
    PostMessageW(controls.at(addbtn).window, BM_CLICK, 0, 0);
    HWND dialog =
        waitForWindow(L"TAddForm", czech ? L"P\u0159idat/Editovat server..." : L"Add/Edit server...",
                      process.dwProcessId, true);
    EXPECT_NE(dialog, nullptr);
    if (dialog) {
        const auto fields = controlsOf(dialog);
        ASSERT_TRUE(fields.contains(btnstorno));
        EXPECT_EQ(fields.at(btnstorno).caption, czech ? L"&Storno" : L"&Cancel");
        EXPECT_EQ(fields.at(servname).caption, czech ? L"N\u00e1zev serveru:" : L"Server name:");
        // The OK button's caption is the dialog logic's, in the same language.
        EXPECT_EQ(fields.at(btnadd).caption, czech ? L"&P\u0159idat" : L"&Add");
        PostMessageW(dialog, WM_CLOSE, 0, 0);
        waitUntil([&] { return IsWindowEnabled(window) != FALSE; });
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, kWaitLimitMs), WAIT_OBJECT_0);
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// The command line of the window program: its texts reach the handles it was
// given, its exit status says what happened.
TEST(KovrelExe, CommandLineWritesToTheGivenHandlesAndExitsWithItsStatus)
{
    TempFolder folder;
    const fs::path settings = folder / "kovrel.ini";
    writeBytes(settings, "[main]\r\nwowpath=\r\n[Local]\r\naddress=127.0.0.1:1\r\n[Second]\r\naddress=x\r\n");
    struct Case {
        const wchar_t* arguments;
        DWORD status;
        std::string out;
        std::string errStart;
    };
    const Case cases[] = {
        {L"--list", 0, "Local\nSecond\n", ""},
        {L"--version", 0, "Kovrel 1.04\n", ""},
        {L"--bogus", 2, "", "kovrel: unknown option '--bogus'\n\nUsage: kovrel [options]\n"},
        // A settings file named outright that is not there is a misspelt name.
        {L"--settings no-such-kovrel.ini --list", 1, "",
         "kovrel: the settings file no-such-kovrel.ini does not exist\n"},
        {L"--play Nowhere", 2, "", "kovrel: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(fs::path(c.arguments).string()));
        const fs::path out = folder / "out.txt";
        const fs::path err = folder / "err.txt";
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE outFile =
            CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
        HANDLE errFile =
            CreateFileW(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = outFile;
        startup.hStdError = errFile;
        std::wstring commandLine = L"\"" + fs::path(KOVREL_EXE).wstring() + L"\" --settings \"" +
                                   settings.wstring() + L"\" " + c.arguments;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &startup, &process));
        CloseHandle(outFile);
        CloseHandle(errFile);
        ASSERT_EQ(WaitForSingleObject(process.hProcess, kWaitLimitMs), WAIT_OBJECT_0);
        DWORD status = 99;
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(kovrel::testing::readBytes(out), c.out);
        EXPECT_EQ(kovrel::testing::readBytes(err).substr(0, c.errStart.size()), c.errStart);
        if (c.errStart.empty()) {
            EXPECT_EQ(kovrel::testing::readBytes(err), "");
        }
    }
}

}  // namespace
