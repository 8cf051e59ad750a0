#pragma once

// What the store's scene gives the inventory's scene binding: the carton every
// replicated box is spawned from (a product box with a solid body its owner
// simulates, four lid flaps and its units inside when open), the carton drawn in
// another player's hands, and the players the binding presents to (the scene's
// PlayerFeatureRoot when one stands there, ticked every rendered frame either
// way, so a device without players still simulates its boxes).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene.hpp"
#include "features/inventory/scene/inventory_scene_binding.hpp"
#include "features/inventory/scene/inventory_scene_players.hpp"
#include "features/inventory/shared/inventory_state_records.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/ui/delivery/delivery_stack_views.hpp"
#include "features/player/root/player_feature_root.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
class StoreScene;
}

namespace Quorvane::Pellowick::Session::StoreRoom {

// A carton's outer size in metres; its origin is its centre.
inline constexpr Engine::Vec3 StoreRoomCartonSize{0.5F, 0.36F, 0.36F};

// The carton shown in a player's hands on the other devices: presentation parts only.
std::shared_ptr<const Engine::ObjectTemplate> StoreRoomCartonProxyTemplate();

// The carton a replicated box is spawned from: collider, rigid body, box carryable, a dynamic network entity and an
// owner-simulated network body, over the carton presentation with `proxy` for the other players' hands; its faces
// carry its product's label from the catalog's label sheet (CartonLabelSheet), which the delivery stack prints too.
std::shared_ptr<const Engine::ObjectTemplate> StoreRoomCartonTemplate(
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> catalog,
    std::shared_ptr<const Engine::ObjectTemplate> proxy);

// The copy of a tool shown in a player's hand: its look with the hand's grip, placed from the carry socket (a
// figure's in front of its chest, the local player's first-person hand) into the right hand. Presentation parts
// only.
std::shared_ptr<const Engine::ObjectTemplate> StoreRoomToolProxyTemplate(std::string_view contentId);

// The store's tools (the broom, the pricing gun) as the inventory's tool entities, one for each tool of `tools`, each
// at its hook in `store` (at its starting pose without one): a look, a solid body its owner simulates, the tool's
// carryable with its scene network identity, the first-person grip and the hands' grip, a pick-up target named after
// the tool, and StoreRoomToolProxyTemplate for the other players' hands. Made before the scene binding, which binds
// them (their storage targets and remote carry proxies come from it). The caller destroys the objects returned.
std::vector<Engine::ObjectRef<Engine::SceneObject>> PlaceStoreRoomTools(
    Engine::Scene scene, const StoreScene::StoreScene& store,
    const std::vector<Features::Inventory::Shared::NetworkCarryableStateDto>& tools);

// The scene's players for the binding. Ticks on every rendered frame; the local player and the other bodies come
// from the scene's PlayerFeatureRoot, looked up again while none is found (a window's root arrives with the
// players, a headless device has none). The local player's carry socket is its hand in the first-person view (its
// carry slot's view hold socket), so its own carry proxy shows where it sees what it holds.
class StoreRoomInventoryPlayers final : public Session::Inventory::IInventoryScenePlayers {
public:
    // The engine and the scene outlive this.
    StoreRoomInventoryPlayers(Engine::EngineInstance& engine, Engine::Scene scene);
    ~StoreRoomInventoryPlayers() override;

    bool IsAlive() const override { return true; }
    Engine::Transform* LocalPlayerTransform() const override;
    bool TryGetCarryBody(std::string_view playerId, Engine::Transform*& socket,
                         Features::Player::Client::RemoteCarryIk*& carryIk) const override;
    bool WithinDisplayDistance(const Engine::Bounds& bounds, float nearMeters, float standardMeters,
                               bool previouslyNear) const override;
    bool IntersectsDisplayView(const Engine::Bounds& bounds) const override;
    std::int32_t DisplayDistanceTier() const override;
    Foundation::Event<float>& PresentationTicked() override { return _ticked; }
    Foundation::Event<const std::string&>& RemotePlayerInitialized() override { return _initialized; }
    Foundation::Event<const std::string&>& RemotePlayerRemoving() override { return _removing; }

private:
    // The root's adapter once the root is found.
    Session::Inventory::PlayerFeatureRootScenePlayers* Root() const;
    void Frame();

    Engine::EngineInstance& _engine;
    Engine::Scene _scene;
    mutable std::unique_ptr<Session::Inventory::PlayerFeatureRootScenePlayers> _root;
    mutable Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _players;
    mutable Foundation::Subscription _rootInitialized;
    mutable Foundation::Subscription _rootRemoving;
    Foundation::Event<float> _ticked;
    Foundation::Event<const std::string&> _initialized;
    Foundation::Event<const std::string&> _removing;
    Foundation::Subscription _frame;
};

// The delivery stack of the store scene for the binding: the closed cartons of the 32 columns drawn in batched runs
// (pooled renderers under "[Delivery Stack]" take each frame's draws), and the cartons near the local player's line of
// sight (all of them while eight or fewer are stacked) shown in full as the binding's own carton entities, which can
// be picked up. Lives until after the binding's Dispose.
class StoreRoomDeliveryStack final : public Session::Inventory::IDeliveryStackViews,
                                     private Session::Inventory::IDeliveryDetailedCartons {
public:
    // Null when the carton has no closed look to draw (the binding then spawns every stacked box).
    static std::unique_ptr<StoreRoomDeliveryStack> Create(Engine::EngineInstance& engine, Engine::Scene scene,
                                                          const Engine::ObjectTemplate& carton);
    ~StoreRoomDeliveryStack() override;

    // The binding that shows cartons in full; none shows no carton in full.
    void Bind(Session::Inventory::InventorySceneBinding* binding) noexcept { _binding = binding; }
    const Session::Inventory::DeliveryStackViews& Views() const noexcept { return *_views; }
    // Renderers drawing this frame's batches and labels.
    std::size_t ActiveDraws() const noexcept { return _used; }

    void Clear() override;
    void Track(const Features::Inventory::Shared::ProductBoxStateDto& box, bool animate) override;
    bool Remove(std::string_view boxEntityId) override;
    void Lower(std::string_view boxEntityId, double unscaledTime) override;
    void Present(Engine::Transform* view) override;

private:
    class Draws;
    StoreRoomDeliveryStack(std::shared_ptr<Draws> draws, std::unique_ptr<Session::Inventory::DeliveryStackViews> views);
    bool IsShownInFull(std::string_view boxEntityId) const override;
    void AnimateStackFall(std::string_view boxEntityId, float worldOffset) override;

    std::shared_ptr<Draws> _draws;
    std::unique_ptr<Session::Inventory::DeliveryStackViews> _views;
    Session::Inventory::InventorySceneBinding* _binding = nullptr;
    std::size_t _used = 0;
};

// The binding's options for the store scene: these players, the carton templates over `catalog`, the drop area where
// fallen boxes come back (`dropArea`, none: where they fell).
Session::Inventory::InventorySceneBindingOptions StoreRoomInventorySceneOptions(
    Engine::EngineInstance& engine, Engine::Scene scene,
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> catalog, std::optional<Engine::Vec3> dropArea);

}  // namespace Quorvane::Pellowick::Session::StoreRoom
