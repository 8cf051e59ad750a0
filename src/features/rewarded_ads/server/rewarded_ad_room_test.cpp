// A host and a guest over the real router: the guest watches an income advert, the host's economy pays it and
// both devices see the cash and the claim receipt.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/feature_room_for_tests.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"
#include "features/rewarded_ads/testing/rewarded_ads_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds {
namespace {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;
namespace Entry = ::Quorvane::Pellowick::Client::Entry;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Runtime::Testing::BenchRoom;
using Shared::RewardedAdAction;
using Shared::RewardedAdPlacement;
using Cash = Economy::Shared::EconomyCurrencyId;

struct AdDevice : Runtime::Testing::FeatureRoomDevice {
    std::shared_ptr<Client::RewardedAdReplica> Ads = Client::RewardedAdReplica::Create();
    std::shared_ptr<Economy::Client::EconomyReplica> Economy = Economy::Client::EconomyReplica::Create();

    void Register(Replication::ClientReplicaRegistry& registry) {
        Ads->Register(&registry);
        Economy->Register(&registry);
    }
};

class AdRouterRoom {
public:
    std::int64_t Now = Testing::Noon;
    std::unique_ptr<Economy::Server::EconomyAuthorityRuntime> EconomyAuthority;
    std::unique_ptr<Server::RewardedAdAuthority> Authority;

    void StartHost() {
        Room.StartHost([this](::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& server) {
            EconomyAuthority = std::make_unique<Economy::Server::EconomyAuthorityRuntime>();
            EconomyAuthority->Register(server);
            Authority = std::make_unique<Server::RewardedAdAuthority>(
                Shared::RewardedAdRules(Testing::AdRulesData()), [this] { return Now; }, [] { return 4321; },
                [this](const std::string& transaction, std::int64_t cents, const std::string& player) {
                    return EconomyAuthority->PlanCredit(transaction, Cash::Primary, cents,
                                                        Economy::Shared::EconomyTransactionReason::AdvertisingReward,
                                                        player);
                },
                std::function<Server::RewardedAdAuthority::AdPlan()>{}, [](RewardedAdPlacement) { return true; });
            Authority->Register(server);
        });
    }
    AdDevice& JoinGuest(const std::string& name) { return Room.JoinGuest(name); }
    AdDevice& Device(const std::string& name) { return Room.At(name); }
    bool StepUntil(const std::function<bool()>& condition) { return Room.StepUntil(condition); }

    Entry::ClientCommandResultNotification Send(AdDevice& device, const Shared::RewardedAdRequest& request) {
        return Room.Submit(device, Entry::ClientIntent{Shared::RewardedAdWire::Command, Shared::RewardedAdWire::Schema,
                                                       RecordJson::Write(request)});
    }

    // Last, so the room's compositions go before the authorities they call.
    Runtime::Testing::FeatureRoom<AdDevice> Room{1.0 / 60.0, 30.0};
};

TEST(RewardedAdsOverTheRouter, AGuestsWatchedAdvertPaysOnHostAndGuest) {
    AdRouterRoom room;
    room.StartHost();
    auto& guest = room.JoinGuest("guest");
    ASSERT_TRUE(room.StepUntil([&] { return guest.Ads->IsReady; }));

    Shared::RewardedAdRequest reserve;
    reserve.SessionId = "session-1";
    reserve.RequestId = "reserve-1";
    reserve.Action = RewardedAdAction::Reserve;
    reserve.Placement = RewardedAdPlacement::FiveMinuteIncome;
    const auto reserved = room.Send(guest, reserve);
    ASSERT_EQ(reserved.Result.Status, Networking::Protocol::CommandResultStatus::Accepted) << reserved.Result.Reason;
    ASSERT_TRUE(room.StepUntil([&] { return guest.Ads->Capture().Tickets.size() == 1; }));

    auto claim = reserve;
    claim.RequestId = "claim-1";
    claim.Action = RewardedAdAction::Claim;
    claim.TicketId = guest.Ads->Capture().Tickets[0].Id;
    const auto claimed = room.Send(guest, claim);
    ASSERT_EQ(claimed.Result.Status, Networking::Protocol::CommandResultStatus::Accepted) << claimed.Result.Reason;

    auto& host = room.Device(BenchRoom::HostId);
    ASSERT_TRUE(room.StepUntil([&] {
        return host.Economy->GetBalance(Cash::Primary) == 4321 && guest.Economy->GetBalance(Cash::Primary) == 4321 &&
               guest.Ads->Capture().Receipts.size() == 1 && host.Ads->Capture().Receipts.size() == 1;
    }));
    EXPECT_EQ(guest.Ads->Capture().Receipts[0].Owner, "guest");
    EXPECT_TRUE(guest.Ads->Capture().Tickets.empty());
    EXPECT_EQ(room.EconomyAuthority->GetBalance(Cash::Primary), 4321);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds
