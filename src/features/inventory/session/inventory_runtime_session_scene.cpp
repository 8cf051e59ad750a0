// The session's binding of the loaded gameplay scene.

#include <algorithm>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/inventory/scene/inventory_scene_source.hpp"
#include "features/inventory/session/inventory_runtime_session.hpp"
#include "features/inventory/storage/box_storage_slot_target.hpp"
#include "features/inventory/storage/trash_bin_entity.hpp"
#include "features/inventory/view/boxes/network_carryable_entity.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"
#include "core/multiplayer/core/network_entity_identity.hpp"
#include "core/multiplayer/physics/network_physics_policy.hpp"
#include "presentation/multiplayer_scene/network_physics_body.hpp"
#include "presentation/visual_effects/visual_effect_player.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

namespace Shared = Features::Inventory::Shared;
using Features::Inventory::Client::BoxStorageSlotTarget;
using Features::Inventory::Client::NetworkCarryableEntity;
using Features::Inventory::Client::ProductBoxEntity;
using Features::Inventory::Client::TrashBinEntity;
using Multiplayer::Physics::NetworkPhysicsBody;
using Multiplayer::Physics::NetworkPhysicsSimulationMode;

namespace {

// The scene's effect player while the scene binding is live: requests that arrive after the binding was disposed
// (the scene being unloaded, its player going with it) are refused instead of reaching a player that may be gone.
class SceneBoundEffects final : public VisualEffects::IVisualEffects {
public:
    // Keeps references only, so both the binding and the effect player must outlive this object.
    // DisposeScene destroys it before the binding.
    SceneBoundEffects(const InventorySceneBinding& binding, VisualEffects::IVisualEffects& effects)
        : _binding(binding), _effects(effects) {}

    VisualEffects::VisualEffectHandle Play(std::string_view effectId, Engine::Vec3 position,
                                           Engine::Quat rotation) override {
        // Once the binding is disposed, the caller gets an empty handle instead of an error, and
        // the player is not touched.
        return Live() ? _effects.Play(effectId, position, rotation) : VisualEffects::VisualEffectHandle{};
    }
    VisualEffects::VisualEffectHandle PlayLocal(const VisualEffects::VisualEffectPlaybackRequest& request) override {
        return Live() ? _effects.PlayLocal(request) : VisualEffects::VisualEffectHandle{};
    }
    bool Stop(const VisualEffects::VisualEffectHandle& handle) override { return Live() && _effects.Stop(handle); }
    void StopAll() override {
        if (Live()) {
            _effects.StopAll();
        }
    }

private:
    // Asked again on every call, so a disposal between two requests takes effect at the next one.
    bool Live() const noexcept { return !_binding.IsDisposed(); }

    const InventorySceneBinding& _binding;
    VisualEffects::IVisualEffects& _effects;
};

Shared::InventoryPositionDto ToPosition(Engine::Vec3 v) { return {v.x, v.y, v.z}; }
Shared::InventoryRotationDto ToRotation(Engine::Quat q) { return {q.x, q.y, q.z, q.w}; }

}  // namespace

