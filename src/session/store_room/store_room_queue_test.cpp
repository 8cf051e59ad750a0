// The queue at the store's counter on a crowded day: while nobody serves, its customers line up one behind another
// at places a counter's spacing apart inside the store, each customer on a place of its own; once the player
// serves, each customer behind the head is committed only when its place in the queue changes, when it arrives
// at its new place and when its waiting feedback changes.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <glm/geometric.hpp>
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
#include "session/store_day/world/shopping_world.hpp"
#include "session/store_room/store_room_crowded_scene_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::Customers::Shared::CustomerActivityPhase;
using Features::Customers::Shared::CustomerEntityCommitDto;
using Features::Customers::Shared::CustomerEntityStateDto;
using Features::Customers::Shared::CustomerEntityWireContract;
using StoreRoomQueue = Engine::Testing::EngineTest;

constexpr const char* Counter = "checkout.initial";

Engine::Vec3 TargetOf(const CustomerEntityStateDto& customer) {
    return StoreDay::ShoppingWorld::ToMeters(
        {customer.TargetXMillimeters, customer.TargetYMillimeters, customer.TargetZMillimeters});
}

// The customers queued at the counter, by their place in the queue.
std::map<std::int32_t, CustomerEntityStateDto> Queue(StoreRoomDevice& host) {
    std::map<std::int32_t, CustomerEntityStateDto> queue;
    for (const auto& customer : host.Store()->CustomerEntityAuthority()->CaptureActiveCustomers()) {
        if (customer.QueueIndex >= 0 && customer.CheckoutStationId == Counter) {
            queue.emplace(customer.QueueIndex, customer);
        }
    }
    return queue;
}

// The customer states of the commits the host sent from envelope `from` on, in revision order, each once.
std::vector<CustomerEntityStateDto> CommittedCustomers(const Runtime::Testing::WireTapTransport& tap,
                                                       std::size_t from) {
    std::vector<CustomerEntityStateDto> states;
    std::set<std::int64_t> revisions;
    for (const auto& batch : Testing::SentCommitBatches(tap, from)) {
        for (const auto& commit : batch.Commits) {
            if (!commit || !revisions.insert(commit->Revision).second) {
                continue;
            }
            for (const auto& event : commit->Events) {
                std::optional<CustomerEntityCommitDto> customer;
                if (event && event->TypeId == CustomerEntityWireContract::CommitEventTypeId &&
                    Features::Customers::Shared::CustomerJson::TryRead(event->Payload.value_or(""), customer) &&
                    customer && customer->Customer) {
                    states.push_back(*customer->Customer);
                }
            }
        }
    }
    return states;
}

