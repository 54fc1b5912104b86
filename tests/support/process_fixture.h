// Small programs for start tests: shell scripts that leave a marker file, and
// a stand-in "wine" placed first on PATH that records its arguments.
#pragma once

#include "support/platform.h"
#include "support/temp_folder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kovrel::testing {

// Writes an executable script that records its own path and its arguments,
// one a line, then its parent, its WINEPREFIX, its working folder and where its
// three standard streams lead, into the marker file.
inline void writeRecordingScript(const std::filesystem::path& script, const std::filesystem::path& marker)
{
    writeBytes(script, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + marker.string() +
                           ".tmp'\n"
                           "echo \"ppid=$PPID\" >> '" +
                           marker.string() +
                           ".tmp'\n"
                           "echo \"WINEPREFIX=${WINEPREFIX-<unset>}\" >> '" +
                           marker.string() +
                           ".tmp'\n"
                           "echo \"cwd=$(pwd)\" >> '" +
                           marker.string() +
                           ".tmp'\n"
                           "echo \"streams=$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) "
                           "$(readlink /proc/$$/fd/2)\" >> '" +
                           marker.string() +
                           ".tmp'\n"
                           "mv '" +
                           marker.string() + ".tmp' '" + marker.string() + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms(0755));
}

// Writes an executable script that records what a game finds as it starts,
// into the marker file: each file's bytes after a line "== <file>", then a
// line end, and each folder's entries, one a line in name order, after
// "== <folder>/"; one that is not there is "== <path> (missing)".
inline void writeStartReadingScript(const std::filesystem::path& script, const std::filesystem::path& marker,
                                    const std::vector<std::filesystem::path>& files,
                                    const std::vector<std::filesystem::path>& folders)
{
    std::string body = "#!/bin/sh\n{\n";
    for (const auto& file : files) {
        const std::string f = file.string();
        body += "if [ -f '" + f + "' ]; then echo '== " + f + "'; cat '" + f + "'; echo; else echo '== " + f +
                " (missing)'; fi\n";
    }
    for (const auto& folder : folders) {
        const std::string d = folder.string();
        body += "if [ -d '" + d + "' ]; then echo '== " + d + "/'; LC_ALL=C ls -A '" + d +
                "'; else echo '== " + d + "/ (missing)'; fi\n";
    }
    body += "} > '" + marker.string() + ".tmp'\nmv '" + marker.string() + ".tmp' '" + marker.string() + "'\n";
    writeBytes(script, body);
    std::filesystem::permissions(script, std::filesystem::perms(0755));
}

// Waits up to thirty seconds, generous for a loaded machine, for a marker file
// and returns its content ("" if none came).
inline std::string waitForMarker(const std::filesystem::path& marker)
{
    // A started program is another process: its marker is polled for, bounded.
    // It is read until it says something, since under Wine a file just renamed
    // into place can read as empty for a moment.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string bytes;
    while ((bytes = std::filesystem::exists(marker) ? readBytes(marker) : std::string()).empty() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return bytes;
}

// Puts a recording "wine" first on PATH for its lifetime.
class StandInWine {
public:
    explicit StandInWine(const TempFolder& folder) : marker_(folder / "wine.marker")
    {
        writeRecordingScript(folder / "bin" / "wine", marker_);
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
#ifdef _WIN32
        constexpr char separator = ';';
#else
        constexpr char separator = ':';
#endif
        setEnvironment("PATH", ((folder / "bin").string() + separator + oldPath_).c_str());
    }
    ~StandInWine()
    {
        setEnvironment("PATH", oldPath_.c_str());
    }
    const std::filesystem::path& marker() const
    {
        return marker_;
    }

private:
    std::filesystem::path marker_;
    std::string oldPath_;
};

}  // namespace kovrel::testing
