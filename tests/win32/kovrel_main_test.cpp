// The Windows program's windows, made for real and driven through their
// messages under a display: places, captions, fonts, the list's keys, the
// dialog, the options menu, the detail panel, the probe and Play.
#include "client/pe_builder.h"
#include "support/temp_folder.h"
#include "win32/wide_text.h"
#include "win32_program.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <commctrl.h>
#include <ole2.h>
#include <oleacc.h>

#include <thread>
#include <tuple>

namespace fs = std::filesystem;
using namespace kovrel;
using namespace kovrel::win32;
using kovrel::testing::readBytes;
using kovrel::testing::TempFolder;
using kovrel::testing::Win32Program;
using kovrel::testing::writeBytes;

namespace {

// Builds the settings text. The servers come last, because a key belongs to the section above it:
// FullInfo written after them would land in the last server's section. An empty gamePath means
// that no game is set, and expanded opens the detail panel, which the place table needs.
std::string iniWith(const std::string& gamePath, const std::string& servers, bool expanded = true)
{
    return "[main]\r\nwowpath=" + gamePath + "\r\nFullInfo=" + (expanded ? "1" : "0") + "\r\n" + servers;
}

// The "&" in the first comment has to reach the label as it stands: kMainPlaces expects "A & B"
// for popis while this server is selected.
const std::string kTwoServers = "[Test server]\r\naddress=127.0.0.1:1\r\ncomments=A & B\r\n"
                                "[Second]\r\naddress=127.0.0.1:2\r\n";

SIZE clientSize(HWND window)
{
    RECT area{};
    GetClientRect(window, &area);
    return {area.right - area.left, area.bottom - area.top};
}

// One expected control, in unscaled units that expectPlaces puts through Scale. A null caption
// skips the text check, while an empty one demands an empty text. With width 0 the height is not
// looked at either.
struct Place {
    int id;
    int x, y, width, height;  // width 0: the label takes its text's size
    const wchar_t* caption;
};

// Every windowed control of the main window, in the parent it belongs to.
const Place kMainPlaces[] = {
    {ServerList, 8, 8, 281, 129, nullptr},
    {addbtn, 8, 144, 89, 25, L"&Add server..."},
    {rembtn, 104, 144, 89, 25, L"Rem&ove"},
    {editbtn, 200, 144, 89, 25, L"&Edit..."},
    {wowcestal, 8, 178, 0, 0, L"Path to WoW:"},
    {wowcesta, 8, 192, 209, 15, nullptr},
    {pathbtn, 221, 188, 68, 20, L"Cha&nge..."},
    {GroupBox1, 8, 216, 281, 168, L"Server"},
    {Label1, 6, 17, 0, 0, L"Status:"},
    {Status, 49, 17, 0, 0, nullptr},
    {optbtn, 222, 13, 23, 22, L"Additional options"},
    {downbtn, 249, 13, 23, 22, L"Hide details"},
    {wowadresal, 6, 37, 0, 0, L"Server adress"},
    {wowadresa, 102, 37, 171, 15, nullptr},
    {prell, 6, 56, 0, 0, L"Preloader/C-D"},
    {prel, 92, 56, 181, 15, L"No"},
    {altl, 6, 75, 0, 0, L"Alternative WoW location:"},
    {alt, 168, 75, 105, 15, L"No"},
    {popisl, 6, 93, 0, 0, L"Server comments:"},
    {popis, 6, 107, 267, 45, L"A & B"},
    {playbtn, 101, 370, 89, 25, L"&Play!"},
};

// Holds for a dialog opened to add a server: the boxes are empty and the first button reads
// "&Add". When a server is edited the same button reads "&Save", so the table would fail there.
const Place kDialogPlaces[] = {
    {btnadd, 152, 240, 89, 25, L"&Add"},
    {servname, 8, 5, 0, 0, L"Server name:"},
    {ServNameEdit, 8, 21, 329, 21, L""},
    {servaddr, 8, 45, 0, 0, L"Server adress:"},
    {ServAddrEdit, 8, 61, 329, 21, L""},
    {servpop, 8, 85, 0, 0, L"Server comments:"},
    {ServPopEdit, 8, 101, 329, 21, L""},
    {btnstorno, 248, 240, 89, 25, L"&Cancel"},
    {ChPreloader, 8, 128, 129, 17, L"&Uses preloader/C-D"},
    {prelpathl, 8, 149, 0, 0, L"Preloader/C-D:"},
    {PrelPath, 8, 164, 249, 21, L""},
    {btnsetprel, 262, 163, 75, 23, L"&Search..."},
    {ChAltPath, 8, 192, 146, 17, L"Alternative WoW location:"},
    {AltPathPath, 8, 211, 249, 21, L""},
    {btnsetaltpath, 262, 210, 75, 23, L"&Search..."},
};

// Checks one table against either window. Since find is a plain function pointer, callers pass
// lambdas without captures and get the program as an argument. The ASSERT inside leaves this
// function alone and not the calling test, so the checks after the call still run.
void expectPlaces(const Win32Program& program, HWND (*find)(const Win32Program&, int), const Place* places,
                  std::size_t count)
{
    const Scale scale;
    for (std::size_t i = 0; i < count; ++i) {
        const Place& place = places[i];
        // Adds the control's id to a failure's message, since the checks in this loop share their
        // source lines.
        SCOPED_TRACE("control " + std::to_string(place.id));
        HWND control = find(program, place.id);
        ASSERT_NE(control, nullptr);
        const RECT area = program.placeOf(control);
        EXPECT_EQ(area.left, scale(place.x));
        EXPECT_EQ(area.top, scale(place.y));
        if (place.width) {
            // The size is scaled by itself and not taken as the difference of two scaled edges,
            // which rounding could make a pixel larger or smaller.
            EXPECT_EQ(area.right - area.left, scale(place.width));
            EXPECT_EQ(area.bottom - area.top, scale(place.height));
        } else {
            // A label as wide and high as its text.
            EXPECT_EQ(area.right - area.left, textExtent(control, windowText(control)).cx);
            EXPECT_GT(area.bottom - area.top, 0);
        }
        if (place.caption) {
            EXPECT_EQ(windowText(control), place.caption);
        }
    }
}

// Returns the face name and leaves the rest of the font's description in the second argument, so
// one call serves checks of height, weight and character set. The font still belongs to the
// control and must not be deleted here.
std::wstring fontFace(HWND control, LOGFONTW& description)
{
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    GetObjectW(font, sizeof description, &description);
    return description.lfFaceName;
}

// googletest builds a new fixture for each test, so no two tests share a folder or a settings
// file. The folder has to be declared first, because the path is initialised from it. The file
// itself does not exist yet: a test writes it before it creates its Win32Program.
class WindowsProgram : public ::testing::Test {
protected:
    TempFolder folder;
    fs::path settings = folder / "kovrel.ini";
};

TEST_F(WindowsProgram, MainWindowShowsEveryControlAtItsPlaceWithItsEnglishCaption)
{
    writeBytes(settings, iniWith("C:\\Games\\WoW\\Wow.exe", kTwoServers));
    Win32Program program(settings);
    ASSERT_TRUE(program.show());

    EXPECT_EQ(windowText(program.window()), L"Kovrel 1.04");
    const Scale scale;
    const SIZE client = clientSize(program.window());
    EXPECT_EQ(client.cx, scale(297));
    EXPECT_EQ(client.cy, scale(400));
    const LONG style = GetWindowLongW(program.window(), GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME) << "the window is not resizable";
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    expectPlaces(
        program, [](const Win32Program& p, int id) { return p.control(id); }, kMainPlaces,
        std::size(kMainPlaces));
    EXPECT_EQ(SendMessageW(program.control(ServerList), LB_GETITEMHEIGHT, 0, 0), scale(15));

    LOGFONTW font{};
    EXPECT_EQ(fontFace(program.control(ServerList), font), L"Arial");
    // A negative lfHeight asks for the height of the characters without the internal leading; the
    // same number without the sign would mean the whole cell and give smaller letters.
    EXPECT_EQ(font.lfHeight, -scale(12));
    EXPECT_EQ(font.lfCharSet, EASTEUROPE_CHARSET);
    // One description is reused here, overwritten by each call; the returned face name is not
    // needed.
    for (const int bold : {wowcestal, Status, wowadresal, prell, altl, popisl, playbtn}) {
        fontFace(program.control(bold), font);
        EXPECT_EQ(font.lfWeight, FW_BOLD) << bold;
    }
    fontFace(program.control(wowcesta), font);
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
    // The path's label holds a whole line of its font, so that an underscore (drive_c) is not cut off.
    HWND path = program.control(wowcesta);
    HDC context = GetDC(path);
    // A fresh device context carries the system font, so the label's own font is selected before
    // measuring. The former one goes back before the context is released.
    HGDIOBJ before = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(path, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    SelectObject(context, before);
    ReleaseDC(path, context);
    EXPECT_LE(metrics.tmHeight, clientSize(path).cy);
}

// Every status beside every latency the probe can give (it waits four seconds
// at most) reads whole: the latency fits its label, the status ends before the
// latency begins, and the label ends before the options button.
TEST_F(WindowsProgram, TheStatusAndItsLatencyReadWholeBesideEachOther)
{
    writeBytes(settings, iniWith("", kTwoServers));
    Win32Program program(settings);
    ASSERT_TRUE(program.show());
    HWND status = program.control(Status);
    HWND shown = program.control(latency);
    for (const char* caption : {"Connecting - N/A", "Online", "Offline"}) {
        // Times from one to four digits. 3999 ms is the longest below the four-second limit, and
        // with the three captions this makes twelve pairs.
        for (const char* duration : {"0 ms", "12 ms", "999 ms", "3999 ms"}) {
            SCOPED_TRACE(std::string(caption) + " " + duration);
            // As the window shows them: the status sized to its text, the latency in its label.
            setLabelText(status, wideOf(caption), true);
            SetWindowTextW(shown, wideOf(duration).c_str());
            const RECT label = program.placeOf(shown);
            const RECT statusPlace = program.placeOf(status);
            // Measured in the label's own font, since the width depends on it.
            const LONG text = textExtent(shown, windowText(shown)).cx;
            // What the label draws: its text right-aligned in its client area.
            EXPECT_LE(text, clientSize(shown).cx) << "the latency is cut";
            // The label's left edge may lie under the status; what counts is where its text
            // begins. With a label ending at 216 and a text 50 wide, the status has to end at 166
            // or before.
            EXPECT_LE(statusPlace.right, label.right - text) << "the status runs into the latency";
            EXPECT_LE(label.right, program.placeOf(program.control(optbtn)).left);
            EXPECT_EQ(statusPlace.right - statusPlace.left, textExtent(status, windowText(status)).cx);
        }
    }
    // A row's mark: the latency and its dot at the row's end, beside its name.
    HWND list = program.control(ServerList);
    RECT row{};
    ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)), LB_ERR);
    const Scale scale;
    EXPECT_LE(row.right, clientSize(list).cx);
    // The 18 units beside the text are scaled as one sum, so that four separate roundings do not
    // add up.
    EXPECT_LE(textExtent(list, L"3999 ms").cx + scale(3 + 4 + 7 + 4), row.right - row.left);
}

