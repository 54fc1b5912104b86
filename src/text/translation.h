// The language the program's texts are shown in. They are written in English;
// a translation gives another language's form of each English text or
// template, whose %1 to %9 stand for the parts filled in (paths, names,
// numbers, the system's reasons), which stay as they are.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::text {

class Translation {
public:
    virtual ~Translation() = default;
    // The form of the English text as UTF-8; the English text itself when the
    // language has none.
    virtual std::string_view utf8(std::string_view english) const = 0;

    // A message composed in English from a template and its parts elsewhere
    // (a refusal the core gives as one text): the template's form in this
    // language (UTF-8) and the parts, in the template's order. nullopt when no
    // template of the language makes the message.
    struct Match {
        std::string_view form;
        std::vector<std::string> parts;
    };
    virtual std::optional<Match> match(std::string_view) const { return std::nullopt; }
};

// English as it is written: the command line's language, and every language
// without a translation.
const Translation& english();

// The template with %1 to %9 replaced by the parts, in one pass: a part
// holding "%2" stays as it is. A "%" before anything else stays too.
std::string filled(std::string_view pattern, std::initializer_list<std::string_view> parts);

// The language's form of the English template in the program's 8-bit text
// (the settings' encoding: the ANSI code page on Windows), filled with the
// parts, which are in that text already.
std::string say(const Translation& language, std::string_view english,
                std::initializer_list<std::string_view> parts = {});

// A message composed in English elsewhere (in the program's 8-bit text), in
// the language: its fixed form, or the form of the template that makes it
// with its parts said in the language in turn (a reason inside a reason);
// the message as it is when the language has no form for it. The system's
// own reasons stay as the system gives them.
std::string sayComposed(const Translation& language, std::string_view message);

}  // namespace kovrel::text
