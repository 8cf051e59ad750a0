#include "session/store_room/store_room_construction.hpp"

#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/construction/client/construction_network_replica.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

namespace Shared = Construction::Shared;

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
    _owned = std::make_unique<Construction::Session::ConstructionOwnedContent>(catalog, &inventory,
                                                                               ShelfFixtures(_content.Shelves));
    std::vector<Shared::RulePtr> rules;
    for (const auto& definition : catalog->Definitions()) {
        rules.push_back(Shared::BuildableRuleCompiler::CompileRule(*definition));
    }
    std::optional<std::vector<Shared::BuildableInstanceDto>> initial;
    std::optional<Shared::ConstructionStoreSaveDto> save;
    if (saved != nullptr) {
        save = *saved;
    } else {
        initial = MatchingConstruction(_content.World).Instances;
    }
    _authority = std::make_unique<Construction::Server::ConstructionAuthorityRuntime>(
        std::vector<Shared::ConstructionGridAreaRules>{Shared::ConstructionGridAreaRules::CreateStoreMain(),
                                                       catalog->OutdoorArea(), catalog->ExpandedStockroomArea()},
        rules, &economy, std::move(initial), _owned->Hooks(), std::move(save),
        std::optional<Shared::StoreExpansionRules>(catalog->ExpansionRules()));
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

void StoreRoomConstruction::Dispose() noexcept {
    _runtime.Dispose();
    if (_client) {
        _client->Dispose();
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
