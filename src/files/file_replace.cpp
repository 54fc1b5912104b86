/*
 * Holds the parts of file replacement that need no platform calls of their own: the error codes
 * for a held lock and for a wrong kind of file, the names of temporary files, and the removal of
 * those left behind. Naming and removal share one prefix function, so the cleanup recognises the
 * names made here; a change to the name's form must be made in both.
 */
#include "file_replace.h"

#include "file_lock.h"
#include "file_replace_internal.h"

#include <atomic>
#include <string>

namespace fs = std::filesystem;

namespace kovrel::files {

namespace {

// ".<name>.tmp-", in the system's own path characters (any file name).
fs::path::string_type temporaryPrefix(const fs::path& target)
{
    return fs::path(".").native() + target.filename().native() + fs::path(".tmp-").native();
}

class FileKindCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "file kind"; }
    std::string message(int) const override { return "not a regular file"; }
};

class LockCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "change lock"; }
    std::string message(int) const override
    {
        return "another Kovrel (or another program) holds this file's lock; try again in a moment";
    }
};

}  // namespace

std::error_code lockHeldElsewhere()
{
    // Static because an error_code only points to its category, and categories are compared by
    // address. The value is 1 since 0 would mean no error.
    static const LockCategory category;
    return {1, category};
}

std::error_code notARegularFile()
{
    static const FileKindCategory category;
    return {1, category};
}

// For "Config.wtf" in process 412 the first name is ".Config.wtf.tmp-412-0". The process id keeps
// running processes apart, the atomic counter the threads and calls within one.
fs::path temporarySibling(const fs::path& target)
{
    static std::atomic<unsigned> counter{0};
    fs::path name(temporaryPrefix(target));
    name += std::to_string(currentProcessId()) + "-" + std::to_string(counter.fetch_add(1));
    return target.parent_path() / name;
}

void removeLeftoverTemporaryFiles(const fs::path& path)
{
    const fs::path target = resolveTarget(path);
    const fs::path::string_type prefix = temporaryPrefix(target);
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // Errors end the scan quietly, and a file that cannot be removed is passed over.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path::string_type name = it->path().filename().native();
        if (!name.starts_with(prefix))
            continue;
        // "<pid>-<counter>", digits only.
        std::string rest;
        // Other characters become 'x' before the narrowing cast, which could otherwise turn a wide
        // character into a digit.
        for (const auto c : name.substr(prefix.size()))
            rest += (c >= '0' && c <= '9') || c == '-' ? static_cast<char>(c) : 'x';
        const auto dash = rest.find('-');
        const auto digits = [](std::string_view text) {
            return !text.empty() && text.size() <= 18 &&
                   text.find_first_not_of("0123456789") == std::string_view::npos;
        };
        // "412-0" passes; "412-", "-0" and "412-0-1" do not, as both sides of the first dash must
        // be digits.
        if (dash == std::string::npos || !digits(std::string_view(rest).substr(0, dash)) ||
            !digits(std::string_view(rest).substr(dash + 1)))
            continue;
        const unsigned long pid = std::stoul(rest.substr(0, dash));
        std::error_code kind;
        // This process's own files may be in use by another thread. is_regular_file follows links,
        // so links are ruled out separately.
        if (pid == currentProcessId() || processRunning(pid) || !it->is_regular_file(kind) ||
            it->is_symlink(kind))
            continue;
        std::error_code removed;
        fs::remove(it->path(), removed);
    }
}

}  // namespace kovrel::files
