/*
 * Couples a Player scene root to the runtime's life cycle. Bind stores the identity and the
 * bridge, Attach picks a spawn point and initialises the root, ticks and pause changes are passed
 * on to it, and stopping or disposing shuts it down. Bind must come before Attach, and Attach
 * works only while the module is Running. The root is looked up through its reference on each use,
 * so ticks and pause calls do nothing when there is none. The pause flag belongs to the module, so
 * it outlasts a root and reaches the next one.
 */
#include "features/player/replication/player_gameplay_runtime_module.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {

using Foundation::Lifecycle::RuntimeModuleState;
using Foundation::Lifecycle::RuntimePhaseMask;
using Foundation::Threading::CancellationToken;
using Foundation::Threading::Task;

PlayerGameplayRuntimeModule::PlayerGameplayRuntimeModule()
    : RuntimeModuleBase(DefaultModuleId, RuntimePhaseMask::Presentation, {RouterModuleId}) {}

// Checks everything before it stores anything, so a refused call leaves the module unbound and a
// later valid call can still succeed.
void PlayerGameplayRuntimeModule::Bind(std::string_view localPlayerId,
                                       std::shared_ptr<Shared::IPlayerPoseReplicationBridge> bridge) {
    if (State() >= RuntimeModuleState::Stopping) {
        throw Foundation::InvalidOperationError("Cannot bind Player integration after runtime shutdown or fault.");
    }
    if (_bridge != nullptr) {
        throw Foundation::InvalidOperationError("Player integration is already bound.");
    }
    if (Foundation::Text::IsNullOrWhiteSpace(localPlayerId)) {
        throw Foundation::ArgumentError("A local player ID is required.", "localPlayerId");
    }
    if (bridge == nullptr) {
        throw Foundation::ArgumentNullError("bridge");
    }
    _bridge = std::move(bridge);
    _localPlayerId = std::string(localPlayerId);
}

// _root is set before Initialize has finished, so the pointer alone does not prove an attached
// scene.
bool PlayerGameplayRuntimeModule::IsAttached() const noexcept {
    const auto* root = _root.Get();
    return root != nullptr && root->IsInitialized();
}

// The checks run before any state changes, so an error from one of them leaves the root and the
// module as they were.
void PlayerGameplayRuntimeModule::Attach(Client::PlayerFeatureRoot* root, const SpawnPoints& spawnPoints,
                                         const std::vector<std::string>& roomPlayerIds) {
    if (State() != RuntimeModuleState::Running) {
        throw Foundation::InvalidOperationError("Attach the Player scene only while the runtime is running.");
    }
    if (!IsBound()) {
        throw Foundation::InvalidOperationError("Bind the Player integration before attaching a scene.");
    }
    if (root == nullptr) {
        throw Foundation::ArgumentNullError("root");
    }
    if (spawnPoints.empty()) {
        throw Foundation::ArgumentError("At least one Player spawn point is required.", "spawnPoints");
    }
    if (_root.IsAlive()) {
        throw Foundation::InvalidOperationError("A Player scene is already attached.");
    }
    // With local id "b", room {"a"} and two spawn points, the roster is a, b and the index is 1 %
    // 2 = 1. The list is known to be non-empty here, so the count is at least 1.
    const auto index = ResolveSpawnIndex(_localPlayerId, roomPlayerIds, static_cast<std::int32_t>(spawnPoints.size()));
    auto* spawn = spawnPoints[static_cast<std::size_t>(index)].Get();
    if (spawn == nullptr) {
        throw Foundation::InvalidOperationError("Player spawn point " + std::to_string(index) + " is missing.");
    }
    _root = root;
    try {
        root->Initialize(_localPlayerId, _bridge.get(), spawn->GetTransform().Position(),
                         spawn->GetTransform().Rotation());
        // Hands over a pause that came before the scene did; without it the root would learn of it
        // only at the next pause change.
        root->SetApplicationPaused(_paused);
    } catch (...) {
        // Cleared first, so that the module is detached even when Shutdown throws.
        _root.Reset();
        // A root that failed part-way still holds the bridge, its subscriptions and what it made; a retry must
        // find it clean.
        try {
            root->Shutdown();
        } catch (...) {
            // The first error is the one to report.
        }
        // The inner catch has ended by now, so this rethrows the error that failed the attach, not
        // one from Shutdown.
        throw;
    }
}

void PlayerGameplayRuntimeModule::Detach(Client::PlayerFeatureRoot* expected) {
    auto* root = _root.Get();
    if (root == nullptr) {
        _root.Reset();
        return;
    }
    if (expected != nullptr && expected != root) {
        return;
    }
    // Cleared before Shutdown, so that a nested Detach during it finds no root and returns at
    // once.
    _root.Reset();
    root->Shutdown();
}

std::int32_t PlayerGameplayRuntimeModule::ResolveSpawnIndex(std::string_view localPlayerId,
                                                            const std::vector<std::string>& roomPlayerIds,
                                                            std::int32_t spawnPointCount) {
    if (Foundation::Text::IsNullOrWhiteSpace(localPlayerId)) {
        throw Foundation::ArgumentError("A local player ID is required.", "localPlayerId");
    }
    if (spawnPointCount < 1) {
        throw Foundation::ArgumentOutOfRangeError("spawnPointCount", spawnPointCount,
                                                  "At least one spawn point is required.");
    }
    std::vector<std::string_view> roster;
    for (const auto& id : roomPlayerIds) {
        if (!Foundation::Text::IsNullOrWhiteSpace(id) && std::find(roster.begin(), roster.end(), id) == roster.end()) {
            roster.emplace_back(id);
        }
    }
    // The room list may lack the local player; adding it guarantees that the search after the sort
    // finds a place.
    if (std::find(roster.begin(), roster.end(), localPlayerId) == roster.end()) {
        roster.push_back(localPlayerId);
    }
    // Ordinal order does not depend on the locale, so devices with the same ids agree on the
    // places. With more players than points some share one: of two points, places 0 and 2 both get
    // 0.
    std::sort(roster.begin(), roster.end(), Foundation::Text::Utf16OrdinalLess{});
    const auto position = std::find(roster.begin(), roster.end(), localPlayerId) - roster.begin();
    return static_cast<std::int32_t>(position % spawnPointCount);
}

void PlayerGameplayRuntimeModule::OnApplicationSuspending() {
    _paused = true;
    if (auto* root = _root.Get()) {
        root->SetApplicationPaused(true);
    }
}

void PlayerGameplayRuntimeModule::OnApplicationResumed() {
    _paused = false;
    if (auto* root = _root.Get()) {
        root->SetApplicationPaused(false);
    }
}

Task<void> PlayerGameplayRuntimeModule::OnInitializeAsync(CancellationToken token) {
    if (token.IsCancellationRequested()) {
        return Task<void>::FromCanceled();
    }
    return Foundation::Threading::CompletedTask();
}

void PlayerGameplayRuntimeModule::OnTick(Foundation::Lifecycle::RuntimePhase,
                                         const Foundation::Lifecycle::RuntimeTickContext& context) {
    if (auto* root = _root.Get()) {
        root->Tick(static_cast<float>(context.DeltaSeconds()));
    }
}

void PlayerGameplayRuntimeModule::OnStop(Foundation::Lifecycle::RuntimeStopReason) { Detach(); }

// Detach comes first because the root was given only a raw bridge pointer; it must shut down
// before the module gives up its share of the bridge.
void PlayerGameplayRuntimeModule::OnDispose() {
    Detach();
    _bridge.reset();
    _localPlayerId.clear();
}

}  // namespace Quorvane::Pellowick::Features::Player::Replication
