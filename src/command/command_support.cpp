/*
 * Holds the text and settings helpers that the parser and the commands build on.
 * openCommandSettings yields the store, findServer looks a name up in it through serverNames, and
 * both add a complete message to err when they fail, so callers only choose a status.
 * characterLength and messageLines work on text alone and need no settings.
 */
#include "command_support.h"

#include "options.h"
#include "text/path_text.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace kovrel::command {

// The text must not be empty, as its first byte is read at once. The lead byte gives the length
// and the range allowed for the second byte; later bytes need 0x80 to 0xbf. For example, e2 82 ac
// gives 3, while e0 80 80 gives 1 because the second byte is below 0xa0.
std::size_t characterLength(std::string_view text)
{
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(0);
    std::size_t length = 1;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;   // no overlong forms
        high = lead == 0xed ? 0x9f : 0xbf;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;  // nothing past U+10FFFF
    }
    // A sequence cut off by the end of the text counts as a single byte, so the caller never steps
    // past the end.
    if (length > text.size())
        return 1;
    for (std::size_t at = 1; at < length; ++at) {
        const unsigned char next = byte(at);
        if (next < (at == 1 ? low : 0x80) || next > (at == 1 ? high : 0xbf))
            return 1;
    }
    return length;
}

std::string messageLines(std::string_view text)
{
    std::string lines;
    while (!text.empty()) {
        // Without a line end the rest of the text is the last line. Both min calls keep to the
        // text's size: "a\n" gives one line and no empty one after it, while an empty line in the
        // middle still gets its prefix.
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines += std::string(kProgramName) + ": " + std::string(text.substr(0, end)) + "\n";
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

std::vector<std::string> serverNames(const settings::IniFile& store)
{
    // The sections stand in only when ListServerNames gives no list at all; a list that is present
    // but empty is returned as it is.
    if (auto names = settings::ListServerNames(store))
        return std::move(*names);
    return store.ListSections();
}

std::optional<settings::TWoWServer> findServer(const settings::IniFile& store, const std::string& wanted,
                                               std::string& err)
{
    // The first match in file order wins when names differ only in letter case. The server is
    // loaded under the name as stored, not as typed.
    for (const std::string& name : serverNames(store)) {
        if (settings::equalsIgnoreCase(name, wanted)) {
            settings::TWoWServer server;
            settings::LoadServer(store, name, server);
            return server;
        }
    }
    err += "kovrel: no server named \"" + wanted + "\" in " + text::textFromPath(store.path()) + "\n";
    return std::nullopt;
}

std::unique_ptr<settings::IniFile> openCommandSettings(const std::filesystem::path& file, bool namedOutright,
                                                       std::string& err)
{
    // A file named outright that is not there is a mistake (a misspelt
    // name), not an empty list; the window makes it as its first save.
    std::error_code ec;
    // Only a definite "not found" is answered here. Other status errors go on to openSettings,
    // whose readError is checked below.
    if (namedOutright && std::filesystem::status(file, ec).type() == std::filesystem::file_type::not_found) {
        err += messageLines("the settings file " + text::textFromPath(file) + " does not exist");
        return nullptr;
    }
    std::unique_ptr<settings::IniFile> store = settings::openSettings(file);
    // A settings file that is there but cannot be read is reported, never
    // taken for an empty list.
    if (!store->readError().empty()) {
        err += "kovrel: cannot read " + text::textFromPath(store->path()) + ": " + store->readError() + "\n";
        return nullptr;
    }
    return store;
}

}  // namespace kovrel::command
