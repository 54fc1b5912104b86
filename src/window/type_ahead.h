// The server list's search by typing: typed characters form a prefix, a pause
// starts it anew, and the first entry beginning with it is selected.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::window {

class TypeAhead {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The text (UTF-8) of the entry in the row: for lists that keep their
    // names in another form and make text only of the rows asked for.
    using EntryText = std::function<std::string(std::size_t row)>;
    static constexpr std::chrono::milliseconds kPause{500};

    explicit TypeAhead(Clock clock = std::chrono::steady_clock::now) : clock_(std::move(clock)) {}

    // A typed character (UTF-8): the row of the first entry from the top that
    // begins with the prefix, letter case ignored; nullopt when none does.
    std::optional<int> type(std::string_view character, const std::vector<std::string>& entries);
    std::optional<int> type(std::string_view character, std::size_t count, const EntryText& entry);

    // Backspace: the prefix shortened; the first match, or entry 0 when the
    // prefix is empty or matches nothing; nullopt for an empty list.
    std::optional<int> backspace(const std::vector<std::string>& entries);
    std::optional<int> backspace(std::size_t count, const EntryText& entry);

private:
    void continuePrefix();
    std::optional<int> firstMatch(std::size_t count, const EntryText& entry) const;

    Clock clock_;
    std::u32string prefix_;
    std::optional<std::chrono::steady_clock::time_point> lastTyped_;
};

// Letter case folded for the comparison: ASCII and the Latin-1, Latin
// Extended-A, Greek and Cyrillic letters.
char32_t foldCase(char32_t c);
std::u32string decodeUtf8(std::string_view text);

}  // namespace kovrel::window
