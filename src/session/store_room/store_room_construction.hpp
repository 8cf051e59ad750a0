#pragma once

// Construction in one device of a store room: the construction replica (which the store scene's shell follows)
// and the local player's construction commands on every device, the facility queries the store day asks; on the
// host also the construction authority (section 110 of the checkpoint), whose shelves are the inventory's shelves
// through the owned-content hooks; and, once a mode scene is given, the construction runtime session (live
// previews over the router, construction mode, the players' positions on the host). Construction mode, its catalog
// and the expansion flow follow the local player's management right; whoever of the device stands where a
// committed building appears or moves to is set down beside it. What construction asks the rest of the store (the
// store level's expansion limit, licences, business effects, second drone, notices, and each device's mirrored
// level and money for the expansion page) comes in as StoreHooks. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "engine/navigation/navigation_world.hpp"
#include "features/construction/client/construction_client_runtime.hpp"
#include "features/construction/client/construction_replica.hpp"
#include "features/construction/server/construction_authority_runtime.hpp"
#include "features/construction/session/construction_facility_queries.hpp"
#include "features/construction/session/construction_owned_content.hpp"
#include "features/construction/session/construction_runtime_session.hpp"
#include "features/construction/world/construction_footprint.hpp"
#include "session/store_room/store_room_content.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

class StoreRoomConstruction {
public:
    // Every shelf built at run time has this many lanes, as the packaged ambient shelf.
    static constexpr std::int32_t BuiltShelfLanes = 3;
    using ManagementCheck = std::function<bool(std::string_view playerId)>;
    // A character of this device that a new building may stand on: where it stands (none: not in the scene now)
    // and how it is set down elsewhere (its height is kept).
    struct Character {
        std::function<std::optional<Engine::Vec3>()> Position;
        std::function<void(Engine::Vec3 position)> SetDown;
    };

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
    // Host, before ConfigureAuthority: where the shared handcart's box slots are (the store day's cart slots), for
    // the construction's box storage resolver. None: no cart slot resolves.
    void SetPlayerCartSlot(Features::Inventory::Server::InventoryAuthorityRuntime::StorageResolver slots) {
        _playerCartSlot = std::move(slots);
    }
    // Host, before ConfigureAuthority: the store day's checkout station plans a counter building joins to its
    // commit (created when it is built, displaced when it is moved, removed when it is sold; the station id is the
    // building's instance id). None: a counter owns nothing.
    struct CheckoutStationPlans {
        Construction::Session::StoreDayOwnedContent::Plan Create, Move, Remove;
    };
    void SetCheckoutStations(CheckoutStationPlans plans) { _checkoutStations = std::move(plans); }
    // Host, before ConfigureAuthority: the begging stalls' plan a stall's move or sale joins (refused while someone
    // is seated there). None: a stall moves and goes as any building.
    void SetStallMovePlan(Construction::Session::StoreDayOwnedContent::Plan plan) { _stallMove = std::move(plan); }
    // Host, before ConfigureAuthority: the drones' plan a drone pad's move joins (refused while the pad's drone is
    // out, carrying or changing). None: a pad moves as any building.
    void SetDronePadPlan(Construction::Session::StoreDayOwnedContent::Plan plan) { _dronePadMove = std::move(plan); }
    const Construction::Session::StoreDayOwnedContent::Plan& DronePadPlan() const noexcept { return _dronePadMove; }
    // What construction asks the rest of the store. Host (before ConfigureAuthority): the store level's highest
    // expansion (unset: 0, none for sale), the licences the store owns (an expansion row's unlock id; unset: none),
    // whether the stockroom's yard is opened (unset: locked beyond the base stockroom), the box slots per rack
    // (unset: 9), whether the second drone's pad may be placed (unset: not), whether a product may be ordered (the
    // shelf buildings' product access; unset: every product), the management notice joined to an accepted plan
    // (unset or none: the plan unchanged). Every device (before Bind): the store's progression as this device
    // mirrors it and the level an expansion needs (the expansion page and its block reason; unset: unsynced).
    struct StoreHooks {
        using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;
        std::function<std::int32_t()> MaximumExpansionSequence;
        std::function<bool(std::string_view licenceId)> OwnsLicence;
        std::function<bool()> StockroomExpanded;
        std::function<std::int32_t()> RackSlots;
        std::function<bool()> SecondDroneUnlocked;
        std::function<bool(std::string_view productId)> CanOrder;
        std::function<std::optional<Plan>(const Plan& plan, std::string_view actor, std::string_view text)>
            OperationNotice;
        // Every device.
        struct Progression {
            bool Ready = false;
            std::int32_t Level = 0;
            std::int32_t MaximumExpansionSequence = 0;
        };
        std::function<std::optional<Progression>()> MirroredProgression;
        std::function<std::int32_t(std::int32_t number)> ExpansionRequiredLevel;
        std::function<bool(std::string_view licenceId)> MirroredOwnsLicence;
        std::function<std::optional<std::int64_t>()> PrimaryCents;
    };
    void SetStoreHooks(StoreHooks hooks) { _hooks = std::move(hooks); }
    const StoreHooks& Hooks() const noexcept { return _hooks; }
    // Host, after ConfigureAuthority: the slots of the rack buildings for the inventory's box storage, to compose
    // with the store's other slots. Resolve answers a rack building's slot id ("<instance>.slot.<n>") at the
    // building's pose (with availability: only the usable slots of a working rack) and nothing else; SlotIds lists
    // the usable slots of every rack building. Empty before ConfigureAuthority, on a guest and without racks in the
    // catalog; once this is destroyed they answer nothing.
    struct RackStorage {
        Features::Inventory::Server::InventoryAuthorityRuntime::StorageResolver Resolve;
        Features::Inventory::Server::InventoryAuthorityRuntime::StorageSlotLister SlotIds;
    };
    RackStorage BuiltRackStorage() const;
    // Every device: the expansion page's state over the device's replicas (the rules, the replicated progress, the
    // mirrored store level, licences and money) and the store level it shows (0 before it is known).
    Construction::Shared::StoreExpansionPurchaseState ExpansionState() const;
    std::int32_t MirroredStoreLevel() const;
    // Where the expansion flow shows its warnings (a block reason when the buy button is pressed; unset: nowhere).
    void SetExpansionWarning(std::function<void(std::string_view warning)> warn) { _expansionWarning = std::move(warn); }
    void ConfigureReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry);
    // After the composition is made: the local player's construction commands.
    void Bind(const Runtime::RuntimeComposition& composition);
    // Construction mode and live previews over `scene` (kept by the caller until Dispose); `remotePositions` gives
    // where the other players' bodies stand now, so a preview on one of them is refused (none: nobody in the way).
    void BindMode(Runtime::RuntimeComposition& composition, Construction::Mode::IConstructionModeScene& scene,
                  Construction::Mode::ConstructionModeSettings settings = {},
                  Construction::Mode::ConstructionLivePreviewState::RemotePositions remotePositions = {});
    // The local player's store-management right on this device (unset: held). Without it the catalog shows every
    // entry locked with "需要房主开启管理权限", and construction mode and the expansion flow refuse on the device.
    void SetLocalManagement(std::function<bool()> canManage);
    // From now on each committed building that appears or moves sets down every character standing in its footprint
    // (grown by the player radius) at the nearest free point of `world`'s mesh outside it, then raises
    // FootprintOccupied. `world` and the characters' callbacks must outlive the binding (a second call replaces it,
    // UnbindClearance and Dispose end it).
    void BindClearance(Engine::Navigation::NavigationWorld& world, std::vector<Character> characters);
    void UnbindClearance() noexcept;
    using FootprintEvent = Foundation::Event<const Construction::World::BuildingFootprint&>;
    FootprintEvent& FootprintOccupied() noexcept { return _occupied; }
    void Dispose() noexcept;

    // This device's own copy of the content's buildable catalog: construction mode, the facility queries and the
    // authority read it. Its stockroom shows the opened yard once ShowExpandedStockroom says so.
    Construction::Shared::BuildableCatalog& Catalog() const noexcept { return *_catalog; }
    // Every device: whether the stockroom's yard is opened in the store as this device mirrors it (the business
    // tree), so construction mode offers its cells for racks and drone pads; the facility grid follows.
    void ShowExpandedStockroom(bool expanded);
    const std::shared_ptr<Construction::Client::ConstructionReplica>& Replica() const noexcept { return _replica; }
    Construction::Client::ConstructionClientRuntime* Client() const noexcept { return _client.get(); }
    Construction::Session::ConstructionFacilityQueries& Facilities() noexcept { return _facilities; }
    // Host only (null elsewhere).
    Construction::Server::ConstructionAuthorityRuntime* Authority() const noexcept { return _authority.get(); }
    Construction::Session::ConstructionRuntimeSession& Runtime() noexcept { return _runtime; }
    // The local player's expansion purchases (from Bind; null before): one in flight, exactly the next expansion,
    // refused on the device with the block reason the host applies.
    Construction::Session::ConstructionExpansionPurchaseFlow* Expansions() const noexcept { return _expansions.get(); }

