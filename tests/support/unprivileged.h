// Runs a piece of a test as an ordinary user: everything here runs as root,
// and permission bits do not stop root.
#pragma once

#ifndef _WIN32

#include <functional>
#include <string>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kovrel::testing {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

// Runs the function in a child that gave up root for "nobody" and returns the
// text it returned; "child failed" when it could not drop its privileges or
// died. The function must not use GoogleTest assertions.
inline std::string asUnprivilegedUser(const std::function<std::string()>& body)
{
    int report[2];
    if (::pipe(report) != 0)
        return "child failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0 ||
            ::geteuid() == 0)
            ::_exit(3);
        const std::string text = body();
        [[maybe_unused]] auto n = ::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(report[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

}  // namespace kovrel::testing

#endif
