/*
 * Reads the POSIX locale variables from the environment and reduces the deciding one to a language
 * code.
 */
#include "caption_language.h"

#include <cstdlib>

namespace kovrel::window {

namespace {

// An unset variable reads as an empty one, which messagesLocale passes over; a string_view must
// not be built from getenv's null.
std::string_view variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

std::string systemCaptionLanguage()
{
    // The views point into the environment and are used only within this expression; what is
    // returned is a string of its own.
    return captionLanguage(messagesLocale(variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG")));
}

}  // namespace kovrel::window