private:
    void ClearNewFootprints();
    void InstallHostHooks(Features::Inventory::Server::InventoryAuthorityRuntime& inventory);
    void ConfigureRackSlots(Features::Inventory::Server::InventoryAuthorityRuntime& inventory);
    std::optional<Construction::World::BuildingFootprint> FootprintOf(
        const Construction::Shared::BuildableInstanceDto& instance) const;

    const StoreRoomContent& _content;
    std::shared_ptr<Construction::Shared::BuildableCatalog> _catalog;
    std::shared_ptr<Construction::Client::ConstructionReplica> _replica;
    Construction::Session::ConstructionFacilityQueries _facilities;
    std::shared_ptr<Construction::Session::ConstructionOwnedContent> _owned;
    bool _rackSlots = false;
    Features::Inventory::Server::InventoryAuthorityRuntime::StorageResolver _playerCartSlot;
    CheckoutStationPlans _checkoutStations;
    Construction::Session::StoreDayOwnedContent::Plan _stallMove;
    Construction::Session::StoreDayOwnedContent::Plan _dronePadMove;
    StoreHooks _hooks;
    std::unique_ptr<Construction::Server::ConstructionAuthorityRuntime> _authority;
    Pellowick::Server::Entry::AuthorityServerEntry* _server = nullptr;
    std::unique_ptr<Construction::Client::ConstructionClientRuntime> _client;
    std::unique_ptr<Construction::Session::ConstructionExpansionPurchaseFlow> _expansions;
    std::function<void(std::string_view)> _expansionWarning;
    Construction::Session::ConstructionRuntimeSession _runtime;
    std::function<bool()> _localManagement;
    Engine::Navigation::NavigationWorld* _clearanceWorld = nullptr;
    std::vector<Character> _characters;
    // The committed pose of each building last seen (buildings under a move lease keep theirs until the move).
    std::map<std::string, Construction::Shared::GridPoseDto, std::less<>> _standing;
    Foundation::Subscription _clearance;
    FootprintEvent _occupied;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
