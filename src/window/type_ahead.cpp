/*
 * Finds the row of a list that begins with what has been typed. Each key first passes
 * continuePrefix(), which drops a prefix gone stale, then changes prefix_ and has firstMatch
 * search the rows from the top. Prefix and entries are compared as code points, so that one
 * backspace removes a whole character and not a single byte of it.
 */
#include "type_ahead.h"

namespace kovrel::window {

// The lead byte gives the length and its payload bits, and each following byte adds six: C3 A9
// gives 3, then 3 * 64 + 0x29 = 0xE9. A stray or cut-off byte becomes one code of its own, FF
// giving 0xDCFF, and decoding resumes at the next byte.
std::u32string decodeUtf8(std::string_view text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        int length = byte < 0x80           ? 1
                     : (byte >> 5) == 0x6  ? 2
                     : (byte >> 4) == 0xE  ? 3
                     : (byte >> 3) == 0x1E ? 4
                                           : 0;
        char32_t c = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        // Checked before the loop, so a sequence cut off by the end of the text is never read past
        // it.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next >> 6) == 0x2;
            c = (c << 6) | (next & 0x3F);
        }
        // A byte that is no UTF-8 stands for itself, so it still matches itself.
        out.push_back(valid ? c : static_cast<char32_t>(0xDC00 + byte));
        i += valid ? static_cast<std::size_t>(length) : 1;
    }
    return out;
}

char32_t foldCase(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)  // Latin-1 capitals
        return c + 32;
    // Latin Extended-A: pairs of capital and small letter; which of the two
    // comes first changes along the block.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c % 2 == 0 ? c + 1 : c;
    // Here the capitals are the odd codes, 0x139 pairing with 0x13A, while in the ranges above
    // they are even, 0x10C pairing with 0x10D.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return c % 2 == 1 ? c + 1 : c;
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)  // Greek capitals
        return c + 32;
    if (c >= 0x410 && c <= 0x42F)  // Cyrillic capitals
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

void TypeAhead::continuePrefix()
{
    const auto now = clock_();
    if (!lastTyped_ || now - *lastTyped_ > kPause)
        prefix_.clear();
    // Renewed at each key, so the pause is measured from the previous key and not from the first.
    lastTyped_ = now;
}

std::optional<int> TypeAhead::firstMatch(std::size_t count, const EntryText& entryText) const
{
    for (std::size_t row = 0; row < count; ++row) {
        const std::u32string entry = decodeUtf8(entryText(row));
        // Also keeps entry[i] below within the entry.
        if (entry.size() < prefix_.size())
            continue;
        bool match = true;
        for (std::size_t i = 0; match && i < prefix_.size(); ++i)
            match = foldCase(entry[i]) == foldCase(prefix_[i]);
        if (match)
            return static_cast<int>(row);
    }
    return std::nullopt;
}

namespace {

TypeAhead::EntryText textOf(const std::vector<std::string>& entries)
{
    // Refers to the caller's vector, which must outlive the returned function.
    return [&entries](std::size_t row) { return entries[row]; };
}

}  // namespace

std::optional<int> TypeAhead::type(std::string_view character, const std::vector<std::string>& entries)
{
    return type(character, entries.size(), textOf(entries));
}

std::optional<int> TypeAhead::type(std::string_view character, std::size_t count, const EntryText& entry)
{
    continuePrefix();
    prefix_ += decodeUtf8(character);
    // Without a match the typed character still stays in the prefix, so further typing finds
    // nothing until a backspace or a pause.
    return firstMatch(count, entry);
}

std::optional<int> TypeAhead::backspace(const std::vector<std::string>& entries)
{
    return backspace(entries.size(), textOf(entries));
}

std::optional<int> TypeAhead::backspace(std::size_t count, const EntryText& entry)
{
    continuePrefix();
    if (!prefix_.empty())
        prefix_.pop_back();
    if (!prefix_.empty())
        if (const auto row = firstMatch(count, entry))
            return row;
    // With the prefix used up, or matching no row, the first row is the answer; only an empty list
    // gives none.
    return count == 0 ? std::nullopt : std::optional<int>(0);
}

}  // namespace kovrel::window
