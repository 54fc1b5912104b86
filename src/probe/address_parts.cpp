#include "address_parts.h"

#include "text/integer_text.h"

#include <QHostAddress>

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

namespace {

std::uint16_t checkedPort(std::string_view text, int port)
{
    if (port < 1 || port > 65535)
        throw ConversionError("'" + std::string(text) + "' is not a valid port number");
    return static_cast<std::uint16_t>(port);
}

bool isIPv6Literal(std::string_view text)
{
    return QHostAddress(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).protocol() ==
           QAbstractSocket::IPv6Protocol;
}

}  // namespace

Endpoint endpointOf(std::string_view address)
{
    if (address.size() > kMaxAddressLength)
        throw std::length_error("Address is longer than 255 characters");
    if (address.starts_with('[')) {
        const auto close = address.find(']');
        const std::string_view inside = close == std::string_view::npos ? "" : address.substr(1, close - 1);
        if (isIPv6Literal(inside)) {
            const std::string_view rest = address.substr(close + 1);
            if (rest.empty())
                return {std::string(inside), kDefaultPort};
            if (rest.front() == ':')
                return {std::string(inside), checkedPort(rest.substr(1), SplitPort(rest))};
        }
    }
    if (isIPv6Literal(address))
        return {std::string(address), kDefaultPort};
    // No colon: the default port. A port written as "-1" is as bad as any
    // other outside 1-65535, not a missing one.
    if (address.rfind(':') == std::string_view::npos)
        return {std::string(address), kDefaultPort};
    const int port = SplitPort(address);
    return {SplitHost(address), checkedPort(address.substr(address.rfind(':') + 1), port)};
}

}  // namespace kovrel::probe
