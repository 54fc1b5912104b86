// What the player is told of a play command's outcome: the same words in the
// window and on the command line.
#pragma once

#include "play_server.h"

#include <string>

namespace kovrel::launch {

struct PlayMessage {
    std::string text;     // the message itself; empty when there is nothing to say
    std::string details;  // the system's reason, shown below the text
    bool error = false;   // an error box rather than a plain one
};

PlayMessage describePlayOutcome(const PlayOutcome& outcome);

// The question asked before a running client is played anyway.
std::string runningClientQuestion(const std::string& gameExecutable);

}  // namespace kovrel::launch
