/*
 * Turns a room id into a shareable code and back. `Encode` picks the form: an id that
 * `RoomCodeParseCanonical` accepts is scrambled as one number, other ids byte by byte. `TryDecode`
 * strips white space, picks a branch by digits or first letter, and hands coded text to a helper
 * that undoes `Encode`'s steps in reverse order. Both helpers then encode their result again and
 * compare, so a near-miss spelling of a valid code is refused.
 */
#include "app/controller/lobby_room_code.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/crypto/base64.hpp"
#include "core/crypto/bytes.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::App::Controller {

namespace {

// The multiplicative inverse of an odd number modulo 2^32 (Newton's iteration doubles the correct bits each step).
constexpr std::uint32_t RoomCodeInverse(std::uint32_t odd) noexcept {
    std::uint32_t inverse = odd;  // correct to 3 bits for any odd number
    // The correct bits go 3, 6, 12, 24, 48, so the fourth step already covers all 32; unsigned
    // wrap-around supplies the modulus.
    for (int step = 0; step < 5; ++step) inverse *= 2u - odd * inverse;
    return inverse;
}

constexpr std::uint32_t NumericInverse = RoomCodeInverse(LobbyRoomCode::NumericMultiplier);
static_assert(LobbyRoomCode::NumericMultiplier % 2u == 1u, "the numeric multiplier must be odd");
static_assert(LobbyRoomCode::NumericMultiplier * NumericInverse == 1u);
static_assert(LobbyRoomCode::NumericFoldShift >= 16 && LobbyRoomCode::NumericFoldShift < 32,
              "the fold undoes itself only with a shift of at least half the word");

// Folding twice gives value ^ (value >> 34), and the second part is zero in 32 bits, so this one
// function both scrambles and unscrambles.
constexpr std::uint32_t RoomCodeFold(std::uint32_t value) noexcept {
    return value ^ (value >> LobbyRoomCode::NumericFoldShift);
}

// Position 0 gives 0xA7; position 1 gives 0x5D + 0xA7 = 0x104, cut to 0x04. The keys repeat after
// 256 positions.
constexpr std::uint8_t RoomCodeKey(std::size_t position) noexcept {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(position) * LobbyRoomCode::TextKeyMultiplier +
                                     LobbyRoomCode::TextKeyOffset);
}

std::optional<std::uint32_t> RoomCodeParseCanonical(std::string_view text) noexcept {
    // Ten digits are enough for 4294967295, and ten nines still fit the 64-bit sum, so the range
    // test after the loop sees the true value.
    if (text.empty() || text.size() > 10) return std::nullopt;
    if (text.size() > 1 && text.front() == '0') return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

bool RoomCodeAllDigits(std::string_view text) noexcept {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The text trimmed and without white space inside; code points are kept as they are.
std::string RoomCodeCompact(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        // Bytes that do not decode give no point and are copied unchanged, leaving the later steps
        // to judge them.
        const auto point = Foundation::Text::DecodeNext(text, offset);
        if (point && Foundation::Text::IsWhiteSpace(*point)) continue;
        compact.append(text.substr(start, offset - start));
    }
    return compact;
}

// Needs nine characters with "R" in front, as `TryDecode` ensures: positions 1 to 8 are read
// without a length check.
std::optional<std::string> RoomCodeDecodeNumeric(std::string upper) {
    std::array<std::uint32_t, 7> symbols{};
    std::uint32_t sum = 0;
    for (std::size_t index = 0; index < symbols.size(); ++index) {
        const auto at = LobbyRoomCode::Alphabet.find(upper[index + 1]);
        if (at == std::string_view::npos) return std::nullopt;
        symbols[index] = static_cast<std::uint32_t>(at);
        sum += symbols[index];
    }
    // The shifts below keep only 2 bits of the first symbol, so without this test a "4" there
    // would be read like a "0".
    if (symbols[0] > 3) return std::nullopt;
    if (upper[8] != LobbyRoomCode::Alphabet[sum % 32]) return std::nullopt;
    std::uint32_t scrambled = 0;
    for (const std::uint32_t symbol : symbols) scrambled = (scrambled << 5) | symbol;
    const std::uint32_t value = (RoomCodeFold(scrambled) - LobbyRoomCode::NumericAddend) * NumericInverse;
    std::string roomId = std::to_string(value);
    if (LobbyRoomCode::Encode(roomId) != upper) return std::nullopt;
    return roomId;
}

std::optional<std::string> RoomCodeDecodeText(const std::string& text) {
    std::string base64 = text.substr(1);
    for (char& c : base64) {
        if (c == '-') {
            c = '+';
        } else if (c == '_') {
            c = '/';
        }
    }
    while (base64.size() % 4 != 0) base64.push_back('=');
    auto bytes = Crypto::TryBase64Decode(base64);
    if (!bytes) return std::nullopt;
    std::reverse(bytes->begin(), bytes->end());
    std::string roomId(bytes->size(), '\0');
    for (std::size_t index = 0; index < bytes->size(); ++index) {
        roomId[index] = static_cast<char>((*bytes)[index] ^ RoomCodeKey(index));
    }
    if (!Foundation::Text::IsValidUtf8(roomId)) return std::nullopt;
    const std::size_t length = Foundation::Text::Utf16Length(roomId);
    if (length < 1 || length > LobbyRoomCode::MaxRoomIdLength) return std::nullopt;
    // Stops other spellings of an id: a text code holding "4000" fails here, because `Encode`
    // gives that id an "R" code.
    if (LobbyRoomCode::Encode(roomId) != text) return std::nullopt;
    return roomId;
}

}  // namespace

