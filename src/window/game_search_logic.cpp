/*
 * Looks for installed game clients on a worker thread and posts their folders to the view. The
 * worker holds copies and a shared state instead of this object, so it can be abandoned at close.
 */
#include "game_search_logic.h"

#include "client/game_search.h"
#include "launch/game_places.h"
#include "text/path_text.h"

namespace fs = std::filesystem;

namespace kovrel::window {

GameSearchLogic::GameSearchLogic(MainWindowView& view, PostToWindow post, GameSearch search)
    : view_(view), post_(std::move(post)), search_(std::move(search))
{
    if (!search_)
        search_ = [](const std::atomic<bool>& cancelled) {
            return client::findGameClients(launch::gameSearchRoots(), {}, &cancelled);
        };
}

GameSearchLogic::~GameSearchLogic()
{
    close();
}

void GameSearchLogic::start()
{
    // The finished worker is not joined, so it stays joinable and a second call does nothing;
    // after close() the flag blocks it.
    if (worker_.joinable() || state_->cancelled)
        return;
    worker_ = std::thread([&view = view_, search = search_, state = state_, post = post_] {
        const std::vector<fs::path> clients = search(state->cancelled);
        std::vector<std::string> folders;
        for (const fs::path& folder : client::clientFolders(clients))
            folders.push_back(text::textFromPath(folder));
        // Held across both the test and the post, so close() cannot set the flag between them.
        const std::lock_guard lock(state->posting);
        if (!folders.empty() && !state->cancelled)
            post([&view, folders] { view.showGameFolders(folders); });
    });
}

void GameSearchLogic::close()
{
    {
        const std::lock_guard lock(state_->posting);
        state_->cancelled = true;
    }
    if (worker_.joinable())
        worker_.detach();
}

}  // namespace kovrel::window
