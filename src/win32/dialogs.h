// Every message box, file dialog and modal loop of the program goes through
// here, so that tests can answer them without a modal loop of their own.
#pragma once

#include "window/view.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace kovrel::win32 {

class TAddForm;
class TClientPlacesForm;

struct FileQuestion {
    std::wstring filter;  // the dialog's form: pairs of description and patterns, each ended by '\0'
    std::wstring defaultExtension;
    std::wstring lastFile;  // offered again; empty for no starting folder
    // The found game folders; the first is the starting folder while no file
    // is offered again. This dialog (GetOpenFileName) has no places of its own.
    std::vector<std::wstring> places{};
    bool forSaving = false;  // a name to write to, which need not exist yet
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual window::MessageAnswer showMessage(HWND owner, const window::Message& message) = 0;
    virtual std::optional<std::wstring> pickFile(HWND owner, const FileQuestion& question) = 0;
    // Runs the server dialog modally; true for OK.
    virtual bool runModal(TAddForm& dialog) = 0;
    // Runs the check window modally until it is closed.
    virtual void runModal(TClientPlacesForm& dialog);
    // One row of a list chosen; nullopt when cancelled.
    virtual std::optional<std::size_t> askChoice(HWND owner, const window::ListQuestion& question) = 0;
};

Dialogs& dialogs();
// Installs another answerer; nullptr restores the system's dialogs.
void setDialogs(Dialogs* replacement);

// A text of the window logic as a control shows it: "\r" stands for a line break.
std::wstring displayText(const std::string& text);

// The message box's text: the message's text, the system's reason after a blank line.
std::wstring messageText(const window::Message& message);

// The plain message box of the program: the text and OK, the program's title as caption.
void showSimpleMessage(HWND owner, const std::string& text, const std::string& details = {});
void showErrorMessage(HWND owner, const std::string& text, const std::string& details = {});

// Reports an exception that escaped an event handler in an error message box.
void reportException(HWND owner, std::exception_ptr error);

// Runs an event handler and reports what it throws, so nothing unwinds
// through the system's window procedures.
template <typename Handler> void guarded(HWND owner, Handler&& handler)
{
    try {
        handler();
    } catch (...) {
        reportException(owner, std::current_exception());
    }
}

// A file-open dialog for executables that offers again the file it last returned.
class FileOpenDialog {
public:
    // The path as the settings keep it; nullopt when cancelled, or when the
    // path has characters the settings' code page cannot hold (the player is told).
    std::optional<std::string> execute(HWND owner);
    // The same, offering the file given (settings' text) in place of the one
    // it last returned: it opens in that file's folder, or in the first place
    // when it is empty.
    std::optional<std::string> execute(HWND owner, const std::string& offered);
    // The game folders the dialog offers (FileQuestion::places).
    void setPlaces(std::vector<std::wstring> places) { places_ = std::move(places); }

    // The same for server lists (.wtf, .txt), to read or (forSaving) to write.
    static FileOpenDialog forServerLists(bool forSaving);

private:
    std::optional<std::string> pick(HWND owner, const std::wstring& offered);
    std::wstring filter_;
    std::wstring defaultExtension_;
    bool forSaving_ = false;
    std::wstring lastFile_;
    std::vector<std::wstring> places_;
};

}  // namespace kovrel::win32
