/*
 * Checks which ids the entity, stable and session validators accept. One table sends each id
 * through both the entity and the stable check, with its own expected answer for each, because the
 * two part ways on empty and blank text. Session ids get a shorter test of the empty case, the
 * length limit and a control character.
 */
#include "core/protocol/ephemeral_batch_protocol.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "core/protocol/wire_protocol.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

using Multiplayer::Core::NetworkIdentityRules;

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Three-byte and four-byte characters show that the limit counts bytes, not characters: 42 of the
// first make 126 bytes and pass, 43 make 129 and fail, while 32 of the second land exactly on 128.
const std::string kCjk = "\xE4\xB8\xAD";        // U+4E2D, 3 bytes
const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16

TEST(WireIdRules, EntityAndStableIdTable) {
    struct Case {
        const char* Name;
        std::string Id;
        bool Entity;
        bool Stable;
    };
    // The U+0000 row passes its length of 3, since a plain literal would end at the zero byte and
    // leave just "a". The U+00A0 literal is split because "b" is a hex digit and would otherwise
    // join the escape. In the last row the bytes after the space are U+3000, so blank text is not
    // limited to ASCII spaces.
    const Case cases[] = {
        {"128 ASCII bytes", std::string(128, 'a'), true, true},
        {"129 ASCII bytes", std::string(129, 'a'), false, false},
        {"42 CJK characters, 126 bytes", Repeat(kCjk, 42), true, true},
        {"43 CJK characters, 129 bytes", Repeat(kCjk, 43), false, false},
        {"emoji", "box-" + kEmoji, true, true},
        {"32 emoji, 128 bytes", Repeat(kEmoji, 32), true, true},
        {"letters digits dots dashes spaces", "Shelf 3.row-2", true, true},
        {"surrounding white space", " a ", true, true},
        {"U+0000", std::string("a\0b", 3), false, false},
        {"U+001F", "a\x1F", false, false},
        {"tab", "a\tb", false, false},
        {"U+007F", "a\x7F", false, false},
        {"U+0080", "a\xC2\x80", false, false},
        {"U+0085", "a\xC2\x85", false, false},
        {"U+009F", "a\xC2\x9F", false, false},
        {"U+00A0 passes",
         "a\xC2\xA0"
         "b",
         true, true},
        {"double quote", "a\"b", false, false},
        {"backslash", "a\\b", false, false},
        {"U+2028", "a\xE2\x80\xA8", false, false},
        {"U+2029", "a\xE2\x80\xA9", false, false},
        {"encoded lone high surrogate", "a\xED\xA0\x80", false, false},
        {"encoded lone low surrogate", "a\xED\xB0\x80", false, false},
        {"truncated sequence", "a\xF0\x9F\x98", false, false},
        {"overlong slash", "a\xC0\xAF", false, false},
        {"empty", "", true, false},
        {"white space only", " \xE3\x80\x80", true, false},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed name tells which row
    // failed.
    for (const auto& c : cases) {
        EXPECT_EQ(EphemeralBatchProtocol::IsValidEntityId(c.Id), c.Entity) << c.Name;
        EXPECT_EQ(NetworkIdentityRules::IsValidStableId(c.Id), c.Stable) << c.Name;
    }
}

TEST(WireIdRules, SessionIdsFollowTheEntityIdRule) {
    // Empty text must pass, as an envelope has no session id before a session is bound.
    EXPECT_TRUE(WireProtocol::IsValidSessionId(""));
    EXPECT_TRUE(WireProtocol::IsValidSessionId(std::string(128, 's')));
    EXPECT_FALSE(WireProtocol::IsValidSessionId(std::string(129, 's')));
    EXPECT_FALSE(WireProtocol::IsValidSessionId("room\n1"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Protocol
