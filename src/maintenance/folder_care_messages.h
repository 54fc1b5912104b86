// What the player is told of a folder care command's outcome: the same words
// in the window and on the command line, which stays English; the window
// passes the system's language.
#pragma once

#include "folder_care.h"
#include "text/translation.h"

#include <string>

namespace kovrel::maintenance {

struct CareMessage {
    std::string text;     // the message itself; empty when there is nothing to say
    std::string details;  // below the text: where a copy is kept, the first entry kept and why
    bool error = false;   // an error rather than a plain report
};

CareMessage describeCareOutcome(const CareOutcome& outcome,
                                const text::Translation& language = text::english());

// TrashRefused: the question asked before what the trash could not take is
// deleted for good ("\r" stands for a line break); its details name the first
// entry kept and why.
CareMessage trashRefusedQuestion(const CareOutcome& outcome,
                                 const text::Translation& language = text::english());

}  // namespace kovrel::maintenance
