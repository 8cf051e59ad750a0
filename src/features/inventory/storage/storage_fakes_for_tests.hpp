/*
 * Test doubles that stand in for the inventory client at two seams: the storage port and the carry
 * requests. Tests set the public fields to script the answers, run the code under test, then read
 * back the recorded requests and counters. One Accept flag per fake decides the outcome of all its
 * requests. Requests never change the scripted state, so after a store a test edits BoxesBySlot
 * and raises Commits or Snapshots itself if it needs the result to show.
 */
#pragma once

// Fakes for storage tests: a scripted inventory runtime that records every
// request, and the carry requests of boxes and tools.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "features/inventory/storage/storage_inventory_ports.hpp"
#include "features/inventory/view/boxes/inventory_carry_requests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::Testing {

struct StorageRequest {
    std::string Kind;  // "pickup", "store", "dispose", "dispose-cart"
    std::string RequestId;
    std::string EntityId;
    std::string Place;  // slot or bin id
};

class FakeStorageRuntime final : public IStorageInventoryRuntime {
public:
    // The transparent comparator lets find() take a string_view without building a std::string
    // first.
    std::map<std::string, Shared::ProductBoxStateDto, std::less<>> BoxesBySlot;
    std::optional<std::string> CartBox;
    bool CanDisposeCart = false;
    bool Accept = true;
    std::vector<StorageRequest> Requests;
    // Mutable because the slot read that counts itself is const. Reads of empty slots count as
    // well.
    mutable int SlotReads = 0;
    Foundation::Event<const Shared::InventoryCommitDto&> Commits;
    Foundation::Event<> Snapshots;

    std::optional<Shared::ProductBoxStateDto> GetBoxInStorageSlot(std::string_view slotId) const override {
        ++SlotReads;
        auto found = BoxesBySlot.find(slotId);
        return found != BoxesBySlot.end() ? std::optional(found->second) : std::nullopt;
    }
    Foundation::Event<const Shared::InventoryCommitDto&>& CommitApplied() override { return Commits; }
    Foundation::Event<>& SnapshotApplied() override { return Snapshots; }
    std::optional<std::string> FindDrivenCartBox() const override { return CartBox; }
    bool CanDisposeCartEmptyBoxes() const override { return CanDisposeCart; }

    bool TryPickup(std::string_view requestId, std::string_view entityId) override {
        // A pickup has no destination, so Place stays empty.
        return Record(Request("pickup", requestId, entityId, {}));
    }
    bool TryStoreBox(std::string_view requestId, std::string_view boxEntityId, std::string_view slotId) override {
        return Record(Request("store", requestId, boxEntityId, slotId));
    }
    bool TryDisposeBox(std::string_view requestId, std::string_view boxEntityId,
                       std::string_view binEntityId) override {
        return Record(Request("dispose", requestId, boxEntityId, binEntityId));
    }
    bool TryDisposeCartEmptyBoxes(std::string_view requestId, std::string_view binEntityId) override {
        // The whole cart is addressed rather than one box, so EntityId is empty and Place holds
        // the bin id.
        return Record(Request("dispose-cart", requestId, {}, binEntityId));
    }

private:
    // Copies the views into owned strings, so a recorded request stays valid after the caller's
    // buffers are gone.
    static StorageRequest Request(std::string_view kind, std::string_view requestId, std::string_view entityId,
                                  std::string_view place) {
        StorageRequest request;
        request.Kind = std::string(kind);
        request.RequestId = std::string(requestId);
        request.EntityId = std::string(entityId);
        request.Place = std::string(place);
        return request;
    }
    bool Record(StorageRequest request) {
        // Only accepted requests are kept. With Accept false, a TryStoreBox returns false and
        // Requests keeps its size, in line with the port's rule that a refused request sends
        // nothing.
        if (Accept) {
            Requests.push_back(std::move(request));
        }
        return Accept;
    }
};

// The carry slice of the client runtime that boxes and tools use.
class FakeCarryRequests final : public IInventoryCarryRequests {
public:
    struct Drop {
        std::string RequestId;
        std::string EntityId;
        Engine::Vec3 Position{0.0f};
        Engine::Quat Rotation = Engine::IdentityRotation();
        bool ReturnToStorage = false;
    };
    bool Accept = true;
    int Pickups = 0;
    std::vector<Drop> Drops;

    bool TryPickup(const std::string&, const std::string&) override {
        // Counted before the answer, so refused pickups are included, whereas Drops below holds
        // accepted drops only.
        ++Pickups;
        return Accept;
    }
    bool TryDrop(const std::string& requestId, const std::string& entityId, Engine::Vec3 position,
                 Engine::Quat rotation, bool returnToStorage) override {
        if (Accept) {
            Drops.push_back({requestId, entityId, position, rotation, returnToStorage});
        }
        return Accept;
    }
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::Testing
