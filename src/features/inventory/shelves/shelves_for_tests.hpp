/*
 * Lets shelf tests run without the real inventory runtime or real product visuals, and lets them
 * check the calls the shelf code makes. The scene fixture builds shelves, lanes and boxes that
 * share one set of counting visuals. A restock click given to the scripted runtime is predicted
 * over copies of its mirror and announced through the prediction event. The test then plays the
 * host by calling Commit or Refuse, and calls Fold to announce the outcome. Until Fold runs,
 * listeners still have the earlier prediction.
 */
#pragma once

// What the shelf tests share: unit visuals and a batch that count what they do,
// a product box component with a presentation that hands out unit visuals, a
// scripted inventory client runtime that predicts, commits, refuses and folds
// restock clicks, and a store scene with one shelf built from the shelf catalog.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/physics/collider.hpp"
#include "engine/core/scene_object.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/inventory/shelves/shelf_lane_index.hpp"
#include "features/inventory/shelves/shelf_lane_presentation.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::Testing {

// Held through a shared pointer by the visuals and each batch they create, so the totals run
// across batches and outlast any one of them.
struct VisualCounters {
    int Created = 0;
    int Destroyed = 0;
    int Builds = 0;
    int Restores = 0;
    // Visuals created and not yet destroyed. A count that grows while the shown quantity stays the
    // same points to units that were not given back.
    int Live() const { return Created - Destroyed; }
};

// By default the box is closed and at revision 0, so a test names only the values it cares about.
inline Shared::ProductBoxStateDto BoxState(std::string boxEntityId, std::string productId, std::int32_t remaining,
                                           std::int32_t capacity, std::uint32_t revision = 0, bool isOpen = false) {
    Shared::ProductBoxStateDto box;
    box.BoxEntityId = std::move(boxEntityId);
    box.ProductId = std::move(productId);
    box.RemainingQuantity = remaining;
    box.Capacity = capacity;
    box.Revision = revision;
    box.IsOpen = isOpen;
    return box;
}

// Tracks only whether a build is in force: Build sets it and Restore clears it. The units'
// renderers are not touched, so tests judge batching by the counts.
class CountingBatch final : public IProductDisplayBatch {
public:
    explicit CountingBatch(std::shared_ptr<VisualCounters> counters) : _counters(std::move(counters)) {}
    void Restore() override {
        ++_counters->Restores;
        _prepared = false;
    }
    void Build(Engine::Transform&, std::span<Engine::SceneObject* const> units) override {
        ++_counters->Builds;
        // Holds the size of the latest build only, while Builds in the shared counters keeps
        // adding up.
        LastBuiltUnits = static_cast<int>(units.size());
        _prepared = true;
    }
    bool IsPrepared() const override { return _prepared; }
    int LastBuiltUnits = 0;

private:
    std::shared_ptr<VisualCounters> _counters;
    bool _prepared = false;
};

// Slot i sits 0.1 m along x from the display centre, in the key's rotation.
class CountingUnitVisuals final : public IProductUnitVisuals {
public:
    static constexpr float SlotSpacing = 0.1f;

