#include "play_messages.h"

namespace kovrel::launch {

PlayMessage describePlayOutcome(const PlayOutcome& outcome)
{
    switch (outcome.result) {
    case PlayResult::Started:
    case PlayResult::Written:
        return {};
    case PlayResult::NothingToPlay:
        return {"no game executable is set; choose one under Path to WoW", "", false};
    case PlayResult::NoAddress:
        return {"Server " + outcome.reason + " has no address; give it one with Edit.", "", false};
    case PlayResult::GameMissing:
        return {outcome.gameExecutable + " does not exist!", "", false};
    case PlayResult::RealmlistNotWritable:
        return {outcome.reason, "", true};
    case PlayResult::ClientRunning:
        return {outcome.gameExecutable +
                    " is running; it rewrites WTF/Config.wtf when it exits. Close it first.",
                "", false};
    case PlayResult::StartFailed:
        return {"Unable to execute WoW or preloader/C-D.", outcome.reason, false};
    }
    return {};
}

std::string runningClientQuestion(const std::string& gameExecutable)
{
    return gameExecutable + " is running. It rewrites WTF/Config.wtf when it exits, which undoes the server "
                            "change. Play anyway?";
}

}  // namespace kovrel::launch
