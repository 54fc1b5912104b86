/*
 * Works out which realmlist files and which WTF/Config.wtf text a client needs for a server, and
 * writes the configuration. The text functions walk a configuration line by line and return a
 * changed copy, with the lines they don't touch kept byte for byte. configChangeFor reads the
 * file, runs them and gives a ConfigUpdate only when the bytes would differ. configWrites adds the
 * permission checks and the virtual store's copy, and writeConfig takes the resulting updates one
 * at a time. Config.wtf itself is written only in that last step, so a refusal found earlier
 * leaves it as it was.
 */
#include "client_files.h"

#include "files/file_replace.h"
#include "realmlist.h"
#include "text/ascii_case.h"
#include "text/path_text.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace kovrel::launch {

namespace {

// A client locale code, in any letter case: Wine finds "Data\\enUS" in a folder
// named "enus" too. Other four-letter folders (the data store's "data" of
// 6.x and later installs) are the game's own, and no realmlist goes there.
bool isLocaleName(const std::string& name)
{
    static constexpr std::string_view kLocales[] = {"enUS", "enGB", "enCN", "enTW", "deDE",
                                                    "frFR", "esES", "esMX", "ruRU", "koKR",
                                                    "zhCN", "zhTW", "ptBR", "ptPT", "itIT"};
    return std::any_of(std::begin(kLocales), std::end(kLocales),
                       [&name](std::string_view locale) { return text::equalsIgnoreCase(name, locale); });
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Skips the word at pos, letter case ignored; npos when it is not there.
std::size_t skipWord(std::string_view line, std::size_t pos, std::string_view word)
{
    // substr throws when pos is past the end; variableValue passes what skipBlanks returns, which
    // is at most line.size().
    if (!text::startsWithIgnoreCase(line.substr(pos), word))
        return std::string_view::npos;
    // Only a prefix has matched: "SETTING" passes for "set" as well, so variableValue checks that
    // a blank follows.
    return pos + word.size();
}

std::size_t skipBlanks(std::string_view line, std::size_t pos)
{
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    return pos;
}

// Where the value of a "SET <name> <value>" line begins (name in any letter
// case); npos for any other line. A byte-order mark before the file's first
// line (first) belongs to no word; anywhere else it is part of the line.
std::size_t variableValue(std::string_view line, std::string_view name, bool first)
{
    const std::size_t start = first && line.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // In 'SET realmList "a"' the word ends at 3, the name starts at 4 and ends at 13, and the
    // value begins at 14, on its quote.
    std::size_t pos = skipWord(line, skipBlanks(line, start), "set");
    if (pos == std::string_view::npos || pos == line.size() || !isBlank(line[pos]))
        return std::string_view::npos;
    pos = skipWord(line, skipBlanks(line, pos), name);
    if (pos == std::string_view::npos || pos == line.size() || !isBlank(line[pos]))
        return std::string_view::npos;
    // May equal line.size(): "SET realmList " with nothing after the blank still counts as the
    // variable, with an empty value. Without that blank the line is not a match.
    return skipBlanks(line, pos);
}

bool holdsVariable(std::string_view config, std::string_view name)
{
    std::size_t pos = 0;
    while (pos < config.size()) {
        const std::size_t newline = config.find('\n', pos);
        const std::size_t end = newline == std::string_view::npos ? config.size() : newline;
        // Only the line at offset 0 can carry the byte-order mark, hence pos == 0 as the last
        // argument.
        if (variableValue(config.substr(pos, end - pos), name, pos == 0) != std::string_view::npos)
            return true;
        pos = end + 1;
    }
    return false;
}

}  // namespace

// Lists a realmlist.wtf path for each locale folder under Data, whether or not the file exists
// yet. A missing or unreadable Data folder gives an empty list, not an exception.
std::vector<fs::path> localeRealmlists(const fs::path& gameFolder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(gameFolder / "Data", ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec: a single entry whose kind cannot be read is skipped, while an error
        // in ec would end the walk.
        std::error_code kind;
        if (isLocaleName(it->path().filename().string()) && it->is_directory(kind))
            files.push_back(it->path() / "realmlist.wtf");
    }
    // Directory order is unspecified; sorting gives the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// The realmlist beside the executable comes first, then those of the locale folders. An unknown
// version gets the locale files too, since it might read them.
std::vector<fs::path> realmlistTargets(const std::string& gameExecutable,
                                       const client::ClientTargets& targets)
{
    std::vector<fs::path> files{realmlistPath(gameExecutable)};
    const std::string folderText = gameFolder(gameExecutable);
    // An executable given without a folder means the current one; an empty path would not name a
    // folder.
    const fs::path folder = folderText.empty() ? fs::path(".") : text::pathFromText(folderText);
    if (!targets.versionKnown || targets.localeRealmlists)
        for (const fs::path& localeFile : localeRealmlists(folder))
            files.push_back(localeFile);
    return files;
}

// Gives the value of each matching line in file order, duplicates included, without quotes or line
// ends. lastValue relies on that order.
std::vector<std::string> variableValues(std::string_view text, std::string_view name)
{
    std::vector<std::string> values;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t newline = text.find('\n', pos);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        std::string_view line = text.substr(pos, end - pos);
        const std::size_t at = variableValue(line, name, pos == 0);
        // Moved on before the continue below, but after pos == 0 was used for the first-line test
        // above.
        pos = end + 1;
        if (at == std::string_view::npos)
            continue;
        line.remove_prefix(at);
        // The lines are split at "\n" only, so a CR LF file leaves "\r" here; unquoted values
        // would otherwise end in it.
        while (!line.empty() && (isBlank(line.back()) || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.starts_with('"')) {
            line.remove_prefix(1);
            // Cut at the closing quote, so anything after it is dropped. When there is none, find
            // gives npos and substr keeps the whole rest.
            line = line.substr(0, line.find('"'));
        }
        values.emplace_back(line);
    }
    return values;
}

// True in exactly the cases where configChangeFor updates a realmList line that is present but
// adds none. The two conditions have to change together.
bool keepsExistingRealmListLine(const client::ClientTargets& targets)
{
    return !targets.versionKnown || (targets.localeRealmlists && !targets.configRealmList);
}

// Sets the value on every line that holds the variable, so duplicates end up equal, and adds
// nothing when there is none. The value goes between quotes unescaped: the caller must see to it
// that it holds no quote.
std::string withVariableSet(std::string_view config, std::string_view name, std::string_view value)
{
    std::string out;
    out.reserve(config.size() + value.size() + 2);
    std::size_t pos = 0;
    while (pos < config.size()) {
        const std::size_t newline = config.find('\n', pos);
        const std::size_t end = newline == std::string_view::npos ? config.size() : newline;
        // The line without its end: "\n", or "\r\n".
        const std::size_t contentEnd = end > pos && config[end - 1] == '\r' ? end - 1 : end;
        const std::string_view line = config.substr(pos, contentEnd - pos);
        const std::size_t at = variableValue(line, name, pos == 0);
        if (at == std::string_view::npos) {
            out.append(line);
        } else {
            // Keeps the line up to its value, with its own spacing and letter case, and replaces
            // all the rest: 'set realmlist old x' becomes 'set realmlist "new"'.
            out.append(line.substr(0, at)).append("\"").append(value).append("\"");
        }
        // Copies the line's own end: two bytes for "\r\n", one for "\n", none for a last line that
        // stops without one.
        out.append(
            config.substr(contentEnd, (newline == std::string_view::npos ? end : end + 1) - contentEnd));
        pos = newline == std::string_view::npos ? config.size() : newline + 1;
    }
    return out;
}

std::string withVariableSetOrAdded(std::string_view config, std::string_view name, std::string_view value)
{
    if (holdsVariable(config, name))
        return withVariableSet(config, name, value);
    // The file's own line end; the client writes CR LF, so a file without any gets that.
    const std::size_t newline = config.find('\n');
    // Judged by the first line end alone. The newline == 0 test comes first because a file that
    // starts with "\n" has no byte before it to look at.
    const std::string_view lineEnd =
        newline != std::string_view::npos && (newline == 0 || config[newline - 1] != '\r') ? "\n" : "\r\n";
    std::string out(config);
    // An unfinished last line is ended first, or the new SET would be glued to it and be read as
    // part of its value.
    if (!out.empty() && out.back() != '\n')
        out.append(lineEnd);
    out.append("SET ").append(name).append(" \"").append(value).append("\"").append(lineEnd);
    return out;
}

std::string withRealmListSet(std::string_view config, std::string_view address)
{
    return withVariableSet(config, "realmList", address);
}

namespace {

// The file's bytes; nullopt when it is missing. Throws std::runtime_error
// naming the file and the reason: Play writes it, so it says so.
std::optional<std::string> readConfig(const fs::path& file)
{
    try {
        return files::readRegularFile(file, files::kMaxConfigSize);
    } catch (const files::FileTooLarge& error) {
        throw std::runtime_error(error.what());
    } catch (const std::system_error& error) {
        failWriting(file, error.code().message());
    }
}

// The configuration without its "SET <name>" lines, each with its line end; a
// byte-order mark before the first line stays.
std::string withVariableRemoved(std::string_view config, std::string_view name)
{
    // Unlike withVariableSet, the line taken here includes its line end, so dropping it leaves no
    // empty line behind.
    std::string out;
    out.reserve(config.size());
    std::size_t pos = 0;
    while (pos < config.size()) {
        const std::size_t newline = config.find('\n', pos);
        const std::size_t next = newline == std::string_view::npos ? config.size() : newline + 1;
        const std::string_view line = config.substr(pos, next - pos);
        if (variableValue(line, name, pos == 0) == std::string_view::npos)
            out.append(line);
        else if (pos == 0 && line.starts_with("\xEF\xBB\xBF"))
            out.append("\xEF\xBB\xBF");
        pos = next;
    }
    return out;
}

// The name as the client can be given it again, else empty.
std::string keepable(const std::string& value)
{
    return settings::KeepableLoginName(value) ? value : std::string();
}

// Of duplicate lines the last one counts. When its value is not keepable the result is empty; an
// earlier line is not tried instead.
std::string lastValue(std::string_view config, std::string_view name)
{
    std::vector<std::string> values = variableValues(config, name);
    return values.empty() ? std::string() : keepable(values.back());
}

}  // namespace

// A client of unknown version gets login lines only when its file already has one of them, so none
// are introduced to a client that may not know them.
bool keepsLoginLines(const client::ClientTargets& targets, std::string_view config)
{
    return targets.versionKnown || holdsVariable(config, "accountName") || holdsVariable(config, "realmName");
}

settings::LoginNames loginNamesOf(std::string_view config)
{
    return {lastValue(config, "accountName"), lastValue(config, "realmName")};
}

// An empty name, or one that keepable turns down, removes its lines instead of writing an empty
// value. Each pass works on the result of the one before.
std::string withLoginNames(std::string_view config, const settings::LoginNames& names)
{
    std::string out(config);
    for (const auto& [name, value] : {std::pair{std::string_view("accountName"), keepable(names.accountName)},
                                      std::pair{std::string_view("realmName"), keepable(names.realmName)}})
        out = value.empty() ? withVariableRemoved(out, name) : withVariableSetOrAdded(out, name, value);
    return out;
}

std::optional<settings::LoginNames> rememberedLogin(const fs::path& gameFolder,
                                                    const client::ClientTargets& targets,
                                                    const ClientVirtualisation& virtualStore)
{
    fs::path file = gameFolder / "WTF" / "Config.wtf";
    std::error_code ec;
    // symlink_status looks at the link itself, so a copy that is a dangling link still counts as
    // there. The copy takes precedence over the file in the game folder, as a virtualised client
    // sees the copy.
    if (virtualStore.virtualised && fs::exists(fs::symlink_status(virtualStore.copyOf(file), ec)))
        file = virtualStore.copyOf(file);
    // A missing file reads as empty text: a known version then gives two empty names, an unknown
    // one nullopt.
    const std::string config = readConfig(file).value_or("");
    if (!keepsLoginLines(targets, config))
        return std::nullopt;
    return loginNamesOf(config);
}

namespace {

// Changes a realmList line that is already there; a missing file or a file without the line gives
// nullopt, and nothing is created or added.
std::optional<ConfigUpdate> configRealmListChange(const fs::path& gameFolder, std::string_view address)
{
    const fs::path file = gameFolder / "WTF" / "Config.wtf";
    const std::optional<std::string> config = readConfig(file);
    if (!config || !holdsVariable(*config, "realmList"))
        return std::nullopt;
    // A quote would end the value early and leave the rest as garbage.
    if (address.find('"') != std::string_view::npos)
        failWriting(file, "the address holds a double quote");
    std::string updated = withRealmListSet(*config, address);
    // The comparison is of bytes, so 'SET realmList x' still counts as a change for the address x:
    // the update adds the quotes.
    if (updated == *config)
        return std::nullopt;  // already set to this server
    return ConfigUpdate{file, std::move(updated)};
}

// Passes the update through unless writing it would be refused; nullopt needs no check.
std::optional<ConfigUpdate> checked(std::optional<ConfigUpdate> update)
{
    if (update)
        if (const auto reason = configWriteRefusal(*update))
            failWriting(update->file, *reason);
    return update;
}

}  // namespace

std::optional<ConfigUpdate> configRealmListUpdate(const fs::path& gameFolder, std::string_view address)
{
    return checked(configRealmListChange(gameFolder, address));
}

// Builds the whole new text in memory: the server lines first, then the login names. It does not
// ask whether the file can be written; callers do that with configWriteRefusal.
std::optional<ConfigUpdate> configChangeFor(const fs::path& gameFolder, std::string_view address,
                                            const client::ClientTargets& targets,
                                            const std::optional<settings::LoginNames>& login)
{
    // Before 3.0 the client never reads its server from Config.wtf.
    const bool readsRealmList = !targets.versionKnown || targets.localeRealmlists || targets.configRealmList;
    // With login names to store the file still matters, even for a client that takes no server
    // from it.
    if (!readsRealmList && !login)
        return std::nullopt;
    const fs::path file = gameFolder / "WTF" / "Config.wtf";
    const std::optional<std::string> config = readConfig(file);
    // A missing file starts as empty text, so a version that gets its lines added ends up with a
    // new file.
    std::string updated = config.value_or("");
    // From 5.0.4 the lines are added when missing; before, and for an unknown
    // version, a realmList line there overrides the realmlist files: kept in
    // step when present, never added.
    const bool addsLines = targets.versionKnown && targets.configRealmList;
    if (addsLines || (readsRealmList && holdsVariable(updated, "realmList"))) {
        // A quote would end the value early and leave the rest as garbage.
        if (address.find('"') != std::string_view::npos)
            failWriting(file, "the address holds a double quote");
        updated = addsLines ? withVariableSetOrAdded(updated, "realmList", address)
                            : withRealmListSet(updated, address);
        // Inside this branch because the portal gets the same address, which the quote check above
        // has already covered.
        if (targets.configPortal)
            updated = withVariableSetOrAdded(updated, "portal", address);
    }
    // Decided from the file as it was read, where an unknown version must already have a login
    // line.
    if (login && keepsLoginLines(targets, config.value_or("")))
        updated = withLoginNames(updated, *login);
    // An existing file is compared with its new text, even when that is empty. A missing one
    // counts as unchanged only if no text came out, so no empty file is made.
    if (config ? updated == *config : updated.empty())
        return std::nullopt;  // already so, or nothing to make
    return ConfigUpdate{file, std::move(updated)};
}

// Gives the reason the update could not be written, or nullopt when nothing stands against it.
std::optional<std::string> configWriteRefusal(const ConfigUpdate& update, bool makeFolders)
{
    const fs::path folder = update.file.parent_path();
    std::error_code ec;
    const fs::file_status kind = fs::status(folder, ec);
    // Something other than a folder at WTF is caught here: the file below it could never be made.
    if (fs::exists(kind) && !fs::is_directory(kind))
        return std::make_error_code(std::errc::not_a_directory).message();
    // A missing WTF folder is made by the write: the game folder must allow it.
    return writeRefusal(fs::exists(kind) ? update.file : folder, makeFolders);
}

std::optional<ConfigUpdate> configUpdateFor(const fs::path& gameFolder, std::string_view address,
                                            const client::ClientTargets& targets)
{
    return checked(configChangeFor(gameFolder, address, targets));
}

// Checks everything before returning, so the caller gets either the full list or an error. For a
// virtualised client a refusal in the game folder is not final, because the copy in the virtual
// store can take the change.
std::vector<ConfigUpdate> configWrites(const fs::path& gameFolder, std::string_view address,
                                       const client::ClientTargets& targets,
                                       const ClientVirtualisation& virtualStore,
                                       const std::optional<settings::LoginNames>& login)
{
    std::optional<ConfigUpdate> own = configChangeFor(gameFolder, address, targets, login);
    const std::optional<std::string> refusal = own ? configWriteRefusal(*own) : std::nullopt;
    std::vector<ConfigUpdate> updates;
    if (!virtualStore.virtualised) {
        if (refusal)
            refuseWriting(own->file, *refusal, virtualStore);
        if (own)
            updates.push_back(std::move(*own));
        return updates;
    }
    const fs::path copyFolder = virtualStore.copyOf(gameFolder);
    const fs::path copyFile = copyFolder / "WTF" / "Config.wtf";
    std::optional<ConfigUpdate> copy;
    std::error_code ec;
    // An existing copy is changed from its own content, not overwritten with the game folder's:
    // the two may hold different settings. It is handled even when the game folder's file needs no
    // change.
    if (fs::exists(fs::symlink_status(copyFile, ec)))
        copy = configChangeFor(copyFolder, address, targets, login);
    else if (refusal)
        copy = ConfigUpdate{copyFile, own->bytes};
    // A refused file is left out without an error here; its change has gone to the copy instead.
    if (own && !refusal)
        updates.push_back(std::move(*own));
    if (copy) {
        if (const auto reason = configWriteRefusal(*copy, true))
            failWriting(copy->file, *reason);
        updates.push_back(std::move(*copy));
    }
    return updates;
}

// Writes one update, making the WTF folder when it is missing.
void writeConfig(const ConfigUpdate& update)
{
    try {
        std::error_code ec;
        // create_directory makes one level only, so the folder above must exist. It also returns
        // false without an error when the folder has appeared in the meantime, which is why ec
        // decides.
        if (!fs::is_directory(update.file.parent_path(), ec) &&
            !fs::create_directory(update.file.parent_path(), ec) && ec)
            failWriting(update.file, ec.message());
        // What a replacement killed half-way left behind goes first.
        files::removeLeftoverTemporaryFiles(update.file);
        // Swaps in the finished bytes as a whole through a temporary file, so a failed write does
        // not leave half a configuration.
        files::replaceFileContents(update.file, update.bytes);
    } catch (const std::system_error& error) {
        failWriting(update.file, error.code().message());
    }
}

}  // namespace kovrel::launch
