// The settings store: an INI file with the semantics of the classic profile
// functions (case-blind names, first match wins, order of first writing kept),
// written so that the file on disk is always either the old or the new content.
#pragma once

#include "files/file_replace.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::settings {

// Raised when the settings file cannot be replaced; the message is the one the
// user sees, the reason the system's ("No space left on device").
class WriteError : public std::runtime_error {
public:
    WriteError(const std::string& message, std::string reason)
        : std::runtime_error(message), reason_(std::move(reason))
    {
    }
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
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

    // Why the file could not be read; empty when it was read or is missing.
    // While it is set, the store reads as empty and every write refuses with
    // WriteError, so the file is left as it is.
    const std::string& readError() const;

    std::string ReadString(std::string_view section, std::string_view key) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // True when the section holds at least one entry.
    bool SectionExists(std::string_view section) const;
    std::vector<std::string> ListSections() const;
    void EraseSection(std::string_view section);

    // Every write reaches the disk before it returns (or fails and is dropped),
    // so nothing is ever pending: Flush only marks where the program wants its
    // writes durable, and has nothing left to do there.
    void Flush() {}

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
    // The file is kept as its bytes plus one small record a header and one a
    // block of the lines between headers; a section's block becomes a record a
    // line when the section is first used. Lines the program writes keep their
    // text in owned_. Opening a list of thousands of servers thus touches
    // little more memory than the file's bytes.
    struct Line {
        // A block is the lines between two headers, not yet looked at.
        enum Kind : std::uint8_t { Raw, Entry, Header, Block };
        std::size_t offset = 0;  // into source_, or into owned_ when owned
        std::uint32_t length = 0;
        std::uint32_t nameOffset = 0;  // the key of an entry, the name of a header
        std::uint32_t nameLength = 0;
        Kind kind = Raw;
        bool owned = false;
    };

    void refresh() const;
    std::string writeErrorMessage() const;
    void parse(std::string bytes) const;
    void appendBlock(std::size_t begin, std::size_t end) const;
    void splitBlock(std::size_t begin, std::size_t end, std::vector<Line>& out) const;
    void indexSection(std::size_t section) const;  // splits the section's block into its lines
    void beginChange();
    void endChange();
    void writeOut();
    std::string_view text(const Line& line) const;
    std::string_view name(const Line& line) const;
    std::optional<std::size_t> findSection(std::string_view section) const;  // index into headers_
    std::size_t sectionEnd(std::size_t section) const;                       // line after its last
    std::optional<std::size_t> findEntry(std::size_t section, std::string_view key) const;
    Line ownedLine(std::string text, Line::Kind kind, std::size_t nameLength);
    void insertLine(std::size_t at, Line line);
    std::string render() const;

    std::filesystem::path path_;
    mutable std::string source_;
    mutable std::vector<std::string> owned_;
    mutable std::vector<Line> lines_;
    mutable std::vector<std::size_t> headers_;  // indices of the header lines, in file order
    mutable files::FileIdentity stamp_;         // of the file as last read or written
    mutable std::string readError_;
    mutable bool loaded_ = false;
    int updateDepth_ = 0;
    bool dirty_ = false;
};

bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace kovrel::settings
