/*
 * Builds a small inventory world around the real authority and command processor, so that tests
 * send encoded commands and check the results and commits that come back. Build creates the
 * server, positions, physics service and authority, registers storage and targets, and makes three
 * peers ready. Send encodes nothing itself: it enqueues a payload, runs one tick through Process
 * and pairs the command's result with the commits of that tick. The request helpers read revisions
 * from the authority's current state, so a plain call carries matching revisions, and a test that
 * wants a stale one changes the request first.
 */
#pragma once

// A small store world, an inventory authority registered with a real server
// entry, and helpers to send inventory commands through its command processor.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/inventory/shared/inventory_json_for_tests.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server::Testing {

namespace Protocol = Networking::Protocol;
using Commands::AuthorityCommandRejection;
using Shared::InventoryWireContract;
using Shared::Testing::Decode;
using Shared::Testing::Encode;

// Positions come from a map that the test edits. A player without an entry has no position, which
// differs from standing at the origin: the outputs are zeroed but the result is false.
class FakePositions final : public IInventoryPlayerPositionSource {
public:
    bool TryGetPlayerPosition(std::string_view playerId, float& x, float& y, float& z) const override {
        const auto found = Positions.find(std::string(playerId));
        if (found == Positions.end()) {
            x = y = z = 0.0f;
            return false;
        }
        x = found->second.X;
        y = found->second.Y;
        z = found->second.Z;
        return true;
    }

    // Keyed by player id. Build fills in p1 and p2 only, so p3 is a ready peer whose position
    // lookup fails.
    std::map<std::string, InventoryPositionDto> Positions;
};

// A body's sleep follows from its owner: without one it is asleep, and with an owner it is awake.
// A test that needs another mix has to set Sleeping afterwards.
inline Shared::PhysicsStateDto Body(const std::string& id, InventoryPositionDto at, std::string owner = {},
                                    std::uint32_t epoch = 1) {
    Shared::PhysicsStateDto state;
    state.EntityId = id;
    state.SimulationOwnerPeerId = std::move(owner);
    state.AuthorityEpoch = epoch;
    state.Position = Shared::PhysicsPositionDto{at.X, at.Y, at.Z};
    state.Rotation = Shared::PhysicsRotationDto{};
    state.Sleeping = state.SimulationOwnerPeerId.empty();
    return state;
}

// The defaults describe empty hands at revision 0; the kind is filled in even when nothing is
// held.
inline PlayerCarryStateDto Carry(std::string player, std::string held = {}, std::string content = {},
                                 std::uint32_t revision = 0,
                                 Shared::NetworkCarryableKind kind = Shared::NetworkCarryableKind::ProductBox) {
    return {std::move(player), std::move(held), kind, std::move(content), revision};
}

// A box of "milk" (ambient, 12 per box) resting at `at`.
inline ProductBoxStateDto MilkBox(const std::string& id, InventoryPositionDto at, std::int32_t quantity = 12) {
    ProductBoxStateDto box;
    box.BoxEntityId = id;
    box.ProductId = "milk";
    box.StorageType = Shared::InventoryStorageType::Ambient;
    // Capacity stays 12 whatever the quantity, so MilkBox(id, at, 5) is a partly used box and not
    // a smaller one.
    box.Capacity = 12;
    box.RemainingQuantity = quantity;
    box.Physics = Body(id, at);
    box.Revision = 1;
    return box;
}

// Starts at revision 1 like MilkBox, which keeps an existing entity distinct from the 0 that
// Revision gives for an unknown id.
inline NetworkCarryableStateDto Tool(const std::string& id, const std::string& contentId, InventoryPositionDto at) {
    NetworkCarryableStateDto tool;
    tool.EntityId = id;
    tool.ContentId = contentId;
    tool.Physics = Body(id, at);
    tool.Revision = 1;
    return tool;
}

// Products milk (ambient, 12) and ice (frozen, 6); a loose milk box, a delivery column of three, the broom and the
// pricing gun, and one ambient shelf with a stocked and an unlabelled lane.
inline InventorySnapshotDto SmallWorld() {
    InventorySnapshotDto world;
    world.Products = {{"milk", Shared::InventoryStorageType::Ambient, 12},
                      {"ice", Shared::InventoryStorageType::Frozen, 6}};
    world.Boxes.push_back(MilkBox("box.loose", {1.0f, 0.0f, 0.0f}, 5));
    for (int layer = 0; layer < 3; ++layer) {
        // The layers are 0.38 apart, starting half of that above the floor: 0.19, 0.57 and 0.95.
        auto box = MilkBox("box.stack." + std::to_string(layer), {2.0f, 0.19f + 0.38f * layer, 0.0f});
        box.DeliveryColumn = 3;
        world.Boxes.push_back(box);
    }
    // Level with the top layer of column 3 and only 0.5 to its side, but marked as column 4, so
    // that nearness alone does not make it part of the stack.
    auto other = MilkBox("box.column4", {2.5f, 0.95f, 0.0f});
    other.DeliveryColumn = 4;
    world.Boxes.push_back(other);
    world.WorldCarryables.push_back(Tool("tool.broom", "tool.broom", {0.0f, 0.0f, 3.0f}));
    world.WorldCarryables.push_back(Tool("tool.gun", "tool.pricing_gun", {0.0f, 0.0f, -3.0f}));
    Shared::ShelfFixtureStateDto shelf;
    shelf.ShelfEntityId = "shelf.1";
    shelf.Position = {4.0f, 0.0f, 0.0f};
    shelf.Lanes = {{"lane.a", "milk", 3, 12, 2}, {"lane.b", "", 0, 0, 0}};
    world.Shelves.push_back(shelf);
    return world;
}

