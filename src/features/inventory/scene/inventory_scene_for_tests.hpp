/*
 * Lets tests drive the scene binding through its own interfaces, without a client runtime, a
 * player root or real shelf components. A test edits the public fields of a fake, or passes a
 * commit to Publish, which updates the mirror first and raises the event last so that handlers
 * read the new state. Calls that come back from the binding end up in counters and vectors for the
 * test to assert on. Transforms, lanes and services are held as raw pointers and stay owned
 * elsewhere, so they must outlive the fakes' use of them. The build functions put cartons and
 * boxes together on engine objects, and the fixture at the end ties them to one shared catalog.
 */
#pragma once

// Fakes for the scene binding: an inventory source whose mirror the test edits
// before raising commits, a player presentation with carry sockets, shelves
// with lanes that record what they were given, and delivery stack views.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/ui/image.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/scene/inventory_scene_binding.hpp"
#include "features/inventory/view/boxes/network_carryable_entity.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"
#include "features/inventory/view/boxes/product_box_presentation.hpp"
#include "features/inventory/view/inventory_view_fixture_for_tests.hpp"
#include "presentation/multiplayer_scene/network_physics_body.hpp"

namespace Quorvane::Pellowick::Session::Inventory::Testing {

using Features::Interaction::CarryableKind;
using Features::Inventory::Client::NetworkCarryableEntity;
using Features::Inventory::Client::ProductBoxEntity;
using Features::Inventory::Client::ProductBoxModelParts;
using Features::Inventory::Client::ProductBoxPresentation;
using InventoryShared::InventoryCommitDto;
using InventoryShared::InventoryOperationKind;
using InventoryShared::InventorySnapshotDto;
using InventoryShared::NetworkCarryableStateDto;
using InventoryShared::PlayerCarryStateDto;
using InventoryShared::ProductBoxStateDto;
using InventoryShared::ShelfLaneStateDto;

// FakeSceneSource reports this id as the local player unless a test changes Local, so a carry slot
// under RemoteId belongs to somebody else by default.
inline constexpr const char* LocalId = "player.1";
inline constexpr const char* RemoteId = "player.2";

// Sets just the player and the revision; the other fields keep the record's own defaults. GetCarry
// falls back to this with revision 1.
inline PlayerCarryStateDto EmptyCarry(std::string playerId, std::uint32_t revision = 1) {
    PlayerCarryStateDto carry;
    carry.PlayerId = std::move(playerId);
    carry.Revision = revision;
    return carry;
}

class FakeSceneSource final : public IInventorySceneSource {
public:
    // The mirror itself. Capture hands out a copy, while State returns a reference to this member,
    // so a direct edit shows through State at once and without any event.
    InventorySnapshotDto World;
    std::string Local = LocalId;
    // Starts true, so a test of the path that is not ready must clear it before the binding asks.
    bool Ready = true;
    // Answers both prediction queries. Setting it raises nothing; a test that wants subscribers
    // told must raise RestockPredictionChanged as well.
    std::optional<InventoryRestockPrediction> Prediction;
    int Ticks = 0;
    int Resets = 0;
    std::vector<std::string> Pickups;
    // Null until a test supplies one, and returned as it is. Shelf works the same way but is a
    // plain pointer, so the test keeps that object alive.
    std::shared_ptr<Features::Inventory::Client::IStorageInventoryRuntime> Storage;
    Features::Inventory::Client::IInventoryClientRuntime* Shelf = nullptr;