bool LobbyRoomCode::IsCanonicalNumericId(std::string_view roomId) noexcept {
    return RoomCodeParseCanonical(roomId).has_value();
}

std::string LobbyRoomCode::Encode(std::string_view roomId) {
    if (roomId.empty()) return {};
    if (const auto number = RoomCodeParseCanonical(roomId)) {
        // For "0" the map gives 0x7F4A7C15 and the fold 0x7F4A43B0. Its symbols are 1, 31, 20, 20,
        // 16, 29 and 16, written "1ZMMGXG"; they add up to 133, and 133 modulo 32 is 5, so the
        // code is "R1ZMMGXG5".
        const std::uint32_t scrambled = RoomCodeFold(*number * NumericMultiplier + NumericAddend);
        std::string code(NumericCodeLength, 'R');
        std::uint32_t sum = 0;
        for (std::size_t index = 0; index < 7; ++index) {
            const unsigned shift = static_cast<unsigned>(5 * (6 - index));
            const std::uint32_t symbol = (scrambled >> shift) & (index == 0 ? 0x3u : 0x1Fu);
            sum += symbol;
            code[index + 1] = Alphabet[symbol];
        }
        code[8] = Alphabet[sum % 32];
        return code;
    }
    Crypto::Bytes bytes(roomId.size());
    for (std::size_t index = 0; index < roomId.size(); ++index) {
        // The key belongs to the byte's place before the reversal, so decoding must reverse first.
        // "a" (0x61) becomes 0xC6, and its code is "Zxg".
        bytes[index] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(roomId[index]) ^ RoomCodeKey(index));
    }
    std::reverse(bytes.begin(), bytes.end());
    std::string code = "Z" + Crypto::Base64Encode(bytes);
    while (code.back() == '=') code.pop_back();
    for (char& c : code) {
        if (c == '+') {
            c = '-';
        } else if (c == '/') {
            c = '_';
        }
    }
    return code;
}

bool LobbyRoomCode::TryDecode(std::string_view text, std::string& roomId) {
    // Cleared before the text is read, so `text` must not be a view into `roomId`.
    roomId.clear();
    if (Foundation::Text::IsNullOrWhiteSpace(text)) return false;
    const std::string compact = RoomCodeCompact(text);
    // Ample for real codes: 128 UTF-16 units take at most 384 UTF-8 bytes, which make 512 Base64
    // characters and the "Z".
    if (Foundation::Text::Utf16Length(compact) > MaxCodeLength) return false;
    std::optional<std::string> decoded;
    if (RoomCodeAllDigits(compact)) {
        if (compact.size() <= MaxRoomIdLength) decoded = compact;
    } else if (compact.size() == NumericCodeLength && (compact.front() == 'R' || compact.front() == 'r')) {
        std::string upper = compact;
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        decoded = RoomCodeDecodeNumeric(std::move(upper));
    } else if (compact.front() == 'Z') {
        decoded = RoomCodeDecodeText(compact);
    }
    if (!decoded) return false;
    roomId = std::move(*decoded);
    return true;
}

}  // namespace Quorvane::Pellowick::App::Controller
