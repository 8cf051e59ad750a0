// Room codes: both forms round trip, the forms are chosen by the id's shape, and every damaged or foreign text is
// refused without raising.

#include "app/controller/lobby_room_code.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/crypto/base64.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

// Folds both results into one string for easy comparison. The "stale" start value shows that a
// refusal really empties the output.
std::string Decoded(const std::string& text) {
    std::string roomId = "stale";
    if (!LobbyRoomCode::TryDecode(text, roomId)) {
        EXPECT_TRUE(roomId.empty()) << text;
        return "(refused)";
    }
    return roomId;
}

// Puts white space before, between and after the characters: "R1" becomes " R 1 ", then a tab.
std::string Spaced(const std::string& code) {
    std::string spaced = " ";
    for (const char c : code) {
        spaced += c;
        spaced += ' ';
    }
    return spaced + "\t";
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// A text code made by hand for bytes the encoder would never write (a numeric id, invalid UTF-8).
std::string HandMadeTextCode(const std::string& bytes) {
    Crypto::Bytes scrambled(bytes.size());
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // Repeats the key formula instead of calling `Encode`, which would turn "4000" into an "R"
        // code and so could not produce the refused input.
        const auto key = static_cast<std::uint8_t>(static_cast<std::uint8_t>(index) * LobbyRoomCode::TextKeyMultiplier +
                                                   LobbyRoomCode::TextKeyOffset);
        scrambled[index] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(bytes[index]) ^ key);
    }
    std::reverse(scrambled.begin(), scrambled.end());
    std::string code = "Z" + Crypto::Base64Encode(scrambled);
    code.erase(std::remove(code.begin(), code.end(), '='), code.end());
    std::replace(code.begin(), code.end(), '+', '-');
    std::replace(code.begin(), code.end(), '/', '_');
    return code;
}

TEST(LobbyRoomCodeTest, NumericIdsGiveCheckedNineSymbolCodesInAnyCaseAndSpacing) {
    // Takes in both ends of the 32-bit range and 2147483648, the first value with the top bit set.
    for (const std::string id :
         {"0", "1", "2", "7", "4000", "65535", "123456789", "2147483648", "4294967294", "4294967295"}) {
        const std::string code = LobbyRoomCode::Encode(id);
        ASSERT_EQ(code.size(), LobbyRoomCode::NumericCodeLength) << id;
        EXPECT_EQ(code.front(), 'R') << id;
        std::uint32_t sum = 0;
        for (std::size_t index = 1; index <= 7; ++index) {
            const auto value = LobbyRoomCode::Alphabet.find(code[index]);
            ASSERT_NE(value, std::string_view::npos) << code;
            if (index == 1) {
                EXPECT_LE(value, 3u) << code;
            }
            sum += static_cast<std::uint32_t>(value);
        }
        EXPECT_EQ(code[8], LobbyRoomCode::Alphabet[sum % 32]) << code;
        EXPECT_EQ(Decoded(code), id);
        EXPECT_EQ(Decoded(Lower(code)), id);
        EXPECT_EQ(Decoded(Spaced(code)), id);
    }
    // Neighbouring rooms do not get neighbouring codes.
    const std::string one = LobbyRoomCode::Encode("1");
    const std::string two = LobbyRoomCode::Encode("2");
    int differing = 0;
    // Compares the data symbols alone; the check symbol would differ on its own account and blur
    // the count.
    for (std::size_t index = 1; index <= 7; ++index) differing += one[index] != two[index] ? 1 : 0;
    EXPECT_GT(differing, 1);
}

TEST(LobbyRoomCodeTest, CodesStayTheSameForEveryBuildThatSharesRooms) {
    struct Case {
        std::string RoomId;
        std::string Code;
    };
    // Literal codes catch a change that `Encode` and `TryDecode` share, which a round trip cannot
    // see. In the last row the final "7" (0x37) meets key 0xA6 at position 11 and gives 0x91;
    // reversal puts that byte first, so "k" follows the "Z".
    const std::vector<Case> cases = {
        {"0", "R1ZMMGXG5"},
        {"4000", "R3QXH7YS6"},
        {"4294967295", "R19BGB9WN"},
        {"room-alpha_7", "ZkRaN50K5GTbTDmvV"},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(LobbyRoomCode::Encode(row.RoomId), row.Code) << row.RoomId;
        EXPECT_EQ(Decoded(row.Code), row.RoomId) << row.Code;
    }
}

