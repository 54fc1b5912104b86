/*
 * Works out which realmlist files have to be written for a game, checks that they can be, and
 * writes them. realmlistWrites turns one path and the client's VirtualStore state into the list of
 * files, and throws while nothing has been changed yet. It accepts a copy whose folders are still
 * missing, so makeFoldersFor belongs between it and writeRealmlist. The size and link checks are
 * separate calls that nothing here makes. Failures come out as std::runtime_error, save in
 * writeRefusal, which hands the reason back as a value.
 */
#include "realmlist.h"

#include "files/file_read.h"
#include "files/file_replace.h"
#include "text/path_text.h"
#include "write_access.h"

#include <cwctype>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace kovrel::launch {

void failWriting(const std::filesystem::path& file, const std::string& reason)
{
    throw std::runtime_error("Unable to write " + text::textFromPath(file) + ": " + reason);
}

// Split as a path after the one conversion, never as 8-bit text: in a
// double-byte code page a '\\' byte can be the second half of a character.
std::string gameFolder(const std::string& gameExecutable)
{
    const std::filesystem::path file = text::pathFromText(gameExecutable);
    const auto& whole = file.native();
    // Cutting by length keeps the last separator, which parent_path() would drop:
    // "C:\Games\game.exe" has 17 characters and its name 8, so the first 9, "C:\Games\", stay.
    const auto name = file.filename().native().size();
    return text::textFromPath(std::filesystem::path(whole.substr(0, whole.size() - name)));
}

std::filesystem::path realmlistPath(const std::string& gameExecutable)
{
    return text::pathFromText(gameExecutable).replace_filename("realmlist.wtf");
}

void checkRealmlistWritable(const std::filesystem::path& file)
{
    if (const auto reason = writeRefusal(file))
        failWriting(file, *reason);
}

std::optional<std::string> writeRefusal(const std::filesystem::path& file, bool makeFolders)
{
    std::filesystem::path asked = file;
    // For "/a/b/c/f" where only "/a" exists, the loop climbs to "/a/b/c", then to "/a/b", and
    // stops because the parent "/a" is there. symlink_status does not follow links, so a link with
    // no target counts as existing.
    std::error_code ec;
    // The first missing folder stands for those below it: its parent must let it be made.
    while (makeFolders && asked.has_relative_path() &&
           !std::filesystem::exists(std::filesystem::symlink_status(asked.parent_path(), ec)))
        asked = asked.parent_path();
    try {
        checkWriteAccess(asked);
    } catch (const std::system_error& error) {
        return error.code().message();
    }
    return std::nullopt;
}

void refuseWriting(const std::filesystem::path& file, const std::string& reason,
                   const ClientVirtualisation& virtualStore)
{
    // The advice to move the game needs a protected folder to name, and a virtualised client has
    // its copy to fall back on, so both get the plain message.
    if (!virtualStore.virtualised && !virtualStore.protectedFolder.empty())
        throw std::runtime_error(text::textFromPath(file) + " cannot be written (" + reason +
                                 "): start Kovrel as administrator, or move the game out of " +
                                 text::textFromPath(virtualStore.protectedFolder) + ".");
    failWriting(file, reason);
}

std::vector<std::filesystem::path> realmlistWrites(const std::filesystem::path& file,
                                                   const ClientVirtualisation& virtualStore)
{
    const std::optional<std::string> refusal = writeRefusal(file);
    if (!virtualStore.virtualised) {
        if (refusal)
            refuseWriting(file, *refusal, virtualStore);
        return {file};
    }
    // The list never comes back empty: a refused file forces the copy in, and a refused copy
    // throws. When the file is writable and a copy exists, both are listed.
    std::vector<std::filesystem::path> files;
    if (!refusal)
        files.push_back(file);
    const std::filesystem::path copy = virtualStore.copyOf(file);
    std::error_code ec;
    if (refusal || std::filesystem::exists(std::filesystem::symlink_status(copy, ec))) {
        if (const auto copyRefusal = writeRefusal(copy, true))
            failWriting(copy, *copyRefusal);
        files.push_back(copy);
    }
    return files;
}

void makeFoldersFor(const std::filesystem::path& file)
{
    // Folders that are there already are no error, and the return value is false for them, so only
    // the error code tells a failure.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec)
        failWriting(file, ec.message());
}

void writeRealmlist(const std::filesystem::path& file, std::string_view address)
{
    try {
        files::writeFileInPlace(file, "set realmlist " + std::string(address));
    } catch (const std::system_error& error) {
        failWriting(file, error.code().message());
    }
}

namespace {

// Letter case aside on Windows, where the file system ignores it.
bool insideFolder(const fs::path& path, const fs::path& folder)
{
#ifdef _WIN32
    const auto lower = [](std::wstring text) {
        for (wchar_t& c : text)
            c = static_cast<wchar_t>(towlower(c));
        return fs::path(text);
    };
    const fs::path relative = lower(path.native()).lexically_relative(lower(folder.native()));
#else
    const fs::path relative = path.lexically_relative(folder);
#endif
    // An empty result means the two paths have no common root. Comparing whole components keeps
    // "/games/one2" out of "/games/one", since the result is "../one2"; the folder itself gives
    // "." and counts as inside.
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

void refuseTooLargeRealmlist(const fs::path& file)
{
    // A missing file counts as size 0 and passes, as does one whose size cannot be read.
    std::error_code ec;
    const std::uintmax_t size = fs::is_regular_file(file, ec) ? fs::file_size(file, ec) : 0;
    if (!ec && size > files::kMaxRealmlistSize)
        throw std::runtime_error(files::FileTooLarge(file, size).what());
}

void refuseLinksOutOf(const fs::path& gameFolder, const fs::path& file)
{
    std::error_code ec;
    fs::path folder = gameFolder.lexically_normal();
    if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path())
        folder = folder.parent_path();  // written with its final separator
    const fs::path relative = file.lexically_normal().lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..")
        return;  // not a file of the game folder (a copy Kovrel keeps elsewhere)
    // Resolved like the targets below, so that a game folder itself reached through a link does
    // not make inner links look as if they led outside.
    const fs::path root = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    fs::path at = folder;
    // For "Data/realmlist.wtf" this looks at the "Data" folder first and then at the file in it,
    // so a link at either step is found.
    for (const fs::path& part : relative) {
        at /= part;
        if (!fs::is_symlink(fs::symlink_status(at, ec)))
            continue;
        // Where the link leads, followed to its end even when that end is not there yet.
        fs::path target = at;
        // The limit of 40 steps ends the walk when links lead round in a circle.
        for (int depth = 0; depth < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++depth) {
            const fs::path next = fs::read_symlink(target, ec);
            if (ec)
                break;
            target = next.is_absolute() ? next : target.parent_path() / next;
            // Only the parent is resolved: the last name must stay as it is for the next round to
            // see whether it is a link too.
            target = fs::weakly_canonical(target.parent_path(), ec) / target.filename();
        }
        target = fs::weakly_canonical(target, ec);
        if (!insideFolder(target, root))
            throw std::runtime_error(text::textFromPath(at) + " is a link to " + text::textFromPath(target) +
                                     ", outside the game folder: Kovrel writes only inside the game "
                                     "folder, so nothing was written.");
    }
}

}  // namespace kovrel::launch
