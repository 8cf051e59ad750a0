#pragma once

// Construction on one device, composed: the live-preview bridge over the room's router, the live-preview state,
// construction mode over the device's replica and client runtime, and the expansion purchase flow; on the host
// also the construction authority's bindings (the ready players' positions from the router, the licence unlock
// test of expansions and the expansion limit of the store level). The mode's management lock and the expansion
// flow's block reason are the client runtime's ManagementLockReason. The scene side of construction mode (cameras,
// preview copies, views) is the caller's IConstructionModeScene. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/construction/mode/construction_live_preview.hpp"
#include "features/construction/mode/construction_mode_controller.hpp"
#include "features/construction/server/construction_authority_runtime.hpp"
#include "features/construction/session/construction_expansion_purchase_flow.hpp"
#include "features/construction/session/router_construction_preview_bridge.hpp"

namespace Quorvane::Pellowick::Construction::Session {

struct ConstructionRuntimeBindings {
    Networking::Multiplayer::MultiplayerSessionRouter* Router = nullptr;
    Client::ConstructionClientRuntime* Client = nullptr;
    const Client::ConstructionReplica* Replica = nullptr;
    Shared::BuildableCatalog* Catalog = nullptr;
    Mode::IConstructionModeScene* Scene = nullptr;
    Mode::ConstructionModeSettings Settings = {};
    // The remote players' bodies for the live occupancy test (none: nobody is in the way on this device).
    Mode::ConstructionLivePreviewState::RemotePositions RemotePositions = {};
    // What the expansion page and its block reason read on this device.
    ConstructionExpansionPurchaseFlow::StateSource ExpansionState = {};
    ConstructionExpansionPurchaseFlow::Notify Notify = {};

    // Host only: the authority and its server, the licences the store owns and the store level's expansion limit.
    Server::ConstructionAuthorityRuntime* Authority = nullptr;
    Pellowick::Server::Entry::AuthorityServerEntry* AuthorityServer = nullptr;
    std::function<bool(std::string_view licenseId)> OwnsLicense = {};
    std::function<std::int32_t()> MaximumExpansionSequence = {};
};

class ConstructionRuntimeSession {
public:
    ConstructionRuntimeSession() = default;
    ~ConstructionRuntimeSession() { Dispose(); }
    ConstructionRuntimeSession(const ConstructionRuntimeSession&) = delete;
    ConstructionRuntimeSession& operator=(const ConstructionRuntimeSession&) = delete;

    // ArgumentNullError "router", "client", "replica", "catalog", "scene"; on a host (an authority given)
    // "server", and InvalidOperationError "Expansion requires store progression binding." without the expansion
    // limit. A second Bind disposes the first.
    void Bind(ConstructionRuntimeBindings bindings);
    // Leaves construction mode, withdraws the live preview and drops everything bound.
    void Dispose() noexcept;

    bool IsBound() const noexcept { return _controller != nullptr; }
    Mode::ConstructionModeController& Controller() const { return *_controller; }
    Mode::ConstructionLivePreviewState& LivePreview() const { return *_live; }
    RouterConstructionPreviewBridge& Bridge() const { return *_bridge; }
    // None without an expansion state source.
    ConstructionExpansionPurchaseFlow* Expansions() const noexcept { return _expansions.get(); }

private:
    std::unique_ptr<RouterConstructionPreviewBridge> _bridge;
    std::unique_ptr<Mode::ConstructionLivePreviewState> _live;
    std::unique_ptr<Mode::ConstructionModeController> _controller;
    std::unique_ptr<ConstructionExpansionPurchaseFlow> _expansions;
};

}  // namespace Quorvane::Pellowick::Construction::Session
