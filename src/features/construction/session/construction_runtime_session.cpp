/*
 * Bind checks its arguments, drops any earlier composition, equips the authority on a host and
 * then builds the chain of preview bridge, live state and mode controller, with the purchase flow
 * beside it. Each link of the chain holds a raw pointer to the one before, so Dispose takes them
 * down in reverse. The objects named in the bindings are borrowed and have to outlive the bound
 * session.
 */
#include "features/construction/session/construction_runtime_session.hpp"

#include "core/foundation/errors.hpp"
#include "features/construction/session/router_construction_player_positions.hpp"
#include "features/construction/shared/store_expansion_purchase.hpp"

namespace Quorvane::Pellowick::Construction::Session {

void ConstructionRuntimeSession::Bind(ConstructionRuntimeBindings bindings) {
    // The pointers are of unrelated types, so they are compared as const void* in one table; the
    // first null one names the exception.
    const std::pair<const void*, const char*> required[] = {{bindings.Router, "router"},
                                                            {bindings.Client, "client"},
                                                            {bindings.Replica, "replica"},
                                                            {bindings.Catalog, "catalog"},
                                                            {bindings.Scene, "scene"}};
    for (const auto& [pointer, name] : required) {
        if (!pointer) {
            throw Foundation::ArgumentNullError(name);
        }
    }
    if (bindings.Authority) {
        if (!bindings.AuthorityServer) {
            throw Foundation::ArgumentNullError("server");
        }
        if (!bindings.MaximumExpansionSequence) {
            throw Foundation::InvalidOperationError("Expansion requires store progression binding.");
        }
    }
    // Placed after the checks, so a Bind refused by them leaves the earlier session working.
    Dispose();
    if (bindings.Authority) {
        bindings.Authority->SetPlayerPositionSource(
            std::make_shared<RouterConstructionPlayerPositionSource>(bindings.Router, bindings.AuthorityServer));
        bindings.Authority->BindExpansionProgression(bindings.MaximumExpansionSequence);
        // The one unlock test of host and devices: the store owns the licence named by the row.
        bindings.Authority->BindExpansionUnlocks([owns = bindings.OwnsLicense](std::string_view unlockId) {
            return Shared::StoreExpansionPurchase::IsUnlocked(unlockId, owns);
        });
    }
    _bridge = std::make_unique<RouterConstructionPreviewBridge>(bindings.Router);
    _live = std::make_unique<Mode::ConstructionLivePreviewState>(
        _bridge.get(), bindings.Catalog, std::move(bindings.RemotePositions), bindings.Settings.GridOrigin,
        bindings.Settings.CellSize);
    // The client is passed twice because it fills two parameters of the controller.
    _controller = std::make_unique<Mode::ConstructionModeController>(bindings.Scene, bindings.Catalog, bindings.Replica,
                                                                     bindings.Client, bindings.Client, _live.get(),
                                                                     bindings.Settings);
    // The catalog and every request of the mode follow the local player's management right.
    _controller->MutableHooks().ManagementLockReason = [client = bindings.Client] {
        return client->ManagementLockReason();
    };
    if (bindings.ExpansionState) {
        _expansions = std::make_unique<ConstructionExpansionPurchaseFlow>(
            bindings.Client, std::move(bindings.ExpansionState), std::move(bindings.Notify));
    }
}

void ConstructionRuntimeSession::Dispose() noexcept {
    _expansions.reset();
    // The mode is left while the live state and the bridge still exist, since the controller holds
    // a pointer to the live state. On an unbound session these steps do nothing, so Bind and the
    // destructor can call Dispose freely.
    if (_controller) {
        _controller->ExitMode();
    }
    _controller.reset();
    _live.reset();
    if (_bridge) {
        _bridge->Dispose();
    }
    _bridge.reset();
}

}  // namespace Quorvane::Pellowick::Construction::Session
