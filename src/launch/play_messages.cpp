/*
 * Turns the outcome of a play command into the words shown to the player. A switch picks one
 * message for each result; fixed sentences are translated by text::say, which gets the values for
 * %1 and %2, while most reasons, which arrive as finished English text, go through
 * text::sayComposed. A program that ended at once gets longer details, put together by a helper
 * from its exit report and log path.
 */
#include "play_messages.h"

#include "text/path_text.h"

#include <string_view>

namespace kovrel::launch {

namespace {

// What Wine writes when the prefix it runs in has no 32-bit side.
constexpr std::string_view kNo32BitPrefix = "could not load kernel32.dll";

std::string endedAtOnceDetails(const PlayOutcome& outcome, const text::Translation& language)
{
    const StartReport& ended = outcome.ended;
    // Both sentences take the same two parts, so status is a signal number or an exit status
    // depending on signalled: program "a.exe" with status 3 and no signal reads "a.exe ended at
    // once with exit status 3."
    std::string text = text::say(language,
                                 ended.signalled ? "%1 was ended at once by signal %2."
                                                 : "%1 ended at once with exit status %2.",
                                 {outcome.program, std::to_string(ended.status)});
    // The first branch relies on the quoted lines ending in a newline, as lastLines() leaves them;
    // the other adds it, so that what follows starts on a line of its own either way.
    if (!ended.lastLines.empty())
        text += "\n" + text::say(language, "It wrote last:") + "\n" + ended.lastLines;
    else
        text += "\n";
    // Only the quoted last lines are searched, so the advice is left out when Wine's message came
    // earlier in the output.
    if (ended.lastLines.find(kNo32BitPrefix) != std::string::npos)
        text += text::say(language,
                          "This Wine prefix was made without Wine's 32-bit part, and installing it later "
                          "does not mend the prefix: make a new prefix for this game (README, \"32-bit "
                          "Wine on Debian\").") +
                "\n";
    if (!outcome.startLog.empty())
        text += text::say(language, "All it wrote is kept in %1.", {text::textFromPath(outcome.startLog)});
    return text;
}

}  // namespace

PlayMessage describePlayOutcome(const PlayOutcome& outcome, const text::Translation& language)
{
    // The parts are views, some of them into temporary strings that live only until the end of the
    // calling expression, so they must not be kept beyond the call.
    const auto say = [&language](std::string_view english,
                                 std::initializer_list<std::string_view> parts = {}) {
        return text::say(language, english, parts);
    };
    switch (outcome.result) {
    case PlayResult::Started:
    case PlayResult::Written:
        return {};
    case PlayResult::NothingToPlay:
        return {say("no game executable is set; choose one under Path to WoW"), "", false};
    // For this result gameToWrite puts the server's name in reason, not an explanation.
    case PlayResult::NoAddress:
        return {say("Server %1 has no address; give it one with Edit.", {outcome.reason}), "", false};
    case PlayResult::GameMissing:
        return {say("%1 does not exist!", {outcome.gameExecutable}), "", false};
    case PlayResult::RealmlistNotWritable:
        return {text::sayComposed(language, outcome.reason), "", true};
    case PlayResult::SettingsNotWritable:
        // The translated reason becomes the start of the sentence: "Unable to write to F: R" gives
        // "Unable to write to F: R. Nothing was written or started."
        return {say("%1. Nothing was written or started.", {text::sayComposed(language, outcome.reason)}), "",
                true};
    case PlayResult::CacheNotCleared:
        return {
            say("Unable to empty the cache folder %1 before playing another server. Nothing was written or "
                "started.",
                {text::textFromPath(outcome.clearedFolder)}),
            outcome.reason, true};
    case PlayResult::SettingsNotSaved:
        return {
            say("%1. The game's files name the server, but the server last played there could not be kept, "
                "so the game was not started.",
                {text::sayComposed(language, outcome.reason)}),
            "", true};
    case PlayResult::ClientRunning:
        return {say("%1 is running; it rewrites WTF/Config.wtf when it exits. Close it first.",
                    {outcome.gameExecutable}),
                "", false};
    case PlayResult::StartFailed:
        return {say("Unable to execute WoW or preloader/C-D."), text::sayComposed(language, outcome.reason),
                false};
    // Shares its text with StartFailed; the details tell the two apart.
    case PlayResult::EndedAtOnce:
        return {say("Unable to execute WoW or preloader/C-D."), endedAtOnceDetails(outcome, language), true};
    }
    // Reached only by a value that has no case above.
    return {};
}

std::string runningClientQuestion(const std::string& gameExecutable, const text::Translation& language)
{
    return text::say(
        language,
        "%1 is running. It rewrites WTF/Config.wtf when it exits, which undoes the server change. "
        "Play anyway?",
        {gameExecutable});
}

}  // namespace kovrel::launch
