/*
 * Answers isLink on Windows from the file attributes of the entry's path.
 */
#include "game_search_internal.h"

#include <windows.h>

namespace kovrel::client {

bool isLink(const std::filesystem::directory_entry& entry)
{
    const DWORD attributes = GetFileAttributesW(entry.path().c_str());
    // An entry whose attributes cannot be read counts as a link.
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace kovrel::client
