/*
 * Ties one device's buildable catalog and building replica to the host's authority, the local
 * player's commands and construction mode. On a host, ConfigureAuthority builds the owned content
 * and the authority, lets each know the other, and registers handlers last. Bind makes the client
 * runtime, which BindMode then needs. Committed poses come back through the replica, whose change
 * event drives the clearing of characters from new footprints. The store hooks are looked up in
 * _hooks at the time of asking, while the cart, checkout, stall and drone pad plans are copied
 * once when the authority is configured.
 */
#include "session/store_room/store_room_construction.hpp"

#include <exception>
#include <limits>
#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/construction/client/construction_network_replica.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/construction/shared/store_expansion_purchase.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "session/store_scene/store_scene_racks.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

namespace Shared = Construction::Shared;

// The construction grid's cell, in metres; cell (0, 0) is centred on the world origin.
constexpr float CellSize = 0.5F;

// A shelf buildable's fixture: the shelves table row its binding names, with the built shelf's lanes.
// The shelves table row of a building's first shelf binding found in the table, with the binding's id; null when
// none is.
const Features::Inventory::Shared::ShelfDefinition* ShelfRow(const Shared::BuildableDefinition& definition,
                                                             Features::Inventory::Shared::ShelfCatalog& shelves,
                                                             const std::string*& id) {
    // Other kinds of binding and shelf ids the table lacks are passed over, so with a non-shelf
    // binding, an unknown shelf and a known shelf, the third is the answer.
    for (const auto& binding : definition.FeatureBindings()) {
        const Features::Inventory::Shared::ShelfDefinition* row = nullptr;
        if (binding.FeatureType == Shared::BuildableFeatureType::InventoryShelf &&
            shelves.TryGet(binding.DefinitionId, row) && row != nullptr) {
            // The id is lent from the definition, not copied: it is good only while the definition
            // keeps its bindings, and it is set only together with a row.
            id = &binding.DefinitionId;
            return row;
        }
    }
    return nullptr;
}

// The returned source shares ownership of the shelf table, so the table lives as long as the
// source or a fixture made from it.
Construction::Session::ShelfFixtureSource ShelfFixtures(std::shared_ptr<Features::Inventory::Shared::ShelfCatalog> shelves) {
    return [shelves](const Shared::BuildableDefinition& definition)
               -> std::optional<Construction::Session::ConstructionShelfFixture> {
        const std::string* binding = nullptr;
        const auto* row = ShelfRow(definition, *shelves, binding);
        if (row == nullptr) {
            return std::nullopt;
        }
        // The acceptance callback below outlives this call and the definition passed to it, so it
        // captures its own copy of the id.
        const std::string id = *binding;
        return Construction::Session::ConstructionShelfFixture{
            id, static_cast<std::int32_t>(row->StorageType), StoreRoomConstruction::BuiltShelfLanes,
            [shelves, id](std::string_view productId) { return shelves->AcceptsProduct(id, productId); }};
    };
}

}  // namespace

// The facility queries take raw pointers to the catalog and the replica, so both members must stay
// declared before _facilities. The content is held by reference and must outlive this object.
StoreRoomConstruction::StoreRoomConstruction(const StoreRoomContent& content)
    : _content(content),
      _catalog(content.Buildables ? content.Buildables->Copy() : nullptr),
      _replica(std::make_shared<Construction::Client::ConstructionReplica>()),
      _facilities(_catalog.get(), _replica.get()) {
    // A shelf building holds a product when its fixture is of the product's storage and takes it (the rescue's
    // shelves, asked of every shelf for every product: the fixture's row is read in place, nothing copied).
    _facilities.SetProductShelves([shelves = _content.Shelves, products = _content.Products](
                                      const Shared::BuildableDefinition& shelf, std::string_view productId) {
        std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
        // A building that is no shelf, a missing table or an unknown product answers no before any
        // shelf row is searched for.
        if (shelf.Category() != Shared::BuildableCategory::Shelf || !products || !shelves ||
            !products->TryGet(productId, product) || !product) {
            return false;
        }
        const std::string* binding = nullptr;
        const auto* row = ShelfRow(shelf, *shelves, binding);
        // The row is tested first because `binding` is set only when a row was found. The storage
        // types are compared as integers, and a matching storage is not enough: the shelf must
        // also accept this very product.
        return row != nullptr && static_cast<std::int32_t>(row->StorageType) ==
                                     static_cast<std::int32_t>(product->ShelfStorageType()) &&
               shelves->AcceptsProduct(*binding, productId);
    });
}

