/*
 * Answers isLink on POSIX systems from the entry's symbolic link status, without throwing.
 */
#include "game_search_internal.h"

namespace kovrel::client {

bool isLink(const std::filesystem::directory_entry& entry)
{
    std::error_code ec;
    return entry.is_symlink(ec);
}

}  // namespace kovrel::client