    // Makes a fresh child on each call, with no reuse, so Created equals the number of requests. A
    // null model is allowed and gives the name "Unit ?".
    Engine::SceneObject& CreateVisual(const std::shared_ptr<const Engine::ObjectTemplate>& model,
                                      Engine::Transform& parent) override {
        auto& visual = parent.Object().CreateChild("Unit " + (model ? model->Name() : std::string("?")));
        _templates[&visual] = model;
        ++Counters->Created;
        return visual;
    }
    // Really destroys the visual instead of keeping it for reuse. The map entry goes first, since
    // it is keyed by address and a later object at the same address must not find the old
    // template.
    void DestroyVisual(Engine::SceneObject& visual) override {
        ++Counters->Destroyed;
        _templates.erase(&visual);
        visual.DestroyImmediate();
    }
    // Null for an object these visuals did not make or have already destroyed.
    std::shared_ptr<const Engine::ObjectTemplate> TemplateOf(const Engine::SceneObject& visual) const override {
        const auto found = _templates.find(&visual);
        return found != _templates.end() ? found->second : nullptr;
    }
    // The offset is added along x without being turned by the key's rotation, so index 3 sits 0.3
    // m from the centre whichever way the display faces. The index is not checked against any
    // capacity.
    ProductUnitPose CalculatePose(const Engine::SceneObject&, std::int32_t index,
                                  const ProductLayoutKey& key) const override {
        // Kept so a test can see which layout was asked for. It is mutable because the interface
        // makes this method const.
        LastKey = key;
        return {key.Center + Engine::Vec3(SlotSpacing * static_cast<float>(index), 0.0f, 0.0f), key.Rotation,
                Engine::Vec3(1.0f)};
    }
    std::unique_ptr<IProductDisplayBatch> CreateBatch() override {
        return std::make_unique<CountingBatch>(Counters);
    }

    std::shared_ptr<VisualCounters> Counters = std::make_shared<VisualCounters>();
    mutable std::optional<ProductLayoutKey> LastKey;

private:
    std::map<const Engine::SceneObject*, std::shared_ptr<const Engine::ObjectTemplate>> _templates;
};

// Records what the lane asks of a box's carton. Visuals, Model and Parent are plain inputs that
// MakeBox fills in; Visuals and Parent must be set before units are detached.
class FakeBoxPresentation final : public IProductBoxPresentation {
public:
    void Open() override { ++Opens; }
    void RenderContent(const std::shared_ptr<const Shared::ProductDefinition>& product, std::int32_t remaining,
                       std::int32_t) override {
        RenderedProduct = product ? product->ProductId() : std::string();
        RenderedRemaining = remaining;
    }
    std::vector<Engine::SceneObject*> DetachUnitsForTransfer(std::int32_t count) override {
        std::vector<Engine::SceneObject*> units;
        // Gives no more than was last rendered: with 5 rendered and 8 asked for, 5 come out. The
        // rendered number changes only in RenderContent, so before the first render nothing can be
        // detached.
        for (std::int32_t i = 0; i < std::min(count, RenderedRemaining); ++i) {
            auto& unit = Visuals->CreateVisual(Model, *Parent);
            // Each unit is made under the box and then released from it, so it stands free in the
            // world as the interface promises.
            unit.GetTransform().SetParent(nullptr, true);
            units.push_back(&unit);
        }
        Detached += static_cast<int>(units.size());
        return units;
    }

    IProductUnitVisuals* Visuals = nullptr;
    std::shared_ptr<const Engine::ObjectTemplate> Model;
    Engine::Transform* Parent = nullptr;
    int Opens = 0;
    int Detached = 0;
    std::string RenderedProduct;
    std::int32_t RenderedRemaining = 0;
};

// A real engine component, so it can sit beside a carryable entity and be found from the held
// object. Its state is in public fields that a test may set directly.
class FakeProductBox final : public Engine::Component, public IProductBoxEntity {
public:
    std::string EntityId() const override { return Id; }
    std::string ProductId() const override { return Product ? Product->ProductId() : std::string(); }
    // The output is overwritten even when the result is false, in which case it becomes null.
    bool TryGetProduct(std::shared_ptr<const Shared::ProductDefinition>& product) const override {
        product = Product;
        return Product != nullptr;
    }
    std::int32_t RemainingQuantity() const override { return Remaining; }
    std::int32_t Capacity() const override { return BoxCapacity; }
    bool IsOpen() const override { return Open; }
    // Stores the values as given, with no range check, and does not render the content again.
    void SetState(std::int32_t remaining, std::int32_t capacity, bool isOpen) override {
        Remaining = remaining;
        BoxCapacity = capacity;
        Open = isOpen;
    }
    // The box keeps ownership; callers get a plain pointer that is valid only while the box
    // exists.
    IProductBoxPresentation* Presentation() const override { return BoxPresentation.get(); }

