// libFuzzer entry: any bytes, as an executable and as a .build.info table.
#include "client/build_info.h"
#include "client/executable_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kovrel::client::MemoryBytes bytes(std::as_bytes(std::span(data, size)));
    (void)kovrel::client::readExecutable(bytes);
    (void)kovrel::client::buildInfoVersion(bytes);
    return 0;
}
