// The social wiring in a running store over the real router: host and guest register the same replicas with chat,
// room players and appearance among them, and the room players' management right decides who may set a price;
// every player votes for the next day.

#include "session/store_day/wiring/social/social_wiring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Pellowick::Server::Commands::AuthorityCommandRejection;
using Testing::RegisteredSections;
using Testing::StoreDevice;
using Testing::StoreRoom;
using Testing::StoreRoomOptions;
using Status = Networking::Protocol::CommandResultStatus;

StoreRoomOptions HeadlessRoom() {
    StoreRoomOptions options;
    options.BindScene = false;
    return options;
}

TEST(SocialWiringTest, HostAndGuestRegisterTheSameReplicasWithTheSocialFeatures) {
    StoreRoom room(HeadlessRoom());
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.StartHost();
    room.Join(guest);  // the host's snapshot, sections 642, 652 and 672 among them, applies on the guest
    const auto sections = RegisteredSections(guest);
    EXPECT_EQ(RegisteredSections(host), sections);
    for (const std::uint16_t social : {642, 652, 672}) {
        EXPECT_NE(std::find(sections.begin(), sections.end(), social), sections.end()) << social;
    }
    EXPECT_EQ(guest.Store->Social().Appearance()->Capture(), host.Store->Social().AppearanceHost()->Capture());
    EXPECT_EQ(guest.Store->Social().PlayersHost(), nullptr);
    EXPECT_NE(host.Store->Social().PlayersHost(), nullptr);
    EXPECT_TRUE(host.Store->Social().CanManage(Testing::HostId));
}

// Sets the cola's price from the device and steps until the host answers.
Pellowick::Client::Entry::ClientCommandResultNotification SetColaPrice(StoreRoom& room, StoreDevice& device,
                                                                       std::int32_t cents) {
    std::vector<Pellowick::Client::Entry::ClientCommandResultNotification> results;
    auto subscription = device.Composition->Client()->CommandCompleted().Subscribe(
        [&results](const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
            results.push_back(result);
        });
    EXPECT_TRUE(device.Economy->Client()->TrySetProductPrice(StoreRoom::NewRequestId(), "product.cola", cents));
    EXPECT_TRUE(room.StepUntil([&] { return !results.empty() && room.Settled(); }));
    return results.empty() ? Pellowick::Client::Entry::ClientCommandResultNotification{} : results.back();
}

std::int32_t ColaPrice(const StoreDevice& device) {
    for (const auto& price : device.Economy->Replica()->Capture().Prices) {
        if (price.ProductId == "product.cola") {
            return price.UnitPriceCents;
        }
    }
    return -1;
}

TEST(SocialWiringTest, OnlyPlayersWithTheManagementRightSetPricesAndEveryPlayerVotes) {
    StoreRoom room(HeadlessRoom());
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.StartHost();
    room.Join(guest);
    const auto before = ColaPrice(guest);
    ASSERT_GT(before, 0);
    // A player without the right votes for the next day all the same.
    const auto everyone = [&] {
        auto voters = host.Store->Opening()->CaptureNextDayVoters();
        std::sort(voters.begin(), voters.end());
        return voters;
    };
    EXPECT_EQ(everyone(), (std::vector<std::string>{"guest1", Testing::HostId}));

    const auto refused = SetColaPrice(room, guest, before + 10);
    EXPECT_EQ(refused.Result.Status, Status::Rejected);
    EXPECT_EQ(refused.Result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::PermissionDenied));
    EXPECT_EQ(ColaPrice(guest), before);

    const auto byHost = SetColaPrice(room, host, before + 20);
    EXPECT_EQ(byHost.Result.Status, Status::Accepted);
    EXPECT_EQ(ColaPrice(guest), before + 20);

    room.GrantSelling("guest1");
    EXPECT_EQ(everyone(), (std::vector<std::string>{"guest1", Testing::HostId}));
    const auto bySeller = SetColaPrice(room, guest, before + 30);
    EXPECT_EQ(bySeller.Result.Status, Status::Accepted);
    EXPECT_EQ(ColaPrice(host), before + 30);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
