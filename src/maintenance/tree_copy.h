// The file calls the snapshots are made of, one file per platform, and the
// walk of a tree that copies it with them.
#pragma once

#include "folder_clearing.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovrel::maintenance::detail {

enum class EntryKind : std::uint8_t {
    Folder,
    File,
    Link,         // a symbolic link, copied as a link
    Skipped,      // left where it is by the clearing: a hidden folder, another file system
    Unsupported,  // cannot be kept: a device, a FIFO, a link on Windows
};

struct ListedEntry {
    std::filesystem::path name;
    EntryKind kind = EntryKind::File;
    std::uintmax_t size = 0;  // a file's
    std::string why;          // Unsupported: what it is
};

// Reads folders of one tree, telling entries on another file system than the
// tree's root apart.
class TreeReader {
public:
    explicit TreeReader(const std::filesystem::path& root);
    // The entries of a folder of the tree; nullopt, with the reason, when it cannot be read.
    std::optional<std::vector<ListedEntry>> list(const std::filesystem::path& folder,
                                                 std::string& error) const;

private:
    std::uint64_t device_ = 0;
    std::uint64_t mount_ = 0;
};

// Copies a regular file, never through a link, to a new file (never over one),
// with its modification time; the bytes copied, or nullopt with the reason.
std::optional<std::uintmax_t> copyFile(const std::filesystem::path& from, const std::filesystem::path& to,
                                       std::string& error);
// A link's target, and a new link with it.
std::optional<std::string> readLink(const std::filesystem::path& link, std::string& error);
bool makeLink(const std::string& target, const std::filesystem::path& at, std::string& error);
// A new folder; one that is there already is an error unless mayExist.
bool makeFolder(const std::filesystem::path& folder, bool mayExist, std::string& error);
// Makes what was written under the folder durable before anything is deleted.
bool syncTree(const std::filesystem::path& folder, std::string& error);

// An entry a walk kept, named by its path under the tree's root.
struct WalkedEntry {
    std::filesystem::path relative;
    EntryKind kind = EntryKind::File;
    std::uintmax_t size = 0;  // a file's
    std::string target;       // a link's
};

// What a walk of a tree found (or copied): its entries and their sizes.
struct TreeWalk {
    std::vector<WalkedEntry> entries;  // in the order they were walked
    std::uintmax_t bytes = 0;          // of the files
    std::size_t files = 0;
    std::string error;  // the entry that stopped the walk, and why
    bool cancelled = false;
};

// Walks the source tree; with a destination, copies each entry there as it
// goes (a folder there already is an error unless mayExist) and checks each
// file's size against the listing. An entry that cannot be read or copied
// stops the walk; with failures, it is counted there instead (by its path in
// the destination) and the walk goes on. Skipped entries are left out.
TreeWalk walkTree(const std::filesystem::path& source, const std::filesystem::path* destination,
                  bool mayExist, const Progress& progress, ClearResult* failures = nullptr);

}  // namespace kovrel::maintenance::detail