    std::string Id = "box.1";
    std::shared_ptr<const Shared::ProductDefinition> Product;
    std::int32_t Remaining = 0;
    std::int32_t BoxCapacity = 0;
    bool Open = false;
    std::unique_ptr<FakeBoxPresentation> BoxPresentation = std::make_unique<FakeBoxPresentation>();
};

// The restock side of the inventory client runtime over a small mirror: clicks are predicted over the mirror
// with the pending clicks replayed; the test commits, refuses or changes the mirror and then folds.
class ScriptedInventoryRuntime final : public IInventoryClientRuntime {
public:
    struct Request {
        int Command = 0;
        std::string RequestId;
        std::string BoxEntityId;
        std::string ShelfEntityId;
        std::string LaneId;
    };

    std::string LocalPlayerId = "player.local";
    Shared::InventoryStockingProfile Profile = Shared::InventoryStockingProfile::Default();
    // Affects only what EffectiveShelfCapacity reports. Predictions are limited by LaneCapacity.
    std::int32_t CapacityPercent = 100;
    bool RefuseRequests = false;
    std::map<std::string, Shared::ShelfLaneStateDto> Lanes;  // by lane key
    std::map<std::string, Shared::ProductBoxStateDto> Boxes;
    std::vector<Request> Requests;
    // Kept in click order, since each prediction and each fold replays the list from the front.
    std::vector<InventoryRestockPrediction> Pending;
    // Committed clicks that can still be looked up by request id until the next Fold.
    std::vector<InventoryRestockPrediction> Completed;
    // The prediction last announced to listeners, empty when none is running.
    std::optional<InventoryRestockPrediction> Current;
    int CancelledQueues = 0;
    std::int32_t CartUnits = 0;