// Disposing in the destructor's body ends the subscription and the runtime while the members their
// callbacks use still exist.
StoreRoomConstruction::~StoreRoomConstruction() { Dispose(); }

void StoreRoomConstruction::ConfigureAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server,
                                               Features::Economy::Server::EconomyAuthorityRuntime& economy,
                                               Features::Inventory::Server::InventoryAuthorityRuntime& inventory,
                                               const Shared::ConstructionStoreSaveDto* saved,
                                               ManagementCheck canManage,
                                               Persistence::Sections::SaveSectionRegistry& saves) {
    // Both checks come before anything is built, so a refused call leaves the object as it was.
    if (_authority) {
        throw Foundation::InvalidOperationError("Store construction authority is already configured.");
    }
    if (!canManage) {
        throw Foundation::ArgumentNullError("canManage");
    }
    auto* catalog = _catalog.get();
    Construction::Session::StoreDayOwnedContent storeDay;
    // These plans are copied now; setting one later does not reach the owned content. The rack
    // slot count below is different: it asks the hook each time and falls back to 9.
    storeDay.PlayerCartSlot = _playerCartSlot;
    storeDay.CreateCheckoutStation = _checkoutStations.Create;
    storeDay.MoveCheckoutStation = _checkoutStations.Move;
    storeDay.RemoveCheckoutStation = _checkoutStations.Remove;
    storeDay.MoveBeggingStall = _stallMove;
    storeDay.ChangeDronePad = _dronePadMove;
    storeDay.RackSlots = [this] { return _hooks.RackSlots ? _hooks.RackSlots() : std::int32_t{9}; };
    // Made before the authority because the authority's constructor takes its hooks; the link back
    // is made by BindAuthority once the authority exists.
    _owned = std::make_shared<Construction::Session::ConstructionOwnedContent>(
        catalog, &inventory, ShelfFixtures(_content.Shelves), std::move(storeDay));
    std::vector<Shared::RulePtr> rules;
    for (const auto& definition : catalog->Definitions()) {
        rules.push_back(Shared::BuildableRuleCompiler::CompileRule(*definition));
    }
    // Exactly one of these two is filled: the save when there is one, otherwise the packaged
    // layout.
    std::optional<std::vector<Shared::BuildableInstanceDto>> initial;
    std::optional<Shared::ConstructionStoreSaveDto> save;
    if (saved != nullptr) {
        save = *saved;
    } else {
        // A new store: each packaged shelf a building on the cells it stands on (the grid sees it there).
        initial = Construction::Session::ConstructionOwnedContent::InitialLayout(_content.World.Shelves, false);
        // The packaged shelves were never bought, so each starts with 0 cents paid, whatever
        // InitialLayout filled in.
        for (auto& instance : *initial) {
            instance.PaidCents = 0;
        }
    }
    _authority = std::make_unique<Construction::Server::ConstructionAuthorityRuntime>(
        std::vector<Shared::ConstructionGridAreaRules>{Shared::ConstructionGridAreaRules::CreateStoreMain(),
                                                       catalog->OutdoorArea(), catalog->ExpandedStockroomArea()},
        rules, &economy, std::move(initial), _owned->Hooks(), std::move(save),
        std::optional<Shared::StoreExpansionRules>(catalog->ExpansionRules()));
    // The stockroom always has the starter drone's pad: a store without one gets it before it starts.
    _authority->EnsureDronePadBeforeActivation(&catalog->ExpandedStockroomArea());
    // The owned content and the facility queries get a plain pointer to the authority, which stays
    // owned here.
    _owned->BindAuthority(_authority.get());
    _facilities.BindAuthority(_authority.get());
    // The management check, the host hooks and the rack slots all go in before Register, so no
    // registered handler can run without them.
    _authority->SetManagementAuthorization(std::move(canManage));
    InstallHostHooks(inventory);
    ConfigureRackSlots(inventory);
    _authority->Register(server);
    _authority->RegisterSave(saves);
    // Lent by the caller and kept for BindMode, which passes it on together with the authority.
    _server = &server;
}

