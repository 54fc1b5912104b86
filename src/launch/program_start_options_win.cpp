#include "program_start.h"

namespace kovrel::launch {

// Windows starts its programs itself: there is no Wine to choose.
StartPlan planStart(const std::filesystem::path& file, const StartOptions&)
{
    return planStart(file);
}

}  // namespace kovrel::launch
