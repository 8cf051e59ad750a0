/*
 * Makes the addresses of avatar pictures, answers the HTTP requests for them and draws each
 * picture on demand, working on strings alone while the caller handles the socket. Address and
 * Answer meet in Tag: the first writes an open id's tag into the path, the second computes it
 * again from the id it finds there, so both need the same key. Png draws raw rows, which Zlib
 * wraps and Chunk frames with a length and a checksum.
 */
#include "standin_avatars.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/crypto/bytes.hpp"
#include "core/crypto/hashing.hpp"

namespace Quorvane::Pellowick::Online::Standin {
namespace {

constexpr std::size_t MaximumOpenIdBytes = 64;
constexpr std::size_t StoredBlockBytes = 65535;

// The CRC that ends each PNG chunk, taken a byte at a time from a table built on the first call.
// An empty IEND chunk, for instance, ends in AE 42 60 82.
std::uint32_t Crc32(std::string_view bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> values{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char byte : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFFU] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFU;
}

void BigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFFU));
}

// The length counts the data alone, but the CRC covers type and data, so the two are joined before
// it is taken.
void Chunk(std::string& png, std::string_view type, std::string_view data) {
    BigEndian(png, static_cast<std::uint32_t>(data.size()));
    std::string body(type);
    body.append(data);
    png.append(body);
    BigEndian(png, Crc32(body));
}

// A zlib stream of stored (uncompressed) blocks.
std::string Zlib(std::string_view raw) {
    // Read as one big-endian number, the two header bytes must divide by 31: 0x7801 is 30721, or
    // 31 * 991.
    std::string out{"\x78\x01", 2};
    std::size_t at = 0;
    // The body runs at least once, so empty input still gets the final block a decoder needs to
    // find the end.
    do {
        const std::size_t size = std::min(StoredBlockBytes, raw.size() - at);
        const bool last = at + size == raw.size();
        out.push_back(static_cast<char>(last ? 1 : 0));
        // Length, then its complement, both low byte first. An avatar's 16448 bytes (0x4040) fit
        // one block and give 40 40 BF BF.
        out.push_back(static_cast<char>(size & 0xFFU));
        out.push_back(static_cast<char>(size >> 8));
        out.push_back(static_cast<char>(~size & 0xFFU));
        out.push_back(static_cast<char>((~size >> 8) & 0xFFU));
        out.append(raw.substr(at, size));
        at += size;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes, written high byte first unlike the block lengths. The
    // cast below matters where char is signed: a byte of 0xFF must add 255, not take away 1.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char byte : raw) {
        a = (a + static_cast<std::uint8_t>(byte)) % 65521U;
        b = (b + a) % 65521U;
    }
    BigEndian(out, (b << 16) | a);
    return out;
}

bool ValidOpenId(std::string_view id) {
    return !id.empty() && id.size() <= MaximumOpenIdBytes && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
    });
}

std::string Tag(std::string_view key, std::string_view openId) {
    return Crypto::ToLowerHex(Crypto::HmacSha256(Crypto::AsBytes(key), Crypto::AsBytes(openId))).substr(0, StandinAvatars::TagDigits);
}

std::string Reply(std::string_view status, std::string_view type, std::string_view body) {
    return "HTTP/1.1 " + std::string(status) + "\r\nContent-Type: " + std::string(type) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
}

}  // namespace

std::string StandinAvatars::Address(std::uint16_t port, std::string_view key, std::string_view openId) {
    return "http://127.0.0.1:" + std::to_string(port) + std::string(PathPrefix) + std::string(openId) + "-" +
           Tag(key, openId) + std::string(Suffix);
}

// Compares only as many bytes as both sides have: "" and "GE" may still become a GET, "GEX"
// cannot.
bool StandinAvatars::MayBeHttp(std::string_view firstBytes) noexcept {
    constexpr std::string_view Get = "GET ";
    const auto n = std::min(firstBytes.size(), Get.size());
    return firstBytes.substr(0, n) == Get.substr(0, n);
}

std::string StandinAvatars::Answer(std::string_view head, std::string_view key,
                                   const std::function<bool(std::string_view)>& known) {
    const auto line = head.substr(0, head.find("\r\n"));
    if (!line.starts_with("GET ")) return Reply("400 Bad Request", "text/plain", "bad request\n");
    auto target = line.substr(4);
    target = target.substr(0, target.find(' '));
    if (!key.empty() && target.starts_with(PathPrefix) && target.ends_with(Suffix)) {
        // The prefix ends in '/' and the suffix starts with '.', so they cannot overlap and the
        // length cannot wrap below zero.
        const auto name = target.substr(PathPrefix.size(), target.size() - PathPrefix.size() - Suffix.size());
        // The last dash, since an open id may hold dashes itself while a hexadecimal tag has none:
        // "a-b-<tag>" gives "a-b".
        const auto dash = name.rfind('-');
        const auto id = dash == std::string_view::npos ? std::string_view() : name.substr(0, dash);
        const auto given = dash == std::string_view::npos ? std::string_view() : name.substr(dash + 1);
        // `known` is asked last, only for a well-formed id with the right tag; an empty function
        // counts as no.
        if (ValidOpenId(id) && Crypto::ConstantTimeEquals(Crypto::AsBytes(given), Crypto::AsBytes(Tag(key, id))) && known &&
            known(id)) {
            return Reply("200 OK", "image/png", Png(id));
        }
    }
    return Reply("404 Not Found", "text/plain", "no such avatar\n");
}

std::string StandinAvatars::Png(std::string_view openId) {
    // The colour of the id (FNV-1a): a bright face on a darker ground.
    std::uint32_t hash = 2166136261U;
    for (const char c : openId) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619U;
    // Each channel lies in 96 to 223, so the ground, a third of it, lies in 32 to 74.
    const std::array<std::uint8_t, 3> face{static_cast<std::uint8_t>(96 + (hash & 0x7FU)),
                                           static_cast<std::uint8_t>(96 + ((hash >> 8) & 0x7FU)),
                                           static_cast<std::uint8_t>(96 + ((hash >> 16) & 0x7FU))};
    std::string raw;
    raw.reserve(static_cast<std::size_t>(Pixels) * (Pixels * 4 + 1));
    for (int y = 0; y < Pixels; ++y) {
        raw.push_back('\0');  // no filter
        for (int x = 0; x < Pixels; ++x) {
            // With 64 pixels the head is a circle of radius 12 around (32, 24), and the shoulders
            // are one of radius 25 around (32, 64), cut off by the lower edge.
            const int dx = x - Pixels / 2;
            const int head = y - Pixels * 3 / 8;
            const int body = y - Pixels;
            const bool inside = dx * dx + head * head < (Pixels / 5) * (Pixels / 5) ||
                                dx * dx + body * body < (Pixels * 2 / 5) * (Pixels * 2 / 5);
            for (const auto channel : face) {
                raw.push_back(static_cast<char>(inside ? channel : channel / 3));
            }
            raw.push_back(static_cast<char>(0xFF));
        }
    }
    std::string png{"\x89PNG\r\n\x1a\n", 8};
    std::string header;
    BigEndian(header, Pixels);
    BigEndian(header, Pixels);
    header.append({'\x08', '\x06', '\0', '\0', '\0'});  // 8 bits, RGBA, deflate, no filter method, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", Zlib(raw));
    Chunk(png, "IEND", {});
    return png;
}

}  // namespace Quorvane::Pellowick::Online::Standin