    std::string LocalPlayerId() const override { return Local; }
    bool IsReady() const override { return Ready; }
    InventorySnapshotDto Capture() const override { return World; }
    const InventorySnapshotDto& State() const override { return World; }
    // Linear search by exact id that copies the first match. On a miss the output keeps whatever
    // the caller had in it, so read it only after true.
    bool TryGetBox(std::string_view id, ProductBoxStateDto& box) const override {
        for (const auto& candidate : World.Boxes) {
            if (candidate.BoxEntityId == id) {
                box = candidate;
                return true;
            }
        }
        return false;
    }
    // Both ids must match, because two shelves may use the same lane id. With lane "a" on shelves
    // "s1" and "s2", asking for "s2" and "a" passes over the first entry and copies the second.
    bool TryGetLane(std::string_view shelf, std::string_view laneId, ShelfLaneStateDto& lane) const override {
        for (const auto& fixture : World.Shelves) {
            for (const auto& candidate : fixture.Lanes) {
                if (fixture.ShelfEntityId == shelf && candidate.LaneId == laneId) {
                    lane = candidate;
                    return true;
                }
            }
        }
        return false;
    }
    bool TryGetWorldCarryable(std::string_view id, NetworkCarryableStateDto& tool) const override {
        for (const auto& candidate : World.WorldCarryables) {
            if (candidate.EntityId == id) {
                tool = candidate;
                return true;
            }
        }
        return false;
    }
    // Has no failure result: a player without a slot gets an empty record that carries the
    // requested id.
    PlayerCarryStateDto GetCarry(std::string_view playerId) const override {
        for (const auto& carry : World.CarrySlots) {
            if (carry.PlayerId == playerId) {
                return carry;
            }
        }
        return EmptyCarry(std::string(playerId));
    }
    // Answers for the exact pair of request and actor. The right request with another actor is a
    // miss, and the output is then left untouched.
    bool TryGetStockingPrediction(std::string_view requestId, std::string_view actor,
                                  InventoryRestockPrediction& prediction) const override {
        if (Prediction && Prediction->RequestId == requestId && Prediction->ActorPlayerId == actor) {
            prediction = *Prediction;
            return true;
        }
        return false;
    }
    std::optional<InventoryRestockPrediction> PendingStockingPrediction() const override { return Prediction; }
    // Empty whatever product is asked for, so this source never offers a cart box.
    std::optional<std::string> FindDrivenCartBox(std::optional<std::string_view>) const override { return {}; }
    Features::Inventory::Client::IInventoryClientRuntime* ShelfRuntime() override { return Shelf; }
    std::shared_ptr<Features::Inventory::Client::IStorageInventoryRuntime> StorageRuntime() override { return Storage; }
    void TickStocking() override { ++Ticks; }
    void ResetStocking() override { ++Resets; }
    // The events are returned by reference, so a test can raise them directly. World must then be
    // edited beforehand, which Publish does by itself for the parts it knows.
    Foundation::Event<const InventoryCommitDto&>& CommitApplied() override { return _commit; }
    Foundation::Event<>& SnapshotApplied() override { return _snapshot; }
    PredictionChangedEvent& RestockPredictionChanged() override { return _prediction; }
    // Accepts every request and keeps the entity id, not the request id. World does not change, so
    // a test that wants the box carried has to publish that commit itself.
    bool TryPickup(const std::string&, const std::string& entityId) override {
        Pickups.push_back(entityId);
        return true;
    }
    // Accepted like a pickup, but nothing is recorded.
    bool TryDrop(const std::string&, const std::string&, Engine::Vec3, Engine::Quat, bool) override { return true; }

    // Replaces the mirrored box (or adds it) and raises the commit.
    void Publish(InventoryCommitDto commit) {
        // Erasing before appending keeps one record per id but moves a replaced box to the end:
        // boxes a, b, c with a commit for a become b, c, a. References into World.Boxes taken
        // earlier through State may be invalid afterwards.
        if (commit.Box) {
            std::erase_if(World.Boxes, [&](const auto& box) { return box.BoxEntityId == commit.Box->BoxEntityId; });
            World.Boxes.push_back(*commit.Box);
        }
        // Same rule with the player id as key. The new slot replaces the old one whole; fields are
        // not merged.
        if (commit.CarrySlot) {
            std::erase_if(World.CarrySlots,
                          [&](const auto& carry) { return carry.PlayerId == commit.CarrySlot->PlayerId; });
            World.CarrySlots.push_back(*commit.CarrySlot);
        }
        // An id that the mirror does not hold removes nothing, so repeating a removal has no
        // effect.
        auto removeBox = [this](const std::string& id) {
            std::erase_if(World.Boxes, [&](const auto& box) { return box.BoxEntityId == id; });
        };
        // The list takes precedence: when it is present, the single id is not looked at. Removals
        // run after the box was added above, so a commit that both carries box a and removes a
        // leaves the mirror without it.
        if (commit.RemovedBoxEntityIds) {
            for (const auto& id : *commit.RemovedBoxEntityIds) {
                removeBox(id);
            }
        } else if (commit.RemovedBoxEntityId) {
            removeBox(*commit.RemovedBoxEntityId);
        }
        // Raised last, so a handler that queries this source sees the state after the commit.
        // Lanes and world carryables are not written by Publish; a test that needs them changed
        // must edit World first. Handlers get a reference to the local copy, which is valid for
        // the duration of the call.
        _commit.Raise(commit);
    }

private:
    Foundation::Event<const InventoryCommitDto&> _commit;
    Foundation::Event<> _snapshot;
    PredictionChangedEvent _prediction;
};

class FakeScenePlayers final : public IInventoryScenePlayers {
public:
    // The transparent comparison lets TryGetCarryBody look up a string_view without building a
    // string. An entry that holds null counts as no socket, just like a missing one.
    std::map<std::string, Engine::Transform*, std::less<>> Sockets;
    Engine::Transform* Local = nullptr;
    // Display culling by the distance from the eye to the bounds' centre.
    Engine::Vec3 Eye{0.0f};
    bool InView = true;
    // Zero selects the near limit in WithinDisplayDistance, and any other value the standard one.
    std::int32_t Tier = 0;
    // Mutable because the query that fills it is const. Bounds are logged in call order, whether
    // or not they pass.
    mutable std::vector<Engine::Bounds> Asked;

