// Which language the windows' captions are shown in: the system's, when a
// translation of the captions into it is there, else English, which the
// caption table holds. The rule is the same on every platform; only where the
// system keeps its language differs.
#pragma once

#include <string>
#include <string_view>

namespace kovrel::window {

// The language of a locale name as the system gives it ("cs_CZ.UTF-8",
// "cs-CZ", "cs"): its language code in lower case ("cs"), the key of a
// translation file. Empty for the C and POSIX locales, an empty name and
// anything that does not begin with a language code of two or three letters.
std::string captionLanguage(std::string_view localeName);

// The locale that decides the language of messages, as POSIX orders the
// variables: LC_ALL when set and not empty, else LC_MESSAGES, else LANG.
std::string_view messagesLocale(std::string_view lcAll, std::string_view lcMessages, std::string_view lang);

// The system's language for the windows: on Linux from LC_ALL, LC_MESSAGES
// and LANG; on Windows the user's interface language.
std::string systemCaptionLanguage();

}  // namespace kovrel::window