// Checks the preconditions, clears what an earlier scene left, registers the anchors and captures
// the standalone bodies, and only then builds the binding and the parts that hang on it.
// Everything is built in locals that point at each other, and the members take ownership at the
// end.
InventorySceneBinding& InventoryRuntimeSession::BindScene(Engine::EngineInstance& engine, Engine::Scene scene,
                                                          InventorySceneBindingOptions options,
                                                          Audio::IAudioPlayback* audio) {
    if (!_client) {
        throw Foundation::InvalidOperationError("Bind the runtime composition before the gameplay scene.");
    }
    if (!_router) {
        throw Foundation::InvalidOperationError("Inventory multiplayer routing is not configured.");
    }
    // A binding that was already disposed does not block a new scene. Its remains are cleared by
    // DisposeScene just below.
    if (_sceneBinding && !_sceneBinding->IsDisposed()) {
        throw Foundation::InvalidOperationError("Inventory gameplay scene is already bound.");
    }
    DisposeScene();
    RegisterSceneAnchors(scene);
    if (_authority) {
        // The drop area is read here and the effect player's pointer is copied below because
        // `options` is moved into the binding afterwards. Without a drop area, nullopt replaces
        // the one an earlier scene set.
        _authority->SetDropArea(options.DropArea ? std::optional(ToPosition(*options.DropArea)) : std::nullopt);
        // The handler keeps a reference to the engine's logger, so the engine must outlive this
        // subscription, which DisposeScene ends.
        _authorityWarnings = _authority->Warnings().Subscribe(
            [&logger = engine.Log()](std::string_view message) { logger.Warning("Inventory", message); });
    }
    // Runs before the binding exists, so a body with a bad identity or mode stops the call before
    // a binding is created.
    auto standalone = CaptureStandaloneScenePhysics(scene);
    auto* effects = options.Effects;

    auto binding = std::make_unique<InventorySceneBinding>(
        engine, scene, std::make_shared<InventoryClientSceneSource>(_client), std::move(options));
    // Looks up the session's function at each call, so the cart view may set or clear it while the
    // scene is bound. An empty function yields null.
    binding->CartBoxPresentation = [this](std::string_view boxEntityId) -> Engine::Transform* {
        return CartBoxPresentation ? CartBoxPresentation(boxEntityId) : nullptr;
    };
    binding->BindAudio(audio);
    auto bodies = std::make_unique<SceneBindingPhysicsBodies>(*binding);
    // The sequence counter belongs to the session and is not reset by DisposeScene, so a
    // replication made for a later scene continues with the same counter. The client and the
    // bodies are raw pointers and must outlive the replication.
    auto physics = std::make_unique<InventoryPhysicsReplication>(_router, _client.get(), bodies.get(),
                                                                 _physicsSequences, std::move(standalone));
    _physicsTicked = binding->PhysicsTicked().Subscribe([this](float dt) {
        // The subscription exists before `_physics` is assigned at the end of BindScene, so the
        // handler has to cope with null. Replication ticks first, and the host's recovery of
        // fallen boxes follows in the same physics step.
        if (_physics) {
            _physics->Tick(dt);
        }
        if (_authority) {
            _authority->RecoverFallenBoxes();
        }
    });
    _physicsReset = binding->PhysicsReset().Subscribe([this] {
        if (_physics) {
            _physics->Reset();
        }
    });
    if (effects != nullptr) {
        // Effects the host sends this device are played on the scene's player like the bins' own.
        _sceneEffects = std::make_unique<SceneBoundEffects>(*binding, *effects);
        // Takes raw pointers to the router and the wrapper, so DisposeScene has to dispose the
        // network before the wrapper, and Dispose has to run DisposeScene before it releases the
        // router.
        _effectNetwork = std::make_unique<VisualEffects::VisualEffectNetworkBinding>(_router.get(), _sceneEffects.get());
        _effectRejected = _effectNetwork->PlaybackRejected().Subscribe(
            [&logger = engine.Log()](const std::optional<VisualEffects::VisualEffectPlaybackRequest>& request,
                                     const std::string& reason) {
                // A rejection may come without a request. The text then has an empty effect id but
                // still carries the reason.
                logger.Warning("Inventory", "Scene effect was not played: " + (request ? request->EffectId : std::string()) +
                                                " / " + reason);
            });
    }
    // Moving a unique_ptr does not move its object, so the references and raw pointers taken above
    // stay valid. From here SceneBinding and PhysicsReplication return the new objects.
    _sceneBinding = std::move(binding);
    _sceneBodies = std::move(bodies);
    _physics = std::move(physics);
    return *_sceneBinding;
}