// The callbacks capture `this` and read _hooks when called, so replacing the hooks later takes
// effect at once. An unset hook means the narrower answer (no expansion, no licence, a locked
// yard, no second drone), except for CanOrder, where it means yes.
void StoreRoomConstruction::InstallHostHooks(Features::Inventory::Server::InventoryAuthorityRuntime& inventory) {
    auto* authority = _authority.get();
    auto* catalog = _catalog.get();
    // The expansions the store level allows, each row's unlock id a licence the store must own.
    authority->BindExpansionProgression(
        [this] { return _hooks.MaximumExpansionSequence ? _hooks.MaximumExpansionSequence() : std::int32_t{0}; });
    authority->BindExpansionUnlocks(
        [this](std::string_view licenceId) { return _hooks.OwnsLicence && _hooks.OwnsLicence(licenceId); });
    // Beyond the base stockroom only once the yard is opened.
    authority->SetLockedStockroomBoundary([this, boundary = catalog->BaseStockroomArea().MaxX] {
        // The base limit is copied when the hook is installed, but the yard is asked about on each
        // call. With a base MaxX of 10 the answer is 10 while the yard is closed and 2147483647,
        // in effect no limit, once it is open.
        return _hooks.StockroomExpanded && _hooks.StockroomExpanded() ? std::numeric_limits<std::int32_t>::max()
                                                                      : boundary;
    });
    authority->SetSecondDroneUnlocked([this] { return _hooks.SecondDroneUnlocked && _hooks.SecondDroneUnlocked(); });
    authority->SetOperationNotice(
        [this](const StoreHooks::Plan& plan, std::string_view actor,
               std::string_view text) -> std::optional<StoreHooks::Plan> {
            return _hooks.OperationNotice ? _hooks.OperationNotice(plan, actor, text) : std::nullopt;
        });
    // A shelf building is bought only when some product the store may order fits it.
    auto products = std::make_shared<std::vector<Construction::Session::ConstructionProductEntry>>();
    // The product list is taken once, at configuration, and kept alive by the placement callback.
    // Which of those products may be ordered is still asked at each placement.
    for (const auto& product : _content.Products->Products()) {
        products->push_back({product->ProductId(), static_cast<std::int32_t>(product->ShelfStorageType())});
    }
    auto* owned = _owned.get();
    authority->SetPlacementAuthorization([this, owned, products](std::string_view definitionId) {
        const std::function<bool(std::string_view)> canOrder = [this](std::string_view productId) {
            return !_hooks.CanOrder || _hooks.CanOrder(productId);
        };
        return owned->PlacementBlockReason(definitionId, products.get(), canOrder);
    });
    // A product goes only onto a shelf building whose fixture takes it.
    inventory.ConfigureShelfProductAcceptance([owned](std::string_view shelfId, std::string_view productId) {
        // `owned` is a plain pointer into this object, so the inventory may ask only while this
        // object lives.
        return owned->ShelfAcceptsProduct(shelfId, productId);
    });
}