class InventoryAuthorityFixture : public ::testing::Test {
public:
    // What one tick gave back. Process fills in the commits only; Result has a meaning only in an
    // answer from Send.
    struct Answer {
        Protocol::CommandResultMessage Result;
        std::vector<Protocol::CommitMessage> Commits;

        bool Accepted() const { return Result.Status == Protocol::CommandResultStatus::Accepted; }
        // Every inventory commit of the answer, in order.
        std::vector<InventoryCommitDto> Inventory() const {
            std::vector<InventoryCommitDto> commits;
            for (const auto& commit : Commits) {
                for (const auto& event : commit.Events) {
                    // EXPECT_TRUE records a failure and carries on, so a null event still has to
                    // be handled in the lines below. An event of another type or schema version
                    // fails the test here and is not skipped.
                    EXPECT_TRUE(event && event->TypeId == 310 && event->SchemaVersion == 31);
                    std::string error;
                    const auto dto = Decode<InventoryCommitDto>(event ? event->Payload.value_or("") : "", &error);
                    EXPECT_TRUE(dto) << error;
                    // A payload that does not decode still adds an empty commit, so the list keeps
                    // one entry for each event and a test's indexes stay in step.
                    commits.push_back(dto.value_or(InventoryCommitDto{}));
                }
            }
            return commits;
        }
    };

    void SetUp() override { Build(SmallWorld()); }