    bool IsAlive() const override { return true; }
    bool WithinDisplayDistance(const Engine::Bounds& bounds, float nearMeters, float standardMeters,
                               bool previouslyNear) const override {
        Asked.push_back(bounds);
        // One extra metre for bounds that were near keeps a fixture at the edge from flickering.
        // With Tier 0 and nearMeters 10, a centre 10.5 metres from Eye fails at first but passes
        // when previouslyNear is true, since the limit is then 11.
        float limit = (Tier == 0 ? nearMeters : standardMeters) + (previouslyNear ? 1.0f : 0.0f);
        return glm::length(bounds.Center - Eye) <= limit;
    }
    bool IntersectsDisplayView(const Engine::Bounds&) const override { return InView; }
    std::int32_t DisplayDistanceTier() const override { return Tier; }
    Engine::Transform* LocalPlayerTransform() const override { return Local; }
    // Both outputs are written on a miss too. The carry IK is null even on success, so this fake
    // exercises callers with a body that has a socket but no IK.
    bool TryGetCarryBody(std::string_view playerId, Engine::Transform*& socket,
                         Features::Player::Client::RemoteCarryIk*& carryIk) const override {
        auto found = Sockets.find(playerId);
        socket = found == Sockets.end() ? nullptr : found->second;
        carryIk = nullptr;
        return socket != nullptr;
    }
    // Nothing here ticks by itself: the test raises these events through the same accessors that
    // the binding subscribes with.
    Foundation::Event<float>& PresentationTicked() override { return _ticked; }
    Foundation::Event<const std::string&>& RemotePlayerInitialized() override { return _initialized; }
    Foundation::Event<const std::string&>& RemotePlayerRemoving() override { return _removing; }

private:
    Foundation::Event<float> _ticked;
    Foundation::Event<const std::string&> _initialized;
    Foundation::Event<const std::string&> _removing;
};

class FakeLane final : public ISceneShelfLane {
public:
    explicit FakeLane(std::string laneId) : Id(std::move(laneId)) {}
    std::string Id;
    // Filled from three paths: a plain network state, a restock from a world box and a restock
    // with flying units. WorldRestocks and FlyingUnitCounts tell which restock path was taken.
    std::vector<ShelfLaneStateDto> Applied;
    int Invalidated = 0;
    // Borrowed, and replaced by each AttachServices call; null means detached. AttachedRuntime
    // reads through it, so the services must stay alive while attached.
    const SceneLaneServices* Services = nullptr;
    // Kept in call order and never invoked here, so no landing is reported until the test acts on
    // one. That leaves room to check the state while units are still in flight.
    std::vector<UnitLanded> Landings;
    std::vector<std::size_t> FlyingUnitCounts;
    int WorldRestocks = 0;

    // Null makes TryGetDisplayBounds return false, although Display is still copied out.
    Engine::Transform* DisplayRoot = nullptr;
    Engine::Bounds Display;
    std::vector<std::pair<bool, bool>> Visibility;  // detail, sample

