// The parser: what the arguments say, read against the option table.
#pragma once

#include "options.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace kovrel::command {

// What the arguments say. As is usual for such tools: "--name=value" or
// "--name value" (the value may start with a dash; the last one wins), "-abc"
// for "-a -b -c", "-" alone is an argument, and after "--" every word is one.
class ParsedArguments {
public:
    explicit ParsedArguments(const std::vector<std::string>& arguments);

    bool isSet(OptionId id) const { return set_[id]; }
    // The option's last value; empty when it was not given.
    const std::string& value(OptionId id) const { return values_[id]; }
    const std::vector<std::string>& positional() const { return positional_; }

    // Empty when the arguments could be read. A missing or unexpected value
    // is named before unknown options.
    std::string error() const;

private:
    static std::size_t idOf(const Option& option);
    static const Option* flagNamed(const std::string& word);
    static bool isFlag(const std::string& word);
    const Option* found(const std::string& dashes, const std::string& name);
    void readValue(const Option& option, const std::string& argument);
    void readShortOptions(const std::string& argument);

    const std::vector<std::string>& arguments_;
    std::size_t at_ = 0;
    std::array<bool, OptionCount> set_{};
    std::array<std::string, OptionCount> values_;
    std::vector<std::string> positional_;
    std::vector<std::string> unknown_;
    std::string valueError_;
};

}  // namespace kovrel::command