    // A fresh server, physics service and registered authority over `world`; p1 at the origin, p2 50 m away.
    void Build(const InventorySnapshotDto& world) {
        // The old authority was registered with a raw pointer to the old server, so it is
        // destroyed before that server is replaced.
        authority.reset();
        server = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 4, 30.0,
                                                                                              2048, 4194304);
        positions = std::make_shared<FakePositions>();
        positions->Positions["p1"] = {0.0f, 0.0f, 0.0f};
        positions->Positions["p2"] = {50.0f, 0.0f, 0.0f};
        physics = std::make_shared<PhysicsService>();
        authority = std::make_unique<InventoryAuthorityRuntime>(world, positions, physics);
        // Six cart slots, two across and three high: index 5 gives x = 0.5 * 1 = 0.5 and y = 0.3 *
        // 2 = 0.6, because index / 2 is an integer division.
        for (int index = 0; index < 6; ++index) {
            authority->RegisterBoxStorage(InventoryWireContract::CartSlot(index),
                                          {0.5f * (index % 2), 0.3f * (index / 2), 1.0f}, {}, {0.0f, 0.0f, 1.0f});
        }
        authority->RegisterBoxStorage("rack.1.slot.1", {3.0f, 0.0f, 2.0f}, {}, {3.0f, 0.0f, 1.0f});
        authority->RegisterBoxStorage("rack.1.slot.2", {3.0f, 0.5f, 2.0f}, {}, {3.0f, 0.0f, 1.0f});
        authority->RegisterDisposalTarget("bin.1", 0.0f, 0.0f, 5.0f);
        authority->RegisterToolStorage("tool.broom", {-2.0f, 0.0f, 0.0f}, {});
        authority->Register(server.get());
        // The new server has only new peers, so each player's command sequence starts again at 1.
        // The tick, receive order and request counters run on across a rebuild, so request ids do
        // not repeat within a test.
        sequences.clear();
        for (const char* player : {"p1", "p2", "p3"}) {
            server->Peers().BeginHandshake(player, std::string("client-") + player, 0.0, false,
                                           std::string("hello-") + player);
            server->Peers().MarkReady(player, std::string("client-") + player, 0);
        }
    }

    // One command of `player`, processed in its own tick.
    Answer Send(const std::string& player, std::uint16_t typeId, const std::string& payload,
                double receivedAtSeconds = 1.0) {
        Commands::AuthorityCommandRejection rejection{};
        // operator[] starts a new player at 0 and the increment comes first, so the first command
        // carries sequence 1. The client id must have the same "client-" form that Build used in
        // the handshake.
        const Protocol::CommandMessage command{
            "client-" + player, ++sequences[player], 0, typeId, InventoryWireContract::SchemaVersion, payload};
        EXPECT_TRUE(server->Commands().TryEnqueue({player, command, ++receiveOrder, receivedAtSeconds}, rejection));
        Answer answer = Process();
        Commands::AuthorityCommandResultDispatch dispatch;
        // One command must give exactly one result. The loop drains the queue, so that a surplus
        // result is counted here and is not taken for the answer to the next Send.
        int results = 0;
        while (server->Commands().TryDequeueResult(dispatch)) {
            answer.Result = dispatch.Result;
            ++results;
        }
        EXPECT_EQ(results, 1);
        return answer;
    }

    // One tick of the processor (queued system plans included) and the commits it made.
    Answer Process() {
        // Sealing comes before processing, so that a command enqueued just before belongs to this
        // tick.
        server->Commands().SealInbox();
        server->Commands().ProcessSealed(++tick, true);
        Answer answer;
        Protocol::CommitMessage commit;
        // Draining all commits keeps them out of the next answer. Those of system plans queued
        // before the tick are in here too, next to the commits of the player's command.
        while (server->Commands().TryDequeueCommit(commit)) {
            answer.Commits.push_back(commit);
        }
        return answer;
    }

    std::string NextRequestId() { return "req-" + std::to_string(++requests); }

    std::uint32_t CarryRevision(const std::string& player) const { return authority->GetCarry(player).Revision; }
    // Returns a copy taken from a fresh capture, so a result held across a later command still
    // shows the old state and can be compared with a new one.
    std::optional<ProductBoxStateDto> FindBox(const std::string& id) const {
        for (const auto& box : authority->Capture().Boxes) {
            if (box.BoxEntityId == id) {
                return box;
            }
        }
        return std::nullopt;
    }
    std::optional<NetworkCarryableStateDto> FindTool(const std::string& id) const {
        for (const auto& tool : authority->Capture().WorldCarryables) {
            if (tool.EntityId == id) {
                return tool;
            }
        }
        return std::nullopt;
    }
    // Looks among boxes first, then among world carryables. An unknown id gives 0 and no failure,
    // so a test can send a command for an entity that does not exist.
    std::uint32_t Revision(const std::string& id) const {
        if (const auto box = FindBox(id)) {
            return box->Revision;
        }
        const auto tool = FindTool(id);
        return tool ? tool->Revision : 0;
    }

    Answer Pickup(const std::string& player, const std::string& id) {
        return Send(
            player, InventoryWireContract::PickupCommandTypeId,
            Encode(Shared::PickupInventoryRequestDto{NextRequestId(), id, Revision(id), CarryRevision(player)}));
    }
    // Both revisions are read when the request is built, not when Drop sends it. A command sent in
    // between can make them stale; a test can also change any field before sending.
    Shared::DropInventoryRequestDto DropRequest(const std::string& player, const std::string& id,
                                                InventoryPositionDto at = {1.0f, 0.0f, 1.0f}) {
        Shared::DropInventoryRequestDto request;
        request.RequestId = NextRequestId();
        request.EntityId = id;
        request.ExpectedEntityRevision = Revision(id);
        request.ExpectedCarryRevision = CarryRevision(player);
        request.Position = at;
        return request;
    }
    Answer Drop(const std::string& player, const Shared::DropInventoryRequestDto& request) {
        return Send(player, InventoryWireContract::DropCommandTypeId, Encode(request));
    }
    // Puts the box into `slotId` as a world import would (sleeping, ownerless, at the slot) by rebuilding.
    static InventorySnapshotDto WithSlottedBox(InventorySnapshotDto world, const std::string& id,
                                               const std::string& slotId, std::int32_t quantity = 12) {
        // The point (0, 0, 1) is where Build registers cart slot 0. The slotId argument sets the
        // slot field and does not move the body.
        auto box = MilkBox(id, {0.0f, 0.0f, 1.0f}, quantity);
        box.BoxStorageSlotId = slotId;
        world.Boxes.push_back(box);
        return world;
    }

    static void ExpectRejected(const Answer& answer, AuthorityCommandRejection reason, const std::string& text) {
        EXPECT_EQ(answer.Result.Status, Protocol::CommandResultStatus::Rejected);
        EXPECT_EQ(answer.Result.ReasonCode, static_cast<std::uint16_t>(reason));
        EXPECT_EQ(answer.Result.Reason, text);
        // A refused command must change nothing. The check covers the whole tick, so a system plan
        // that commits in the same tick would fail it as well.
        EXPECT_TRUE(answer.Commits.empty());
    }

    // Declared before the authority and therefore destroyed after it, since the authority is
    // registered with a raw pointer to this server.
    std::unique_ptr<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry> server;
    // Shared with the authority, so a test can move a player between commands by writing to
    // Positions.
    std::shared_ptr<FakePositions> positions;
    std::shared_ptr<PhysicsService> physics;
    std::unique_ptr<InventoryAuthorityRuntime> authority;
    std::map<std::string, std::uint64_t> sequences;
    std::int64_t receiveOrder = 0;
    std::int64_t tick = 0;
    int requests = 0;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Server::Testing
