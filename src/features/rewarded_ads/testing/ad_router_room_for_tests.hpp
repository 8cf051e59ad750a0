/*
 * Runs ad requests through the router instead of calling the authority directly: a device submits
 * a serialized request as a client intent, and the host's authorities handle it. Starting the host
 * builds the economy authority and then the ad authority, which credits cash through it. The clock
 * and the income are plain fields that the ad authority reads through callbacks, so tests drive
 * both by assignment.
 */
#pragma once

// A host and guests over the real router with the economy and the rewarded-ad authority on the host and both
// replicas on every device.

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

namespace Quorvane::Pellowick::Features::RewardedAds::Testing {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;
namespace Entry = ::Quorvane::Pellowick::Client::Entry;
using Cash = Economy::Shared::EconomyCurrencyId;

// Each device owns its own pair of replicas, so a test can compare what the host and a guest see.
struct AdDevice : Runtime::Testing::FeatureRoomDevice {
    std::shared_ptr<Client::RewardedAdReplica> Ads = Client::RewardedAdReplica::Create();
    std::shared_ptr<Economy::Client::EconomyReplica> Economy = Economy::Client::EconomyReplica::Create();

    // The registry receives plain pointers while the device keeps the shared ones, so the device
    // has to outlive its use of them.
    void Register(Replication::ClientReplicaRegistry& registry) {
        Ads->Register(&registry);
        Economy->Register(&registry);
    }
};

class AdRouterRoom {
public:
    std::int64_t Now = Noon;
    std::int64_t Income = 4321;
    // Null until StartHost runs the composition callback. The ad authority is declared second and
    // so destroyed first, before the economy that its credit callback reaches.
    std::unique_ptr<Economy::Server::EconomyAuthorityRuntime> EconomyAuthority;
    std::unique_ptr<Server::RewardedAdAuthority> Authority;

    // Every placement counts as unlocked in this room, since the last callback always returns
    // true, and the callback before it is left empty.
    void StartHost() {
        Room.StartHost([this](::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& server) {
            EconomyAuthority = std::make_unique<Economy::Server::EconomyAuthorityRuntime>();
            EconomyAuthority->Register(server);
            Authority = std::make_unique<Server::RewardedAdAuthority>(
                Shared::RewardedAdRules(AdRulesData()), [this] { return Now; }, [this] { return Income; },
                [this](const std::string& transaction, std::int64_t cents, const std::string& player) {
                    // The economy is reached through the member at call time, not through a
                    // captured pointer, so the credit goes to whichever authority the room
                    // currently holds.
                    return EconomyAuthority->PlanCredit(transaction, Cash::Primary, cents,
                                                        Economy::Shared::EconomyTransactionReason::AdvertisingReward,
                                                        player);
                },
                std::function<Server::RewardedAdAuthority::AdPlan()>{}, [](Shared::RewardedAdPlacement) { return true; });
            Authority->Register(server);
        });
    }
    AdDevice& JoinGuest(const std::string& name) { return Room.JoinGuest(name); }
    AdDevice& Device(const std::string& name) { return Room.At(name); }
    bool StepUntil(const std::function<bool()>& condition) { return Room.StepUntil(condition); }

    // The payload is the request written as a JSON record under the ad command's own name and
    // schema. The router's notification is returned as it comes, so refusals reach the test too.
    Entry::ClientCommandResultNotification Send(AdDevice& device, const Shared::RewardedAdRequest& request) {
        return Room.Submit(device, Entry::ClientIntent{Shared::RewardedAdWire::Command, Shared::RewardedAdWire::Schema,
                                                       Networking::Protocol::Mapping::RecordJson::Write(request)});
    }

    // Last, so the room's compositions go before the authorities they call.
    Runtime::Testing::FeatureRoom<AdDevice> Room{1.0 / 60.0, 30.0};
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Testing
