#include "wine_choice.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kovrel::launch {

namespace {

// Lutris's game files are a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxGameFile = std::size_t{256} * 1024;
// Bounds the .yml files collected from one data folder; other files there do not count.
constexpr std::size_t kMaxGameFiles = 4096;

// Up to size bytes from the start of a regular file, read without ever
// waiting: a FIFO in the file's place is not read.
std::optional<std::string> readHead(const fs::path& file, std::size_t size)
{
    // O_NONBLOCK lets the open return at once even on a FIFO, and O_NOCTTY keeps a terminal from
    // becoming the controlling one. The type is checked afterwards on the open descriptor, so the
    // file checked is the file read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    // A file above the limit gives nullopt, not a shortened text; an empty regular file gives an
    // empty string.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
        static_cast<std::uint64_t>(st.st_size) <= kMaxGameFile) {
        std::string buffer(std::min(size, static_cast<std::size_t>(st.st_size)), '\0');
        std::size_t done = 0;
        // One read may return less than asked, so it repeats. An error or a file that shrank ends
        // the loop, and the bytes read so far are kept.
        while (done < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        buffer.resize(done);
        bytes = std::move(buffer);
    }
    ::close(fd);
    return bytes;
}

// 32 or 64 from an ELF file's class byte; 0 for anything else.
int elfClass(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st {};
    unsigned char ident[5] = {};
    // Needs all five bytes, the four of the ELF magic and the class byte, so a shorter file counts
    // as no ELF file.
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, ident, sizeof ident) == 5;
    ::close(fd);
    if (!read || ident[0] != 0x7f || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F')
        return 0;
    return ident[4] == 1 ? 32 : ident[4] == 2 ? 64 : 0;
}

// An error, such as a folder that may not be searched, counts as absent.
bool pathExists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

// Also strips a carriage return at the end, so files with CRLF line ends read the same. The result
// points into the caller's text.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A scalar as Lutris writes it: plain, or in single or double quotes.
std::string scalar(std::string_view text)
{
    text = trimmed(text);
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        std::string value;
        text = text.substr(1, text.size() - 2);
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Inside single quotes a doubled quote stands for one: 'It''s' adds the first quote,
            // skips the second and gives It's.
            value += text[i];
            if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'')
                ++i;
        }
        return value;
    }
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

fs::path expandedPath(const std::string& text)
{
    // The min matters for a lone "~", where substr(2) would start past the end and throw.
    // "~/Games" becomes "Games" in the home folder, while "~other/x" stays as written.
    if (text == "~" || text.starts_with("~/"))
        return homeFolder() / text.substr(std::min<std::size_t>(2, text.size()));
    return fs::path(text);
}

// A field left empty means its key was absent or had no value.
struct LutrisGame {
    fs::path exe;
    fs::path prefix;
    std::string wineVersion;
};

// The few keys Kovrel needs ("game: exe/prefix", "wine: version"), read line
// by line: a top-level key opens a section, an indented "key: value" is in it.
LutrisGame readLutrisGame(std::string_view text)
{
    LutrisGame game;
    std::string section;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        // Splits at the first colon, so later colons stay in the value.
        const std::size_t colon = line.find(':');
        if (trimmed(line).empty() || trimmed(line).front() == '#' || colon == std::string_view::npos)
            continue;
        // The line cannot be empty here, as the check above skipped blank ones, so front() is
        // valid.
        const bool indented = line.front() == ' ' || line.front() == '\t';
        const std::string key(trimmed(line.substr(0, colon)));
        if (!indented) {
            section = key;
            continue;
        }
        const std::string value = scalar(line.substr(colon + 1));
        // Depth of indentation is not weighed, so a key nested deeper still counts for the
        // section. A repeated key overwrites the earlier value.
        if (section == "game" && key == "exe")
            game.exe = expandedPath(value);
        else if (section == "game" && key == "prefix")
            game.prefix = expandedPath(value);
        else if (section == "wine" && key == "version")
            game.wineVersion = value;
    }
    return game;
}

fs::path normalPath(const fs::path& path)
{
    std::error_code ec;
    fs::path normal = fs::weakly_canonical(path, ec);
    if (ec)
        normal = path.lexically_normal();
    // A trailing slash leaves an empty last component, which would make "/g/pfx/" fail to match in
    // inside; it is dropped, except at the root.
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path())
        normal = normal.parent_path();
    return normal;
}

// Compares whole components, not characters: "/g/pfx" holds "/g/pfx/drive_c/a.exe" but not
// "/g/pfx2/a.exe". The folder is not inside itself. Both paths must come from normalPath.
bool inside(const fs::path& file, const fs::path& folder)
{
    const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return end == folder.end() && rest != file.end();
}

// Where one Lutris keeps its things: its data folder (runners, and the game
// files of today's Lutris) and its configuration folder (the game files and
// the runners' defaults of older ones, still used while it is there).
struct LutrisFolders {
    fs::path data;
    fs::path config;
};

std::vector<LutrisFolders> lutrisFolders()
{
    std::vector<LutrisFolders> folders;
    const fs::path home = homeFolder();
    LutrisFolders native;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && fs::path(data).is_absolute())
        native.data = fs::path(data) / "lutris";
    else if (!home.empty())
        native.data = home / ".local" / "share" / "lutris";
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && fs::path(config).is_absolute())
        native.config = fs::path(config) / "lutris";
    else if (!home.empty())
        native.config = home / ".config" / "lutris";
    if (!native.data.empty())
        folders.push_back(native);
    if (!home.empty()) {
        const fs::path flatpak = home / ".var" / "app" / "net.lutris.Lutris";
        folders.push_back({flatpak / "data" / "lutris", flatpak / "config" / "lutris"});
    }
    return folders;
}