    std::string LaneId() const override { return Id; }
    bool TryGetDisplayBounds(Engine::Transform*& root, Engine::Bounds& bounds) const override {
        root = DisplayRoot;
        bounds = Display;
        return root != nullptr;
    }
    void SetDisplayVisibility(bool detail, bool sample) override { Visibility.emplace_back(detail, sample); }
    void ApplyNetworkState(const ShelfLaneStateDto& lane) override { Applied.push_back(lane); }
    void InvalidateLayout() override { ++Invalidated; }
    void AttachServices(const SceneLaneServices* services) override { Services = services; }
    IInventorySceneSource* AttachedRuntime() const override { return Services ? Services->Runtime : nullptr; }
    // Neither the box nor its record is read; the lane state and the landing are what remain of
    // the call.
    void ApplyCommittedRestock(ProductBoxEntity&, const ProductBoxStateDto&, const ShelfLaneStateDto& lane,
                               std::int32_t, UnitLanded landed, const std::string&, const std::string&) override {
        ++WorldRestocks;
        Applied.push_back(lane);
        Landings.push_back(std::move(landed));
    }
    // Keeps the number of units only. The list itself is a by-value parameter and is gone when the
    // call returns.
    void ApplyCommittedRestockPresentation(const Features::Inventory::Shared::ProductDefinition&,
                                           const ShelfLaneStateDto& lane, std::int32_t,
                                           std::vector<Engine::ObjectRef<Engine::SceneObject>> units, UnitLanded landed,
                                           const std::string&, const std::string&) override {
        Applied.push_back(lane);
        FlyingUnitCounts.push_back(units.size());
        Landings.push_back(std::move(landed));
    }
};

class FakeShelf final : public ISceneShelfFixture {
public:
    FakeShelf(std::string id, std::vector<FakeLane*> lanes) : Id(std::move(id)), LaneList(std::move(lanes)) {}
    std::string Id;
    // The test owns the lanes and must keep them alive as long as the shelf hands them out. Lanes
    // builds a fresh vector of interface pointers on each call.
    std::vector<FakeLane*> LaneList;
    // The starting word marks a shelf that was never refreshed, which a test can tell apart from a
    // refresh with a product id.
    std::string Highlight = "unset";
    Engine::Transform* Transform = nullptr;

    std::string ShelfEntityId() const override { return Id; }
    Engine::Transform* Root() const override { return Transform; }
    std::vector<ISceneShelfLane*> Lanes() const override { return {LaneList.begin(), LaneList.end()}; }
    void RefreshCarriedProductHighlight(std::string_view productId) override { Highlight = productId; }
};

class FakeStackViews final : public IDeliveryStackViews {
public:
    // Keeps the flag of the latest Track for an id, so tracking a box twice leaves one entry.
    std::map<std::string, bool, std::less<>> Tracked;  // id -> animated
    std::vector<std::string> Lowered;
    int Presented = 0;

    // Lowered and Presented are kept, so they cover the whole life of the fake and not just the
    // time since the last clear.
    void Clear() override { Tracked.clear(); }
    void Track(const ProductBoxStateDto& box, bool animate) override { Tracked[box.BoxEntityId] = animate; }
    // Tells whether the id was tracked, so a second removal of the same box returns false.
    bool Remove(std::string_view id) override {
        auto found = Tracked.find(id);
        if (found == Tracked.end()) {
            return false;
        }
        Tracked.erase(found);
        return true;
    }
    // Logs the id even when it is not tracked, and leaves Tracked alone. The second argument is
    // ignored.
    void Lower(std::string_view id, double) override { Lowered.emplace_back(id); }
    void Present(Engine::Transform*) override { ++Presented; }
};

// Carton parts under `root`.
inline void BuildCarton(Engine::SceneObject& root) {
    ProductBoxModelParts parts;
    parts.ClosedVisual = root.CreateChild("Closed");
    parts.OpenVisual = root.CreateChild("Open");
    parts.ContentImage = root.CreateChild("Icon").AddComponent<Engine::Image>();
    parts.ContentRoot = root.CreateChild("Content");
    // Comes after the children are created, because the presentation is handed all of them in one
    // call.
    root.AddComponent<ProductBoxPresentation>().SetSceneValues(parts);
}

// Each call makes a separate template. Its builder adds just the carton parts, so a proxy has no
// collider, rigid body or network identity of its own.
inline std::shared_ptr<const Engine::ObjectTemplate> ProxyTemplate() {
    return std::make_shared<Engine::ObjectTemplate>("BoxProxy", [](Engine::SceneObject& root) { BuildCarton(root); });
}

// A networked product box as a scene or a delivery template has it.
inline void BuildBox(Engine::SceneObject& object, const std::string& id, const std::string& productId,
                     const std::shared_ptr<Features::Inventory::Shared::ProductCatalog>& catalog,
                     const std::shared_ptr<const Engine::ObjectTemplate>& proxy, bool dynamic) {
    object.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(0.5f));
    object.AddComponent<Engine::Physics::RigidBody>();
    object.AddComponent<Features::Interaction::CarryableEntity>().SetSceneValues(id, CarryableKind::ProductBox,
                                                                                 productId, "Box");
    // A dynamic box begins with the unconfigured entity id, because one template serves many
    // spawns and cannot hold the id of each. Without the flag the box gets neither network
    // component.
    if (dynamic) {
        object.AddComponent<Multiplayer::Scene::NetworkEntity>(
            std::string(Multiplayer::Scene::NetworkEntity::UnconfiguredEntityId),
            Multiplayer::Core::NetworkEntitySpawnKind::Dynamic, "inventory.product-box");
        object.AddComponent<Multiplayer::Physics::NetworkPhysicsBody>();
    }
    auto& visual = object.CreateChild("Visual");
    BuildCarton(visual);
    auto& box = object.AddComponent<ProductBoxEntity>();
    // The carton presentation sits on the visual child, so that child is passed here and not the
    // box object.
    box.ConfigurePresentationAssets(&visual, proxy);
    box.ConfigureCatalog(catalog);
}