void StoreRoomConstruction::ConfigureRackSlots(Features::Inventory::Server::InventoryAuthorityRuntime& inventory) {
    std::shared_ptr<Shared::BuildableDefinition> rack;
    if (!_catalog->TryGet(Shared::StockroomConstruction::RackDefinition, rack) || !rack ||
        !rack->IsBound()) {
        return;  // no rack buildings: the inventory keeps the store's own slots
    }
    // The slots where the scene's built rack has them, the boxes turned with the rack.
    std::vector<Construction::Session::ConstructionRackSlot> slots;
    for (const auto& slot : StoreScene::StoreSceneBuiltRacks::SlotLayout(*rack)) {
        // The rotation is the identity quaternion, with w last: a box has no turn of its own
        // relative to the rack.
        slots.push_back({{slot.Anchor.x, slot.Anchor.y, slot.Anchor.z},
                         {slot.Access.x, slot.Access.y, slot.Access.z},
                         {0.0F, 0.0F, 0.0F, 1.0F}});
    }
    _owned->ConfigureBoxStorage(std::move(slots));
    // Set only once the slots are configured; BuiltRackStorage stays empty without it.
    _rackSlots = true;
    // A saved box on a rack building rests where that slot is now, as the scene's rack shows it (a save of an
    // earlier layout keeps the box where the slot was then).
    auto* owned = _owned.get();
    // The availability flag is ignored and false is passed on purpose: a saved box must find its
    // slot's place even when that slot could not take a new box now.
    inventory.ReconcileResolvedBoxesBeforeActivation(
        [owned](std::string_view slotId, bool) { return owned->ResolveSlot(slotId, false); });
}

StoreRoomConstruction::RackStorage StoreRoomConstruction::BuiltRackStorage() const {
    if (!_rackSlots || !_owned) {
        return {};
    }
    // The inventory may keep these callbacks for long, so they hold the owned content weakly: they
    // do not prolong its life, and each call checks that it is still there.
    std::weak_ptr<Construction::Session::ConstructionOwnedContent> owned = _owned;
    return {[owned](std::string_view slotId, bool requireAvailable)
                -> std::optional<Features::Inventory::Server::InventoryAuthorityRuntime::BoxStorageSlot> {
                const auto racks = owned.lock();
                // Cart slots count from 0, so any index of 0 or more marks a handcart slot. The
                // owned content was given a resolver for those as well, and this test keeps the
                // rack storage from answering for them.
                if (!racks || Features::Inventory::Shared::InventoryWireContract::CartIndex(slotId) >= 0) {
                    return std::nullopt;
                }
                return racks->ResolveSlot(slotId, requireAvailable);
            },
            [owned] {
                const auto racks = owned.lock();
                return racks ? racks->SlotIds() : std::vector<std::string>{};
            }};
}

// The result is a view, not a snapshot: Rules and Progress point into the catalog and the replica.
// Take a fresh one for each question instead of storing it across replica changes.
Shared::StoreExpansionPurchaseState StoreRoomConstruction::ExpansionState() const {
    Shared::StoreExpansionPurchaseState state;
    state.Rules = &_catalog->ExpansionRules();
    const auto& progress = _replica->Expansion();
    state.Progress = progress ? &*progress : nullptr;
    // An unset hook and a hook with no answer are treated alike: the state keeps its own defaults
    // for readiness and limit. The money below works the same way.
    if (const auto progression = _hooks.MirroredProgression ? _hooks.MirroredProgression() : std::nullopt) {
        state.ProgressionReady = progression->Ready;
        state.MaximumExpansionSequence = progression->MaximumExpansionSequence;
    }
    state.RequiredLevel = _hooks.ExpansionRequiredLevel;
    state.OwnsLicense = _hooks.MirroredOwnsLicence;
    if (const auto cents = _hooks.PrimaryCents ? _hooks.PrimaryCents() : std::nullopt) {
        state.PrimaryCents = *cents;
    }
    return state;
}

std::int32_t StoreRoomConstruction::MirroredStoreLevel() const {
    const auto progression = _hooks.MirroredProgression ? _hooks.MirroredProgression() : std::nullopt;
    // A level that came with Ready false is not shown: level 5 before the mirror is ready still
    // gives 0.
    return progression && progression->Ready ? progression->Level : 0;
}

void StoreRoomConstruction::ShowExpandedStockroom(bool expanded) {
    // Called with the value already shown, this does nothing. On a real change the stockroom's
    // cells differ, so the facility grid built from the old area has to be dropped.
    if (_catalog->ShowExpandedStockroom() != expanded) {
        _catalog->SetShowExpandedStockroom(expanded);
        _facilities.ForgetReplicaGrid();
    }
}

