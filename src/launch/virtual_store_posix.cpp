#include "virtual_store.h"

namespace kovrel::launch {

VirtualStorePlaces systemVirtualStorePlaces()
{
    return {};
}

// Wine virtualises nothing, and a Linux folder is protected by its rights alone.
ClientVirtualisation clientVirtualisation(const std::filesystem::path&, const VirtualStorePlaces&)
{
    return {};
}

}  // namespace kovrel::launch
