#include "core/foundation/text.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace Quorvane::Pellowick::Foundation::Text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

constexpr unsigned char Byte(std::string_view text, std::size_t index) noexcept {
    return static_cast<unsigned char>(text[index]);
}

constexpr bool IsContinuation(unsigned char b) noexcept {
    return (b & 0xC0) == 0x80;
}

constexpr std::size_t Utf16Units(const std::optional<char32_t>& c) noexcept {
    return c && *c >= 0x10000 ? 2 : 1;
}

// The bytes `a` and `b` share from their start, compared eight at a time: ids with long shared prefixes are the
// common keys of ordinal maps.
std::size_t CommonPrefixLength(std::string_view a, std::string_view b) noexcept {
    const std::size_t length = std::min(a.size(), b.size());
    std::size_t offset = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; offset + sizeof(std::uint64_t) <= length; offset += sizeof(std::uint64_t)) {
            std::uint64_t left = 0;
            std::uint64_t right = 0;
            std::memcpy(&left, a.data() + offset, sizeof left);
            std::memcpy(&right, b.data() + offset, sizeof right);
            if (left != right) {
                return offset + static_cast<std::size_t>(std::countr_zero(left ^ right)) / 8;
            }
        }
    }
    while (offset < length && a[offset] == b[offset]) {
        ++offset;
    }
    return offset;
}

// Sort key in UTF-16 code-unit order. Below U+D800 and from U+10000 on (whose
// high surrogates D800..DBFF come next) code-point order already matches;
// U+E000..U+FFFF move above U+10FFFF, and invalid bytes above all of them.
std::uint32_t NextSortKey(std::string_view text, std::size_t& offset) noexcept {
    const std::size_t start = offset;
    const auto c = DecodeNext(text, offset);
    if (!c) {
        return 0x200000u + Byte(text, start);
    }
    if (*c >= 0xE000 && *c <= 0xFFFF) {
        return *c + 0x110000u;
    }
    return *c;
}

// Start of the unit (code point or invalid byte) that contains byte `pos`.
// Every byte that is not a continuation byte starts a unit, because a
// well-formed sequence holds only continuation bytes after its lead.
std::size_t UnitStart(std::string_view text, std::size_t pos) noexcept {
    if (!IsContinuation(Byte(text, pos))) {
        return pos;
    }
    const std::size_t lowest = pos >= 3 ? pos - 3 : 0;
    for (std::size_t lead = pos; lead-- > lowest;) {
        if (!IsContinuation(Byte(text, lead))) {
            std::size_t end = lead;
            return DecodeNext(text, end) && end > pos ? lead : pos;
        }
    }
    return pos;  // a stray continuation byte
}

}  // namespace

std::optional<char32_t> DecodeNext(std::string_view text, std::size_t& offset) noexcept {
    if (offset >= text.size()) {
        return std::nullopt;
    }
    const unsigned char lead = Byte(text, offset);
    if (lead < 0x80) {
        ++offset;
        return lead;
    }

    // Allowed range of the second byte narrows for E0, ED, F0 and F4; this
    // is what rules out overlongs, surrogates and values above U+10FFFF.
    std::size_t length = 0;
    char32_t c = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        ++offset;
        return std::nullopt;
    }

    if (text.size() - offset < length) {
        ++offset;
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = Byte(text, offset + i);
        if (b < low || b > high) {
            ++offset;
            return std::nullopt;
        }
        c = (c << 6) | (b & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    offset += length;
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        c = kReplacement;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return;
    }
    const std::size_t length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    constexpr unsigned char kLeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
    char bytes[4];
    for (std::size_t i = length - 1; i > 0; --i) {
        bytes[i] = static_cast<char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    bytes[0] = static_cast<char>(kLeadMarks[length] | c);
    out.append(bytes, length);
}

bool IsValidUtf8(std::string_view text) noexcept {
    constexpr std::uint64_t HighBits = 0x8080808080808080ull;
    std::size_t offset = 0;
    while (offset < text.size()) {
        // Eight ASCII bytes at a time.
        std::uint64_t word = 0;
        if (text.size() - offset >= sizeof word) {
            std::memcpy(&word, text.data() + offset, sizeof word);
            if ((word & HighBits) == 0) {
                offset += sizeof word;
                continue;
            }
        }
        if (Byte(text, offset) < 0x80) {
            ++offset;
        } else if (!DecodeNext(text, offset)) {
            return false;
        }
    }
    return true;
}

bool IsNullOrWhiteSpace(std::string_view text) noexcept {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto c = DecodeNext(text, offset);
        if (!c || !IsWhiteSpace(*c)) {
            return false;
        }
    }
    return true;
}

std::string_view Trim(std::string_view text) noexcept {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        const auto c = DecodeNext(text, next);
        if (!c || !IsWhiteSpace(*c)) {
            break;
        }
        start = next;
    }
    // `start` is a unit boundary, so no unit found below can begin before it.
    std::size_t end = text.size();
    while (end > start) {
        const std::size_t last = UnitStart(text, end - 1);
        std::size_t next = last;
        const auto c = DecodeNext(text, next);
        if (!c || !IsWhiteSpace(*c)) {
            break;
        }
        end = last;
    }
    return text.substr(start, end - start);
}

std::size_t Utf16Length(std::string_view text) noexcept {
    std::size_t units = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        if (Byte(text, offset) < 0x80) {
            ++offset;
            ++units;
        } else {
            units += Utf16Units(DecodeNext(text, offset));
        }
    }
    return units;
}

int Utf16OrdinalCompare(std::string_view a, std::string_view b) noexcept {
    const std::size_t common = CommonPrefixLength(a, b);
    if (common == a.size() && common == b.size()) {
        return 0;
    }
    // Two ASCII bytes decide at once: neither continues a sequence, so the units before them are the same in
    // both, and each is its own sort key.
    if (common < a.size() && common < b.size() && Byte(a, common) < 0x80 && Byte(b, common) < 0x80) {
        return Byte(a, common) < Byte(b, common) ? -1 : 1;
    }
    // Resume at the last lead byte of the shared prefix: units before it are
    // identical in both and end there, so only the rest needs decoding.
    std::size_t offset = common;
    while (offset > 0) {
        --offset;
        if (!IsContinuation(Byte(a, offset))) {
            break;
        }
    }
    std::size_t offsetA = offset;
    std::size_t offsetB = offset;
    while (offsetA < a.size() && offsetB < b.size()) {
        const std::uint32_t keyA = NextSortKey(a, offsetA);
        const std::uint32_t keyB = NextSortKey(b, offsetB);
        if (keyA != keyB) {
            return keyA < keyB ? -1 : 1;
        }
    }
    if (offsetA < a.size()) {
        return 1;
    }
    return offsetB < b.size() ? -1 : 0;
}

std::string_view TruncateUtf16(std::string_view text, std::size_t maxUnits) noexcept {
    if (text.size() <= maxUnits) {
        return text;  // units never outnumber bytes
    }
    std::size_t units = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t next = offset;
        const std::size_t width = Utf16Units(DecodeNext(text, next));
        if (units + width > maxUnits) {
            break;
        }
        units += width;
        offset = next;
    }
    return text.substr(0, offset);
}

std::string_view TruncateUtf8Bytes(std::string_view text, std::size_t maxBytes) noexcept {
    if (text.size() <= maxBytes) {
        return text;
    }
    return text.substr(0, UnitStart(text, maxBytes));
}

}  // namespace Quorvane::Pellowick::Foundation::Text
