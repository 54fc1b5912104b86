#include "play_messages.h"

#include "text/path_text.h"

#include <string_view>

namespace kovrel::launch {

namespace {

// What Wine writes when the prefix it runs in has no 32-bit side.
constexpr std::string_view kNo32BitPrefix = "could not load kernel32.dll";

std::string endedAtOnceDetails(const PlayOutcome& outcome)
{
    const StartReport& ended = outcome.ended;
    std::string text =
        outcome.program +
        (ended.signalled ? " was ended at once by signal " : " ended at once with exit status ") +
        std::to_string(ended.status) + ".";
    if (!ended.lastLines.empty())
        text += "\nIt wrote last:\n" + ended.lastLines;
    else
        text += "\n";
    if (ended.lastLines.find(kNo32BitPrefix) != std::string::npos)
        text += "This Wine prefix was made without Wine's 32-bit part, and installing it later does not "
                "mend the prefix: make a new prefix for this game (README, \"32-bit Wine on Debian\").\n";
    if (!outcome.startLog.empty())
        text += "All it wrote is kept in " + text::textFromPath(outcome.startLog) + ".";
    return text;
}

}  // namespace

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
    case PlayResult::SettingsNotWritable:
        return {outcome.reason + ". Nothing was written or started.", "", true};
    case PlayResult::CacheNotCleared:
        return {"Unable to empty the cache folder " + text::textFromPath(outcome.clearedFolder) +
                    " before playing another server. Nothing was written or started.",
                outcome.reason, true};
    case PlayResult::SettingsNotSaved:
        return {outcome.reason +
                    ". The game's files name the server, but the server last played there could not be "
                    "kept, so the game was not started.",
                "", true};
    case PlayResult::ClientRunning:
        return {outcome.gameExecutable +
                    " is running; it rewrites WTF/Config.wtf when it exits. Close it first.",
                "", false};
    case PlayResult::StartFailed:
        return {"Unable to execute WoW or preloader/C-D.", outcome.reason, false};
    case PlayResult::EndedAtOnce:
        return {"Unable to execute WoW or preloader/C-D.", endedAtOnceDetails(outcome), true};
    }
    return {};
}

std::string runningClientQuestion(const std::string& gameExecutable)
{
    return gameExecutable + " is running. It rewrites WTF/Config.wtf when it exits, which undoes the server "
                            "change. Play anyway?";
}

}  // namespace kovrel::launch
