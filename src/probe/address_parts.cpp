#include "address_parts.h"

#include "text/integer_text.h"

namespace kovrel::probe {

std::string SplitHost(std::string_view address)
{
    const auto colon = address.rfind(':');
    return std::string(colon == std::string_view::npos ? address : address.substr(0, colon));
}

int SplitPort(std::string_view address)
{
    const auto colon = address.rfind(':');
    if (colon == std::string_view::npos)
        return -1;
    const auto text = address.substr(colon + 1);
    const auto value = text::parseInteger(text);
    if (!value)
        throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
    return *value;
}

Endpoint endpointOf(std::string_view address)
{
    if (address.size() > kMaxAddressLength)
        throw std::length_error("Address is longer than 255 characters");
    const int port = SplitPort(address);
    if (port == -1)
        return {std::string(address), kDefaultPort};
    return {SplitHost(address), static_cast<std::uint16_t>(static_cast<std::uint32_t>(port) & 0xFFFFu)};
}

}  // namespace kovrel::probe