TEST(LobbyRoomCodeTest, OtherIdsGiveTextCodesThatRoundTrip) {
    // The first four are digits but not canonical 32-bit numbers: leading zeros, one past the
    // maximum, and eleven digits. The 128-character id sits exactly on the length limit, and the
    // space in "a b" survives because it is encoded, not typed.
    const std::vector<std::string> ids = {"0123",         "00",         "4294967296", "99999999999",        "-5",
                                          "room-alpha_7", "房间/七+八", "a b",        std::string(128, 'x')};
    for (const std::string& id : ids) {
        const std::string code = LobbyRoomCode::Encode(id);
        ASSERT_FALSE(code.empty()) << id;
        EXPECT_EQ(code.front(), 'Z') << id;
        EXPECT_EQ(code.find_first_of("+/="), std::string::npos) << code;
        EXPECT_EQ(Decoded(code), id) << code;
    }
    EXPECT_EQ(LobbyRoomCode::Encode(""), "");
    EXPECT_EQ(Decoded(""), "(refused)");
}

TEST(LobbyRoomCodeTest, BareIdsAndRefusals) {
    // The code is "R3QXH7YS6": its data symbols add up to 134, and 134 modulo 32 is 6.
    const std::string code = LobbyRoomCode::Encode("4000");
    std::string wrongCheck = code;
    wrongCheck[8] = wrongCheck[8] == '0' ? '1' : '0';
    std::string wideFirst = code;
    // Turns the leading 3 into 4, which needs a third bit; the range test refuses it before the
    // sum is compared.
    wideFirst[1] = '4';
    std::string foreignSymbol = code;
    // "U" is not in the alphabet, so the symbol lookup itself fails.
    foreignSymbol[4] = 'U';

    struct Case {
        std::string Text;
        std::string Expected;
    };
    // The rows reach different refusals. "R12345678" has valid symbols, but they add up to 28,
    // which calls for "W" and not "8". The extra "=" after the "room-alpha" code completes valid
    // padding, so only the comparison with a fresh `Encode` can turn it down. The 1100 letters
    // exceed the code length limit before any decoding.
    const std::vector<Case> cases = {
        {"4000", "4000"},
        {"  0123 ", "0123"},
        {"12 34", "1234"},
        {std::string(128, '9'), std::string(128, '9')},
        {std::string(129, '9'), "(refused)"},
        {"   ", "(refused)"},
        {wrongCheck, "(refused)"},
        {wideFirst, "(refused)"},
        {foreignSymbol, "(refused)"},
        {"R12345678", "(refused)"},
        {code.substr(0, 8), "(refused)"},
        {code + "0", "(refused)"},
        {"r" + code.substr(1, 7) + "!", "(refused)"},
        {"z" + LobbyRoomCode::Encode("room-alpha").substr(1), "(refused)"},
        {HandMadeTextCode("4000"), "(refused)"},
        {HandMadeTextCode("\xff\xfe"), "(refused)"},
        {HandMadeTextCode(std::string(129, 'x')), "(refused)"},
        {"Z", "(refused)"},
        {"Z!!!!", "(refused)"},
        {"ZQ", "(refused)"},
        {LobbyRoomCode::Encode("room-alpha") + "=", "(refused)"},
        {"Z" + std::string(1100, 'A'), "(refused)"},
        {"room-alpha", "(refused)"},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(Decoded(row.Text), row.Expected) << row.Text.substr(0, 40);
    }

    // Any one changed data symbol breaks the check.
    for (std::size_t index = 1; index <= 7; ++index) {
        for (const char symbol : LobbyRoomCode::Alphabet) {
            std::string changed = code;
            if (changed[index] == symbol) continue;
            changed[index] = symbol;
            EXPECT_EQ(Decoded(changed), "(refused)") << changed;
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
