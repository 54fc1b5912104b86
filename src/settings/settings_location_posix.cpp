/*
 * Answers the location questions for Linux from the environment, the password database, /proc and
 * the file system. The user's places feed both the settings path and the data folder, while the
 * write test and the layout check look only at the executable's folder.
 */
#include "settings_location_internal.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kovrel::settings {

namespace detail {

bool installedLayout(const fs::path& executableFolder)
{
    std::error_code ec;
    // For example, /usr/bin counts as installed when
    // /usr/share/applications/org.kovrel.Kovrel.desktop is a regular file. A folder named "bin"
    // without that entry does not, nor does one where the lookup fails.
    return executableFolder.filename() == "bin" &&
           fs::is_regular_file(executableFolder.parent_path() / "share" / "applications" /
                                   (std::string(kDesktopId) + ".desktop"),
                               ec);
}

fs::path userSettingsFile(const SettingsPlaces& places)
{
    // A relative $XDG_CONFIG_HOME is not a valid configuration home and is ignored.
    const fs::path config = !places.xdgConfigHome.empty() && fs::path(places.xdgConfigHome).is_absolute()
                                ? fs::path(places.xdgConfigHome)
                                : places.home / ".config";
    return config / "kovrel" / "kovrel.ini";
}

SettingsPlaces userPlaces()
{
    // getenv gives null for an unset variable, which a std::string must not be built from; unset
    // and empty therefore look the same to the callers.
    const auto environment = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    SettingsPlaces places;
    places.xdgConfigHome = environment("XDG_CONFIG_HOME");
    // Without HOME (a service, a stripped environment) the password database
    // knows the home, rather than the current folder.
    places.home = environment("HOME");
    if (places.home.empty())
        if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
            places.home = entry->pw_dir;
    return places;
}

fs::path userDataFolder()
{
    // As for the configuration home, a relative $XDG_DATA_HOME is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "kovrel";
    const fs::path home = userPlaces().home;
    // Without a home the path stays empty instead of becoming a relative ".local/share/kovrel";
    // dataFolderFor then uses the settings file's own folder.
    return home.empty() ? fs::path() : home / ".local" / "share" / "kovrel";
}

bool canCreateFilesIn(const fs::path& folder)
{
    const fs::path probe = folder / (".kovrel-write-test-" + std::to_string(getpid()));
    // O_EXCL makes the call fail on a name that already exists, so the removal below deletes only
    // a file created here.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    std::error_code ec;
    fs::remove(probe, ec);
    return true;
}

}  // namespace detail

fs::path executableFolder()
{
    std::error_code ec;
    // The link names the running program whatever the current folder or the command it was started
    // with; the current folder serves only when the link cannot be read.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : self.parent_path();
}

}  // namespace kovrel::settings
