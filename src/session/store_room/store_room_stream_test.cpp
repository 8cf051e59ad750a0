// What a guest of a crowded store receives of the host's commits while its customers walk, pick, queue and pay at
// the counter the host's player serves: the customers' commits in batches that leave at most every 0.2 s, and no
// customer commit that repeats the state the guest has already.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "core/protocol/command_messages.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "features/customers/shared/customer_entity_wire_contract.hpp"
#include "features/customers/shared/customer_json.hpp"
#include "session/store_room/store_room_crowded_scene_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::Customers::Shared::CustomerActivityPhase;
using Features::Customers::Shared::CustomerEntityChangeKind;
using Features::Customers::Shared::CustomerEntityCommitDto;
using Features::Customers::Shared::CustomerEntityStateDto;
using Features::Customers::Shared::CustomerEntityWireContract;
using Networking::Protocol::CommitBatchMessage;
using StoreRoomStream = Engine::Testing::EngineTest;

// The customer commits a guest was sent in commit batches, as they arrive: batches counted, and the states of the
// Updated commits that equal the customer's state the guest held already; and how many customers the commits
// showed walking to a shelf, taking a product, queued at a counter and leaving with their purchase.
struct CustomerStream {
    std::int64_t Batches = 0;
    std::int64_t CustomerCommits = 0;
    std::set<std::string> Walked, Picked, Queued, Paid;
    std::vector<std::string> Repeats;  // "<cause>: <entity id>" of each Updated commit that changed nothing

    void Add(const CommitBatchMessage& batch) {
        ++Batches;
        for (const auto& commit : batch.Commits) {
            if (!commit || !_revisions.insert(commit->Revision).second) {
                continue;  // a resent commit is the batching's business, not the customers'
            }
            for (const auto& event : commit->Events) {
                if (!event || event->TypeId != CustomerEntityWireContract::CommitEventTypeId) {
                    continue;
                }
                std::optional<CustomerEntityCommitDto> customer;
                ASSERT_TRUE(Features::Customers::Shared::CustomerJson::TryRead(event->Payload.value_or(""), customer) &&
                            customer);
                ++CustomerCommits;
                if (!customer->Customer) {
                    continue;
                }
                const auto& state = *customer->Customer;
                if (state.Phase == CustomerActivityPhase::GoingToShelf) Walked.insert(state.EntityId);
                if (state.Phase == CustomerActivityPhase::TakingProduct) Picked.insert(state.EntityId);
                if (state.QueueIndex >= 0) Queued.insert(state.EntityId);
                if (state.Outcome == Features::Customers::Shared::CustomerShoppingOutcome::Purchased) {
                    Paid.insert(state.EntityId);
                }
                const auto held = _held.find(state.EntityId);
                if (customer->Kind == CustomerEntityChangeKind::Updated && held != _held.end() &&
                    held->second == state) {
                    Repeats.push_back("revision " + std::to_string(commit->Revision) + ": " + state.EntityId);
                }
                _held.insert_or_assign(state.EntityId, state);
            }
        }
    }

private:
    std::set<std::int64_t> _revisions;
    std::map<std::string, CustomerEntityStateDto> _held;
};

TEST_F(StoreRoomStream, ACrowdedStoresCustomerCommitsReachAGuestAtTheBatchRateWithoutRepeats) {
    const auto directory = std::filesystem::temp_directory_path() / ("store-room-stream-" + Crypto::NewRandomHexId128());
    {
        // The host binds the store's scene (its shelves, counter and walkable floor), so its customers walk.
        Testing::CrowdedSceneRoom room(_engine, directory);
        auto& host = room.Host();
        int frames = 0;
        bool serving = false;  // the host's player takes the counter and serves its queue, a step every 0.1 s
        const auto until = [&](const std::function<bool()>& done, double seconds) {
            return room.Until(
                [&] {
                    if (serving && ++frames % 6 == 0) {
                        room.Actions().Interact();
                    }
                    return done();
                },
                seconds);
        };
        ASSERT_NO_FATAL_FAILURE(room.OpenTheDay());
        serving = true;
        const auto inside = [&] { return host.Store()->CustomerEntityAuthority()->CaptureActiveCustomers().size(); };
        ASSERT_TRUE(until([&] { return inside() >= 20; }, 40.0)) << "the store fills with customers";
        const auto queued = [&] {
            const auto customers = host.Store()->CustomerEntityAuthority()->CaptureActiveCustomers();
            return std::count_if(customers.begin(), customers.end(), [](const auto& c) { return c.QueueIndex >= 0; });
        };
        ASSERT_TRUE(until([&] { return queued() >= 1; }, 60.0)) << "customers queue at the counter";
        const auto& tap = *room.TheRoom().HostTap;
        const std::size_t from = tap.SentEnvelopes().size();
        constexpr double Seconds = 20.0;
        until([] { return false; }, Seconds);
        CustomerStream stream;
        for (const auto& batch : Testing::SentCommitBatches(tap, from, Testing::Guest)) {
            stream.Add(batch);
        }
        EXPECT_FALSE(stream.Walked.empty()) << "customers walked to the shelves while measured";
        EXPECT_FALSE(stream.Picked.empty()) << "customers took products";
        EXPECT_FALSE(stream.Queued.empty()) << "customers queued at the counter while measured";
        EXPECT_FALSE(stream.Paid.empty()) << "customers paid at the counter";
        EXPECT_LE(static_cast<double>(stream.Batches), 5.25 * Seconds) << "at most one batch every 0.2 s";
        EXPECT_TRUE(stream.Repeats.empty()) << stream.Repeats.size()
                                            << " commits repeating a customer's state, first: " << stream.Repeats.front();
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
