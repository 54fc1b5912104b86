// The server list's type-ahead: what typed keys select, on an injected clock.
#include "window/type_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace kovrel::window;

namespace {

// Typed keys, with the pause before each, and the row each selects.
TEST(TypeAhead, PrefixesPausesAndBackspace)
{
    const std::vector<std::string> entries{"Alpha", "beta", "Bravo", "\xc3\x89t\xc3\xa9", "b"};
    std::chrono::steady_clock::time_point now{};
    TypeAhead search([&] { return now; });
    const struct {
        const char* key;  // "\b" for Backspace
        int pauseMs;
        std::optional<int> row;
    } steps[] = {
        {"b", 1000, 1},       {"r", 100, 2},  {"x", 100, std::nullopt},
        {"\b", 100, 2},       {"\b", 100, 1},  // "b": the first entry beginning with it
        {"\b", 100, 0},                        // empty: entry 0
        {"a", 600, 0},        {"b", 600, 1},   // each after a pause: a new prefix
        {"\xc3\xa9", 600, 3},                  // é finds É
    };
    for (const auto& step : steps) {
        now += std::chrono::milliseconds(step.pauseMs);
        const auto row =
            std::string(step.key) == "\b" ? search.backspace(entries) : search.type(step.key, entries);
        EXPECT_EQ(row, step.row) << step.key << " after " << step.pauseMs << " ms";
    }
}

}  // namespace
