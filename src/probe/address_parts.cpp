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

namespace {

std::uint16_t checkedPort(std::string_view text, int port)
{
    if (port < 1 || port > 65535)
        throw ConversionError("'" + std::string(text) + "' is not a valid port number");
    return static_cast<std::uint16_t>(port);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Four decimal parts of 0-255, without leading zeros.
bool isIPv4Tail(std::string_view text)
{
    int parts = 0;
    for (std::size_t at = 0;;) {
        std::size_t end = at;
        int value = 0;
        while (end < text.size() && isDigit(text[end]) && end - at < 4)
            value = value * 10 + (text[end++] - '0');
        const std::size_t length = end - at;
        if (length == 0 || length > 3 || (length > 1 && text[at] == '0') || value > 255)
            return false;
        ++parts;
        if (end == text.size())
            return parts == 4;
        if (text[end] != '.' || parts == 4)
            return false;
        at = end + 1;
    }
}

// Eight groups of one to four hexadecimal digits, "::" standing for one or
// more zero groups once, the last two may be written as an IPv4 address. The
// same rules on every system (Windows' own parser takes leading zeros in the
// IPv4 part, which the window never did).
bool isIPv6Text(std::string_view text)
{
    int groups = 0;
    bool compressed = false;
    std::size_t at = 0;
    if (text.starts_with("::")) {
        compressed = true;
        at = 2;
    } else if (text.starts_with(':')) {
        return false;
    }
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && isHexDigit(text[end]))
            ++end;
        if (end < text.size() && text[end] == '.') {
            if (!isIPv4Tail(text.substr(at)))
                return false;
            groups += 2;
            break;
        }
        if (end == at || end - at > 4)
            return false;
        ++groups;
        at = end;
        if (at == text.size())
            break;
        if (text[at] != ':' || ++at == text.size())
            return false;
        if (text[at] == ':') {
            if (compressed)
                return false;
            compressed = true;
            ++at;
        }
    }
    return compressed ? groups <= 7 : groups == 8;
}

// An IPv6 address, blanks around it allowed, with or without a scope after
// "%" (any text without another "%", even none).
bool isIPv6Literal(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    const auto percent = text.find('%');
    if (percent != std::string_view::npos) {
        if (text.find('%', percent + 1) != std::string_view::npos)
            return false;
        text = text.substr(0, percent);
    }
    return isIPv6Text(text);
}

}  // namespace

bool isIPAddress(std::string_view host)
{
    return isIPv4Tail(host) || isIPv6Literal(host);
}

bool isLoopbackAddress(std::string_view host)
{
    if (isIPv4Tail(host))
        return host.starts_with("127.");
    if (!isIPv6Literal(host))
        return false;
    while (!host.empty() && isBlank(host.front()))
        host.remove_prefix(1);
    host = host.substr(0, host.find_first_of("% \t\n\v\f\r"));
    return host == "::1";
}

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
