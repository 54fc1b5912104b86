// What a Windows executable (PE file) says about itself: the machine it runs
// on, the file version of its version resource and whether its manifest asks
// for an execution level. Only the headers and the
// few resource parts on the way are read, each bounds-checked, so a damaged or
// hostile file costs a few small reads and yields "unknown".
#pragma once

#include "client/byte_source.h"
#include "client/client_version.h"

#include <optional>

namespace kovrel::client {

enum class Machine { unknown, i386, x86_64, arm64 };

enum class Bitness { unknown = 0, bits32 = 32, bits64 = 64 };

Bitness bitnessOf(Machine machine);

struct ExecutableFacts {
    // Known once the file's COFF header is readable, even if later parts are damaged.
    Machine machine = Machine::unknown;
    // The fixed file version (VS_FIXEDFILEINFO); none when it is missing, all zeros, or unreadable.
    std::optional<ClientVersion> fileVersion;
    // Its manifest (RT_MANIFEST) names requestedExecutionLevel: Windows then
    // never redirects its file writes into the VirtualStore. False without a
    // manifest, and for one that cannot be read.
    bool requestsExecutionLevel = false;
};

ExecutableFacts readExecutable(ByteSource& bytes);

}  // namespace kovrel::client
