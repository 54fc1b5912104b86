// A fresh folder under the system's temporary directory, removed afterwards.
#pragma once

#include "support/platform.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace kovrel::testing {

class TempFolder {
public:
    TempFolder()
    {
        std::random_device seed;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("kovrel-test-" + std::to_string(seed()));
            if (std::filesystem::create_directory(path_))
                break;
        }
    }
    ~TempFolder()
    {
#ifdef _WIN32
        if (removeUnderWine(path_))
            return;
#endif
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const
    {
        return path_;
    }
    std::filesystem::path operator/(std::string_view name) const
    {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Puts new content in place as the settings store's own replacement does, a
// temporary file renamed over the old one, but syncs nothing to the disk: for
// tests that write many files and do not test what survives a crash.
inline void replaceWithoutSync(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::path temp = path;
    temp += ".unsynced";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::system_error(std::make_error_code(std::errc::io_error), "write");
    std::filesystem::rename(temp, path);
}

inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kovrel::testing
