#include "write_access.h"

#include "files/file_replace.h"

namespace kovrel::launch {

// The permission bits that checkWritable asks about are all a file's rights here.
void checkWriteAccess(const std::filesystem::path& file)
{
    files::checkWritable(file);
}

}  // namespace kovrel::launch
