// A program started as Play starts it: planStart, then startWatched, here
// without a start log.
#pragma once

#include "launch/program_start.h"

#include <filesystem>
#include <string>

namespace kovrel::testing {

// Empty when the program is running; otherwise why it is not: the plan's
// refusal, or the start's failure.
inline std::string whyNotStarted(const std::filesystem::path& file)
{
    const launch::StartPlan plan = launch::planStart(file);
    return plan.refusal.empty() ? launch::startWatched(plan, {}).failure : plan.refusal;
}

}  // namespace kovrel::testing