    // Predicts a click on top of those still pending. With 10 on the lane, 20 in the box and one
    // pending click of 1 unit, the next starts from 11 and 19. False means that nothing was
    // predicted or announced.
    bool TryRestock(std::string_view requestId, std::string_view boxEntityId, std::string_view shelfEntityId,
                    std::string_view laneId) override {
        // Recorded before any check, so a test also sees the requests that are turned down.
        Requests.push_back({212, std::string(requestId), std::string(boxEntityId), std::string(shelfEntityId),
                            std::string(laneId)});
        auto lane = Lanes.find(ShelfLaneKey(shelfEntityId, laneId));
        auto box = Boxes.find(std::string(boxEntityId));
        if (RefuseRequests || lane == Lanes.end() || box == Boxes.end()) {
            return false;
        }
        // Work is done on copies; the mirror stands for the host's state and changes only through
        // Commit or the test itself.
        auto laneCopy = lane->second;
        auto boxCopy = box->second;
        for (const auto& pending : Pending) {
            Move(boxCopy, laneCopy, pending.Units);
            ++laneCopy.Revision;
            ++boxCopy.Revision;
        }
        // The smallest of click size, box content and free space decides. With 5 per click, 9 in
        // the box and 23 of 24 on the lane, 1 unit moves.
        const std::int32_t units =
            std::min({Profile.UnitsPerClick(), boxCopy.RemainingQuantity, CapacityOf(boxCopy) - laneCopy.Quantity});
        // An empty box or a full lane ends here, and so does a lane over its capacity, where the
        // free space is negative.
        if (units <= 0) {
            return false;
        }
        Move(boxCopy, laneCopy, units);
        ++laneCopy.Revision;
        ++boxCopy.Revision;
        InventoryRestockPrediction prediction{std::string(requestId), LocalPlayerId, std::string(shelfEntityId),
                                              boxCopy, laneCopy, units, false};
        // Added to the list before the event is raised, so a listener can already find this click
        // by its request id.
        Pending.push_back(prediction);
        Raise(prediction);
        return true;
    }
    // Only records the intent and gives the scripted answer; neither the mirror nor the prediction
    // changes.
    bool TryReturnToBox(std::string_view requestId, std::string_view boxEntityId, std::string_view shelfEntityId,
                        std::string_view laneId) override {
        Requests.push_back({215, std::string(requestId), std::string(boxEntityId), std::string(shelfEntityId),
                            std::string(laneId)});
        return !RefuseRequests;
    }
    bool TryClearLaneLabel(std::string_view requestId, std::string_view shelfEntityId,
                           std::string_view laneId) override {
        // The box id stays empty because clearing a label involves no box.
        Requests.push_back({216, std::string(requestId), "", std::string(shelfEntityId), std::string(laneId)});
        return !RefuseRequests;
    }
    // Both overloads raise the same counter and leave the pending clicks as they are, so a test
    // sees that a cancel was asked for but not its scope.
    void CancelQueuedRestocks() override { ++CancelledQueues; }
    void CancelQueuedRestocks(std::string_view, std::string_view) override { ++CancelledQueues; }
    std::optional<InventoryRestockPrediction> PendingStockingPrediction() const override { return Current; }
    bool TryGetStockingPrediction(std::string_view requestId, std::string_view actorPlayerId,
                                  InventoryRestockPrediction& prediction) const override {
        // Only the local player's clicks are known here, and an empty id matches nothing.
        if (actorPlayerId != LocalPlayerId || requestId.empty()) {
            return false;
        }
        for (const auto* list : {&Pending, &Completed}) {
            for (const auto& candidate : *list) {
                if (candidate.RequestId == requestId) {
                    prediction = candidate;
                    return true;
                }
            }
        }
        return false;
    }
    // Ignores the product asked for and writes the cart's units even when the answer is false,
    // which leaves 0 there for an empty cart.
    bool FindDrivenCartBox(std::string_view, std::int32_t& availableUnits) const override {
        availableUnits = CartUnits;
        return CartUnits > 0;
    }
    Shared::InventoryStockingProfile LocalStockingProfile() const override { return Profile; }
    InventoryClientRuntime::PredictionChangedEvent& RestockPredictionChanged() override { return _changed; }
    std::int32_t EffectiveShelfCapacity(std::int32_t baseShelfCapacity) const override {
        // Rounds up in whole numbers: a base of 24 at 110 percent gives 2739 / 100 = 27, and at
        // 100 percent it stays 24.
        return (baseShelfCapacity * CapacityPercent + 99) / 100;
    }
    bool TryGetLane(std::string_view shelfEntityId, std::string_view laneId,
                    Shared::ShelfLaneStateDto& lane) const override {
        // The record is copied out, so changing it does not change the mirror. On a miss the
        // caller's value is left as it was.
        const auto found = Lanes.find(ShelfLaneKey(shelfEntityId, laneId));
        if (found == Lanes.end()) {
            return false;
        }
        lane = found->second;
        return true;
    }
    bool TryGetBox(std::string_view boxEntityId, Shared::ProductBoxStateDto& box) const override {
        const auto found = Boxes.find(std::string(boxEntityId));
        if (found == Boxes.end()) {
            return false;
        }
        box = found->second;
        return true;
    }
    // Lets a test check that lanes subscribe and, once disabled or destroyed, let go again.
    int Subscribers() const { return static_cast<int>(_changed.SubscriberCount()); }

