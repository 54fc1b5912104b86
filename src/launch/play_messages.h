// What the player is told of a play command's outcome: the same words in the
// window and on the command line, which stays English; the window passes the
// system's language.
#pragma once

#include "play_server.h"
#include "text/translation.h"

#include <string>

namespace kovrel::launch {

struct PlayMessage {
    std::string text;     // the message itself; empty when there is nothing to say
    std::string details;  // the system's reason, shown below the text
    bool error = false;   // an error box rather than a plain one
};

PlayMessage describePlayOutcome(const PlayOutcome& outcome,
                                const text::Translation& language = text::english());

// The question asked before a running client is played anyway.
std::string runningClientQuestion(const std::string& gameExecutable,
                                  const text::Translation& language = text::english());

}  // namespace kovrel::launch
