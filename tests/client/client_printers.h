// How GoogleTest shows the client types in failure messages.
#pragma once

#include "client/client_info.h"

#include <ostream>

namespace kovrel::client {

// GoogleTest finds these overloads by argument-dependent lookup, so they must stay in the
// namespace of the types they print.
inline void PrintTo(const ClientVersion& version, std::ostream* out)
{
    *out << toString(version);
}

inline void PrintTo(Machine machine, std::ostream* out)
{
    // Indexed by the enumerator's number, so the order must match Machine, and a new machine needs
    // a name here.
    constexpr const char* names[] = {"unknown", "i386", "x86-64", "ARM64"};
    *out << names[static_cast<int>(machine)];
}

inline void PrintTo(const ClientTargets& t, std::ostream* out)
{
    *out << "{known " << t.versionKnown << ", root " << t.rootRealmlist << ", locale " << t.localeRealmlists
         << ", realmList " << t.configRealmList << ", portal " << t.configPortal << "}";
}

}  // namespace kovrel::client
