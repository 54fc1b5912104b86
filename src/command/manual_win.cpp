/*
 * Supplies the manual's place for the help text on Windows.
 */
#include "command_line.h"

namespace kovrel::command {

std::string_view manualReference()
{
    return "README.md beside kovrel.exe";
}

}  // namespace kovrel::command
