// The search for the game clients installed on this system, beside the
// window: the folders it finds are offered by the file dialogs.
#pragma once

#include "view.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kovrel::window {

// Finds the installed game clients, until cancelled turns true; the search
// of the places players keep them unless a test passes another.
using GameSearch = std::function<std::vector<std::filesystem::path>(const std::atomic<bool>& cancelled)>;

class GameSearchLogic {
public:
    GameSearchLogic(MainWindowView& view, PostToWindow post, GameSearch search = {});
    ~GameSearchLogic();
    GameSearchLogic(const GameSearchLogic&) = delete;
    GameSearchLogic& operator=(const GameSearchLogic&) = delete;

    // Starts the search once; its folders reach the view on the window's thread.
    void start();
    // The search may be stuck in a call on a path that does not answer (a dead
    // network mount): it is left behind, never waited for, and posts nothing
    // once the window is closing.
    void close();

private:
    MainWindowView& view_;
    PostToWindow post_;
    GameSearch search_;
    std::thread worker_;
    // Shared with the search's worker, which may outlive the window.
    struct State {
        std::atomic<bool> cancelled{false};
        std::mutex posting;  // held while the worker posts, and while the window closes
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace kovrel::window