// Each kind of anchor is cleared before it is registered, so binding another scene does not add to
// the previous scene's places. A guest walks through the slots and tools too, but has no authority
// to register them with.
void InventoryRuntimeSession::RegisterSceneAnchors(Engine::Scene scene) {
    if (_authority) {
        _authority->ClearBoxStorage();
    }
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> slotIds;
    for (auto* slot : scene.FindComponents<BoxStorageSlotTarget>()) {
        // A disabled slot is skipped before its id is recorded, so it may share an id with an
        // active one and may lack an anchor.
        if (!slot->IsActiveAndEnabled()) {
            continue;
        }
        auto* anchor = slot->Anchor();
        auto* access = slot->Access();
        // The insert comes last, so an id is recorded only for a slot with both transforms. With
        // two active slots named "a", the second insert reports false and the call throws.
        if (!anchor || !access || !slotIds.insert(slot->SlotId()).second) {
            throw Foundation::InvalidOperationError("Invalid or duplicate box storage slot.");
        }
        if (_authority) {
            _authority->RegisterBoxStorage(slot->SlotId(), ToPosition(anchor->Position()),
                                           ToRotation(anchor->Rotation()), ToPosition(access->Position()));
        }
    }
    if (_authority) {
        _authority->ClearDisposalTargets();
        _authority->ClearToolStorage();
    }
    for (auto* tool : scene.FindComponents<NetworkCarryableEntity>()) {
        auto* carryable = tool->Carryable();
        auto* entity = tool->NetworkEntity();
        // Only the broom and the pricing gun have storage places. Other carryables, and tools
        // without a carryable or a network entity, are passed over without an error.
        if (!carryable || !entity ||
            (carryable->ContentId() != Shared::InventoryWireContract::BroomContentId &&
             carryable->ContentId() != Shared::InventoryWireContract::PricingGunContentId)) {
            continue;
        }
        // Captured on guests as well, and before the host reads the storage position and rotation
        // below.
        tool->CaptureStorageAnchor();
        if (_authority) {
            _authority->RegisterToolStorage(entity->EntityId(), ToPosition(tool->StoragePosition()),
                                            ToRotation(tool->StorageRotation()));
        }
    }
    // Disposal targets matter to the authority alone, so guests skip the search. The bin's
    // position is read once here, so moving the bin later does not update the registered target.
    if (_authority) {
        for (auto* bin : scene.FindComponents<TrashBinEntity>()) {
            if (bin->IsActiveAndEnabled()) {
                const auto at = bin->GetTransform().Position();
                _authority->RegisterDisposalTarget(bin->BinEntityId(), at.x, at.y, at.z);
            }
        }
    }
}

