/*
 * Turns the windows' English texts into the system's language. A fixed text is looked up in a hash
 * table; a message already composed is matched against patterns made from the templates, which
 * gives back the translated template and the parts to fill it with. translationFor picks the table
 * by language code and falls back to English.
 */
#include "translations.h"

#include "caption_language.h"

#include <algorithm>
#include <mutex>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kovrel::window {

namespace {

// Keeps views of the forms, not copies, so the strings behind the span must outlive the object.
class TableTranslation : public text::Translation {
public:
    explicit TableTranslation(std::span<const TextForm> forms)
    {
        for (const TextForm& form : forms)
            forms_.emplace(form.english, form.translated);
    }

    std::string_view utf8(std::string_view english) const override
    {
        // A text without a form comes back as the caller's own view, valid only as long as the
        // caller's string.
        const auto found = forms_.find(english);
        return found == forms_.end() ? english : found->second;
    }

    // Each template with parts is a pattern: its text between the parts
    // literally, each part any text (the shortest that lets the rest match).
    std::optional<Match> match(std::string_view message) const override
    {
        // The match results point into this string, so it has to live until the parts are copied
        // out.
        const std::string text(message);
        for (const Pattern& pattern : patterns()) {
            std::smatch found;
            if (!std::regex_match(text, found, pattern.regex))
                continue;
            Match match{pattern.form, {}};
            // Groups count from left to right, parts by their number: for "%2 of %1" the order is
            // {1, 0}, so the first group fills parts[1]. A number the template skips leaves its
            // part empty.
            match.parts.resize(pattern.partCount);
            for (std::size_t group = 0; group < pattern.order.size(); ++group)
                match.parts[pattern.order[group]] = found[static_cast<int>(group) + 1].str();
            return match;
        }
        return std::nullopt;
    }

private:
    struct Pattern {
        std::regex regex;
        std::vector<std::size_t> order;  // the part each group holds
        std::size_t partCount = 0;
        std::string_view english;
        std::string_view form;
    };

    // Made at the first match: a window that never shows a composed message never builds them.
    const std::vector<Pattern>& patterns() const
    {
        // The translation is one shared object and match() is const, so call_once lets several
        // threads ask at once while one builds the list.
        std::call_once(made_, [this] {
            for (const auto& [english, form] : forms_) {
                if (english.find('%') == std::string_view::npos)
                    continue;
                Pattern pattern;
                pattern.english = english;
                pattern.form = form;
                std::string expression;
                bool literal = false;
                for (std::size_t at = 0; at < english.size(); ++at) {
                    const char c = english[at];
                    // One digit only: "%10" is part 1 followed by a literal 0, and a % without a
                    // digit from 1 to 9 stays literal.
                    if (c == '%' && at + 1 < english.size() && english[at + 1] >= '1' &&
                        english[at + 1] <= '9') {
                        const auto part = static_cast<std::size_t>(english[at + 1] - '1');
                        pattern.order.push_back(part);
                        pattern.partCount = std::max(pattern.partCount, part + 1);
                        // A dot would not match line breaks, which a part may hold.
                        expression += "([\\s\\S]*?)";
                        ++at;
                        continue;
                    }
                    literal = literal || c != ' ';
                    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
                        expression += '\\';
                    expression += c;
                }
                // A template that is all parts would match anything.
                if (!literal || pattern.order.empty())
                    continue;
                // "Added %1 servers: %2." becomes two groups between escaped literal text, with
                // order {0, 1} and partCount 2.
                pattern.regex = std::regex(expression);
                patterns_.push_back(std::move(pattern));
            }
            // The longest first: a more particular template wins over one it contains.
            std::stable_sort(patterns_.begin(), patterns_.end(), [](const Pattern& a, const Pattern& b) {
                // Templates of equal length keep the hash table's order, which is unspecified.
                return a.english.size() > b.english.size();
            });
        });
        return patterns_;
    }

    std::unordered_map<std::string_view, std::string_view> forms_;
    mutable std::once_flag made_;
    mutable std::vector<Pattern> patterns_;
};

}  // namespace

const text::Translation& translationFor(std::string_view language)
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The code is compared exactly: "cs-CZ" gets English.
    static const TableTranslation czech(czechForms());
    if (language == "cs")
        return czech;
    return text::english();
}

const text::Translation& shownLanguage()
{
    return translationFor(systemCaptionLanguage());
}

}  // namespace kovrel::window