TEST_F(WindowsProgram, ServerDialogShowsItsControlsAndOpensWithTheFocusInItsFirstEnabledBox)
{
    writeBytes(settings, iniWith("", kTwoServers));
    Win32Program program(settings);
    ASSERT_TRUE(program.show());

    HWND focusOnAdd = nullptr;
    // The handler runs while the dialog is open, in place of a user. Its result tells how the
    // dialog ended: false leaves the servers alone, true accepts what the boxes hold.
    program.dialogs.modal = [&](TAddForm& dialog) {
        // Read here because the focus moves on once the dialog closes; the comparison can wait
        // until the click has returned.
        focusOnAdd = GetFocus();
        EXPECT_EQ(windowText(dialog.handle()), L"Add/Edit server...");
        const Scale scale;
        const SIZE client = clientSize(dialog.handle());
        EXPECT_EQ(client.cx, scale(345));
        EXPECT_EQ(client.cy, scale(271));
        expectPlaces(
            program, [](const Win32Program& p, int id) { return p.addForm->control(id); }, kDialogPlaces,
            std::size(kDialogPlaces));
        LOGFONTW font{};
        EXPECT_EQ(fontFace(dialog.control(ServNameEdit), font), L"MS Sans Serif");
        EXPECT_EQ(font.lfHeight, -scale(11));
        return false;
    };
    program.click(addbtn);
    EXPECT_EQ(focusOnAdd, program.addForm->control(ServNameEdit));

    HWND focusOnEdit = nullptr;
    std::wstring saveCaption;
    // Replaces the first handler, so the second opening does not go through the place table again.
    program.dialogs.modal = [&](TAddForm& dialog) {
        focusOnEdit = GetFocus();
        saveCaption = windowText(dialog.control(btnadd));
        return false;
    };
    program.click(editbtn);
    // For an existing server the focus passes over the name box and lands in the address.
    EXPECT_EQ(focusOnEdit, program.addForm->control(ServAddrEdit));
    EXPECT_EQ(saveCaption, L"&Save");
}

