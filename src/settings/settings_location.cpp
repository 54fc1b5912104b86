#include "settings_location.h"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kovrel::settings {

namespace {

bool installedLayout(const fs::path& executableFolder)
{
    std::error_code ec;
    return executableFolder.filename() == "bin" &&
           fs::is_regular_file(executableFolder.parent_path() / "share" / "applications" /
                                   (std::string(kDesktopId) + ".desktop"),
                               ec);
}

// Whether a file can be created in the folder: tried, as permission bits say
// nothing on a read-only file system or to an administrator.
bool canCreateFilesIn(const fs::path& folder)
{
    const fs::path probe = folder / (".kovrel-write-test-" + std::to_string(
#ifdef _WIN32
                                                                 GetCurrentProcessId()
#else
                                                                 getpid()
#endif
                                                                     ));
    std::error_code ec;
#ifdef _WIN32
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
#else
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    fs::remove(probe, ec);
    return true;
#endif
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

fs::path settingsFileFor(const SettingsPlaces& places)
{
    const fs::path beside = places.executableFolder / "kovrel.ini";
    std::error_code ec;
    if (fs::exists(fs::symlink_status(beside, ec)))
        return beside;
    if (!installedLayout(places.executableFolder) && places.executableFolderWritable)
        return beside;
    // A relative $XDG_CONFIG_HOME is not a valid configuration home and is ignored.
    const fs::path config = !places.xdgConfigHome.empty() && fs::path(places.xdgConfigHome).is_absolute()
                                ? fs::path(places.xdgConfigHome)
                                : fs::path(places.home) / ".config";
    return config / "kovrel" / "kovrel.ini";
}

fs::path defaultSettingsFile()
{
    SettingsPlaces places;
    places.executableFolder = executableFolder();
    places.xdgConfigHome = environment("XDG_CONFIG_HOME");
#ifdef _WIN32
    places.home = environment("USERPROFILE");
#else
    // Without HOME (a service, a stripped environment) the password database
    // knows the home, rather than the current folder.
    places.home = environment("HOME");
    if (places.home.empty())
        if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
            places.home = entry->pw_dir;
#endif
    places.executableFolderWritable = canCreateFilesIn(places.executableFolder);
    const fs::path file = settingsFileFor(places);
    if (file.parent_path() != places.executableFolder) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
    }
    return file;
}

fs::path executableFolder()
{
#ifdef _WIN32
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return fs::path(path).parent_path();
#else
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : self.parent_path();
#endif
}

}  // namespace kovrel::settings
