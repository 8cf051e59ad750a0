/*
 * Checks discovery without opening a socket, by handing encoded packets straight from one function
 * to the next and passing addresses and times as plain arguments. The interface tests compare
 * whole results over small invented lists. The search tests obtain most listings from
 * AnswerDiscover itself, so they cover the host's encoding and the collector's checks together.
 * Listings the host could not produce are built by hand.
 */
#include "online/lan/lan_discovery.hpp"

#include <gtest/gtest.h>

#include <string>

#include "online/lan/lan_address.hpp"
#include "online/lan/lan_rules.hpp"

namespace Quorvane::Pellowick::Networking::Lan {
namespace {

using ZadEzi::ZadEziPlayerInfo;
using ZadEzi::ZadEziRoomInfo;

// Exactly 32 characters, the only length AnswerDiscover accepts; the tests below cut or extend it
// to get a refusal.
const std::string Nonce = "00112233445566778899aabbccddeeff";
const std::string RoomIdA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

// Dereferences the parse result unchecked, so pass only well-formed dotted addresses.
std::uint32_t Ip(const char* text) { return *ParseDottedIpv4(text); }

// The type defaults to Other, which leaves the interface name to decide the priority unless a test
// sets a type. The braces fill the struct by position, so reordering its fields would break this
// helper.
LanInterfaceAddress Entry(std::string name, const char* address, const char* mask,
                          LanInterfaceType type = LanInterfaceType::Other, bool up = true) {
    return {std::move(name), type, up, true, Ip(address), Ip(mask)};
}

// Both player ids contain "secret" and the last argument contains "2026", so a test can search the
// answer's raw bytes for anything that leaked. The status is 0, which lets a started game show up
// as a change.
ZadEziRoomInfo HostRoom(std::string id = RoomIdA, std::string name = "Shop", std::string type = "store") {
    return ZadEziRoomInfo(std::move(id), "host-secret-id", std::move(type), std::move(name), 0, "{\"p\":1}", 4,
                          std::vector{ZadEziPlayerInfo{"host-secret-id", true, 1, "{\"host\":1}"},
                                      ZadEziPlayerInfo{"guest-secret-id", true, 0, ""}},
                          "2026-01-01");
}

TEST(LanDiscovery, BestLocalAddressOverInterfaces) {
    using T = LanInterfaceType;
    struct Case {
        std::vector<LanInterfaceAddress> Interfaces;
        std::string Best;
    };
    // In the third case the scores are 10, 20 and 30, so wlan0 wins although it comes last. The
    // two Wi-Fi entries tie at 30 and the first is kept. In the last case each entry falls to a
    // refusal: name prefix (with TAP2 checking the lower-casing), tunnel type, link-local address,
    // full mask, multicast address, and finally an interface that is down.
    const Case cases[] = {
        {{}, "127.0.0.1"},
        {{Entry("lo", "127.0.0.1", "255.0.0.0", T::Loopback)}, "127.0.0.1"},
        {{Entry("docker0", "172.17.0.1", "255.255.0.0"), Entry("eth0", "10.0.0.5", "255.255.255.0"),
          Entry("wlan0", "192.168.1.7", "255.255.255.0")},
         "192.168.1.7"},
        {{Entry("enp3s0", "10.0.0.5", "255.255.255.0"), Entry("br0", "172.17.0.1", "255.255.0.0")}, "10.0.0.5"},
        {{Entry("x", "10.0.0.1", "255.255.255.0", T::Wifi), Entry("y", "10.0.0.2", "255.255.255.0", T::Wifi)},
         "10.0.0.1"},
        {{Entry("tun0", "10.8.0.1", "255.255.255.0"), Entry("ppp0", "10.9.0.1", "255.255.255.0"),
          Entry("rmnet0", "10.10.0.1", "255.255.255.0"), Entry("veth1", "10.11.0.1", "255.255.255.0"),
          Entry("TAP2", "10.12.0.1", "255.255.255.0"), Entry("vgate0", "10.13.0.1", "255.255.255.0"),
          Entry("wg", "10.14.0.1", "255.255.255.0", T::Tunnel), Entry("eth1", "169.254.3.4", "255.255.0.0"),
          Entry("eth2", "10.15.0.1", "255.255.255.255"), Entry("eth3", "224.0.0.9", "255.255.255.0"),
          Entry("wlan1", "192.168.5.5", "255.255.255.0", T::Wifi, false)},
         "127.0.0.1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BestLocalAddress(c.Interfaces), c.Best);
    }
    EXPECT_EQ(BestLocalAddress(std::nullopt), "127.0.0.1");
}

TEST(LanDiscovery, BroadcastTargetsAreDerivedFromUpInterfaces) {
    EXPECT_EQ(DiscoveryBroadcastTargets(std::nullopt), std::vector{GlobalBroadcast});
    const std::vector interfaces{
        Entry("lo", "127.0.0.1", "255.0.0.0", LanInterfaceType::Loopback),
        Entry("eth0", "192.168.1.7", "255.255.255.0"),
        Entry("eth1", "192.168.1.9", "255.255.255.0"),
        Entry("eth2", "10.1.2.3", "255.255.0.0"),
        Entry("eth3", "10.9.9.9", "255.0.0.0", LanInterfaceType::Ethernet, false),
    };
    EXPECT_EQ(DiscoveryBroadcastTargets(interfaces),
              (std::vector{GlobalBroadcast, Ip("192.168.1.255"), Ip("10.1.255.255")}));
}

TEST(LanDiscovery, AnswerCarriesCountsButNoMemberIds) {
    const auto discover = EncodePacket(MakeDiscover(Nonce));
    const auto answer = AnswerDiscover(discover, "v1", HostRoom(), true);
    ASSERT_TRUE(answer);
    // Searching the encoded bytes, not the decoded fields, also catches an id that ends up in an
    // unexpected place.
    EXPECT_EQ(answer->find("secret"), std::string::npos);
    EXPECT_EQ(answer->find("2026"), std::string::npos);
    const auto listing = DecodePacket(*answer);
    EXPECT_EQ(listing.Kind, Kinds::Listing);
    EXPECT_EQ(listing.Nonce, Nonce);
    EXPECT_EQ(listing.Compatibility, "v1");
    ASSERT_TRUE(IsValidLanRoom(listing.Room));
    // HostRoom has status 0, so the 1 can only come from the gameStarted argument.
    EXPECT_EQ(listing.Room->Status(), 1);
    EXPECT_EQ(listing.Room->Players().size(), 2u);
    EXPECT_EQ(listing.Room->Players()[0].CustomProperties, "");
}

TEST(LanDiscovery, OnlyWellFormedDiscoverDatagramsAreAnswered) {
    auto wrongProduct = MakeDiscover(Nonce);
    wrongProduct.Product = "other";
    auto wrongVersion = MakeDiscover(Nonce);
    wrongVersion.Version = 2;
    auto padded = MakeDiscover(Nonce);
    // The 400 characters and the 32 of the nonce leave 80 of the 512 bytes for the rest of the
    // encoding.
    padded.Message = std::string(400, 'x');
    // The shortened and extended nonces have 31 and 33 characters, one on each side of the
    // accepted length. The final entry is a listing, so a host does not answer another host's
    // answer.
    for (const std::string& datagram : std::vector<std::string>{
             "", "garbage", "\xFF\xFE", EncodePacket(MakeDiscover(Nonce.substr(1))),
             EncodePacket(MakeDiscover(Nonce + "0")), EncodePacket(wrongProduct), EncodePacket(wrongVersion),
             EncodePacket(padded), EncodePacket(LanPacket::OfKind(Kinds::Listing))}) {
        EXPECT_FALSE(AnswerDiscover(datagram, "v1", HostRoom(), false)) << datagram;
    }
    // The request is valid here; the name alone, at 8,200 characters, takes the listing past 8,192
    // bytes.
    auto room = ZadEziRoomInfo(RoomIdA, "h", "store", std::string(8200, 'n'), 0, "", 4,
                               std::vector{ZadEziPlayerInfo{"h", true, 0, ""}}, "");
    EXPECT_FALSE(AnswerDiscover(EncodePacket(MakeDiscover(Nonce)), "v1", room, false));
}

// Each source and the total are bounded, but a source not yet answered in the window is answered even when the
// total is spent: flooding addresses cannot starve a real searcher.
TEST(LanDiscovery, AnswerBudgetLimitsEachSourceAndTheTotal) {
    // Two per source and three in all. Source 1 uses two and is refused a third at 0.2; source 2
    // takes the third of the total, so its second request fails although its own limit is not
    // reached. Source 3 is still answered once, which brings the count to four. At 1.0 a full
    // second has passed and both counters start again.
    LanAnswerBudget budget(2, 3);
    EXPECT_TRUE(budget.TryTake(1, 0.0));
    EXPECT_TRUE(budget.TryTake(1, 0.1));
    EXPECT_FALSE(budget.TryTake(1, 0.2));
    EXPECT_TRUE(budget.TryTake(2, 0.3));
    EXPECT_FALSE(budget.TryTake(2, 0.35)) << "the total is spent";
    EXPECT_TRUE(budget.TryTake(3, 0.4)) << "a first answer to an address";
    EXPECT_FALSE(budget.TryTake(3, 0.45));
    EXPECT_TRUE(budget.TryTake(1, 1.0));
    EXPECT_TRUE(budget.TryTake(3, 1.1));

    LanAnswerBudget flooded;
    // Eight sources at four answers each use up the default total of 32. All 400 datagrams fall
    // between 2.0 and 2.4, so the request at 2.5 is in the same window and passes only as a first
    // answer.
    for (int datagram = 0; datagram < 400; ++datagram) {
        (void)flooded.TryTake(static_cast<std::uint32_t>(datagram % 8), 2.0 + datagram * 0.001);
    }
    EXPECT_TRUE(flooded.TryTake(100, 2.5));
}

TEST(LanDiscovery, SearchKeepsMatchingRoomsOnceSortedByName) {
    LanSearchCollector search(Nonce, "store", "v1");
    // The answer is dereferenced unchecked, so a nonce passed here must have 32 characters and the
    // room must fit in a listing.
    auto answer = [&](ZadEziRoomInfo room, std::string compat = "v1", std::string nonce = Nonce) {
        auto request = EncodePacket(MakeDiscover(std::move(nonce)));
        return *AnswerDiscover(request, compat, room, false);
    };
    const auto host = Ip("127.0.0.1");
    EXPECT_TRUE(search.Accept(answer(HostRoom(RoomIdA, "Zed")), host, 47741));
    EXPECT_TRUE(search.Accept(answer(HostRoom(RoomIdA, "Zed")), Ip("127.0.0.2"), 47741));
    EXPECT_TRUE(search.Accept(answer(HostRoom(std::string(32, 'b'), "Able"), "v2"), host, 5000));
    EXPECT_FALSE(search.Accept(answer(HostRoom(std::string(32, 'c'), "Other", "farm")), host, 1));
    // The host answers this nonce, being 32 characters long, but it belongs to another search.
    EXPECT_FALSE(search.Accept(answer(HostRoom(std::string(32, 'd')), "v1", std::string(32, 'e')), host, 1));

    auto listing = LanPacket::OfKind(Kinds::Listing);
    listing.Nonce = Nonce;
    // AnswerDiscover renumbers the members and sets the owner itself, so these rooms have to be
    // encoded directly. Nonce and room type are right, which leaves the room's own content as the
    // reason for refusal.
    auto bad = [&](std::vector<ZadEziPlayerInfo> players, std::string owner, int capacity) {
        listing.Room = ZadEziRoomInfo(std::string(32, 'f'), std::move(owner), "store", "Bad", 0, "", capacity,
                                      std::move(players), "");
        return EncodePacket(listing);
    };
    const ZadEziPlayerInfo p{"1", true, 0, ""};
    const ZadEziPlayerInfo q{"2", true, 0, ""};
    // Five players in a room for five, then one id used twice, then an owner who is not a player.
    EXPECT_FALSE(
        search.Accept(bad({p, q, {"3", true, 0, ""}, {"4", true, 0, ""}, {"5", true, 0, ""}}, "1", 5), host, 1));
    EXPECT_FALSE(search.Accept(bad({p, p}, "1", 4), host, 1));
    EXPECT_FALSE(search.Accept(bad({p, q}, "9", 4), host, 1));
    // One byte over the listing limit.
    EXPECT_FALSE(search.Accept(std::string(8193, ' '), host, 1));

    const auto page = search.Page();
    ASSERT_EQ(page.Rooms.size(), 2u);
    EXPECT_EQ(page.NextOffset, 2);
    EXPECT_FALSE(page.HasMore);
    // Room id order would put Zed first, since its id is all "a" and Able's is all "b"; this order
    // proves the sort by name.
    EXPECT_EQ(page.Rooms[0].Name, "Able");
    EXPECT_EQ(page.Rooms[0].Id, "127.0.0.1:5000/" + std::string(32, 'b'));
    EXPECT_EQ(page.Rooms[0].JoinDisabledReason, "版本不同");
    EXPECT_EQ(page.Rooms[1].Id, "127.0.0.2:47741/" + RoomIdA);
    EXPECT_EQ(page.Rooms[1].Players, 2);
    EXPECT_EQ(page.Rooms[1].Capacity, 4);
    EXPECT_EQ(page.Rooms[1].Properties, "{\"p\":1}");
    EXPECT_EQ(page.Rooms[1].JoinDisabledReason, "");
    EXPECT_EQ(page.Rooms[1].StatusLabel, "等待中");
}

TEST(LanDiscovery, SearchKeepsAtMostSixtyFourRooms) {
    LanSearchCollector search(Nonce, "store", "v1");
    const auto request = EncodePacket(MakeDiscover(Nonce));
    for (int i = 0; i < 65; ++i) {
        char id[33];
        // Pads the number to 32 hex digits, which with the terminator fills the 33 bytes exactly.
        // Numbers 0 to 63 fill the collection, and 64 is the first to be refused.
        std::snprintf(id, sizeof id, "%032x", i);
        EXPECT_EQ(search.Accept(*AnswerDiscover(request, "v1", HostRoom(id), false), 1, 1), i < 64) << i;
    }
    // An id of 32 zeros is the one made for number 0, so this updates a known room while the
    // collection is full and the count stays at 64.
    EXPECT_TRUE(search.Accept(*AnswerDiscover(request, "v1", HostRoom(std::string(32, '0')), true), 1, 1));
    EXPECT_EQ(search.Page().Rooms.size(), 64u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Lan