// The Wine version Lutris uses for a game whose file names none:
// "wine: version:" of runners/wine.yml.
std::string defaultLutrisWineVersion(const LutrisFolders& lutris)
{
    for (const fs::path& folder : {lutris.data, lutris.config}) {
        if (folder.empty())
            continue;
        if (const auto text = readHead(folder / "runners" / "wine.yml", kMaxGameFile))
            if (std::string version = readLutrisGame(*text).wineVersion; !version.empty())
                return version;
    }
    return {};
}

// The games/*.yml of one Lutris, in the order of their names.
std::vector<fs::path> lutrisGameFiles(const LutrisFolders& lutris)
{
    std::vector<fs::path> games;
    for (const fs::path& folder : {lutris.data, lutris.config}) {
        std::error_code ec;
        if (folder.empty())
            continue;
        for (fs::directory_iterator it(folder / "games", ec), end;
             !ec && it != end && games.size() < kMaxGameFiles; it.increment(ec))
            if (it->path().extension() == ".yml")
                games.push_back(it->path());
    }
    std::sort(games.begin(), games.end());
    return games;
}

bool isProgram(const fs::path& file)
{
    struct stat st {};
    // stat follows links, so a link to an executable file is accepted; a folder is refused
    // although it too can carry the execute bit.
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<bool> wineRuns32BitPrograms(const fs::path& wine)
{
    const fs::path bin = wine.parent_path();
    // The 64-bit loader named outright hands a 32-bit program to the 32-bit
    // loader beside it (Debian's /usr/lib/wine/wine64 and wine), or fails.
    if (wine.filename() == "wine64") {
        if (!pathExists(bin / "wine"))
            return false;
        return elfClass(bin / "wine") == 32 ? std::optional<bool>(true) : std::nullopt;
    }
    const fs::path lib = bin.parent_path() / "lib" / "wine";
    if (isDebianWine(wine)) {
        if (!pathExists(lib / "wine"))
            return false;
        const int bits = elfClass(lib / "wine");
        return bits == 32 ? std::optional<bool>(true) : std::nullopt;
    }
    switch (elfClass(wine)) {
    case 32:
        return true;
    case 64:
        // A 64-bit loader runs 32-bit programs when the 32-bit Windows side is
        // installed with it (the classic pair, or a WoW64 build).
        if (pathExists(lib / "i386-windows"))
            return true;
        if (pathExists(lib / "x86_64-windows"))
            return false;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool isDebianWine(const fs::path& wine)
{
    // Goes by the text of the path: "/usr/bin/wine" leads to "/usr/lib/wine". Either loader there
    // is enough.
    const fs::path lib = wine.parent_path().parent_path() / "lib" / "wine";
    std::error_code ec;
    return fs::is_regular_file(lib / "wine64", ec) || fs::is_regular_file(lib / "wine", ec);
}

std::optional<fs::path> lutrisWineFor(const fs::path& file)
{
    const fs::path target = normalPath(fs::absolute(file));
    for (const LutrisFolders& lutris : lutrisFolders()) {
        for (const fs::path& yml : lutrisGameFiles(lutris)) {
            const auto text = readHead(yml, kMaxGameFile);
            if (!text)
                continue;
            LutrisGame game = readLutrisGame(*text);
            // A game in a prefix is on its drive C: a prefix of "/" or of the
            // home folder does not claim every program under it.
            const bool matches =
                (!game.prefix.empty() && game.prefix.is_absolute() &&
                 inside(target, normalPath(game.prefix / "drive_c"))) ||
                (!game.exe.empty() && game.exe.is_absolute() && normalPath(game.exe) == target);
            if (!matches)
                continue;
            if (game.wineVersion.empty())
                game.wineVersion = defaultLutrisWineVersion(lutris);
            // A version name is a folder name: "..", a slash or nothing leads elsewhere.
            if (game.wineVersion.empty() || game.wineVersion == "." || game.wineVersion == ".." ||
                game.wineVersion.find('/') != std::string::npos)
                continue;
            const fs::path runner = lutris.data / "runners" / "wine" / game.wineVersion / "bin" / "wine";
            if (isProgram(runner))
                return runner;
        }
    }
    return std::nullopt;
}

std::vector<fs::path> lutrisGamePrefixes()
{
    std::vector<fs::path> prefixes;
    for (const LutrisFolders& lutris : lutrisFolders()) {
        for (const fs::path& yml : lutrisGameFiles(lutris)) {
            const auto text = readHead(yml, kMaxGameFile);
            if (!text)
                continue;
            const fs::path prefix = readLutrisGame(*text).prefix;
            if (prefix.is_absolute() && std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end())
                prefixes.push_back(prefix);
        }
    }
    return prefixes;
}

std::optional<std::string> protonAppId(const fs::path& prefix)
{
    // For "/s/compatdata/123/pfx/" the trailing slash is dropped first, so the last component is
    // "pfx" and its parent gives "123". A name such as "12a" is refused.
    fs::path normal = prefix.lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path())
        normal = normal.parent_path();
    const std::string id = normal.parent_path().filename().string();
    if (normal.filename() != "pfx" || id.empty() ||
        !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        normal.parent_path().parent_path().filename() != "compatdata")
        return std::nullopt;
    return id;
}

fs::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home).lexically_normal();
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        return fs::path(entry->pw_dir).lexically_normal();
    return {};
}

}  // namespace kovrel::launch
