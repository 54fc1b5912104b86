// The Windows program's two windows for tests: a settings file in a temporary
// folder, the English captions, message boxes and file dialogs answered by the
// test, and the window's messages pumped as the program's loop does.
#pragma once

#include "support/loopback_guard.h"
#include "support/temp_folder.h"
#include "win32/client_places_form.h"
#include "win32/controls.h"
#include "win32/dialogs.h"
#include "win32/kovrel_add.h"
#include "win32/kovrel_loc.h"
#include "win32/kovrel_main.h"

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovrel::testing {

class ScriptedDialogs : public win32::Dialogs {
public:
    ScriptedDialogs() { win32::setDialogs(this); }
    ~ScriptedDialogs() override { win32::setDialogs(nullptr); }

    std::vector<window::Message> messages;
    std::deque<window::MessageAnswer> answers;  // for Yes/No boxes; No when empty
    std::deque<std::optional<std::wstring>> pickedFiles;
    std::vector<win32::FileQuestion> fileQuestions;
    // The server dialog: shown without a loop, driven by the test, then answered.
    std::function<bool(win32::TAddForm&)> modal = [](win32::TAddForm&) { return false; };

    window::MessageAnswer showMessage(HWND, const window::Message& message) override
    {
        messages.push_back(message);
        if (message.buttons == window::MessageButtons::Ok)
            return window::MessageAnswer::Ok;
        if (answers.empty())
            return window::MessageAnswer::No;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::wstring> pickFile(HWND, const win32::FileQuestion& question) override
    {
        fileQuestions.push_back(question);
        if (pickedFiles.empty())
            return std::nullopt;
        auto file = pickedFiles.front();
        pickedFiles.pop_front();
        return file;
    }
    std::vector<window::ListQuestion> choicesAsked;
    std::deque<std::optional<std::size_t>> choices;  // nullopt or none left: cancelled
    std::optional<std::size_t> askChoice(HWND, const window::ListQuestion& question) override
    {
        choicesAsked.push_back(question);
        if (choices.empty())
            return std::nullopt;
        const auto choice = choices.front();
        choices.pop_front();
        return choice;
    }
    bool runModal(win32::TAddForm& dialog) override
    {
        dialog.showForInput();
        const bool ok = modal(dialog);
        dialog.end(ok);
        return ok;
    }
    // The check window: shown without a loop, driven by the test, then closed.
    std::function<void(win32::TClientPlacesForm&)> checkWindow = [](win32::TClientPlacesForm&) {};
    void runModal(win32::TClientPlacesForm& dialog) override
    {
        dialog.showForInput();
        checkWindow(dialog);
        dialog.end();
    }
};

// How long a test waits for what it expects before it fails: generous, for a
// loaded machine, since it only costs time when the test fails.
inline constexpr std::chrono::milliseconds kWaitLimit{30000};

// Handles the thread's messages as the program's loop does, until the
// condition holds or the time is up; whether it held.
inline bool pumpMessagesUntil(HWND window, const std::function<bool()>& done,
                              std::chrono::milliseconds limit = kWaitLimit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (window && IsWindow(window) && IsDialogMessageW(window, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

class Win32Program {
public:
    // Its probes connect to loopback addresses only, whatever the seams say.
    explicit Win32Program(const std::filesystem::path& settings, int probeTimeoutMs = 4000,
                          window::MainWindowLogic::ClearFunction clear = {},
                          std::chrono::milliseconds probeRepeat = window::MainWindowLogic::kRepeatInterval,
                          window::CheckTiming checkTiming = {})
    {
        probe::ProbeSeams seams;
        seams.guard = [](const probe::Address& address) { return isLoopback(address); };
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        addForm = std::make_unique<win32::TAddForm>(instance);
        mainForm =
            std::make_unique<win32::TMainForm>(instance, settings, *addForm, probeTimeoutMs, std::move(seams),
                                               std::move(clear), probeRepeat, std::move(checkTiming));
        win32::ApplyEnglishCaptions(*mainForm);
        win32::ApplyEnglishCaptions(*addForm);
    }
    ~Win32Program() { finish(); }

    // Shows the window and waits until the list's first selection has run.
    bool show()
    {
        mainForm->show();
        return pumpMessagesUntil(window(), [&] {
            const std::wstring shown = text(win32::Status);
            return !shown.empty() && shown != L"-----";
        });
    }

    // Closes the window and destroys both windows, as the program does at its end.
    void finish()
    {
        if (mainForm && !mainForm->destroyed())
            SendMessageW(mainForm->handle(), WM_CLOSE, 0, 0);
        mainForm.reset();
        addForm.reset();
    }

    HWND window() const { return mainForm && !mainForm->destroyed() ? mainForm->handle() : nullptr; }
    HWND control(int id) const { return mainForm->control(id); }
    std::wstring text(int id) const { return win32::windowText(control(id)); }
    void click(int id) const { SendMessageW(control(id), BM_CLICK, 0, 0); }
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit) const
    {
        return pumpMessagesUntil(window(), done, limit);
    }

    std::vector<std::wstring> listed() const
    {
        std::vector<std::wstring> names;
        HWND list = control(win32::ServerList);
        const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring name(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
            name.resize(static_cast<std::size_t>(
                SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(name.data()))));
            names.push_back(name);
        }
        return names;
    }
    int selected() const
    {
        return static_cast<int>(SendMessageW(control(win32::ServerList), LB_GETCURSEL, 0, 0));
    }

    // A place inside the control's parent, in pixels at 96 dots per inch.
    RECT placeOf(HWND control) const
    {
        RECT area{};
        GetWindowRect(control, &area);
        MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&area), 2);
        return area;
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<win32::TAddForm> addForm;
    std::unique_ptr<win32::TMainForm> mainForm;
};

}  // namespace kovrel::testing
