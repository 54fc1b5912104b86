/*
 * Supplies the manual's name for the help text on POSIX systems.
 */
#include "command_line.h"

namespace kovrel::command {

std::string_view manualReference()
{
    return "man kovrel";
}

}  // namespace kovrel::command
