// The system's own words for an error code, for the Windows code: in the
// user's language and the 8-bit text of the settings ("Access is denied").
// The POSIX code has strerror.
#pragma once

#include <string>

namespace kovrel::text {

// Without the line end and final full stop; "%1" in it names the given file;
// "error <n>" when the system has no text for the code.
std::string systemMessage(unsigned long error, const std::wstring& file = {});

}  // namespace kovrel::text
