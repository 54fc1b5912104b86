// What a client needs beyond the files that name its server, by family.
// Sources: public server-emulator documentation (the connection guides of the
// 1.12-5.4.8 and 6.x-7.x emulator projects; the custom-server launchers'
// documentation for the modern clients).
#pragma once

#include "client/client_info.h"

#include <cstdint>
#include <string_view>

namespace kovrel::client {

enum class ClientFamily {
    // 1.x to 5.x (1.12, 2.4.3, 3.3.5a, 4.3.4, 5.4.8): the client goes where
    // realmlist.wtf and SET realmList point. Also a client of unknown
    // version: nothing more is known to be missing.
    filesSuffice,
    // 6.x and 7.x (6.2.4, 7.3.5): the client reads SET portal, but the stock
    // executable logs in only to the official servers.
    needsPatchedExecutableOrLauncher,
    // 8.x and later, and the modern engine's Classic (Classic Era 1.14.4 and
    // later, 2.5.x, 3.4.x, 4.4.x, 5.5.x): only a launcher that patches the
    // client in memory as it starts it reaches another server, and it takes
    // a host name with a trusted TLS certificate, a bare IP address only on
    // the player's own machine.
    needsPatchingLauncher,
};

// The family of the client: by its version, and the modern engine's Classic
// by its engine, since it numbers itself 1.x to 5.x.
ClientFamily familyOf(const ClientInfo& info);

// The port SET portal means when its address names none.
inline constexpr std::uint16_t kPortalPort = 1119;

// Connection patchers write their copy of the executable beside the game's
// with "_Patched" or "patched" in its name: "patch" in any letter case marks
// one ("Wow_Patched.exe", "WowPatched.exe").
bool namesPatchedExecutable(std::string_view fileName);

// A preloader that patches the client as it starts it: "launch" or "patch"
// in its file name, in any letter case ("CustomLauncher.exe").
bool namesPatchingLauncher(std::string_view fileName);

}  // namespace kovrel::client
