#include "session/store_room/store_room_construction.hpp"

#include <exception>
#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/construction/client/construction_network_replica.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

namespace Shared = Construction::Shared;

// The construction grid's cell, in metres; cell (0, 0) is centred on the world origin.
constexpr float CellSize = 0.5F;

// A shelf buildable's fixture: the shelves table row its binding names, with the built shelf's lanes.
Construction::Session::ShelfFixtureSource ShelfFixtures(std::shared_ptr<Features::Inventory::Shared::ShelfCatalog> shelves) {
    return [shelves](const Shared::BuildableDefinition& definition)
               -> std::optional<Construction::Session::ConstructionShelfFixture> {
        for (const auto& binding : definition.FeatureBindings()) {
            const Features::Inventory::Shared::ShelfDefinition* row = nullptr;
            if (binding.FeatureType != Shared::BuildableFeatureType::InventoryShelf ||
                !shelves->TryGet(binding.DefinitionId, row) || row == nullptr) {
                continue;
            }
            const std::string id = binding.DefinitionId;
            return Construction::Session::ConstructionShelfFixture{
                id, static_cast<std::int32_t>(row->StorageType), StoreRoomConstruction::BuiltShelfLanes,
                [shelves, id](std::string_view productId) { return shelves->AcceptsProduct(id, productId); }};
        }
        return std::nullopt;
    };
}

}  // namespace

StoreRoomConstruction::StoreRoomConstruction(const StoreRoomContent& content)
    : _content(content),
      _replica(std::make_shared<Construction::Client::ConstructionReplica>()),
      _facilities(content.Buildables.get(), _replica.get()) {}

StoreRoomConstruction::~StoreRoomConstruction() { Dispose(); }

void StoreRoomConstruction::ConfigureAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server,
                                               Features::Economy::Server::EconomyAuthorityRuntime& economy,
                                               Features::Inventory::Server::InventoryAuthorityRuntime& inventory,
                                               const Shared::ConstructionStoreSaveDto* saved,
                                               ManagementCheck canManage,
                                               Persistence::Sections::SaveSectionRegistry& saves) {
    if (_authority) {
        throw Foundation::InvalidOperationError("Store construction authority is already configured.");
    }
    if (!canManage) {
        throw Foundation::ArgumentNullError("canManage");
    }
    auto* catalog = _content.Buildables.get();
    Construction::Session::StoreDayOwnedContent storeDay;
    storeDay.PlayerCartSlot = _playerCartSlot;
    storeDay.CreateCheckoutStation = _checkoutStations.Create;
    storeDay.MoveCheckoutStation = _checkoutStations.Move;
    storeDay.RemoveCheckoutStation = _checkoutStations.Remove;
    _owned = std::make_unique<Construction::Session::ConstructionOwnedContent>(
        catalog, &inventory, ShelfFixtures(_content.Shelves), std::move(storeDay));
    std::vector<Shared::RulePtr> rules;
    for (const auto& definition : catalog->Definitions()) {
        rules.push_back(Shared::BuildableRuleCompiler::CompileRule(*definition));
    }
    std::optional<std::vector<Shared::BuildableInstanceDto>> initial;
    std::optional<Shared::ConstructionStoreSaveDto> save;
    if (saved != nullptr) {
        save = *saved;
    } else {
        // A new store: each packaged shelf a building on the cells it stands on (the grid sees it there).
        initial = Construction::Session::ConstructionOwnedContent::InitialLayout(_content.World.Shelves, false);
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
    _owned->BindAuthority(_authority.get());
    _facilities.BindAuthority(_authority.get());
    _authority->SetManagementAuthorization(std::move(canManage));
    _authority->Register(server);
    _authority->RegisterSave(saves);
    _server = &server;
}

void StoreRoomConstruction::ConfigureReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    std::make_shared<Construction::Client::ConstructionNetworkReplica>(_replica)->Register(&registry);
}

