/*
 * Puts the program's questions to the user through one replaceable object and turns the answers
 * into the program's own types. The free functions and FileOpenDialog call dialogs(), which gives
 * the SystemDialogs object until setDialogs installs another. A picked file travels from
 * FileOpenDialog::execute through pick to pickFile, and comes back as settings text or as nothing.
 * Exceptions caught by guarded end in reportException, which words them and shows them by the same
 * route.
 */
#include "dialogs.h"

#include "client_places_form.h"
#include "kovrel/version.h"
#include "kovrel_add.h"
#include "settings/ini_file.h"
#include "text/path_text.h"
#include "wide_text.h"
#include "window/caption_language.h"
#include "window/translations.h"

#include <commctrl.h>
#include <commdlg.h>

#include <new>
#include <vector>

namespace kovrel::win32 {

namespace {

// The system's boxes with their button texts in the windows' language: Czech
// on a Czech system, else English, whatever the system's own.
WORD buttonLanguage()
{
    return window::systemCaptionLanguage() == "cs" ? MAKELANGID(LANG_CZECH, SUBLANG_DEFAULT)
                                                   : MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL);
}

UINT iconFlags(window::MessageIcon icon)
{
    switch (icon) {
    case window::MessageIcon::Information:
        return MB_ICONINFORMATION;
    case window::MessageIcon::Question:
        return MB_ICONQUESTION;
    case window::MessageIcon::Error:
        return MB_ICONERROR;
    case window::MessageIcon::None:
        break;
    }
    return 0;
}

class SystemDialogs : public Dialogs {
public:
    window::MessageAnswer showMessage(HWND owner, const window::Message& message) override
    {
        UINT flags = iconFlags(message.icon) | MB_SETFOREGROUND;
        // The second button, No, is the default, so pressing Enter at once does not agree to the
        // question.
        flags |= message.buttons == window::MessageButtons::YesNo ? MB_YESNO | MB_DEFBUTTON2 : MB_OK;
        const std::wstring caption = wideOf(message.caption.empty() ? kApplicationTitle : message.caption);
        switch (
            MessageBoxExW(owner, messageText(message).c_str(), caption.c_str(), flags, buttonLanguage())) {
        case IDYES:
            return window::MessageAnswer::Yes;
        case IDNO:
            return window::MessageAnswer::No;
        default:
            // Also reached when the box could not be shown and returned 0: a question then counts
            // as No, a plain message as Ok.
            return message.buttons == window::MessageButtons::YesNo ? window::MessageAnswer::No
                                                                    : window::MessageAnswer::Ok;
        }
    }

    std::optional<std::wstring> pickFile(HWND owner, const FileQuestion& question) override
    {
        // The dialog reads the offered file from this buffer and writes the chosen one back into
        // it. At most 32767 characters are copied in, so the last one stays null.
        std::vector<wchar_t> file(32768, L'\0');
        question.lastFile.copy(file.data(), file.size() - 1);
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = owner;
        dialog.lpstrFilter = question.filter.c_str();
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = file.data();
        dialog.nMaxFile = static_cast<DWORD>(file.size());
        dialog.lpstrDefExt = question.defaultExtension.c_str();
        // The first place counts only when no file is offered, because an offered path brings its
        // own folder.
        if (question.lastFile.empty() && !question.places.empty())
            dialog.lpstrInitialDir = question.places.front().c_str();
        dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ENABLESIZING | OFN_DONTADDTORECENT |
                       OFN_HIDEREADONLY | (question.forSaving ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
        // The common dialogs' library is loaded when a file is first picked,
        // not at every start.
        static const HMODULE library = LoadLibraryW(L"comdlg32.dll");
        // The static locals make each lookup run once; later calls reuse the pointers.
        static const auto open = reinterpret_cast<decltype(&GetOpenFileNameW)>(
            reinterpret_cast<void*>(GetProcAddress(library, "GetOpenFileNameW")));
        static const auto save = reinterpret_cast<decltype(&GetSaveFileNameW)>(
            reinterpret_cast<void*>(GetProcAddress(library, "GetSaveFileNameW")));
        const auto run = question.forSaving ? save : open;
        // A function that was not found, a cancelled dialog and a failed one all give the same
        // empty answer.
        if (!run || !run(&dialog))
            return std::nullopt;
        // Reads up to the first null. Multiple selection is not switched on, so the buffer holds a
        // single full path.
        return std::wstring(file.data());
    }

    bool runModal(TAddForm& dialog) override { return dialog.runModalLoop(); }

    // A task dialog with one radio button a row, in version 6 of the common
    // controls (looked up, so that the program starts without it).
    std::optional<std::size_t> askChoice(HWND owner, const window::ListQuestion& question) override
    {
        static const auto taskDialog = reinterpret_cast<decltype(&TaskDialogIndirect)>(
            reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"comctl32.dll"), "TaskDialogIndirect")));
        // Callers cannot tell a missing task dialog or an empty list from a cancelled question.
        if (!taskDialog || question.rows.empty())
            return std::nullopt;
        // Radio button ids start well above the ids of OK and Cancel. The third row gets id 102,
        // and 102 - 100 gives back index 2.
        constexpr int kFirstRow = 100;
        // All rows are converted before the first pointer to one is taken. Filling both vectors in
        // one loop could move the strings as rows grows and leave earlier buttons pointing at
        // freed text.
        std::vector<std::wstring> rows;
        for (const std::string& row : question.rows)
            rows.push_back(wideOf(row));
        std::vector<TASKDIALOG_BUTTON> buttons;
        for (std::size_t at = 0; at < rows.size(); ++at)
            buttons.push_back({kFirstRow + static_cast<int>(at), rows[at].c_str()});
        const std::wstring caption = wideOf(question.caption);
        const std::wstring text = displayText(question.text);
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = owner;
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
        config.dwCommonButtons = TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON;
        config.pszWindowTitle = caption.c_str();
        config.pszContent = text.c_str();
        config.cRadioButtons = static_cast<UINT>(buttons.size());
        config.pRadioButtons = buttons.data();
        config.nDefaultRadioButton = kFirstRow;
        int button = 0;
        int radio = 0;
        // Only OK with one of our own ids counts; the subtraction below would otherwise wrap round
        // to a huge index.
        if (FAILED(taskDialog(&config, &button, &radio, nullptr)) || button != IDOK || radio < kFirstRow)
            return std::nullopt;
        return static_cast<std::size_t>(radio - kFirstRow);
    }
};

