/*
 * Reduces an avatar address to one canonical https form, or to an empty string when it is refused.
 * Normalize first lets an admitted local picture through unchanged, then cuts the address into
 * authority, path and query. The host passes through AsciiHost before Allowed compares it, and the
 * path through RemoveDotSegments before Escape. The one piece of shared state is LocalImagePort,
 * an atomic for the whole process that is read again on every call.
 */
#include <unicode/uidna.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <string>
#include <memory>
#include <vector>

#include "features/social/shared/room_player_rules.hpp"
#include "features/social/shared/social_text.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Shared {
namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // std::tolower is undefined for negative values, which a plain char can hold for bytes
        // above 0x7F, hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// The host in its ASCII (look-up) form; empty when it is not a valid host name.
std::string AsciiHost(std::string_view host) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UIDNA, decltype(&uidna_close)> idna(
        uidna_openUTS46(UIDNA_USE_STD3_RULES | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI, &status),
        &uidna_close);
    if (U_FAILURE(status) || !idna) {
        return {};
    }
    // A result too long for the buffer sets a failing status, so an overlong host is refused and
    // not cut short.
    std::vector<char> out(256);
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const auto length = uidna_nameToASCII_UTF8(idna.get(), host.data(), static_cast<std::int32_t>(host.size()),
                                               out.data(), static_cast<std::int32_t>(out.size()), &info, &status);
    // ICU reports a bad label, such as one with an underscore, in info.errors while status still
    // reads as success, so both must be checked.
    if (U_FAILURE(status) || info.errors != 0 || length <= 0) {
        return {};
    }
    return Lower(std::string_view(out.data(), static_cast<std::size_t>(length)));
}

bool Allowed(std::string_view host) {
    for (const auto domain : RoomPlayerAvatarUrl::AllowedDomains) {
        // Expects the lower-case ASCII form. A subdomain needs a dot right before the domain: with
        // a domain of 10 characters and a host of 14, index 3 is tested, so "cdn." in front passes
        // and "evil" does not. The size test comes first to keep that index from wrapping and to
        // demand a label before the dot.
        if (host == domain ||
            (host.size() > domain.size() + 1 && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.')) {
            return true;
        }
    }
    return false;
}

// Percent-encodes what may not stand in a path or query as it is.
std::string Escape(std::string_view text) {
    static constexpr std::string_view Hex = "0123456789ABCDEF";
    static constexpr std::string_view Unsafe = "\"<>\\^`{|}";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Multi-byte characters are encoded byte by byte, so é (C3 A9) becomes %C3%A9. The percent
        // sign itself is let through, which keeps an existing %20 from turning into %2520.
        if (byte <= 0x20 || byte >= 0x7F || Unsafe.find(c) != std::string_view::npos) {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// The path without "." and ".." segments.
std::string RemoveDotSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    // Starts behind the leading slash, which the path must have; Normalize passes "/" for an empty
    // one.
    std::size_t start = 1;
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const auto segment = path.substr(start, end - start);
        const bool last = end == path.size();
        if (segment == "..") {
            // A ".." at the root has nothing to remove and is dropped. As the last segment it
            // leaves an empty one behind to keep the closing slash: "/a/b/.." becomes "/a/".
            if (!segments.empty()) {
                segments.pop_back();
            }
            if (last) {
                segments.emplace_back();
            }
        } else if (segment == ".") {
            if (last) {
                segments.emplace_back();
            }
        } else {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto segment : segments) {
        out += '/';
        out += segment;
    }
    return out.empty() ? "/" : out;
}

// The local stand-in's image host, once admitted (0: none).
std::atomic<std::uint16_t> LocalImagePort{0};
constexpr std::size_t MaximumLocalImageId = 64;

bool IsLocalImage(std::string_view value) {
    // Read once, so that the zero test and the prefix use the same port even if another thread
    // changes it meanwhile.
    const auto port = LocalImagePort.load();
    if (port == 0) {
        return false;
    }
    const std::string prefix = "http://127.0.0.1:" + std::to_string(port) + "/avatar/";
    constexpr std::string_view Suffix = ".png";
    // The strict size comparison leaves at least one character for the id and keeps the length
    // computed below from wrapping.
    if (!value.starts_with(prefix) || !value.ends_with(Suffix) || value.size() <= prefix.size() + Suffix.size()) {
        return false;
    }
    const auto id = value.substr(prefix.size(), value.size() - prefix.size() - Suffix.size());
    return id.size() <= MaximumLocalImageId && std::all_of(id.begin(), id.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
           });
}

}  // namespace

void RoomPlayerAvatarUrl::AdmitLocalImageHost(std::uint16_t port) noexcept { LocalImagePort.store(port); }

std::uint16_t RoomPlayerAvatarUrl::LocalImageHost() noexcept { return LocalImagePort.load(); }

std::string RoomPlayerAvatarUrl::Normalize(std::string_view value) {
    namespace SocialText = ::Quorvane::Pellowick::Features::Social::Shared::SocialText;
    if (value.empty() || SocialText::Utf16Length(value) > MaximumUnits) {
        return {};
    }
    // Must precede the scheme test, which would refuse these http addresses.
    if (IsLocalImage(value)) {
        return std::string(value);
    }
    const auto colon = value.find(':');
    if (colon == std::string_view::npos || Lower(value.substr(0, colon)) != "https" ||
        value.substr(colon + 1, 2) != "//" || value.find('#') != std::string_view::npos) {
        return {};
    }
    const auto rest = value.substr(colon + 3);
    // A backslash does not end the authority; it stays in the host, where the STD3 rules refuse
    // it.
    const auto authorityEnd = std::min(rest.find_first_of("/?"), rest.size());
    const auto authority = rest.substr(0, authorityEnd);
    // Bracketed IPv6 hosts leave here, before the search for the port could split them at one of
    // their own colons.
    if (authority.find('@') != std::string_view::npos || authority.find('[') != std::string_view::npos) {
        return {};
    }
    auto host = authority;
    if (const auto portAt = authority.rfind(':'); portAt != std::string_view::npos) {
        if (authority.substr(portAt + 1) != "443") {
            return {};
        }
        host = authority.substr(0, portAt);
    }
    const auto ascii = host.empty() ? std::string() : AsciiHost(host);
    if (ascii.empty() || !Allowed(ascii)) {
        return {};
    }
    auto tail = rest.substr(authorityEnd);
    const auto queryAt = std::min(tail.find('?'), tail.size());
    auto path = std::string(tail.substr(0, queryAt));
    // Done before the dot segments are removed, so "/a\..\b" becomes "/a/../b" and then "/b". The
    // query keeps its backslashes, which Escape turns into %5C.
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    const auto query = tail.substr(queryAt);
    auto result = "https://" + ascii + Escape(RemoveDotSegments(path.empty() ? "/" : path)) + Escape(query);
    // Checked again because escaping lengthens the text: 400 é are 400 units on entry but 2400
    // characters here. The result is pure ASCII, so bytes equal units.
    if (result.size() > MaximumUnits) {
        return {};
    }
    return result;
}

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Shared
