// A host and a guest over the real router: the guest watches an income advert, the host's economy pays it and
// both devices see the cash and the claim receipt.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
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

struct AdDevice {
    std::string Name;
    std::shared_ptr<Client::RewardedAdReplica> Ads = Client::RewardedAdReplica::Create();
    std::shared_ptr<Economy::Client::EconomyReplica> Economy = Economy::Client::EconomyReplica::Create();
    std::optional<Runtime::RuntimeComposition> Composition;
    std::vector<Entry::ClientCommandResultNotification> Results;
    Foundation::Subscription ResultSubscription;

    void Register(Replication::ClientReplicaRegistry& registry) {
        Ads->Register(&registry);
        Economy->Register(&registry);
    }
    bool IsReady() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready;
    }
};

class AdRouterRoom {
public:
    std::int64_t Now = Testing::Noon;
    std::unique_ptr<Economy::Server::EconomyAuthorityRuntime> EconomyAuthority;
    std::unique_ptr<Server::RewardedAdAuthority> Authority;

    void StartHost() {
        auto& host = _devices.Add(BenchRoom::HostId);
        host.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
            BenchRoom::HostOptions(), BenchRoom::Endpoint(Bench, BenchRoom::HostId),
            [this](::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& server) {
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
            },
            [&host](Replication::ClientReplicaRegistry& registry) { host.Register(registry); }, Bench.Clock()));
        Bind(host);
        Bench.AddKernel(BenchRoom::HostId, host.Composition->Kernel());
        Bench.StartAll();
        BenchRoom::StartHostGameplay(
            *host.Composition, [&host] { return host.IsReady(); },
            [this](const std::function<bool()>& condition) { return StepUntil(condition); });
    }

    AdDevice& JoinGuest(const std::string& name) {
        auto& guest = _devices.Add(name);
        guest.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateGuest(
            BenchRoom::GuestOptions(name), BenchRoom::Endpoint(Bench, name),
            [&guest](Replication::ClientReplicaRegistry& registry) { guest.Register(registry); }, Bench.Clock()));
        Bind(guest);
        Bench.AddKernel(name, guest.Composition->Kernel());
        Bench.StartAll();
        BenchRoom::BeginHandshake(*guest.Composition);
        EXPECT_TRUE(StepUntil([&] { return guest.IsReady() && guest.Composition->Router()->ClientGameplayStarted(); }));
        return guest;
    }

    AdDevice& Device(const std::string& name) { return _devices.At(name); }

    bool StepUntil(const std::function<bool()>& condition) { return Bench.StepUntil(condition, 1800); }

    Entry::ClientCommandResultNotification Send(AdDevice& device, const Shared::RewardedAdRequest& request) {
        const auto seen = device.Results.size();
        EXPECT_TRUE(device.Composition->Client()->TrySubmitIntent(
            Entry::ClientIntent{Shared::RewardedAdWire::Command, Shared::RewardedAdWire::Schema, RecordJson::Write(request)}));
        StepUntil([&] { return device.Results.size() > seen; });
        return device.Results.size() > seen ? device.Results.back() : Entry::ClientCommandResultNotification{};
    }

private:
    void Bind(AdDevice& device) {
        device.ResultSubscription = device.Composition->Client()->CommandCompleted().Subscribe(
            [&device](const Entry::ClientCommandResultNotification& n) { device.Results.push_back(n); });
    }

    Runtime::Testing::BenchRoomDevices<AdDevice> _devices;

public:
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, 1.0 / 60.0};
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
