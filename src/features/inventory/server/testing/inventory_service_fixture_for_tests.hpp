#pragma once

// The authority fixture for the services other features compose: plans are committed as system plans through
// the real command processor, player commands go through the command driver, and a client replica applies every
// published commit so each test can check that the authority's state and what clients see agree.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/inventory/client/inventory_replica.hpp"
#include "features/inventory/server/testing/inventory_authority_fixture_for_tests.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server::Testing {

using ServicePlan = Commands::AuthorityCommandPlan;

class InventoryServiceFixture : public InventoryAuthorityFixture {
public:
    void SetUp() override { Rebuild(SmallWorld()); }

    void Rebuild(const InventorySnapshotDto& world) {
        driver.reset();
        Build(world);
        driver = std::make_unique<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver>(*server);
        Resync();
    }

    // The replica starts again from the authority's snapshot section.
    void Resync() {
        replica = std::make_unique<Client::InventoryReplica>();
        replica->Stage(authority->CapturePayload())->Commit();
    }

    // Commits an accepted plan in one tick and returns its inventory commits, applied to the replica.
    std::vector<InventoryCommitDto> Commit(const ServicePlan& plan) {
        EXPECT_TRUE(plan.Accepted()) << plan.Detail();
        if (!plan.Accepted() || plan.Events().empty()) {
            return {};
        }
        server->Commands().EnqueueSystemPlan("test.cause." + std::to_string(++causes), plan);
        return Published(driver->Tick());
    }

    // Queues the plans in order and commits them in one tick, as plans made in one tick and committed in the next
    // are; returns the inventory commits of those the processor did not refuse. No plans: just one tick.
    std::vector<InventoryCommitDto> CommitTogether(const std::vector<ServicePlan>& plans) {
        for (const auto& plan : plans) {
            EXPECT_TRUE(plan.Accepted()) << plan.Detail();
            server->Commands().EnqueueSystemPlan("test.cause." + std::to_string(++causes), plan);
        }
        return Published(driver->Tick());
    }

    // A player's inventory command through the driver; its commits are applied to the replica.
    std::vector<InventoryCommitDto> PlayerCommand(const std::string& player, std::uint16_t typeId,
                                                  const std::string& payload) {
        const auto outcome = driver->Send(player, typeId, InventoryWireContract::SchemaVersion, payload);
        EXPECT_TRUE(outcome.Accepted()) << outcome.Result.Reason;
        return Published(outcome);
    }
    std::vector<InventoryCommitDto> PlayerPickup(const std::string& player, const std::string& id) {
        return PlayerCommand(
            player, InventoryWireContract::PickupCommandTypeId,
            Encode(Shared::PickupInventoryRequestDto{NextRequestId(), id, Revision(id), CarryRevision(player)}));
    }

    // The replica that applied every commit sees the authority's world, and a client joining now accepts the
    // snapshot section and sees the same.
    void ExpectReplicaAgrees() const {
        const auto expected = authority->Capture();
        Client::InventoryReplica joining;
        joining.Stage(authority->CapturePayload())->Commit();
        for (const auto& mirrored : {replica->Capture(), joining.Capture()}) {
            EXPECT_EQ(mirrored.Boxes, expected.Boxes);
            EXPECT_EQ(mirrored.Shelves, expected.Shelves);
            EXPECT_EQ(mirrored.ShelfCapacityPercent, expected.ShelfCapacityPercent);
        }
    }

    static void ExpectRefused(const ServicePlan& plan, AuthorityCommandRejection reason, const std::string& text) {
        EXPECT_FALSE(plan.Accepted());
        EXPECT_EQ(plan.Rejection(), reason);
        EXPECT_EQ(plan.Detail(), text);
    }
    static void ExpectConflict(const ServicePlan& plan, const std::string& text) {
        ExpectRefused(plan, AuthorityCommandRejection::Conflict, text);
    }

    Shared::ShelfLaneStateDto Lane(const std::string& shelfId, const std::string& laneId) const {
        for (const auto& shelf : authority->Capture().Shelves) {
            for (const auto& lane : shelf.Lanes) {
                if (shelf.ShelfEntityId == shelfId && lane.LaneId == laneId) {
                    return lane;
                }
            }
        }
        ADD_FAILURE() << "no lane " << shelfId << "/" << laneId;
        return {};
    }
    std::int64_t NetStocked(const std::string& productId) const {
        for (const auto& entry : authority->CaptureStockingLedger()) {
            if (entry.ProductId == productId) {
                return entry.NetStocked;
            }
        }
        return 0;
    }

    std::unique_ptr<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver> driver;
    std::unique_ptr<Client::InventoryReplica> replica;
    int causes = 0;

private:
    std::vector<InventoryCommitDto> Published(
        const ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome& outcome) {
        std::vector<InventoryCommitDto> commits;
        for (const auto& commit : outcome.Commits) {
            for (const auto& event : commit.Events) {
                if (!event || event->TypeId != InventoryWireContract::CommitEventTypeId) {
                    continue;
                }
                const std::string payload = event->Payload.value_or("");
                std::string error;
                const auto dto = Decode<InventoryCommitDto>(payload, &error);
                EXPECT_TRUE(dto) << error;
                commits.push_back(dto.value_or(InventoryCommitDto{}));
                replica->Apply(payload);
            }
        }
        ExpectReplicaAgrees();
        return commits;
    }
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Server::Testing
