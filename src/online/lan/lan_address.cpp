/*
 * Turns typed or listed room addresses into a numeric IPv4 address, a port and an optional room
 * id, and formats the numeric address back to text. ParseLanAddress peels the text from the right,
 * first the room id after the slash and then the port after the colon, and hands the rest to the
 * strict dotted parser. Any part that is present but malformed refuses the whole text.
 */
#include "online/lan/lan_address.hpp"

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Five characters give at most 99999, so the sum cannot overflow before it is compared with `max`.
// Leading zeros pass and stay decimal: "010" is 10.
std::optional<std::uint32_t> ParseDecimal(std::string_view text, std::uint32_t max) {
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > max) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool IsGuidHex(std::string_view text) noexcept {
    if (text.size() != 32) {
        return false;
    }
    for (char c : text) {
        const bool hex = IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) {
            return false;
        }
    }
    return true;
}

std::optional<std::uint32_t> ParseDottedIpv4(std::string_view text) {
    std::uint32_t address = 0;
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find('.', start);
        const auto field = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (field.size() > 3) {
            return std::nullopt;
        }
        // An empty field is refused here, which rules out "1..2.3" and a trailing dot.
        const auto value = ParseDecimal(field, 255);
        if (!value || ++parts > 4) {
            return std::nullopt;
        }
        address = (address << 8) | *value;
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (parts != 4) {
        return std::nullopt;
    }
    return address;
}

std::string FormatIpv4(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::optional<LanAddress> ParseLanAddress(std::string_view text) {
    // The length limit applies before trimming, so surrounding blanks count toward it.
    if (Foundation::Text::IsNullOrWhiteSpace(text) || text.size() > MaxAddressTextLength) {
        return std::nullopt;
    }
    const auto trimmed = Foundation::Text::Trim(text);
    LanAddress result;
    auto hostAndPort = trimmed;
    if (const auto slash = trimmed.find('/'); slash != std::string_view::npos) {
        const auto roomId = trimmed.substr(slash + 1);
        if (!IsGuidHex(roomId)) {
            return std::nullopt;
        }
        result.RoomId = std::string(roomId);
        hostAndPort = trimmed.substr(0, slash);
    }
    auto host = hostAndPort;
    // Splits at the first colon; a second one stays in the port text and fails there as a
    // non-digit.
    if (const auto colon = hostAndPort.find(':'); colon != std::string_view::npos) {
        const auto port = ParseDecimal(hostAndPort.substr(colon + 1), 65535);
        if (!port || *port == 0) {
            return std::nullopt;
        }
        result.Port = static_cast<std::uint16_t>(*port);
        host = hostAndPort.substr(0, colon);
    }
    const auto ipv4 = ParseDottedIpv4(host);
    const auto firstByte = ipv4 ? (*ipv4 >> 24) : 0;
    if (!ipv4 || firstByte < 1 || firstByte > 223) {
        return std::nullopt;
    }
    result.Host = std::string(host);
    result.Ipv4 = *ipv4;
    return result;
}

}  // namespace Quorvane::Pellowick::Networking::Lan