// By default 10 of 24 units, a partly filled box. The quantity is neither checked nor clamped
// against the capacity, and Revision stays 1 until the test changes it.
inline ProductBoxStateDto BoxRecord(const std::string& id, const std::string& productId, std::int32_t quantity = 10) {
    ProductBoxStateDto box;
    box.SetBoxEntityId(id);
    box.EnsurePhysics().AuthorityEpoch = 1;
    box.SetPosition(InventoryShared::PhysicsPositionDto{1.0f, 0.5f, 2.0f});
    box.ProductId = productId;
    box.Capacity = 24;
    box.RemainingQuantity = quantity;
    box.Revision = 1;
    return box;
}

// A started engine with a catalog whose products have cube units, carton templates and box records.
class InventorySceneTest : public Features::Inventory::Client::Testing::StartedEngineTest {
protected:
    // Must stay above _productId: members are initialised in declaration order, and _productId is
    // read from the first catalog entry, so the catalog may not be empty. MakeCatalog runs during
    // that initialisation and must not use the members declared here.
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> _catalog = MakeCatalog();
    std::string _productId = _catalog->Products().front()->ProductId();

    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> MakeCatalog() {
        std::shared_ptr<Features::Inventory::Shared::ProductCatalog> catalog =
            Features::Inventory::Shared::Testing::DefaultProductCatalog();
        // The icon is named after its product, so a test can recognise it: product "p" gets
        // "p.icon".
        for (const auto& binding : catalog->Bindings()) {
            binding->SetUnitDisplayModel(CubeTemplate(binding->ProductId()));
            binding->SetIcon(std::make_shared<Engine::Sprite>(binding->ProductId() + ".icon"));
        }
        return catalog;
    }

    std::shared_ptr<const Engine::ObjectTemplate> DeliveryTemplate() {
        // Local copies let the builder capture values instead of this, so the template does not
        // depend on the fixture object and shares ownership of the catalog and the proxy.
        auto catalog = _catalog;
        auto proxy = ProxyTemplate();
        auto product = _productId;
        return std::make_shared<Engine::ObjectTemplate>(
            "DeliveryBox", [catalog, proxy, product](Engine::SceneObject& root) {
                BuildBox(root, "box.template", product, catalog, proxy, true);
            });
    }

    // The id serves as object name and as carryable id. Box called with the same id gives the
    // record that describes this object.
    ProductBoxEntity& SceneBox(const std::string& id) {
        auto& object = _engine.CreateObject(id);
        BuildBox(object, id, _productId, _catalog, ProxyTemplate(), false);
        return *object.GetComponent<ProductBoxEntity>();
    }

    // Unlike SceneBox, the object gets a network entity that has its final id from the start, and
    // a networked body. The proxy is named after the content: "mop" gives "mop.proxy".
    NetworkCarryableEntity& SceneTool(const std::string& id, const std::string& contentId) {
        auto& object = _engine.CreateObject(id);
        object.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(0.2f));
        object.AddComponent<Engine::Physics::RigidBody>();
        object.AddComponent<Features::Interaction::CarryableEntity>().SetSceneValues(id, CarryableKind::Tool, contentId,
                                                                                     "Tool");
        object.AddComponent<Multiplayer::Scene::NetworkEntity>(id);
        object.AddComponent<Multiplayer::Physics::NetworkPhysicsBody>();
        auto& tool = object.AddComponent<NetworkCarryableEntity>();
        tool.ConfigureRemoteCarryProxy(CubeTemplate(contentId + ".proxy"));
        return tool;
    }

    // Uses the product that SceneBox and DeliveryTemplate put into their boxes, so record and
    // object agree.
    ProductBoxStateDto Box(const std::string& id, std::int32_t quantity = 10) const {
        return BoxRecord(id, _productId, quantity);
    }
};

}  // namespace Quorvane::Pellowick::Session::Inventory::Testing
