// The options menu's folder care in the window: clearing Cache/WDB, WTF and
// Screenshots, and "Restore WTF folder...": the questions asked, the work
// beside the window, its stop at close and the message at its end.
#pragma once

#include "maintenance/folder_care.h"
#include "view.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace kovrel::window {

enum class ClearCommand { WDB, WTF, Screenshots };

class FolderCareLogic {
public:
    // Empties a folder; the folder clearing unless a test passes another.
    using ClearFunction = maintenance::ClearFolder;
    // The game the commands care for, as the window stands now.
    using GameInUse = std::function<maintenance::GameCare()>;

    // busyChanged is called as the work starts and as it ends (the main
    // window's buttons wait meanwhile).
    FolderCareLogic(MainWindowView& view, PostToWindow post, GameInUse game,
                    std::function<void()> busyChanged, ClearFunction clear = {});
    ~FolderCareLogic();
    FolderCareLogic(const FolderCareLogic&) = delete;
    FolderCareLogic& operator=(const FolderCareLogic&) = delete;

    void clearCommand(ClearCommand command);
    // One of the game folder's WTF copies put back.
    void restoreWtf();
    bool clearing() const { return worker_.joinable(); }
    // A clearing stops at its next entry and is waited for; what it did so
    // far is not reported.
    void close();

private:
    void start(maintenance::CareOutcome ready);
    void ended(const maintenance::CareOutcome& outcome);
    void trashRefused(const maintenance::CareOutcome& outcome);
    // False, with the message shown, unless the checks passed.
    bool ready(const maintenance::CareOutcome& checked);

    MainWindowView& view_;
    PostToWindow post_;
    GameInUse game_;
    std::function<void()> busyChanged_;
    ClearFunction clear_;
    bool closed_ = false;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace kovrel::window