    // The host commits the pending click: the mirror changes by `units` (the predicted units unless given) and
    // the click moves to the completed list. Returns the committed lane and box.
    std::pair<Shared::ShelfLaneStateDto, Shared::ProductBoxStateDto> Commit(const std::string& requestId,
                                                                           std::optional<std::int32_t> units = {},
                                                                           bool keepCompleted = true) {
        // The id has to belong to a click that is still pending.
        auto click = std::find_if(Pending.begin(), Pending.end(),
                                  [&](const auto& pending) { return pending.RequestId == requestId; });
        EXPECT_NE(click, Pending.end());
        // References into the mirror, so the move and the revision steps below change the stored
        // records.
        auto& lane = Lanes.at(ShelfLaneKey(click->ShelfEntityId, click->Lane.LaneId));
        auto& box = Boxes.at(click->Box.BoxEntityId);
        // The host may settle on another number than the predicted one. With 0 units the
        // quantities stay, yet both revisions still go up.
        Move(box, lane, units.value_or(click->Units));
        ++lane.Revision;
        ++box.Revision;
        // The click is copied before the erase below invalidates it. Passing false leaves no
        // completed record, so a lookup by request id then fails.
        if (keepCompleted) {
            Completed.push_back(*click);
        }
        Pending.erase(click);
        return {lane, box};
    }
    // The host refuses the click.
    void Refuse(const std::string& requestId) {
        // No event is raised and the mirror stays as it is; Current still shows the refused units
        // until Fold.
        std::erase_if(Pending, [&](const auto& pending) { return pending.RequestId == requestId; });
    }
    // Folds the changes in: a reconciliation over the mirror with the pending clicks replayed, or the end of the
    // prediction when nothing is pending. Completed clicks are forgotten.
    void Fold() {
        Completed.clear();
        if (!Current) {
            return;
        }
        if (Pending.empty()) {
            // Cleared before the event, so a listener that asks for the pending prediction is told
            // there is none.
            Current.reset();
            _changed.Raise(std::nullopt);
            return;
        }
        // The last click selects the lane and box, and the whole list is replayed on that pair, so
        // this suits tests whose pending clicks share one lane and one box.
        const auto& last = Pending.back();
        auto lane = Lanes.at(ShelfLaneKey(last.ShelfEntityId, last.Lane.LaneId));
        auto box = Boxes.at(last.Box.BoxEntityId);
        for (const auto& pending : Pending) {
            // Limits are applied again because the mirror may have changed since the click. With
            // the lane now at 23 of 24, two pending clicks of 1 add 1 and then 0. The outer
            // maximum keeps an overfull lane from giving a negative move.
            Move(box, lane, std::max(0, std::min({pending.Units, box.RemainingQuantity,
                                                  CapacityOf(box) - lane.Quantity})));
        }
        // Zero units and the true flag mark this as a reconciliation and not a new click.
        Raise(InventoryRestockPrediction{last.RequestId, LocalPlayerId, last.ShelfEntityId, box, lane, 0, true});
    }

private:
    std::int32_t CapacityOf(const Shared::ProductBoxStateDto&) const { return LaneCapacity; }
    // Moving units also opens the box and gives the lane the box's product and capacity, so an
    // empty lane takes on a product here. Limits are the caller's job; zero or negative units
    // change nothing at all.
    void Move(Shared::ProductBoxStateDto& box, Shared::ShelfLaneStateDto& lane, std::int32_t units) const {
        if (units <= 0) {
            return;
        }
        box.RemainingQuantity -= units;
        box.IsOpen = true;
        lane.Quantity += units;
        lane.ProductId = box.ProductId;
        lane.Capacity = LaneCapacity;
    }
    void Raise(const InventoryRestockPrediction& prediction) {
        // Set before raising, so a listener reading PendingStockingPrediction sees the same value
        // it was sent.
        Current = prediction;
        _changed.Raise(Current);
    }

    InventoryClientRuntime::PredictionChangedEvent _changed;

public:
    // One capacity for every lane and product, written into a lane record as soon as units move.
    std::int32_t LaneCapacity = 24;
};

