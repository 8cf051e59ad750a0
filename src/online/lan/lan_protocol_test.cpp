/*
 * Pins down the LAN protocol's text forms and rules without opening a socket. The tests go from
 * address parsing through packet encoding and decoding to the checks that host and guest run on
 * players, rooms and packets. Room and Member build the records, and their defaults describe a
 * correct room, so a test spells out what it wants to be different. Refusals are compared by their
 * exact text, which makes those texts part of what these tests hold fixed.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/foundation/errors.hpp"
#include "online/lan/lan_address.hpp"
#include "online/lan/lan_packet.hpp"
#include "online/lan/lan_rules.hpp"

namespace Quorvane::Pellowick::Networking::Lan {
namespace {

using ZadEzi::ZadEziPlayerInfo;
using ZadEzi::ZadEziRoomInfo;

// 32 hex digits with small and capital letters, so the address tests cover both cases.
const std::string RoomId = "0123456789abcdef0123456789ABCDEF";

// The owner is not added to players, which lets a test build a room whose owner is missing from
// its own list.
ZadEziRoomInfo Room(std::vector<ZadEziPlayerInfo> players, std::string owner = "host", std::int32_t capacity = 4) {
    return ZadEziRoomInfo(RoomId, std::move(owner), "store", "Shop", 0, "", capacity, std::move(players), "");
}

ZadEziPlayerInfo Member(std::string id) { return ZadEziPlayerInfo{std::move(id), true, 0, ""}; }

TEST(LanAddress, AcceptedForms) {
    // The blanks around the address are dropped. Ipv4 holds the first octet in the highest byte:
    // 192 is C0, 168 is A8, 1 is 01 and 20 is 14, together 0xC0A80114.
    auto plain = ParseLanAddress("  192.168.1.20 ");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Host, "192.168.1.20");
    EXPECT_EQ(plain->Ipv4, 0xC0A80114u);
    EXPECT_EQ(plain->Port, DefaultPort);
    EXPECT_EQ(plain->RoomId, "");

    auto full = ParseLanAddress("192.168.1.20:50000/" + RoomId);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->Port, 50000);
    EXPECT_EQ(full->RoomId, RoomId);
    // The outermost accepted values: first octets 223 and 1, ports 65535 and 1.
    EXPECT_TRUE(ParseLanAddress("223.255.255.1:65535"));
    EXPECT_TRUE(ParseLanAddress("1.0.0.0:1"));
}

TEST(LanAddress, RefusedForms) {
    // Many entries sit just past a bound: first octet 0 or 224, octet 256, port 0, and a room id
    // of 31 or 33 digits. Others break the form, with an octet too few or too many, an empty port,
    // a second colon or slash, or a letter g among the hex digits.
    for (const std::string& text : std::vector<std::string>{"",
                                                            "   ",
                                                            "0.0.0.0",
                                                            "224.0.0.1",
                                                            "255.255.255.255",
                                                            "10.0.0",
                                                            "10.0.0.1.2",
                                                            "10.0.0.256",
                                                            "10..0.1",
                                                            "10.0.0.1:0",
                                                            "10.0.0.1:70000",
                                                            "10.0.0.1:",
                                                            "10.0.0.1:-1",
                                                            "10.0.0.1:1:2",
                                                            "10.0.0.1//" + RoomId,
                                                            "10.0.0.1/" + RoomId + "/x",
                                                            "10.0.0.1/" + RoomId.substr(1),
                                                            "10.0.0.1/" + RoomId + "0",
                                                            "10.0.0.1/",
                                                            "10.0.0.1/0123456789abcdef0123456789abcdeg",
                                                            "host.local",
                                                            "+1.2.3.4",
                                                            std::string(161, '1')}) {
        EXPECT_FALSE(ParseLanAddress(text)) << text;
    }
}

TEST(LanPacket, WritesTenMembersInOrderWithNulls) {
    auto packet = LanPacket::OfKind(Kinds::Ping);
    // The whole text is compared, so a changed member order, or a null left out instead of
    // written, fails here.
    EXPECT_EQ(EncodePacket(packet),
              R"({"Version":1,"Product":"qorv.pellowick.lan","Kind":"ping","Nonce":null,"Compatibility":null,)"
              R"("ExpectedRoom":null,"Message":null,"Status":0,"Player":null,"Room":null})");
}

TEST(LanPacket, RoundTripsEveryMember) {
    auto packet = LanPacket::OfKind(Kinds::Welcome);
    packet.Nonce = "n";
    packet.Compatibility = "[\"64\"]";
    // An empty text must come back as an empty text and not as no value; the check below would
    // fail for nullopt.
    packet.ExpectedRoom = "";
    packet.Message = "数据";
    packet.Status = 1;
    packet.Player = ZadEziPlayerInfo{"guest", true, 1, "{}"};
    packet.Room = Room({Member("host"), Member("guest")});
    auto read = DecodePacket(EncodePacket(packet));
    EXPECT_EQ(read.Kind, "welcome");
    EXPECT_TRUE(read.IsCompatibleProtocol());
    EXPECT_EQ(read.Nonce, "n");
    EXPECT_EQ(read.ExpectedRoom, "");
    EXPECT_EQ(read.Message, "数据");
    EXPECT_EQ(read.Status, 1);
    EXPECT_EQ(read.Player, packet.Player);
    ASSERT_TRUE(read.Room);
    EXPECT_EQ(read.Room->Players().size(), 2u);
}

TEST(LanPacket, ReadsMembersInAnyOrderAndMissingAsNull) {
    auto read = DecodePacket(R"({"Kind":"data","Message":"m"})");
    // The packet names no version, and the struct's default 1 must not stand in for it.
    EXPECT_EQ(read.Version, 0);
    EXPECT_FALSE(read.IsCompatibleProtocol());
    EXPECT_EQ(read.Message, "m");
    EXPECT_FALSE(read.Player);
}

TEST(LanPacket, MalformedInputIsRefusedWithItsText) {
    std::string deep;
    // Sixteen objects inside one another, with the number 1 in the innermost, reach exactly
    // MaxPacketDepth and are read; the unknown member "a" is ignored. The case below that wraps
    // this text once more has depth 17 and is refused.
    for (int i = 0; i < 16; ++i) {
        deep += "{\"a\":";
    }
    deep += "1" + std::string(16, '}');
    EXPECT_NO_THROW(DecodePacket(deep));
    struct Case {
        std::string Bytes;
        std::string Text;
    };
    // The two encoding cases are a lead byte without its continuation byte and a surrogate written
    // as UTF-8. Valid JSON that is not an object counts as empty, while broken JSON and wrong
    // member types share the general text.
    const Case cases[] = {
        {"{\"Kind\":\"\xC3\x28\"}", "Invalid LAN packet encoding."},
        {"{\"Kind\":\"\xED\xA0\x80\"}", "Invalid LAN packet encoding."},
        {"{\"a\":" + deep + "}", "LAN packet too deep."},
        {"", "Empty LAN packet."},
        {"[1,2]", "Empty LAN packet."},
        {"\"text\"", "Empty LAN packet."},
        {"null", "Empty LAN packet."},
        {"{\"Kind\":", "Invalid LAN packet."},
        {"{\"Kind\":3}", "Invalid LAN packet."},
        {"{\"Status\":1.5}", "Invalid LAN packet."},
        {"{\"Status\":4294967296}", "Invalid LAN packet."},
        {"{\"Player\":[]}", "Invalid LAN packet."},
        {"{\"Room\":{\"Players\":7}}", "Invalid LAN packet."},
    };
    for (const auto& c : cases) {
        try {
            DecodePacket(c.Bytes);
            // Reached when DecodePacket returns normally; without it a wrongly accepted text would
            // go unnoticed.
            ADD_FAILURE() << c.Bytes;
        } catch (const Foundation::InvalidDataError& error) {
            EXPECT_EQ(error.Message(), c.Text) << c.Bytes;
        }
    }
}

TEST(LanRules, ValidPlayersAndRooms) {
    // The largest accepted player: an id of 128 bytes, status 1 and 2048 bytes of properties. The
    // lines below go one past each of these bounds, and also below status 0.
    EXPECT_TRUE(IsValidLanPlayer({std::string(128, 'p'), true, 1, std::string(2048, 'x')}));
    EXPECT_FALSE(IsValidLanPlayer({std::string(129, 'p'), true, 0, ""}));
    EXPECT_FALSE(IsValidLanPlayer({"  ", true, 0, ""}));
    EXPECT_FALSE(IsValidLanPlayer({"p", true, 2, ""}));
    EXPECT_FALSE(IsValidLanPlayer({"p", true, -1, ""}));
    EXPECT_FALSE(IsValidLanPlayer({"p", true, 0, std::string(2049, 'x')}));

    EXPECT_TRUE(IsValidLanRoom(Room({Member("host"), Member("a"), Member("b"), Member("c")})));
    EXPECT_FALSE(IsValidLanRoom(std::nullopt));
    // Five players fit this room's own capacity of 5, so the refusal comes from the LAN limit of
    // four; the next line has three players in a room for two.
    EXPECT_FALSE(IsValidLanRoom(Room({Member("host"), Member("a"), Member("b"), Member("c"), Member("d")}, "host", 5)));
    EXPECT_FALSE(IsValidLanRoom(Room({Member("host"), Member("a"), Member("b")}, "host", 2)));
    EXPECT_FALSE(IsValidLanRoom(Room({}, "host")));
    EXPECT_FALSE(IsValidLanRoom(Room({Member("host"), Member("host")})));
    // The owner "host" is not among the players.
    EXPECT_FALSE(IsValidLanRoom(Room({Member("a")}, "host")));
    EXPECT_FALSE(IsValidLanRoom(Room({Member("host"), Member(std::string(129, 'x'))})));
    EXPECT_FALSE(
        IsValidLanRoom(ZadEziRoomInfo(RoomId.substr(1), "host", "t", "n", 0, "", 4, std::vector{Member("host")}, "")));
}

TEST(LanRules, HelloRefusalsComeInOrder) {
    // "kicked" stands in both sets and must be answered with Removed, which shows that removal is
    // looked at before membership.
    const std::set<std::string, std::less<>> removed{"kicked"};
    const std::set<std::string, std::less<>> departing{"left", "kicked"};
    auto full = Room({Member("host"), Member("a"), Member("b"), Member("c")});
    auto open = Room({Member("host"), Member("a")});
    // The defaults make an acceptable hello for the "v1" host, and an empty expected room means
    // that any room will do.
    auto hello = [](std::string id, std::int32_t status = 0, std::string compat = "v1", std::string expected = "") {
        auto packet = LanPacket::OfKind(Kinds::Hello);
        packet.Compatibility = std::move(compat);
        packet.ExpectedRoom = std::move(expected);
        packet.Player = ZadEziPlayerInfo{std::move(id), true, status, ""};
        return packet;
    };
    auto notHello = hello("new");
    notHello.Kind = "data";
    auto noPlayer = hello("new");
    noPlayer.Player.reset();
    struct Case {
        LanPacket Packet;
        const ZadEziRoomInfo* Room;
        std::optional<std::string_view> Text;
    };
    // Several cases carry more than one fault, and the expected text belongs to the one checked
    // first. The third has a bad status, another compatibility, a wrong room and a full room, yet
    // only the player is reported. The later cases take away one fault after another until the
    // last is accepted with no text.
    const Case cases[] = {
        {notHello, &open, Texts::InvalidPlayer},
        {noPlayer, &open, Texts::InvalidPlayer},
        {hello("new", 2, "other", "x"), &full, Texts::InvalidPlayer},
        {hello(std::string(129, 'p'), 0, "other"), &full, Texts::InvalidPlayer},
        {hello("new", 0, "v2", "x"), &full, Texts::VersionMismatch},
        {hello("kicked", 0, "v1", "ffffffffffffffffffffffffffffffff"), &full, Texts::RoomEnded},
        {hello("kicked", 0, "v1", RoomId), &full, Texts::Removed},
        {hello("a", 0, "v1"), &full, Texts::AlreadyMember},
        {hello("left", 0, "v1"), &open, Texts::AlreadyMember},  // its seat is not free before its removal
        {hello("new", 0, "v1"), &full, Texts::RoomFull},
        {hello("new", 1, "v1", RoomId), &open, std::nullopt},
    };
    for (const auto& c : cases) {
        // The cases share one compatibility and both sets; the room alone changes. A packet
        // without a player prints an empty id on failure.
        EXPECT_EQ(CheckHello(c.Packet, LanHostRoomView{*c.Room, "v1", removed, &departing}), c.Text)
            << c.Packet.Player.value_or(ZadEziPlayerInfo{}).PlayerId;
    }
}

TEST(LanRules, GuestChecksOfWelcomeRosterAndReject) {
    auto welcome = LanPacket::OfKind(Kinds::Welcome);
    welcome.Compatibility = "v1";
    welcome.Room = Room({Member("host"), Member("me")});
    EXPECT_TRUE(IsAcceptableWelcome(welcome, "v1", "me"));
    EXPECT_FALSE(IsAcceptableWelcome(welcome, "v2", "me"));
    EXPECT_FALSE(IsAcceptableWelcome(welcome, "v1", "other"));
    // "host" is a member of this room, but a guest must not be welcomed under the owner's id.
    EXPECT_FALSE(IsAcceptableWelcome(welcome, "v1", "host"));
    auto roster = LanPacket::OfKind(Kinds::Roster);
    // The list has shrunk to the host alone and is still accepted, since the owner is the same as
    // in the welcome.
    roster.Room = Room({Member("host")});
    EXPECT_TRUE(IsAcceptableRoster(roster, *welcome.Room));
    // A roster may change the members but not the owner, here from "host" to "me".
    roster.Room = Room({Member("me")}, "me");
    EXPECT_FALSE(IsAcceptableRoster(roster, *welcome.Room));

    EXPECT_EQ(GuestRejectionText(std::string(Texts::RoomFull)), Texts::RoomFull);
    EXPECT_EQ(GuestRejectionText(std::string(Texts::Removed)), Texts::Removed);
    // A text outside the known ones is replaced, so a host cannot put words of its own in front of
    // the guest.
    EXPECT_EQ(GuestRejectionText(std::string("go away")), Texts::HostRefused);
    EXPECT_EQ(GuestRejectionText(std::nullopt), Texts::HostRefused);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Lan
