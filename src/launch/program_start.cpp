/*
 * Cuts the end of a program's output down to its last five lines that are not empty, each closed
 * by a newline.
 */
#include "program_start.h"

#include <string_view>
#include <vector>

namespace kovrel::launch {

std::string lastLines(std::string_view tail, bool cutAtStart)
{
    // A tail that begins inside a line leaves that part out.
    if (cutAtStart) {
        // Without any newline the whole tail is part of one line, and nothing is left.
        const auto end = tail.find('\n');
        tail = end == std::string_view::npos ? std::string_view() : tail.substr(end + 1);
    }
    std::vector<std::string> lines;
    while (!tail.empty()) {
        const auto end = tail.find('\n');
        std::string line(tail.substr(0, end));
        tail = end == std::string_view::npos ? std::string_view() : tail.substr(end + 1);
        // Done before the empty check, so that a blank line ending in "\r\n" is dropped too.
        std::erase(line, '\r');
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    constexpr std::size_t kLines = 5;
    std::string text;
    // Seven lines start at index 2; the comparison keeps the unsigned subtraction from wrapping
    // when there are fewer than five.
    for (std::size_t at = lines.size() > kLines ? lines.size() - kLines : 0; at < lines.size(); ++at)
        text += lines[at] + "\n";
    return text;
}

}  // namespace kovrel::launch