TEST_F(StoreRoomQueue, ALongQueueStandsOnEvenlySpacedPlacesInsideTheStoreAndIsCommittedOnlyAsItMoves) {
    const auto directory = std::filesystem::temp_directory_path() / ("store-room-queue-" + Crypto::NewRandomHexId128());
    {
        Testing::CrowdedSceneRoom room(_engine, directory);
        auto& host = room.Host();
        auto& actions = room.Actions();
        const auto until = [&](const std::function<bool()>& done, double seconds) { return room.Until(done, seconds); };
        ASSERT_NO_FATAL_FAILURE(room.OpenTheDay());

        // Nobody serves: the queue grows past the counter's authored places and stands.
        constexpr std::size_t Long = 9;
        ASSERT_TRUE(until([&] { return Queue(host).size() >= Long; }, 60.0))
            << "customers queue at the unserved counter: " << Queue(host).size();
        until([] { return false; }, 10.0);
        const auto queue = Queue(host);
        ASSERT_GE(queue.size(), Long);
        auto& shopping = host.Store()->Shopping();
        const auto& inside = host.Store()->Services().OpenedStoreContains;
        ASSERT_TRUE(inside);
        std::vector<Engine::Vec3> place;
        for (std::int32_t index = 0; index < static_cast<std::int32_t>(queue.size()); ++index) {
            StoreDay::ShoppingWorld::Point point;
            ASSERT_TRUE(shopping.TryGetCheckoutQueuePoint(Counter, index, point)) << index;
            place.push_back(StoreDay::ShoppingWorld::ToMeters(point));
            EXPECT_TRUE(inside(place.back().x, place.back().y, place.back().z)) << "place " << index;
        }
        const float spacing = glm::distance(place[0], place[1]);
        EXPECT_GT(spacing, 0.5F);
        for (std::size_t i = 1; i < place.size(); ++i) {
            EXPECT_NEAR(glm::distance(place[i - 1], place[i]), spacing, 0.05F) << "places " << i - 1 << ", " << i;
        }
        // The queue ends where the store's floor does: the next place, if any, is inside the store too.
        StoreDay::ShoppingWorld::Point next;
        if (shopping.TryGetCheckoutQueuePoint(Counter, static_cast<std::int32_t>(queue.size()), next)) {
            const auto at = StoreDay::ShoppingWorld::ToMeters(next);
            EXPECT_TRUE(inside(at.x, at.y, at.z)) << "the place behind the last";
        }
        std::set<std::pair<std::int32_t, std::int32_t>> targets;
        for (const auto& [index, customer] : queue) {
            EXPECT_LT(glm::distance(TargetOf(customer), place[static_cast<std::size_t>(index)]), 0.05F)
                << customer.EntityId << " goes to place " << index;
            targets.emplace(customer.TargetXMillimeters, customer.TargetZMillimeters);
        }
        EXPECT_EQ(targets.size(), queue.size()) << "a place for each customer";

        // The player serves: what the host commits for the customers behind the head.
        ASSERT_EQ(actions.Interact(), StoreRoomPlayerAction::CashierStarted);
        const auto sales = [&] { return host.Store()->CustomerReplica()->CaptureSales().GrossRevenueCents; };
        const auto sold = sales();
        // What guests have been sent so far: a commit the host applied but has not sent yet is still to come.
        const std::size_t sentBefore = CommittedCustomers(*room.TheRoom().HostTap, 0).size();
        int frames = 0;
        until(
            [&] {
                if (++frames % 15 == 0) {
                    actions.Interact();
                }
                return false;
            },
            20.0);
        EXPECT_GT(sales(), sold) << "the player sold at the counter";
        std::map<std::string, CustomerEntityStateDto> held;
        const auto committed = CommittedCustomers(*room.TheRoom().HostTap, 0);
        for (std::size_t i = 0; i < sentBefore && i < committed.size(); ++i) {
            held.insert_or_assign(committed[i].EntityId, committed[i]);
        }
        std::int64_t shifts = 0;
        std::vector<std::string> needless;
        for (std::size_t i = sentBefore; i < committed.size(); ++i) {
            const auto& state = committed[i];
            auto before = held.find(state.EntityId);
            if (before == held.end() || state.QueueIndex < 1 || before->second.QueueIndex < 1) {
                held.insert_or_assign(state.EntityId, state);
                continue;  // the head's checkout, a newcomer, a leaver
            }
            const auto& was = before->second;
            const bool shifted = state.QueueIndex != was.QueueIndex;
            const bool arrived = was.Phase == CustomerActivityPhase::GoingToCheckout &&
                                 state.Phase == CustomerActivityPhase::WaitingForCheckout;
            const bool feedback = state.Feedback != was.Feedback || state.Satisfaction != was.Satisfaction;
            shifts += shifted ? 1 : 0;
            if (!shifted && !arrived && !feedback) {
                char line[160];
                std::snprintf(line, sizeof line, "%s at place %d, phase %d to %d%s", state.EntityId.c_str(),
                              state.QueueIndex, static_cast<int>(was.Phase), static_cast<int>(state.Phase),
                              state == was ? ", the state it had" : "");
                needless.emplace_back(line);
            }
            before->second = state;
        }
        EXPECT_GT(shifts, 0) << "the queue moved up while served";
        EXPECT_TRUE(needless.empty()) << needless.size() << " commits that are no shift, arrival or feedback, first: "
                                      << needless.front();
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