void StoreRoomConstruction::ConfigureReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    // The network side writes into the same replica that the facility queries, the clearance and
    // construction mode read.
    std::make_shared<Construction::Client::ConstructionNetworkReplica>(_replica)->Register(&registry);
}

void StoreRoomConstruction::Bind(const Runtime::RuntimeComposition& composition) {
    _client = std::make_unique<Construction::Client::ConstructionClientRuntime>(composition.Client());
    // A management check given before Bind is applied here; one given later goes straight to the
    // client through SetLocalManagement.
    _client->SetManagementAccess(_localManagement);
    // The flow holds a plain pointer to the client, so it must go before the client does. It asks
    // for the expansion state anew through the callback, and the warning handler is looked up when
    // a warning comes, so it can be set after Bind.
    _expansions = std::make_unique<Construction::Session::ConstructionExpansionPurchaseFlow>(
        _client.get(), [this] { return ExpansionState(); },
        [this](std::string_view warning) {
            if (_expansionWarning) {
                _expansionWarning(warning);
            }
        });
}

void StoreRoomConstruction::SetLocalManagement(std::function<bool()> canManage) {
    _localManagement = std::move(canManage);
    if (_client) {
        _client->SetManagementAccess(_localManagement);
    }
}

void StoreRoomConstruction::BindClearance(Engine::Navigation::NavigationWorld& world,
                                          std::vector<Character> characters) {
    _clearanceWorld = &world;
    _characters = std::move(characters);
    // Buildings already standing are recorded before the subscription starts, so the first change
    // clears only what has appeared or moved since. Without this, every building would count as
    // new.
    _standing.clear();
    for (const auto& [id, instance] : _replica->Instances()) {
        if (!_replica->IsMoving(id)) {
            _standing.insert_or_assign(id, instance.Pose);
        }
    }
    _clearance = _replica->Changed().Subscribe([this] {
        try {
            ClearNewFootprints();
        } catch (const std::exception&) {
            // Never into the replica's transaction: a clearance that fails leaves everyone where they stand.
        }
    });
}

// None is returned for a building whose definition is unknown or not bound; the caller then clears
// nothing for it.
std::optional<Construction::World::BuildingFootprint> StoreRoomConstruction::FootprintOf(
    const Shared::BuildableInstanceDto& instance) const {
    std::shared_ptr<Shared::BuildableDefinition> definition;
    if (!_catalog->TryGet(instance.DefinitionId, definition) || !definition || !definition->IsBound()) {
        return std::nullopt;
    }
    // The footprint's centre is offset from the pose's cell and turns with it (+90° takes +z to +x).
    const std::int32_t turns = ((instance.Pose.QuarterTurns % 4) + 4) % 4;
    const auto centre = definition->FootprintCenterCells();
    float x = centre[0] * CellSize;
    float z = centre[1] * CellSize;
    // Each pass is one quarter turn. A centre one cell along +z starts at (0, 0.5) metres and
    // after one turn is at (0.5, 0).
    for (std::int32_t i = 0; i < turns; ++i) {
        const float turned = z;
        z = -x;
        x = turned;
    }
    // Width and depth are not swapped for odd turns, because the footprint carries its angle. The
    // box takes half sizes: 3 cells are 1.5 m wide, so 0.75 m to each side.
    const float width = static_cast<float>(definition->FootprintWidthCells()) * CellSize;
    const float depth = static_cast<float>(definition->FootprintDepthCells()) * CellSize;
    return Construction::World::BuildingFootprint{
        instance.InstanceId,
        {static_cast<float>(instance.Pose.CellX) * CellSize + x, 0.0F,
         static_cast<float>(instance.Pose.CellZ) * CellSize + z},
        {width / 2.0F, 1.0F, depth / 2.0F},
        90.0F * static_cast<float>(turns)};
}

