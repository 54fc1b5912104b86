#include "parser.h"

#include "command_support.h"

#include <string_view>

namespace kovrel::command {

ParsedArguments::ParsedArguments(const std::vector<std::string>& arguments) : arguments_(arguments)
{
    bool onlyPositional = false;
    for (at_ = 0; at_ < arguments_.size(); ++at_) {
        const std::string& argument = arguments_[at_];
        if (onlyPositional || argument == "-" || !argument.starts_with('-')) {
            positional_.push_back(argument);
        } else if (argument == "--") {
            onlyPositional = true;
        } else if (argument.starts_with("--")) {
            const std::size_t assign = argument.find('=');
            const std::string name = argument.substr(2, assign == std::string::npos ? assign : assign - 2);
            if (const Option* option = found("--", name))
                readValue(*option, argument);
        } else {
            readShortOptions(argument);
        }
    }
}

std::string ParsedArguments::error() const
{
    if (!valueError_.empty())
        return valueError_;
    if (unknown_.empty())
        return {};
    std::string names = "'" + unknown_.front() + "'";
    for (std::size_t at = 1; at < unknown_.size(); ++at)
        names += ", '" + unknown_[at] + "'";
    return (unknown_.size() == 1 ? "unknown option " : "unknown options ") + names;
}

std::size_t ParsedArguments::idOf(const Option& option)
{
    return static_cast<std::size_t>(&option - kOptions.data());
}

// The option of that name, now set; null for an unknown name, which is
// kept as it was written: with its dashes.
const Option* ParsedArguments::found(const std::string& dashes, const std::string& name)
{
    const auto option = std::ranges::find_if(kOptions, [&name](const Option& known) {
        return !name.empty() && (known.shortName == name || known.longName == name);
    });
    if (option == kOptions.end()) {
        unknown_.push_back(dashes + name);
        return nullptr;
    }
    set_[idOf(*option)] = true;
    return &*option;
}

// The option without a value that the word names in full ("--fix"); null for any other word.
const Option* ParsedArguments::flagNamed(const std::string& word)
{
    if (!word.starts_with("--"))
        return nullptr;
    const auto option = std::ranges::find_if(kOptions, [&word](const Option& known) {
        return known.valueName.empty() && !known.longName.empty() && word.substr(2) == known.longName;
    });
    return option == kOptions.end() ? nullptr : &*option;
}

bool ParsedArguments::isFlag(const std::string& word)
{
    return flagNamed(word) != nullptr;
}

// The option's value from the argument that names it: after its "=",
// else the next argument.
void ParsedArguments::readValue(const Option& option, const std::string& argument)
{
    const std::size_t id = idOf(option);
    const std::size_t assign = argument.find('=');
    if (option.valueName.empty()) {
        if (assign != std::string::npos)
            valueError_ = "unexpected value after '" + argument.substr(0, assign) + "'";
    } else if (assign != std::string::npos) {
        values_[id] = argument.substr(assign + 1);
    } else if (at_ + 2 < arguments_.size() && isFlag(arguments_[at_ + 1])) {
        // "--check --fix NAME": an option without a value between an option
        // and its value is that option, as the order reads.
        set_[idOf(*flagNamed(arguments_[++at_]))] = true;
        values_[id] = arguments_[++at_];
    } else if (at_ + 1 < arguments_.size()) {
        values_[id] = arguments_[++at_];
    } else {
        valueError_ = "missing value after '" + argument + "'";
    }
}

// The last option named takes the word's "=value", or the next argument.
void ParsedArguments::readShortOptions(const std::string& argument)
{
    const Option* last = nullptr;
    for (std::size_t at = 1; at < argument.size();) {
        const std::size_t length = characterLength(std::string_view(argument).substr(at));
        last = found("-", argument.substr(at, length));
        at += length;
        if (last && at < argument.size() && argument[at] == '=')
            break;
    }
    if (last)
        readValue(*last, argument);
}

}  // namespace kovrel::command
