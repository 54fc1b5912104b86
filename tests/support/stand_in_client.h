// A game client that keeps running from the game's own file, for the checks
// that refuse to change a game folder under it.
#pragma once

#include "support/running_program.h"

#include <filesystem>
#include <memory>

namespace kovrel::testing {

class StandInClient {
public:
    // Puts a waiting program at the game executable's path and starts it.
    explicit StandInClient(const std::filesystem::path& game)
    {
        std::filesystem::create_directories(game.parent_path());
#ifdef _WIN32
        std::filesystem::copy_file(KOVREL_WAITING_GAME, game,
                                   std::filesystem::copy_options::overwrite_existing);
        program_ = std::make_unique<RunningWindowsProgram>(game);
#else
        std::filesystem::copy_file("/bin/sleep", game, std::filesystem::copy_options::overwrite_existing);
        RunningProgramOptions options;
        options.program = game;
        options.name = game.filename().string();
        program_ = std::make_unique<RunningProgram>(options);
#endif
    }
    bool started() const
    {
        return program_ && program_->started();
    }

private:
#ifdef _WIN32
    std::unique_ptr<RunningWindowsProgram> program_;
#else
    std::unique_ptr<RunningProgram> program_;
#endif
};

}  // namespace kovrel::testing