// First compares the replica with the last seen poses and collects the footprints that are new or
// moved, then sets characters down. No character callback runs while the replica's instances are
// being walked.
void StoreRoomConstruction::ClearNewFootprints() {
    std::vector<Construction::World::BuildingFootprint> occupied;
    std::map<std::string, Shared::GridPoseDto, std::less<>> standing;
    for (const auto& [id, instance] : _replica->Instances()) {
        const auto seen = _standing.find(id);
        if (_replica->IsMoving(id)) {
            // The live preview stands in while leased: the building counts where it stood until it is moved.
            if (seen != _standing.end()) {
                // Carrying the old pose forward lets the end of the lease be judged: a cancelled
                // move matches it and clears nobody, a finished one differs and does.
                standing.insert_or_assign(id, seen->second);
            }
            continue;
        }
        standing.insert_or_assign(id, instance.Pose);
        if (seen != _standing.end() && seen->second == instance.Pose) {
            continue;
        }
        if (auto footprint = FootprintOf(instance)) {
            occupied.push_back(std::move(*footprint));
        }
    }
    // Stored before any callback runs, so a failure while setting someone down does not make the
    // same buildings new again at the next change. Buildings that are gone drop out here too.
    _standing = std::move(standing);
    for (const auto& footprint : occupied) {
        for (const auto& character : _characters) {
            // Asked again for each footprint, so a character set down beside one new building is
            // tested at the new place against the next.
            const auto at = character.Position ? character.Position() : std::nullopt;
            if (!at || !character.SetDown ||
                !footprint.Contains(*at, Shared::ConstructionPlayerOccupancy::DefaultPlayerRadiusMeters)) {
                continue;
            }
            // With no free point found, the character stays where it is.
            if (const auto free = Construction::World::ConstructionFootprintClearance::NearestFreePoint(
                    *_clearanceWorld, footprint, *at, Engine::Navigation::AllAreas,
                    Shared::ConstructionPlayerOccupancy::DefaultPlayerRadiusMeters)) {
                character.SetDown({free->x, at->y, free->z});
            }
        }
        // Raised for each new footprint after its characters were moved, even when nobody stood in
        // it.
        _occupied.Raise(footprint);
    }
}

void StoreRoomConstruction::BindMode(Runtime::RuntimeComposition& composition,
                                     Construction::Mode::IConstructionModeScene& scene,
                                     Construction::Mode::ConstructionModeSettings settings,
                                     Construction::Mode::ConstructionLivePreviewState::RemotePositions
                                         remotePositions) {
    if (!_client) {
        throw Foundation::InvalidOperationError("Bind the store construction before its mode.");
    }
    Construction::Session::ConstructionRuntimeBindings bindings;
    bindings.Router = composition.Router().get();
    bindings.Client = _client.get();
    bindings.Replica = _replica.get();
    bindings.Catalog = _catalog.get();
    bindings.Scene = &scene;
    bindings.Settings = settings;
    bindings.RemotePositions = std::move(remotePositions);
    // On a guest these fields stay unset, so the runtime gets no authority and none of the host's
    // limits.
    if (_authority) {
        bindings.Authority = _authority.get();
        bindings.AuthorityServer = _server;
        // The same expansion limit and licences as the authority was given.
        bindings.MaximumExpansionSequence = [this] {
            return _hooks.MaximumExpansionSequence ? _hooks.MaximumExpansionSequence() : std::int32_t{0};
        };
        bindings.OwnsLicense = [this](std::string_view id) { return _hooks.OwnsLicence && _hooks.OwnsLicence(id); };
    }
    _runtime.Bind(std::move(bindings));
}

void StoreRoomConstruction::UnbindClearance() noexcept {
    // The subscription ends first, so no replica change can reach the clearance after its world
    // pointer is null.
    _clearance.Reset();
    _characters.clear();
    _clearanceWorld = nullptr;
}

void StoreRoomConstruction::Dispose() noexcept {
    UnbindClearance();
    // The runtime and the expansion flow both hold the client's plain pointer, so they end before
    // the client is disposed. The client object itself is kept, and a device that was never bound
    // has none.
    _runtime.Dispose();
    _expansions.reset();
    if (_client) {
        _client->Dispose();
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