SystemDialogs systemDialogs;
// Not owned: whoever installs a replacement keeps it alive until setDialogs is called again.
Dialogs* current = &systemDialogs;

}  // namespace

// Has a body, unlike the other calls of the interface, so a replacement may leave it out and then
// gets the real modal loop.
void Dialogs::runModal(TClientPlacesForm& dialog)
{
    dialog.runModalLoop();
}

Dialogs& dialogs()
{
    return *current;
}

void setDialogs(Dialogs* replacement)
{
    current = replacement ? replacement : &systemDialogs;
}

std::wstring displayText(const std::string& text)
{
    std::wstring shown;
    // "a\rb" becomes "a\r\nb"; other characters pass through unchanged.
    for (const wchar_t c : wideOf(text)) {
        if (c == L'\r')
            shown += L"\r\n";
        else
            shown += c;
    }
    return shown;
}

std::wstring messageText(const window::Message& message)
{
    std::wstring shown = displayText(message.text);
    // Without details no blank line is added. The details are only widened, so a lone "\r" in them
    // is not turned into a line break as in the text.
    if (!message.details.empty())
        shown += L"\r\n\r\n" + wideOf(message.details);
    return shown;
}

void showSimpleMessage(HWND owner, const std::string& text, const std::string& details)
{
    dialogs().showMessage(
        owner, {kApplicationTitle, text, window::MessageIcon::None, window::MessageButtons::Ok, details});
}

void showErrorMessage(HWND owner, const std::string& text, const std::string& details)
{
    dialogs().showMessage(
        owner, {kApplicationTitle, text, window::MessageIcon::Error, window::MessageButtons::Ok, details});
}

// Throws the stored exception again so that the handlers can sort it by type; error must not be
// null. The specific types stand before std::exception, which would otherwise catch bad_alloc and
// show its raw text.
void reportException(HWND owner, std::exception_ptr error)
{
    std::string text;
    std::string details;
    try {
        std::rethrow_exception(error);
    } catch (const settings::WriteError& e) {
        text = text::sayComposed(window::shownLanguage(), e.what());
        details = text::sayComposed(window::shownLanguage(), e.reason());
    } catch (const std::bad_alloc&) {
        // The library's own word for it ("std::bad_alloc") tells a player nothing.
        text = "There is not enough memory for this.";
    } catch (const std::exception& e) {
        text = text::sayComposed(window::shownLanguage(), e.what());
    } catch (...) {
        text = "Unknown error.";
    }
    showErrorMessage(owner, text, details);
}

FileOpenDialog FileOpenDialog::forServerLists(bool forSaving)
{
    static constexpr wchar_t kFilter[] = L"Server lists\0*.wtf;*.txt\0";
    FileOpenDialog dialog;
    // The length is given because assigning a plain pointer would stop at the first null inside
    // the filter. The last pattern's own null is kept, and the string's terminator supplies the
    // second null that ends the list.
    dialog.filter_.assign(kFilter, std::size(kFilter) - 1);
    dialog.defaultExtension_ = L"txt";
    dialog.forSaving_ = forSaving;
    return dialog;
}

std::optional<std::string> FileOpenDialog::execute(HWND owner)
{
    return pick(owner, lastFile_);
}

std::optional<std::string> FileOpenDialog::execute(HWND owner, const std::string& offered)
{
    // An empty text gives an empty path, and pickFile then starts in the first place, if there is
    // one.
    return pick(owner, offered.empty() ? std::wstring() : text::pathFromText(offered).wstring());
}

std::optional<std::string> FileOpenDialog::pick(HWND owner, const std::wstring& offered)
{
    // The filter's description is the program's own Czech text, "Executable files".
    static constexpr wchar_t kFilter[] = L"Spustiteln\u00e9 soubory\0*.exe;*.com;*.bat\0";
    // Filled on first use with the filter for executables; a dialog from forServerLists already
    // has its own and skips this.
    if (filter_.empty()) {
        filter_.assign(kFilter, std::size(kFilter) - 1);
        defaultExtension_ = L"exe";
    }
    const auto file = dialogs().pickFile(owner, {filter_, defaultExtension_, offered, places_, forSaving_});
    if (!file)
        return std::nullopt;
    // Remembered before the check below, so even a path that is then refused is offered again by
    // the execute without a file.
    lastFile_ = *file;
    // Empty when the path cannot be written exactly in the settings' code page. The user is told
    // and the caller gets the same answer as for a cancelled dialog, so no altered path is stored.
    const auto text = text::textFromPathExactly(std::filesystem::path(*file));
    if (!text) {
        showErrorMessage(owner,
                         "This path cannot be kept in the settings file: it has characters that "
                         "the system's code page lacks.",
                         bytesOf(*file));
        return std::nullopt;
    }
    return text;
}

}  // namespace kovrel::win32
