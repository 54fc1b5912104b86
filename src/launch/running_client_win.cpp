#include "running_client.h"

namespace kovrel::launch {

// Windows has no cheap way to see a running program's file without opening
// every process; the check is left to Linux, where the game runs under Wine.
bool clientRunning(const std::filesystem::path&)
{
    return false;
}

}  // namespace kovrel::launch