// An engine scene with a carry slot, unit visuals and one shelf of lanes built from the shelf catalog.
class ShelfSceneTest : public Engine::Testing::EngineTest {
public:
    std::shared_ptr<Shared::ProductCatalog> Products{Shared::Testing::DefaultProductCatalog()};
    std::shared_ptr<Shared::ShelfCatalog> Shelves{Shared::Testing::DefaultShelfCatalog()};
    std::shared_ptr<CountingUnitVisuals> Visuals = std::make_shared<CountingUnitVisuals>();
    // Owned by the player object in the scene; set in SetUp and valid while that object lives.
    Interaction::PlayerCarrySlot* Slot = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        auto& player = _engine.CreateObject("Player");
        auto& socket = player.CreateChild("HoldSocket");
        Slot = &player.AddComponent<Interaction::PlayerCarrySlot>();
        Slot->BindViewHoldSocket(&socket.GetTransform());
    }

    // An unknown id marks the test as failed, names the id and returns null.
    std::shared_ptr<const Shared::ProductDefinition> Product(const std::string& id) const {
        std::shared_ptr<const Shared::ProductDefinition> product;
        EXPECT_TRUE(Products->TryGet(id, product)) << id;
        return product;
    }

    // A shelf "<definition>" with lanes "lane.0" … at 1.6 m intervals along x, each with its presentation, box
    // volume and interaction target.
    ShelfFixture& BuildShelf(const std::string& shelfEntityId, const std::string& definitionId, int lanes = 1) {
        auto& shelfObject = _engine.CreateObject("Shelf " + shelfEntityId);
        auto& fixture = shelfObject.AddComponent<ShelfFixture>();
        fixture.SetEntityId(shelfEntityId);
        // The definition comes before the lanes because each lane is configured with the fixture's
        // storage type.
        fixture.ConfigureDefinition(Shelves, definitionId);
        for (int i = 0; i < lanes; ++i) {
            auto& laneObject = shelfObject.CreateChild("Lane " + std::to_string(i));
            // Lane 0 sits at the shelf's own x and lane 2 at 3.2 m, all 1 m above its origin.
            laneObject.GetTransform().SetLocalPosition(Engine::Vec3(1.6f * static_cast<float>(i), 1.0f, 0.0f));
            auto& presentation = laneObject.AddComponent<ShelfLanePresentation>();
            // The lanes share one visuals object, so its counters cover the whole shelf.
            presentation.SetUnitVisuals(Visuals);
            // Without this collider ConfigureInteractionVolume returns early and no highlight
            // outline is built.
            laneObject.AddComponent<Engine::Physics::BoxCollider>();
            auto& lane = laneObject.AddComponent<ShelfLaneEntity>();
            lane.Configure("lane." + std::to_string(i), Products, fixture.StorageType());
            laneObject.AddComponent<Interaction::InteractionTarget>();
        }
        return fixture;
    }

    static ShelfLaneEntity& LaneOf(ShelfFixture& fixture, int index = 0) {
        // An index past the last lane throws instead of returning a bad reference.
        return *fixture.Object().GetComponentsInChildren<ShelfLaneEntity>(true).at(static_cast<std::size_t>(index));
    }

    // The id is given to both the carryable and the box, so the held object and the box entity
    // agree. The product must be in the default catalog, because its box size and unit model are
    // read straight away.
    FakeProductBox& MakeBox(const std::string& id, const std::string& productId, std::int32_t remaining) {
        auto& object = _engine.CreateObject("Box " + id);
        auto& carryable = object.AddComponent<Interaction::CarryableEntity>();
        carryable.SetSceneValues(id, Interaction::CarryableKind::ProductBox, productId, "箱子");
        auto& box = object.AddComponent<FakeProductBox>();
        box.Id = id;
        box.Product = Product(productId);
        box.Remaining = remaining;
        box.BoxCapacity = box.Product->UnitsPerBox();
        box.BoxPresentation->Visuals = Visuals.get();
        box.BoxPresentation->Model = box.Product->UnitDisplayModel();
        box.BoxPresentation->Parent = &object.GetTransform();
        return box;
    }

    void Hold(FakeProductBox* box) {
        // The slot is emptied first, so a test can swap boxes in one call. Null means empty hands,
        // and a dropped box ends up at the origin.
        if (Slot->HasHeldEntity()) {
            ASSERT_TRUE(Slot->TryDropHeld(Engine::Vec3(0.0f), Engine::IdentityRotation()));
        }
        if (box != nullptr) {
            ASSERT_TRUE(Slot->TryCarry(box->Object().GetComponent<Interaction::CarryableEntity>()));
        }
    }

    // Past the restock click cooldown.
    void Wait(double seconds = 0.3) { _engine.Step(seconds); }
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::Testing
