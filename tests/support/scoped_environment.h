// Environment variables set for a test's duration and restored afterwards.
#pragma once

#include "support/platform.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace kovrel::testing {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_)
            setEnvironment(name.c_str(), value ? value->c_str() : nullptr);
    }

    // Sets the variable, or removes it when value is null.
    void set(const std::string& name, const char* value)
    {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        setEnvironment(name.c_str(), value);
    }
    void set(const std::string& name, const std::string& value) { set(name, value.c_str()); }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace kovrel::testing
