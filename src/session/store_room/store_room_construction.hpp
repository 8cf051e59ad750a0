#pragma once

// Construction in one device of a store room: the construction replica (which the store scene's shell follows)
// and the local player's construction commands on every device, the facility queries the store day asks; on the
// host also the construction authority (section 110 of the checkpoint), whose shelves are the inventory's shelves
// through the owned-content hooks; and, once a mode scene is given, the construction runtime session (live
// previews over the router, construction mode, the players' positions on the host). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/runtime/compositions/runtime_composition.hpp"
#include "features/construction/client/construction_client_runtime.hpp"
#include "features/construction/client/construction_replica.hpp"
#include "features/construction/server/construction_authority_runtime.hpp"
#include "features/construction/session/construction_facility_queries.hpp"
#include "features/construction/session/construction_owned_content.hpp"
#include "features/construction/session/construction_runtime_session.hpp"
#include "session/store_room/store_room_content.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

class StoreRoomConstruction {
public:
    // Every shelf built at run time has this many lanes, as the packaged ambient shelf.
    static constexpr std::int32_t BuiltShelfLanes = 3;
    using ManagementCheck = std::function<bool(std::string_view playerId)>;

    explicit StoreRoomConstruction(const StoreRoomContent& content);
    StoreRoomConstruction(const StoreRoomConstruction&) = delete;
    StoreRoomConstruction& operator=(const StoreRoomConstruction&) = delete;
    ~StoreRoomConstruction();

    // Host, once the economy and inventory authorities are configured: the authority over the saved layout, or a
    // new store's (one building per packaged shelf); registers its handlers and its save section. Only players
    // `canManage` allows may build, move and sell (ArgumentNullError "canManage" without it).
    void ConfigureAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server,
                            Features::Economy::Server::EconomyAuthorityRuntime& economy,
                            Features::Inventory::Server::InventoryAuthorityRuntime& inventory,
                            const Construction::Shared::ConstructionStoreSaveDto* saved, ManagementCheck canManage,
                            Persistence::Sections::SaveSectionRegistry& saves);
    void ConfigureReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry);
    // After the composition is made: the local player's construction commands.
    void Bind(const Runtime::RuntimeComposition& composition);
    // Construction mode and live previews over `scene` (kept by the caller until Dispose).
    void BindMode(Runtime::RuntimeComposition& composition, Construction::Mode::IConstructionModeScene& scene,
                  Construction::Mode::ConstructionModeSettings settings = {});
    void Dispose() noexcept;

    const std::shared_ptr<Construction::Client::ConstructionReplica>& Replica() const noexcept { return _replica; }
    Construction::Client::ConstructionClientRuntime* Client() const noexcept { return _client.get(); }
    Construction::Session::ConstructionFacilityQueries& Facilities() noexcept { return _facilities; }
    // Host only (null elsewhere).
    Construction::Server::ConstructionAuthorityRuntime* Authority() const noexcept { return _authority.get(); }
    Construction::Session::ConstructionRuntimeSession& Runtime() noexcept { return _runtime; }

private:
    const StoreRoomContent& _content;
    std::shared_ptr<Construction::Client::ConstructionReplica> _replica;
    Construction::Session::ConstructionFacilityQueries _facilities;
    std::unique_ptr<Construction::Session::ConstructionOwnedContent> _owned;
    std::unique_ptr<Construction::Server::ConstructionAuthorityRuntime> _authority;
    Pellowick::Server::Entry::AuthorityServerEntry* _server = nullptr;
    std::unique_ptr<Construction::Client::ConstructionClientRuntime> _client;
    Construction::Session::ConstructionRuntimeSession _runtime;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