void StoreRoomConstruction::Bind(const Runtime::RuntimeComposition& composition) {
    _client = std::make_unique<Construction::Client::ConstructionClientRuntime>(composition.Client());
    _client->SetManagementAccess(_localManagement);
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

std::optional<Construction::World::BuildingFootprint> StoreRoomConstruction::FootprintOf(
    const Shared::BuildableInstanceDto& instance) const {
    std::shared_ptr<Shared::BuildableDefinition> definition;
    if (!_content.Buildables->TryGet(instance.DefinitionId, definition) || !definition || !definition->IsBound()) {
        return std::nullopt;
    }
    // The footprint's centre is offset from the pose's cell and turns with it (+90° takes +z to +x).
    const std::int32_t turns = ((instance.Pose.QuarterTurns % 4) + 4) % 4;
    const auto centre = definition->FootprintCenterCells();
    float x = centre[0] * CellSize;
    float z = centre[1] * CellSize;
    for (std::int32_t i = 0; i < turns; ++i) {
        const float turned = z;
        z = -x;
        x = turned;
    }
    const float width = static_cast<float>(definition->FootprintWidthCells()) * CellSize;
    const float depth = static_cast<float>(definition->FootprintDepthCells()) * CellSize;
    return Construction::World::BuildingFootprint{
        instance.InstanceId,
        {static_cast<float>(instance.Pose.CellX) * CellSize + x, 0.0F,
         static_cast<float>(instance.Pose.CellZ) * CellSize + z},
        {width / 2.0F, 1.0F, depth / 2.0F},
        90.0F * static_cast<float>(turns)};
}

void StoreRoomConstruction::ClearNewFootprints() {
    std::vector<Construction::World::BuildingFootprint> occupied;
    std::map<std::string, Shared::GridPoseDto, std::less<>> standing;
    for (const auto& [id, instance] : _replica->Instances()) {
        const auto seen = _standing.find(id);
        if (_replica->IsMoving(id)) {
            // The live preview stands in while leased: the building counts where it stood until it is moved.
            if (seen != _standing.end()) {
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
    _standing = std::move(standing);
    for (const auto& footprint : occupied) {
        for (const auto& character : _characters) {
            const auto at = character.Position ? character.Position() : std::nullopt;
            if (!at || !character.SetDown ||
                !footprint.Contains(*at, Shared::ConstructionPlayerOccupancy::DefaultPlayerRadiusMeters)) {
                continue;
            }
            if (const auto free = Construction::World::ConstructionFootprintClearance::NearestFreePoint(
                    *_clearanceWorld, footprint, *at, Engine::Navigation::AllAreas,
                    Shared::ConstructionPlayerOccupancy::DefaultPlayerRadiusMeters)) {
                character.SetDown({free->x, at->y, free->z});
            }
        }
        _occupied.Raise(footprint);
    }
}

void StoreRoomConstruction::BindMode(Runtime::RuntimeComposition& composition,
                                     Construction::Mode::IConstructionModeScene& scene,
                                     Construction::Mode::ConstructionModeSettings settings) {
    if (!_client) {
        throw Foundation::InvalidOperationError("Bind the store construction before its mode.");
    }
    Construction::Session::ConstructionRuntimeBindings bindings;
    bindings.Router = composition.Router().get();
    bindings.Client = _client.get();
    bindings.Replica = _replica.get();
    bindings.Catalog = _content.Buildables.get();
    bindings.Scene = &scene;
    bindings.Settings = settings;
    if (_authority) {
        bindings.Authority = _authority.get();
        bindings.AuthorityServer = _server;
        // The store room has no store level yet: no expansion is for sale.
        bindings.MaximumExpansionSequence = [] { return std::int32_t{0}; };
        bindings.OwnsLicense = [](std::string_view) { return false; };
    }
    _runtime.Bind(std::move(bindings));
}

void StoreRoomConstruction::UnbindClearance() noexcept {
    _clearance.Reset();
    _characters.clear();
    _clearanceWorld = nullptr;
}

void StoreRoomConstruction::Dispose() noexcept {
    UnbindClearance();
    _runtime.Dispose();
    if (_client) {
        _client->Dispose();
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
