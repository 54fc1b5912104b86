// The windows' texts in the system's language. The program's texts are
// English, the forms every language without a translation shows; a language
// with one keeps a table of its forms of each English text and template
// (czech.cpp). The command line stays English: it is for scripts, and the
// manual is English.
#pragma once

#include "text/translation.h"

#include <span>
#include <string_view>

namespace kovrel::window {

// An English text or template and its form in another language, both UTF-8.
struct TextForm {
    std::string_view english;
    std::string_view translated;
};

// Every text of the windows that has a Czech form, with it.
std::span<const TextForm> czechForms();

// The translation into the language ("cs"); English for a language without one.
const text::Translation& translationFor(std::string_view language);

// The system's language's (systemCaptionLanguage), asked anew each time.
const text::Translation& shownLanguage();

// A front end's own text (a menu item, an accessible name, a window title) in
// the system's language, UTF-8.
inline std::string_view shownText(std::string_view english)
{
    return shownLanguage().utf8(english);
}

}  // namespace kovrel::window
