// The settings store: an INI file with the semantics of the classic profile
// functions (case-blind names, first match wins, order of first writing kept),
// written so that the file on disk is always either the old or the new content.
#pragma once

#include "files/file_replace.h"

#include <cstdint>
#include <filesystem>
#include <functional>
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
    // How a write puts the file's new content in place; throws
    // std::system_error and leaves the old content when it fails.
    using ReplaceFile = std::function<void(const std::filesystem::path& path, std::string_view bytes)>;

    // Binds the store to the file; the file need not exist. Writes replace it
    // with files::replaceFileContents, durably, unless a test passes another way.
    explicit IniFile(std::filesystem::path path, ReplaceFile replace = files::replaceFileContents);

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
    // The store keeps a small record a header and one a block of the lines
    // between two headers. Headers keep their text; a block stays in the file
    // until its section is used, when it is read and split into a record a
    // line. Before a change the whole file is read, and after it the store
    // holds exactly what was written. Lines the program writes keep their text
    // in owned_, as do blocks read later.
    struct Line {
        enum Kind { Raw, Entry, Header, Block };
        std::uint32_t text = 0;  // which bytes: kFileText, kHeaderText, or kOwnedText + an index into owned_
        std::uint32_t offset = 0;
        std::uint32_t length : 30 = 0;
        Kind kind : 2 = Raw;
    };
    // Offsets and lengths fit their records: a larger file is refused as too
    // large, never cut.
    static constexpr std::uint64_t kMaxOffset = UINT32_MAX;
    static constexpr std::uint64_t kMaxLength = (std::uint64_t(1) << 30) - 1;
    static_assert(sizeof(Line) == 12);
    static constexpr std::uint32_t kFileText = 0;  // source_, while whole_
    static constexpr std::uint32_t kHeaderText = 1;
    static constexpr std::uint32_t kOwnedText = 2;
    class Outliner;

    void refresh() const;
    void refreshWhole() const;
    void loadWhole() const;
    void parse(std::string bytes) const;
    void clearRecords() const;
    void reserveRecords(std::uintmax_t fileSize) const;
    std::string writeErrorMessage() const;
    void splitBlock(std::uint32_t textId, std::uint32_t begin, std::uint32_t length,
                    std::vector<Line>& out) const;
    // Splits the section's block into its lines; false when the file changed
    // since it was read, which has then been read anew, whole, so that section
    // numbers found before no longer hold.
    bool indexSection(std::size_t section) const;
    void beginChange();
    void endChange();
    void writeOut();
    std::string_view textOf(std::uint32_t textId) const;
    std::string_view text(const Line& line) const;
    std::string_view name(const Line& line) const;  // the key of an entry, the name of a header
    std::optional<std::size_t> findSection(std::string_view section) const;    // index into headers_
    std::optional<std::size_t> lookupSection(std::string_view section) const;  // without reading the file
    std::optional<std::size_t> findIndexedSection(std::string_view section) const;
    std::size_t sectionEnd(std::size_t section) const;  // line after its last
    std::optional<std::size_t> findEntry(std::size_t section, std::string_view key) const;
    Line ownedLine(std::string text, Line::Kind kind);
    void insertLine(std::size_t at, Line line);
    std::string render() const;

    std::filesystem::path path_;
    ReplaceFile replace_;
    mutable std::string source_;      // the whole file, while whole_
    mutable std::string headerText_;  // the header lines' text
    mutable std::vector<std::string> owned_;
    mutable std::vector<Line> lines_;
    mutable std::vector<std::uint32_t> headers_;  // indices of the header lines, in file order
    mutable files::FileIdentity stamp_;           // of the file as last read or written
    mutable std::string readError_;
    mutable bool loaded_ = false;
    mutable bool whole_ = false;
    int updateDepth_ = 0;
    bool dirty_ = false;
};

bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace kovrel::settings
