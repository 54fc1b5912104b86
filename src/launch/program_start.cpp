/*
 * Plans and starts in one call; a refusal comes back with nothing started.
 */
#include "program_start.h"

namespace kovrel::launch {

std::string startProgram(const std::filesystem::path& file)
{
    const StartPlan plan = planStart(file);
    return plan.refusal.empty() ? startPlanned(plan) : plan.refusal;
}

}  // namespace kovrel::launch
