// The settings store: an INI file with the semantics of the classic profile
// functions (case-blind names, first match wins, order of first writing kept),
// written so that the file on disk is always either the old or the new content.
#pragma once

#include "files/file_lock.h"
#include "files/file_replace.h"
#include "text/ascii_case.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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

    // How long a change waits for another process's lock on the file's
    // changes before it fails with WriteError: the window waits a moment
    // only, so that it never freezes; the command line waits longer.
    static constexpr std::chrono::milliseconds kChangeLockWait{10000};
    void setChangeLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

    // Why the file could not be read; empty when it was read or is missing.
    // While it is set, the store reads as empty and every write refuses with
    // WriteError, so the file is left as it is.
    const std::string& readError() const;

    std::string ReadString(std::string_view section, std::string_view key) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Reads the file anew at the next use, even when it looks unchanged (a
    // rewrite keeping its size and times): for what must act on the file's
    // bytes as they are now. Changes always read it anew.
    void readAnew() const { loaded_ = false; }

    // True when the section holds at least one entry.
    bool SectionExists(std::string_view section) const;
    std::vector<std::string> ListSections() const;
    void EraseSection(std::string_view section);
    // Removes every line of the key from the first section of that name.
    void EraseKey(std::string_view section, std::string_view key);

    // Every write reaches the disk before it returns (or fails and is dropped),
    // so nothing is ever pending: Flush only marks where the program wants its
    // writes durable, and has nothing left to do there.
    void Flush() {}

    // Groups several writes into one replacement of the file: the file gets
    // all of them or none. Updates nest; the outermost one reads the file
    // anew, holds the lock on its changes (see files::ChangeLock) and writes.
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
    // The file as read: the lines before the first header, and each section's
    // header line and the lines after it, still as the file holds them. A
    // section's lines become records of their own only when it is changed.
    // Where a section's header line and its lines are in source_, as offsets
    // (a file is at most 1 GiB), so that a long list takes little memory.
    struct Section {
        std::uint32_t headerAt = 0, headerSize = 0;  // the header line
        std::uint32_t bodyAt = 0, bodySize = 0;      // its lines with their breaks
        // Once changed: the header line, then the section's lines.
        std::unique_ptr<std::vector<std::string>> lines;
    };
    std::string_view headerOf(const Section& section) const
    {
        return std::string_view(source_).substr(section.headerAt, section.headerSize);
    }
    std::string_view bodyOf(const Section& section) const
    {
        return std::string_view(source_).substr(section.bodyAt, section.bodySize);
    }
    std::string_view headerLine(const Section& section) const
    {
        return section.lines ? std::string_view(section.lines->front()) : headerOf(section);
    }

    void refresh() const;
    void read() const;
    void parse(std::string bytes) const;
    std::string writeErrorMessage() const;
    std::optional<std::size_t> findSection(std::string_view section) const;  // first of that name
    std::string_view sectionName(std::size_t section) const;
    void buildIndex() const;
    void addToIndex(std::size_t section) const;
    // Calls f with each line of the section after its header, until f returns true.
    template <typename F> void forEachLine(const Section& section, F f) const;
    std::vector<std::string>& changeableLines(std::size_t section);
    void requireReadable() const;  // throws WriteError while the file cannot be read
    void writeOut();
    // The file's new bytes, and where its prelude and each section are in them.
    struct Rendered {
        struct Place {
            std::size_t header = 0, headerSize = 0, body = 0, bodySize = 0;
        };
        std::string bytes;
        std::size_t preludeSize = 0;
        std::vector<Place> sections;
    };
    Rendered render() const;

    std::filesystem::path path_;
    ReplaceFile replace_;
    mutable std::string source_;  // the file's bytes as last read or written
    mutable std::string_view prelude_;
    mutable std::vector<Section> sections_;
    // The index: for each name, letter case folded, its first section, as
    // that section's number + 1 in a slot found by the name's hash (0: empty).
    mutable std::vector<std::uint32_t> slots_;
    mutable bool indexed_ = false;
    // The sections found in source_ and nothing changed in memory since.
    mutable bool pristine_ = false;
    // Whether every line of source_ ends in CR LF, so that it renders as it
    // is; found out when it is first rendered.
    mutable std::optional<bool> crLfOnly_;
    mutable files::FileIdentity stamp_;  // of the file as last read or written
    mutable std::string readError_;
    mutable bool loaded_ = false;
    int updateDepth_ = 0;
    bool dirty_ = false;
    std::unique_ptr<files::ChangeLock> lock_;  // held by the outermost update
    std::chrono::milliseconds lockWait_ = kChangeLockWait;
};

// Section names and keys compare letter case of A to Z aside, as the
// settings' callers compare server names.
using text::equalsIgnoreCase;

}  // namespace kovrel::settings