TEST_F(WindowsProgram, DialogValidatesAndAddsTheServerWhichIsThenSelected)
{
    writeBytes(settings, iniWith("", kTwoServers));
    Win32Program program(settings);
    ASSERT_TRUE(program.show());

    program.dialogs.modal = [&](TAddForm& dialog) {
        // Asks the button anew at each call. Setting the text of a single-line edit box notifies
        // its parent before SetWindowTextW returns, so the button's state can be read at once,
        // without pumping messages.
        const auto okEnabled = [&] { return IsWindowEnabled(dialog.control(btnadd)) != FALSE; };
        EXPECT_FALSE(okEnabled());
        // The settings' own section is no server's name, in any letter case.
        for (const wchar_t* reserved : {L"main", L"Main", L"mAIN"}) {
            SetWindowTextW(dialog.control(ServNameEdit), reserved);
            // A valid address, so that the name alone can keep the button off.
            SetWindowTextW(dialog.control(ServAddrEdit), L"127.0.0.1:3");
            EXPECT_FALSE(okEnabled()) << reserved;
        }
        SetWindowTextW(dialog.control(ServNameEdit), L"Third");
        EXPECT_TRUE(okEnabled());
        SetWindowTextW(dialog.control(ServAddrEdit), L"");
        EXPECT_FALSE(okEnabled()) << "an emptied address disables OK at once";
        SetWindowTextW(dialog.control(ServAddrEdit), L"127.0.0.1:3");
        SetWindowTextW(dialog.control(ServPopEdit), L"New one");
        // The preloader's box takes no typing; its path comes from the file dialog.
        SendMessageW(dialog.control(ChPreloader), BM_CLICK, 0, 0);
        EXPECT_TRUE(IsWindowEnabled(dialog.control(btnsetprel)));
        EXPECT_FALSE(IsWindowEnabled(dialog.control(PrelPath)));
        // Queued before the click, because the click opens the file dialog and takes its answer
        // before it returns.
        program.dialogs.pickedFiles.push_back(L"C:\\Games\\Preloader\\start.exe");
        SendMessageW(dialog.control(btnsetprel), BM_CLICK, 0, 0);
        EXPECT_EQ(windowText(dialog.control(PrelPath)), L"C:\\Games\\Preloader\\start.exe");
        // Escape does not close the dialog.
        SendMessageW(dialog.handle(), WM_COMMAND, IDCANCEL, 0);
        // IDCANCEL is the command that Windows' dialog keyboard handling makes of Escape.
        EXPECT_FALSE(dialog.ended());
        // Accepts the dialog, which is what stores the third server.
        return true;
    };
    program.click(addbtn);

    EXPECT_EQ(program.listed(), (std::vector<std::wstring>{L"Test server", L"Second", L"Third"}));
    // Rows count from 0, so 2 is the entry just added at the end.
    EXPECT_EQ(program.selected(), 2);
    const std::string stored = readBytes(settings);
    EXPECT_NE(stored.find("[Third]"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Preloader=C:\\Games\\Preloader\\start.exe"), std::string::npos) << stored;
    // Only the new server was given a preloader in this test, so "Yes" shows that the detail panel
    // followed the selection to it.
    EXPECT_EQ(program.text(prel), L"Yes");
    ASSERT_EQ(program.dialogs.fileQuestions.size(), 1u);
    // The length is given because a string built from the bare literal would end at its first
    // null. It is made up of 19 characters of description, a null, 17 characters of patterns and
    // another null: 38.
    EXPECT_EQ(program.dialogs.fileQuestions[0].filter,
              std::wstring(L"Spustiteln\u00e9 soubory\0*.exe;*.com;*.bat\0", 38));
}

// A name outside the system's code page would be stored as "??", the same
// for any two Japanese letters, and a second such server would overwrite the
// first: OK names the field and keeps the dialog open, and nothing is saved.
// A line a server publishes for the client's files, pasted into the address
// box, becomes the address it names.
TEST_F(WindowsProgram, APastedRealmlistLineBecomesTheAddress)
{
    writeBytes(settings, iniWith("", kTwoServers));
    Win32Program program(settings);
    ASSERT_TRUE(program.show());

    program.dialogs.modal = [&](TAddForm& dialog) {
        SetWindowTextW(dialog.control(ServNameEdit), L"Pasted");
        SetWindowTextW(dialog.control(ServAddrEdit), L"set realmlist 127.0.0.1:8085");
        EXPECT_EQ(windowText(dialog.control(ServAddrEdit)), L"127.0.0.1:8085");
        EXPECT_TRUE(IsWindowEnabled(dialog.control(btnadd)));
        return true;
    };
    program.click(addbtn);

    const std::string stored = readBytes(settings);
    // Name and address are matched as one piece with their line ends, so the address has to stand
    // directly under its own section.
    EXPECT_NE(stored.find("[Pasted]\r\nAddress=127.0.0.1:8085\r\n"), std::string::npos) << stored;
}

TEST_F(WindowsProgram, ANameOutsideTheCodePageIsRefusedAndNoServerIsLost)
{
    if (GetACP() == CP_UTF8)
        GTEST_SKIP() << "this system's code page holds every character";
    writeBytes(settings, iniWith("", kTwoServers));
    const std::string before = readBytes(settings);
    Win32Program program(settings);
    ASSERT_TRUE(program.show());

    program.dialogs.modal = [&](TAddForm& dialog) {
        SetWindowTextW(dialog.control(ServNameEdit), L"\u65e5\u672c");
        // The address is valid, which leaves the name as the sole reason for the refusal.
        SetWindowTextW(dialog.control(ServAddrEdit), L"127.0.0.1:3");
        // Presses the real button instead of returning true, so that the dialog's own check runs
        // and decides whether it may close.
        SendMessageW(dialog.control(btnadd), BM_CLICK, 0, 0);
        EXPECT_FALSE(dialog.ended());
        EXPECT_EQ(GetFocus(), dialog.control(ServNameEdit));
        return false;
    };
    program.click(addbtn);

    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_EQ(program.dialogs.messages[0].text,
              "This name cannot be kept in the settings file: it has characters that the system's code page "
              "lacks.");
    EXPECT_EQ(program.listed(), (std::vector<std::wstring>{L"Test server", L"Second"}));
    // The file was read before the program started, so equal bytes mean that neither the start nor
    // the refused name wrote anything different to it.
    EXPECT_EQ(readBytes(settings), before);
}

TEST_F(WindowsProgram, ListSelectsOnClickAndOnTypingAndBackspaceGoesBackToTheFirstEntry)
{
    writeBytes(settings, iniWith("", kTwoServers + "[Sword]\r\naddress=127.0.0.1:4\r\n"));
    Win32Program program(settings);
    // The search's pause is measured on a clock of the test's, which moves only when told.
    std::chrono::steady_clock::time_point now{};
    // Set before the window is shown and captured by reference, so each step of the variable is
    // seen at the next key without the test having to sleep.
    program.mainForm->setClock([&now] { return now; });
    ASSERT_TRUE(program.show());
    HWND list = program.control(ServerList);
    EXPECT_EQ(program.selected(), 0);
    EXPECT_EQ(program.mainForm->currentServer().name, "Test server");

    // A click on the second entry.
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    // Mouse messages carry client coordinates. A few pixels inside the row's rectangle, taken from
    // the list itself, hit the second entry whatever the scale.
    const LPARAM at = MAKELPARAM(item.left + 5, item.top + 3);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
    // Waits for the window to take up the new selection. The result is not looked at, since the
    // next line checks the same thing and prints the name when it fails.
    program.pumpUntil([&] { return program.mainForm->currentServer().name == "Second"; });
    EXPECT_EQ(program.mainForm->currentServer().name, "Second");
    EXPECT_EQ(program.text(wowadresa), L"127.0.0.1:2");

    // Typed characters search from the top, letter case ignored.
    for (const wchar_t c : std::wstring(L"sW")) {
        now += std::chrono::milliseconds(100);
        SendMessageW(list, WM_CHAR, c, 0);
    }
    // "s" alone stops at Second, row 1; with the "W" added the prefix fits Sword alone, row 2.
    EXPECT_EQ(program.selected(), 2);
    EXPECT_EQ(program.mainForm->currentServer().name, "Sword");
    now += std::chrono::milliseconds(100);
    SendMessageW(list, WM_KEYDOWN, VK_BACK, 0);
    EXPECT_EQ(program.selected(), 1) << "the prefix \"s\" finds Second";
    now += std::chrono::milliseconds(100);
    SendMessageW(list, WM_KEYDOWN, VK_BACK, 0);
    // The second Backspace takes the last letter. An empty prefix goes back to row 0.
    EXPECT_EQ(program.selected(), 0);
    EXPECT_EQ(program.mainForm->currentServer().name, "Test server");

    // A pause longer than the search's starts the prefix anew: "t", then "s"
    // after the pause finds Second, where "ts" would find nothing.
    now += std::chrono::milliseconds(100);
    SendMessageW(list, WM_CHAR, L't', 0);
    // "t" finds Test server, which is already selected, so the row stays 0.
    EXPECT_EQ(program.selected(), 0);
    // Goes past the limit by 100 ms instead of landing exactly on it, so the test does not depend
    // on how the limit itself is treated.
    now += window::TypeAhead::kPause + std::chrono::milliseconds(100);
    SendMessageW(list, WM_CHAR, L's', 0);
    EXPECT_EQ(program.selected(), 1);
    EXPECT_EQ(program.mainForm->currentServer().name, "Second");
}

// The list box keeps no strings: its rows are drawn from the names the window
// logic holds, and its text messages and its accessible object, which screen
// readers ask, answer each row's name from them.
TEST_F(WindowsProgram, TheListKeepsNoStringsAndScreenReadersReadEachRowsName)
{
    // The literal is split after \xc8 because the "e" that follows is a hexadecimal digit and
    // would be read as part of the escape.
    writeBytes(settings, iniWith("", kTwoServers + "[\xc8"
                                                   "esk\xfd]\r\naddress=127.0.0.1:3\r\n"));
    Win32Program program(settings);
    ASSERT_TRUE(program.show());
    HWND list = program.control(ServerList);
    // LBS_NODATA tells the list box to hold nothing but the number of rows. It is meant for
    // owner-drawn lists without LBS_HASSTRINGS, which is why both styles are checked.
    const LONG style = GetWindowLongW(list, GWL_STYLE);
    EXPECT_TRUE(style & LBS_NODATA);
    EXPECT_FALSE(style & LBS_HASSTRINGS);
    const std::vector<std::wstring> names{L"Test server", L"Second",
                                          wideOf("\xc8"
                                                 "esk\xfd")};
    EXPECT_EQ(program.listed(), names);
    // With three rows the indexes run from 0 to 2, so 3 is the first one out of range and has to
    // give an error and not a length.
    EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 3, 0), LB_ERR) << "no fourth row";

    // COM has to be ready on this thread before an accessible object is asked for. SUCCEEDED also
    // takes S_FALSE, the answer when the thread was initialised already; that case too is balanced
    // by CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    IAccessible* accessible = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(list, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&accessible)),
              S_OK);
    ASSERT_NE(accessible, nullptr);
    for (std::size_t row = 0; row < names.size(); ++row) {
        VARIANT child;
        VariantInit(&child);
        child.vt = VT_I4;
        child.lVal = static_cast<LONG>(row + 1);  // rows are children 1 to the count
        BSTR name = nullptr;
        ASSERT_EQ(accessible->get_accName(child, &name), S_OK) << row;
        // A BSTR carries its own length, so the name is compared whole. The caller owns it and
        // frees it.
        EXPECT_EQ(std::wstring(name, SysStringLen(name)), names[row]);
        SysFreeString(name);
    }
    // Released while COM is still up; after CoUninitialize the pointer could no longer be used.
    accessible->Release();
    CoUninitialize();
}

