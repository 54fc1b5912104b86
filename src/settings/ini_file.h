// The settings store: an INI file with the semantics of the classic profile
// functions (case-blind names, first match wins, order of first writing kept),
// written so that the file on disk is always either the old or the new content.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::settings {

// Raised when the settings file cannot be replaced; the message is the one the
// user sees.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised when a name or value would change the file's structure (a line break
// would add lines, keys or sections).
class InvalidEntry : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

inline constexpr std::size_t kMaxValueLength = 2047;

class IniFile {
public:
    // Binds the store to the file; the file need not exist.
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    std::string ReadString(std::string_view section, std::string_view key) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // True when the section holds at least one entry.
    bool SectionExists(std::string_view section) const;
    std::vector<std::string> ListSections() const;
    void EraseSection(std::string_view section);

    // Every write is durable when it returns; Flush only finishes an update
    // left open by a failed commit.
    void Flush();

    // Groups several writes into one replacement of the file: the file gets
    // all of them or none. Updates nest; the outermost one writes.
    class Update {
    public:
        explicit Update(IniFile& file);
        ~Update();
        Update(const Update&) = delete;
        Update& operator=(const Update&) = delete;
        void commit();

    private:
        IniFile& file_;
        bool done_ = false;
    };

private:
    struct Line {
        std::string text;   // the line as read, or as it will be written
        bool isEntry = false;
        std::string key;    // trimmed key when isEntry
    };
    struct Section {
        bool hasHeader = false;  // false only for the lines before the first header
        std::string name;
        std::string headerText;
        std::vector<Line> lines;
    };
    struct FileStamp {
        bool exists = false;
        std::uintmax_t size = 0;
        std::int64_t mtimeNs = 0;
        std::uint64_t inode = 0;
        bool operator==(const FileStamp&) const = default;
    };

    void refresh() const;
    void load() const;
    void beginChange();
    void endChange();
    void writeOut();
    Section* findSection(std::string_view name) const;
    Section& ensureSection(std::string_view name);
    std::string render() const;

    std::filesystem::path path_;
    mutable std::vector<Section> sections_;
    mutable FileStamp stamp_;
    mutable bool loaded_ = false;
    int updateDepth_ = 0;
    bool dirty_ = false;
};

// Reads an integer the way the classic runtime does: leading blanks and a sign
// allowed, hexadecimal after "$", "0x" or "0X"; nothing after the digits.
// Values outside the 32-bit range are not integers.
std::optional<std::int32_t> parseInteger(std::string_view text);

bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace kovrel::settings