// Returns one state for each standalone body, ordered by entity id. The host gets each state from
// its physics adapter; a guest prefers the replicated state and falls back to the pose in the
// loaded scene.
std::vector<NetworkPhysicsStateDto> InventoryRuntimeSession::CaptureStandaloneScenePhysics(Engine::Scene scene) const {
    if (!scene.IsValid() || !scene.IsLoaded()) {
        throw Foundation::ArgumentError("A loaded gameplay scene is required.", "scene");
    }
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> seen;
    std::vector<NetworkPhysicsStateDto> states;
    for (auto* body : scene.FindComponents<NetworkPhysicsBody>()) {
        // The inventory's own boxes and tools are not standalone, whether or not the mirror knows them yet (a
        // window binds its scene before the first snapshot arrives).
        if (body->Object().GetComponent<ProductBoxEntity>() != nullptr ||
            body->Object().GetComponent<Features::Inventory::Client::NetworkCarryableEntity>() != nullptr) {
            continue;
        }
        auto& entity = body->Entity();
        Shared::NetworkCarryableStateDto carryable;
        // Catches inventory items by id when the object has neither of the components above but
        // the replica already lists it as a carryable.
        if (_replica->TryGetCarryable(entity.EntityId(), carryable)) {
            continue;
        }
        // Only a body the host simulates needs the host known: a guest may bind a scene without any before its
        // handshake has named the authority.
        if (!Shared::InventoryWireContract::IsValidStableId(_router->AuthorityPlayerId())) {
            throw Foundation::InvalidOperationError(
                "Standalone HostSimulated scene physics requires a trusted Authority peer identity.");
        }
        const auto& id = entity.EntityId();
        // The id has to be the same on every peer for replicated states to find their body, hence
        // a scene entity with a stable id. The insert comes last, so only valid ids are recorded,
        // and a second body with the same id throws.
        if (entity.SpawnKind() != Multiplayer::Core::NetworkEntitySpawnKind::Scene ||
            !Shared::InventoryWireContract::IsValidStableId(id) || !seen.insert(id).second) {
            throw Foundation::InvalidOperationError("Standalone scene physics entity '" + id +
                                                    "' requires a unique stable scene identity.");
        }
        if (body->SimulationMode() != NetworkPhysicsSimulationMode::HostSimulated) {
            throw Foundation::InvalidOperationError("Standalone scene physics entity '" + id +
                                                    "' currently requires HostSimulated mode.");
        }
        // A starting state built from the body's current pose, owned by the authority's peer. The
        // host hands it to the adapter, while a guest uses it only until the replica holds a state
        // for this id.
        NetworkPhysicsStateDto initial;
        initial.EntityId = id;
        initial.SimulationMode = NetworkPhysicsSimulationMode::HostSimulated;
        initial.SimulationOwnerPeerId = _router->AuthorityPlayerId();
        initial.AuthorityEpoch = 1;
        const auto p = body->Body().Position();
        const auto r = body->Body().Rotation();
        initial.Position = NetworkPhysicsPositionDto{p.x, p.y, p.z};
        initial.Rotation = NetworkPhysicsRotationDto{r.x, r.y, r.z, r.w};
        initial.Sleeping = false;
        if (_physicsAdapter) {
            // The list takes the state the adapter returns, not `initial`.
            states.push_back(_physicsAdapter->GetOrRegisterStandalone(
                initial, std::make_shared<Multiplayer::Physics::NetworkPhysicsPolicy>()));
            continue;
        }
        std::optional<NetworkPhysicsStateDto> replicated;
        // Both conditions are needed: the lookup must succeed and the optional must hold a value
        // before it is read.
        states.push_back(_physicsReplica->TryGet(id, replicated) && replicated ? *replicated : initial);
    }
    // Makes the result independent of the order in which the scene lists its components: bodies
    // found as "b", "a" come out as "a", "b". The ids are unique by now, so no ties remain.
    std::sort(states.begin(), states.end(), [](const auto& a, const auto& b) {
        return Foundation::Text::Utf16OrdinalLess{}(a.EntityId, b.EntityId);
    });
    return states;
}

// A null fixture throws even when no scene is bound. Without a live binding the shelf is dropped,
// not remembered, so it has to be registered again after BindScene.
void InventoryRuntimeSession::RegisterDynamicShelf(ISceneShelfFixture* fixture) {
    if (!fixture) {
        throw Foundation::ArgumentNullError("fixture");
    }
    if (_sceneBinding && !_sceneBinding->IsDisposed()) {
        _sceneBinding->RegisterShelf(fixture);
    }
}

void InventoryRuntimeSession::UnregisterDynamicShelf(ISceneShelfFixture* fixture) {
    // Unlike registration, null is ignored here, so teardown code can call this without checking
    // either the fixture or the scene.
    if (fixture && _sceneBinding && !_sceneBinding->IsDisposed()) {
        _sceneBinding->UnregisterShelf(fixture);
    }
}

std::vector<ISceneShelfFixture*> InventoryRuntimeSession::RegisteredShelves() const {
    if (!_sceneBinding || _sceneBinding->IsDisposed()) {
        return {};
    }
    return _sceneBinding->RegisteredShelves();
}

// Takes the scene parts down from users to used: the effect network before the wrapper it plays
// through, the tick and reset handlers before the replication they call, the replication before
// the bodies it points to, and the binding last because the others refer to it. Every step accepts
// an empty member, so it can run before the first scene or twice in a row.
void InventoryRuntimeSession::DisposeScene() {
    _effectRejected.Reset();
    if (_effectNetwork) {
        _effectNetwork->Dispose();
        _effectNetwork.reset();
    }
    _sceneEffects.reset();
    _authorityWarnings.Reset();
    _physicsTicked.Reset();
    _physicsReset.Reset();
    _physics.reset();
    _sceneBodies.reset();
    if (_sceneBinding) {
        // Disposed explicitly before its memory is freed, after which SceneBinding returns null
        // and BindScene accepts a new scene.
        _sceneBinding->Dispose();
        _sceneBinding.reset();
    }
}

}  // namespace Quorvane::Pellowick::Session::Inventory