TEST_F(WindowsProgram, EnterPressesPlayWhichWritesTheRealmlistStartsTheGameAndCloses)
{
    const fs::path game = folder / "game" / "Wow.exe";
    fs::create_directories(game.parent_path());
    // A program that leaves a marker file beside itself takes the game's place, so a real process
    // start can be observed.
    fs::copy_file(KOVREL_RECORDING_GAME, game);
    writeBytes(settings, iniWith(game.string(), "[Local]\r\naddress=127.0.0.1:3724\r\n"));
    Win32Program program(settings);
    ASSERT_TRUE(program.show());
    ASSERT_TRUE(IsWindowEnabled(program.control(playbtn)));

    SetFocus(program.control(ServerList));
    // Posted and not sent, so the key passes through the message loop, where keys can be handled
    // before the list sees them. A sent message would go straight to the list's window procedure.
    PostMessageW(program.control(ServerList), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(program.pumpUntil([&] { return program.mainForm->destroyed(); }));
    // Compared exactly, so even a line end after the address would fail.
    EXPECT_EQ(readBytes(game.parent_path() / "realmlist.wtf"), "set realmlist 127.0.0.1:3724");
    const fs::path marker = game.string() + ".marker";
    // The game is a process of its own and may write its marker after the window is gone, so the
    // waiting goes on without a window.
    kovrel::testing::pumpMessagesUntil(nullptr, [&] { return fs::exists(marker); });
    EXPECT_TRUE(fs::exists(marker)) << "the game was started";
    EXPECT_TRUE(program.dialogs.messages.empty());
}

TEST_F(WindowsProgram, PlayReportsAMissingGameAndStaysOpen)
{
    // This folder is never created, so neither the game nor a place for its realmlist exists.
    const fs::path game = folder / "missing" / "Wow.exe";
    writeBytes(settings, iniWith(game.string(), "[Local]\r\naddress=127.0.0.1:3724\r\n"));
    Win32Program program(settings);
    ASSERT_TRUE(program.show());
    program.click(playbtn);
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_EQ(program.dialogs.messages[0].text, game.string() + " does not exist!");
    // Unlike after a successful start, the window stays, so the path can be corrected.
    EXPECT_FALSE(program.mainForm->destroyed());
    EXPECT_FALSE(fs::exists(game.parent_path() / "realmlist.wtf"));
}

TEST_F(WindowsProgram, DetailToggleCollapsesThePanelAndTheStateIsSavedOnClose)
{
    writeBytes(settings, iniWith("", kTwoServers));
    Win32Program program(settings);
    ASSERT_TRUE(program.show());
    const Scale scale;

    program.click(downbtn);
    // Collapsing takes 107 units off the client height, from 400 to 293, and the button below the
    // box moves up from 370 to 262.
    EXPECT_EQ(clientSize(program.window()).cy, scale(293));
    EXPECT_EQ(program.placeOf(program.control(playbtn)).top, scale(262));
    // The group box keeps its top at 216, so its bottom less that is its height: 41 units instead
    // of 168.
    EXPECT_EQ(program.placeOf(program.control(GroupBox1)).bottom - scale(216), scale(41));
    for (const int detail : {wowadresal, wowadresa, prell, prel, altl, alt, popisl, popis})
        EXPECT_FALSE(IsWindowVisible(program.control(detail))) << detail;
    EXPECT_TRUE(IsWindowVisible(program.control(Status)));
    EXPECT_EQ(program.text(downbtn), L"Show details");
    // A screen reader names a button by its text: the picture buttons' texts
    // are never drawn, only read.
    EXPECT_EQ(program.text(optbtn), L"Additional options");
    EXPECT_NE(GetFocus(), program.control(downbtn)) << "a picture button takes no focus";

    // Closing the window is what saves the state. The file began with FullInfo=1, so the 0 can
    // come only from this run.
    program.finish();
    EXPECT_NE(readBytes(settings).find("FullInfo=0"), std::string::npos) << readBytes(settings);
}

TEST_F(WindowsProgram, OptionsMenuEnablesItsCommandsByTheGamePathAndClearsAFolder)
{
    TempFolder game;
    writeBytes(game / "WTF" / "Config.wtf", "SET realmList \"x\"\n");
    writeBytes(game / "WTF" / "Account" / "NAME" / "macros.txt", "m");
    // No Wow.exe is created in the folder. The commands go by the path, so they are enabled all
    // the same.
    writeBytes(settings, iniWith((game / "Wow.exe").string(), kTwoServers));
    Win32Program program(settings);
    ASSERT_TRUE(program.show());

    HMENU menu = program.mainForm->popupMenu();
    // Windows sends this message just before a menu opens, and the window brings its items up to
    // date then. Sending it by hand makes the states below current without opening a menu, which
    // would block the test.
    SendMessageW(program.window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    for (const int item : {VymazatWDB, VymazatWTF, VymazatSS})
        EXPECT_FALSE(GetMenuState(menu, static_cast<UINT>(item), MF_BYCOMMAND) & MF_GRAYED) << item;
    wchar_t caption[64] = {};
    GetMenuStringW(menu, 2, caption, 64, MF_BYPOSITION);
    EXPECT_STREQ(caption, L"Clear WTF folder");
    EXPECT_EQ(program.mainForm->menuHeader(), L"Additional options");

    // Queued before the command, because the confirmation takes its answer as soon as it is asked.
    program.dialogs.answers.push_back(window::MessageAnswer::Yes);
    SendMessageW(program.window(), WM_COMMAND, VymazatWTF, 0);
    // The first message is the question and the second the result, so waiting for two means
    // waiting until the clearing has ended.
    ASSERT_TRUE(program.pumpUntil([&] { return program.dialogs.messages.size() == 2; }));
    EXPECT_EQ(program.dialogs.messages[0].caption, "Confirmation");
    EXPECT_EQ(program.dialogs.messages[1].text, "Folder was cleared.");
    // rfind with position 0 can match only at the start, so this is a starts-with check; the rest
    // of the text is the copy's place, which varies.
    EXPECT_EQ(program.dialogs.messages[1].details.rfind("A copy is kept in ", 0), 0u);
    // The folder itself stays and just its content goes; is_empty would throw if the folder were
    // missing.
    EXPECT_TRUE(fs::is_empty(game / "WTF"));

    // Below the check of every server, "Restore WTF folder..." puts the copy back.
    EXPECT_FALSE(GetMenuState(menu, RestoreWtf, MF_BYCOMMAND) & MF_GRAYED);
    GetMenuStringW(menu, RestoreWtf, caption, 64, MF_BYCOMMAND);
    EXPECT_STREQ(caption, L"Restore WTF folder...");
    // Picks the first row of the list of copies. One clearing made one copy, so there is a single
    // row, as checked below.
    program.dialogs.choices.push_back(0);
    SendMessageW(program.window(), WM_COMMAND, RestoreWtf, 0);
    // The count goes on from the two messages of the clearing, so the third is the restore's
    // result.
    ASSERT_TRUE(program.pumpUntil([&] { return program.dialogs.messages.size() == 3; }));
    ASSERT_EQ(program.dialogs.choicesAsked.size(), 1u);
    EXPECT_EQ(program.dialogs.choicesAsked[0].rows.size(), 1u);
    EXPECT_EQ(program.dialogs.messages[2].text, "Folder was restored.");
    EXPECT_EQ(readBytes(game / "WTF" / "Config.wtf"), "SET realmList \"x\"\n");
    EXPECT_EQ(readBytes(game / "WTF" / "Account" / "NAME" / "macros.txt"), "m");

    // Without a game path the commands are disabled.
    writeBytes(settings, iniWith("", kTwoServers));
    // The first window saves its state when it closes, so it is finished before the second one
    // reads the file.
    program.finish();
    Win32Program unset(settings);
    ASSERT_TRUE(unset.show());
    menu = unset.mainForm->popupMenu();
    SendMessageW(unset.window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    for (const int item : {VymazatWDB, VymazatWTF, VymazatSS, RestoreWtf})
        EXPECT_TRUE(GetMenuState(menu, static_cast<UINT>(item), MF_BYCOMMAND) & MF_GRAYED) << item;
}

// Just below "Check every server", "Empty the cache when switching servers":
// checked as the settings say, and choosing it saves the change at once.
TEST_F(WindowsProgram, EmptyingTheCacheAtASwitchIsAMenuCheckSavedAtOnce)
{
    writeBytes(settings, iniWith("", kTwoServers));
    {
        // The inner scope ends the first program before another opens the same file, so the second
        // has nothing but the settings to go by.
        Win32Program program(settings);
        ASSERT_TRUE(program.show());
        HMENU menu = program.mainForm->popupMenu();
        // The neighbour below can be asked for by position alone, so the position of the known
        // command is searched first. It stays -1 when that command is missing.
        int check = -1;
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            if (GetMenuItemID(menu, i) == static_cast<UINT>(CheckEveryServer))
                check = i;
        ASSERT_GE(check, 0);
        EXPECT_EQ(GetMenuItemID(menu, check + 1), static_cast<UINT>(ClearCacheOnSwitch));
        wchar_t caption[64] = {};
        GetMenuStringW(menu, ClearCacheOnSwitch, caption, 64, MF_BYCOMMAND);
        EXPECT_STREQ(caption, L"Empty the cache when switching servers");
        SendMessageW(program.window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        EXPECT_FALSE(GetMenuState(menu, ClearCacheOnSwitch, MF_BYCOMMAND) & MF_CHECKED) << "off unless set";
        EXPECT_FALSE(GetMenuState(menu, ClearCacheOnSwitch, MF_BYCOMMAND) & MF_GRAYED) << "needs no game";

        SendMessageW(program.window(), WM_COMMAND, ClearCacheOnSwitch, 0);
        // Read while the window is still open: the change has to be in the file before the close,
        // which saves settings as well.
        EXPECT_NE(readBytes(settings).find("ClearCacheOnSwitch=1\r\n"), std::string::npos)
            << readBytes(settings);
        // The check mark is refreshed when the menu is about to open, so the message is sent again
        // before the state is read.
        SendMessageW(program.window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        EXPECT_TRUE(GetMenuState(menu, ClearCacheOnSwitch, MF_BYCOMMAND) & MF_CHECKED);
        program.finish();
    }
    Win32Program again(settings);
    ASSERT_TRUE(again.show());
    HMENU menu = again.mainForm->popupMenu();
    SendMessageW(again.window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_TRUE(GetMenuState(menu, ClearCacheOnSwitch, MF_BYCOMMAND) & MF_CHECKED) << "as the settings say";
    SendMessageW(again.window(), WM_COMMAND, ClearCacheOnSwitch, 0);
    // Switching it off writes 0 and does not remove the key.
    EXPECT_NE(readBytes(settings).find("ClearCacheOnSwitch=0\r\n"), std::string::npos) << readBytes(settings);
    SendMessageW(again.window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_FALSE(GetMenuState(menu, ClearCacheOnSwitch, MF_BYCOMMAND) & MF_CHECKED);
}

// The check window for a 3.3.5 client: one row per place, the stale one
// marked, and "Make them right" writes them without starting the game.
TEST_F(WindowsProgram, WhereTheClientLooksShowsThePlacesAndMakesThemRight)
{
    TempFolder game;
    writeBytes(game / "Wow.exe", kovrel::testing::buildPe().bytes);
    writeBytes(game / "realmlist.wtf", "set realmlist 127.0.0.1:1");
    writeBytes(game / "Data" / "enUS" / "realmlist.wtf", "set realmlist old.example.org");
    writeBytes(settings, iniWith((game / "Wow.exe").string(), kTwoServers));
    Win32Program program(settings);
    ASSERT_TRUE(program.show());
    HMENU menu = program.mainForm->popupMenu();
    SendMessageW(program.window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_FALSE(GetMenuState(menu, win32::ClientPlaces, MF_BYCOMMAND) & MF_GRAYED);
    wchar_t caption[64] = {};
    GetMenuStringW(menu, win32::ClientPlaces, caption, 64, MF_BYCOMMAND);
    EXPECT_STREQ(caption, L"Where the client looks...");

    using Rows = std::vector<std::vector<std::wstring>>;
    Rows before, after;
    // Both start as the opposite of what is expected, so a check window that never opened fails
    // the test.
    bool fixBefore = false, fixAfter = true;
    std::wstring title;
    // Runs while the check window is open. The click is sent, so it returns after the files are
    // written and the rows filled anew, and both states can be read one after the other.
    program.dialogs.checkWindow = [&](win32::TClientPlacesForm& form) {
        title = windowText(form.handle());
        before = form.shownRows();
        fixBefore = IsWindowEnabled(form.control(win32::fixbtn));
        SendMessageW(form.control(win32::fixbtn), BM_CLICK, 0, 0);
        after = form.shownRows();
        fixAfter = IsWindowEnabled(form.control(win32::fixbtn));
    };
    SendMessageW(program.window(), WM_COMMAND, win32::ClientPlaces, 0);
    EXPECT_EQ(title, L"Where the client looks");
    // Each row gives the file, the address in it, whether the client uses it, and the verdict. The
    // right file is not the one used, so the stale address is the one that would take effect.
    EXPECT_EQ(before, (Rows{{L"realmlist.wtf", L"127.0.0.1:1", L"", L"points here"},
                            {L"Data/enUS/realmlist.wtf", L"old.example.org", L"Used", L"stale"}}));
    EXPECT_TRUE(fixBefore);
    EXPECT_EQ(after, (Rows{{L"realmlist.wtf", L"127.0.0.1:1", L"", L"points here"},
                           {L"Data/enUS/realmlist.wtf", L"127.0.0.1:1", L"Used", L"points here"}}));
    // With nothing stale left the button has nothing to do, so it goes off.
    EXPECT_FALSE(fixAfter);
    EXPECT_TRUE(program.dialogs.messages.empty());
    EXPECT_EQ(readBytes(game / "Data" / "enUS" / "realmlist.wtf"), "set realmlist 127.0.0.1:1");
    EXPECT_TRUE(IsWindowEnabled(program.window())) << "the main window stayed disabled";
}

TEST(MenuHeader, IsFilledBlueWithTheCaptionInWhiteCentred)
{
    HDC screen = GetDC(nullptr);
    HDC context = CreateCompatibleDC(screen);
    // Made to match the screen and not the memory context: a new memory context holds a monochrome
    // bitmap of one pixel, and a bitmap compatible with it would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 160, 24);
    HGDIOBJ previous = SelectObject(context, bitmap);
    SelectObject(context, GetStockObject(DEFAULT_GUI_FONT));
    const RECT item{0, 0, 160, 24};
    OptionsMenu::DalsiMoznostiDrawItem(context, item, L"Additional options");
    EXPECT_EQ(GetPixel(context, 1, 1), RGB(0, 100, 200));
    // Two opposite corners, each one pixel inside the 160 by 24 item, so the fill has to reach
    // across the whole of it.
    EXPECT_EQ(GetPixel(context, 158, 22), RGB(0, 100, 200));
    // The caption's white: somewhere on the middle row, never at the edges.
    int firstWhite = -1, lastWhite = -1;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 160; ++x) {
            // Exact white alone counts. Smoothed edges of the letters are mixed with the blue and
            // are passed over, which is one reason for the tolerance below.
            if (GetPixel(context, x, y) != RGB(255, 255, 255))
                continue;
            if (firstWhite < 0 || x < firstWhite)
                firstWhite = x;
            lastWhite = std::max(lastWhite, x);
        }
    }
    ASSERT_GE(firstWhite, 0) << "the caption is drawn in white";
    // Compares the gaps on both sides. White from column 40 to column 118 leaves 40 on the left
    // and 159 - 118 = 41 on the right, a difference of 1, which is within the limit of 3.
    EXPECT_LE(std::abs(firstWhite - (159 - lastWhite)), 3)
        << "centred: " << firstWhite << " and " << lastWhite;
    // The former bitmap goes back first, because one that is still selected into a context cannot
    // be deleted.
    SelectObject(context, previous);
    DeleteObject(bitmap);
    DeleteDC(context);
    ReleaseDC(nullptr, screen);
}

// A TCP listener on 127.0.0.1 that can stop listening.
class LoopbackListener {
public:
    // Binds to port 0, so the system picks a free port, and getsockname then tells which one;
    // tests running side by side do not collide. Nothing calls accept: the system completes
    // connections into the backlog, which is enough for a probe to see the server as online.
    // Winsock has to be started before.
    LoopbackListener()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 16);
        int length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener() { stop(); }
    // May be called twice: the handle is reset after closing, so the destructor does nothing after
    // a test has stopped the listener itself. The port stays known.
    void stop()
    {
        if (listener_ != INVALID_SOCKET)
            closesocket(listener_);
        listener_ = INVALID_SOCKET;
    }
    unsigned port() const { return port_; }

private:
    SOCKET listener_ = INVALID_SOCKET;
    unsigned port_ = 0;
};

TEST_F(WindowsProgram, StatusFollowsTheServerAndTurnsOfflineWithinOneRepeatWhenItStops)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    {
        // Lives in the inner scope, so its socket is closed before WSACleanup.
        LoopbackListener server;
        writeBytes(settings,
                   iniWith("", "[Local]\r\naddress=127.0.0.1:" + std::to_string(server.port()) + "\r\n"));
        Win32Program program(settings, 2000, {}, std::chrono::milliseconds(300));
        ASSERT_TRUE(program.show());
        EXPECT_TRUE(program.pumpUntil([&] { return program.text(Status) == L"Online"; }));
        // The connect's duration beside the status.
        const std::wstring shown = program.text(latency);
        // " ms" alone has three characters, so a longer text means that something stands before
        // the unit.
        EXPECT_TRUE(shown.size() > 3 && shown.ends_with(L" ms")) << shown;
        EXPECT_TRUE(IsWindowVisible(program.control(latency)));
        server.stop();
        // The next check comes one repeat (300 ms) later; the bound is generous
        // for a loaded machine yet well below the usual repeat, which would
        // come only after 15 s.
        EXPECT_TRUE(program.pumpUntil([&] { return program.text(Status) == L"Offline"; },
                                      window::MainWindowLogic::kRepeatInterval / 2));
        // An offline server has no connect time, so the label is emptied and does not keep the
        // last one.
        EXPECT_EQ(program.text(latency), L"");
    }
    WSACleanup();
}

TEST_F(WindowsProgram, CheckEveryServerMarksEachRowByItsServerAndIsRemembered)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    {
        LoopbackListener first, second;
        writeBytes(settings, iniWith("", "[First]\r\naddress=127.0.0.1:" + std::to_string(first.port()) +
                                             "\r\n[Second]\r\naddress=127.0.0.1:" +
                                             std::to_string(second.port()) + "\r\n"));
        window::CheckTiming timing;
        timing.interval = std::chrono::milliseconds(300);
        Win32Program program(settings, 2000, {}, std::chrono::milliseconds(300), timing);
        ASSERT_TRUE(program.show());
        // Reads the mark that the window logic holds for the row, so no pixels of the list need to
        // be examined.
        const auto state = [&](int row) { return program.mainForm->serverMark(row).state; };
        EXPECT_EQ(state(0), window::ServerState::Unchecked) << "off until the player turns it on";

        HMENU menu = program.mainForm->popupMenu();
        SendMessageW(program.window(), WM_COMMAND, CheckEveryServer, 0);
        SendMessageW(program.window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        EXPECT_TRUE(GetMenuState(menu, CheckEveryServer, MF_BYCOMMAND) & MF_CHECKED);
        EXPECT_TRUE(program.pumpUntil([&] {
            return state(0) == window::ServerState::Online && state(1) == window::ServerState::Online;
        }));
        // Just the second server stops. The first has to stay online, which shows that a mark
        // belongs to its own row and not to the list as a whole.
        second.stop();
        EXPECT_TRUE(program.pumpUntil([&] { return state(1) == window::ServerState::Offline; }));
        EXPECT_EQ(state(0), window::ServerState::Online);

        // The pointer over a row: its tooltip tells the mark.
        HWND list = program.control(ServerList);
        RECT item{};
        SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
        // The window learns from this message which row lies under the pointer. Row 1 is the
        // stopped server.
        SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(item.left + 4, item.top + 3));
        HWND tooltip = nullptr;
        // A tooltip is a top-level window of its own and not a child of the list, so it is looked
        // for by class among this thread's windows. Returning TRUE goes on to the end, so the last
        // match is kept.
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND candidate, LPARAM found) -> BOOL {
                wchar_t name[64] = {};
                GetClassNameW(candidate, name, 64);
                if (std::wstring(name) == TOOLTIPS_CLASSW)
                    *reinterpret_cast<HWND*>(found) = candidate;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&tooltip));
        ASSERT_NE(tooltip, nullptr);
        wchar_t tip[128] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = program.window();
        // A tool is identified by its window together with its id. Here these are the main window
        // and the list's handle, and both have to match or the text stays empty.
        tool.uId = reinterpret_cast<UINT_PTR>(list);
        tool.lpszText = tip;
        SendMessageW(tooltip, TTM_GETTEXTW, std::size(tip), reinterpret_cast<LPARAM>(&tool));
        // The tip has to begin with the state; more may follow it.
        EXPECT_EQ(std::wstring(tip).rfind(L"Offline", 0), 0u) << std::wstring(tip);
        program.finish();
    }
    WSACleanup();
    // Opened on the same file after the first program has ended, so the check mark can come only
    // from what was saved.
    Win32Program again(settings);
    EXPECT_TRUE(again.show());
    HMENU menu = again.mainForm->popupMenu();
    SendMessageW(again.window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_TRUE(GetMenuState(menu, CheckEveryServer, MF_BYCOMMAND) & MF_CHECKED)
        << "remembered in the settings";
}

TEST_F(WindowsProgram, AnUnwritableSettingsFileIsReportedAndTheWindowStillOpens)
{
    // A folder where the settings file should be: no write can succeed.
    fs::create_directories(settings);
    // The window has to open in spite of the failed write: the error is reported and does not end
    // the program.
    Win32Program program(settings);
    ASSERT_TRUE(program.show());
    ASSERT_FALSE(program.dialogs.messages.empty());
    EXPECT_EQ(program.dialogs.messages[0].icon, window::MessageIcon::Error);
    EXPECT_NE(program.dialogs.messages[0].text.find("Unable to write to"), std::string::npos)
        << program.dialogs.messages[0].text;
    // A folder holds no settings text to read, so there are no servers to list.
    EXPECT_TRUE(program.listed().empty());
}

}  // namespace

namespace {

// The system's box shows the details as they stand: a command to type, markup
// and a path holding "&" read exactly as given (no "&" taken as a mnemonic).
TEST(Win32MessageBox, ShowsTheDetailsExactly)
{
    const std::string details = "dpkg --add-architecture i386 && apt update && apt install wine32:i386\n"
                                "<b>not bold</b> &amp; C:\\Games\\Tom & Jerry\\realmlist.wtf";
    const std::string caption = "Kovrel message box test";
    // showMessage returns only after the box is answered, so it runs on a thread of its own while
    // this one finds, reads and closes the box.
    std::thread shown([&] {
        dialogs().showMessage(
            nullptr, {caption, "A & B", window::MessageIcon::Error, window::MessageButtons::Ok, details});
    });
    HWND box = nullptr;
    // Up to 3000 tries with 10 ms between them give the box about 30 seconds to appear.
    for (int attempt = 0; attempt < 3000 && !box; ++attempt) {
        // #32770 is the window class of system dialogs. The caption, used by this test alone,
        // tells the box from others on the same desktop.
        box = FindWindowW(L"#32770", wideOf(caption).c_str());
        if (!box)
            Sleep(10);
    }
    ASSERT_NE(box, nullptr) << "the message box did not appear";
    std::wstring text(4096, L'\0');
    // 0xFFFF is the id of a message box's text. The call returns the number of characters copied,
    // and the buffer of 4096 is cut down to it, so that no nulls remain for the comparison.
    text.resize(
        static_cast<std::size_t>(GetDlgItemTextW(box, 0xFFFF, text.data(), static_cast<int>(text.size()))));
    // Read before the box is closed, since its text control goes with it.
    const LONG style = GetWindowLongW(GetDlgItem(box, 0xFFFF), GWL_STYLE);
    // Answers OK. Posted, so this thread does not wait for the other one to handle it.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    // The other thread uses caption and details by reference, so it has to end before they do.
    shown.join();
    // Text and details are parted by one blank line. The single \n inside the details comes back
    // unchanged.
    EXPECT_EQ(text, L"A & B\r\n\r\n" + wideOf(details));
    EXPECT_TRUE(style & SS_NOPREFIX) << "an & in the text would be taken as a mnemonic";
}

}  // namespace
