/*
 * Builds a room in one step: the constructor fills the authority from the catalog, registers it
 * and the economy with the server, and readies the host and the guest. The command helpers then
 * wrap their arguments in a request with a fresh id, write it as JSON and send it through the
 * driver, so tests take the same path as a player's command. The outcome that comes back holds the
 * result and the commits, from which the static helpers read events. Tests ready further players
 * through Driver.
 */
#pragma once

// A real authority server with the economy and construction registered over the packaged catalog, driven a
// command at a time, for the construction authority's tests.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/construction/server/construction_authority_runtime.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/shared/construction_json.hpp"
#include "features/construction/shared/construction_wire_contract.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Server::Testing {

using Pellowick::Server::Testing::AuthorityCommandOutcome;
using Shared::ConstructionWireTypeIds;

inline std::vector<Shared::RulePtr> CompileRules(Shared::BuildableCatalog& catalog) {
    std::vector<Shared::RulePtr> rules;
    for (const auto& definition : catalog.Definitions()) {
        rules.push_back(Shared::BuildableRuleCompiler::CompileRule(*definition));
    }
    return rules;
}

// The store floor (widened by the expansion rules), the street and the expanded stockroom.
inline std::vector<Shared::ConstructionGridAreaRules> StoreAreas(Shared::BuildableCatalog& catalog) {
    return {Shared::ConstructionGridAreaRules::CreateStoreMain(), catalog.OutdoorArea(),
            catalog.ExpandedStockroomArea()};
}

// Tests fill this with designated initializers, which C++ wants in declaration order, so moving a
// field can stop callers from compiling.
struct ConstructionRoomOptions {
    std::int64_t Cash = 10'000'000;
    std::optional<std::vector<Shared::BuildableInstanceDto>> Initial = std::nullopt;
    std::optional<Shared::ConstructionStoreSaveDto> Save = std::nullopt;
    ConstructionAuthorityRuntime::OwnedContentHooks Hooks = {};
    // When false, the authority gets no expansion rules and ExpansionRows is not called.
    bool Expansions = true;
    // Edits the packaged expansion rows before the authority takes them.
    std::function<void(std::vector<Shared::StoreExpansionData>&)> ExpansionRows = {};
};

class ConstructionRoom {
    Shared::StoreExpansionRules EditedRules(const std::function<void(std::vector<Shared::StoreExpansionData>&)>& edit) {
        const Shared::StoreExpansionRules& packaged = Catalog->ExpansionRules();
        if (!edit) {
            return packaged;
        }
        // The rows are copied, edited and put into new rules with the same site and blocked cells,
        // so the catalog's own rules stay as packaged. A test can, for example, give row 1 an
        // UnlockId.
        std::vector<Shared::StoreExpansionData> rows = packaged.Rows();
        edit(rows);
        return Shared::StoreExpansionRules(std::move(rows), packaged.Site(), packaged.FixedBlockedCells());
    }

public:
    static constexpr const char* Host = "host";
    static constexpr const char* Guest = "guest";

    explicit ConstructionRoom(ConstructionRoomOptions options = {})
        : Catalog(Shared::Testing::DefaultBuildableCatalog()),
          Economy(Features::Economy::Server::Testing::EconomyState(options.Cash)) {
        // Areas, rules and expansion rows are read from Catalog, which the initializer list has
        // filled by now. The moves take different fields of options, so the unspecified order of
        // argument evaluation does no harm.
        Authority = std::make_unique<ConstructionAuthorityRuntime>(
            StoreAreas(*Catalog), CompileRules(*Catalog), &Economy, std::move(options.Initial),
            std::move(options.Hooks), std::move(options.Save),
            options.Expansions ? std::optional<Shared::StoreExpansionRules>(EditedRules(options.ExpansionRows))
                               : std::nullopt);
        // Both register before a player is ready, so the first command already finds its handlers.
        Economy.Register(Server);
        Authority->Register(Server);
        Driver.Ready(Host);
        Driver.Ready(Guest);
    }

    template <class Request>
    AuthorityCommandOutcome Send(const std::string& player, std::uint16_t command, const Request& request) {
        return Driver.Send(player, command, ConstructionWireTypeIds::SchemaVersion,
                           Shared::ConstructionJson::Write(request));
    }
    // Sends the payload as it stands, for text that the typed requests would not produce, such as
    // a null RequestId.
    AuthorityCommandOutcome SendText(const std::string& player, std::uint16_t command, std::string payload) {
        return Driver.Send(player, command, ConstructionWireTypeIds::SchemaVersion, std::move(payload));
    }

    AuthorityCommandOutcome Place(const std::string& definition, Shared::GridPoseDto pose,
                                  const std::string& player = Host) {
        return Send(player, ConstructionWireTypeIds::PlaceCommand,
                    Shared::PlaceBuildableRequest{NextRequestId(), definition, std::move(pose)});
    }
    // The lease comes first in the request but third here; left empty, the move names no lease.
    AuthorityCommandOutcome Move(const std::string& id, Shared::GridPoseDto pose, const std::string& lease = {},
                                 const std::string& player = Host) {
        return Send(player, ConstructionWireTypeIds::MoveCommand,
                    Shared::MoveBuildableRequest{lease, NextRequestId(), id, std::move(pose)});
    }
    AuthorityCommandOutcome Sell(const std::string& id, const std::string& lease = {},
                                 const std::string& player = Host) {
        return Send(player, ConstructionWireTypeIds::SellCommand,
                    Shared::SellBuildableRequest{lease, NextRequestId(), id});
    }
    // Active alone takes the lease, active with renew extends it, and active false releases it.
    AuthorityCommandOutcome Lease(const std::string& id, const std::string& lease, bool active, bool renew,
                                  const std::string& player = Host) {
        return Send(player, ConstructionWireTypeIds::MovePreviewCommand,
                    Shared::ConstructionMovePreviewRequest{NextRequestId(), id, lease, active, renew});
    }
    AuthorityCommandOutcome Expand(std::int32_t number, const std::string& player = Host) {
        return Send(player, ConstructionWireTypeIds::PurchaseExpansionCommand,
                    Shared::PurchaseExpansionRequest{NextRequestId(), number});
    }

    // The type ids of a commit's events, in order.
    static std::vector<std::uint16_t> EventTypes(const AuthorityCommandOutcome& outcome) {
        std::vector<std::uint16_t> types;
        for (const auto& commit : outcome.Commits) {
            for (const auto& event : commit.Events) {
                // A null event is listed as 0, so positions in the list still match the events.
                types.push_back(event ? event->TypeId : 0);
            }
        }
        return types;
    }

    // The instance of the last placement's construction event.
    static Shared::BuildableInstanceDto PlacedInstance(const AuthorityCommandOutcome& outcome) {
        for (const auto& commit : outcome.Commits) {
            for (const auto& event : commit.Events) {
                if (event && event->TypeId == ConstructionWireTypeIds::CommitEvent) {
                    std::optional<Shared::ConstructionCommitDto> dto;
                    // A missing payload is read as empty text. An event that cannot be read or has
                    // no instance is passed over and the search goes on.
                    if (Shared::ConstructionJson::TryRead(event->Payload.value_or(""), dto) && dto && dto->Instance) {
                        return *dto->Instance;
                    }
                }
            }
        }
        // Reached when no event carries an instance, so check Accepted first or this default may
        // be taken for a real building.
        return {};
    }

    std::int64_t Cash() const { return Economy.GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary); }

    // Ids run request.1, request.2 and so on within one room; another room starts again at 1.
    std::string NextRequestId() { return "request." + std::to_string(++_requests); }

    // The order of these members matters: the authority is given the address of Economy and the
    // driver is built on Server. C++ destroys members from the bottom up, so each user goes before
    // what it uses.
    std::unique_ptr<Shared::BuildableCatalog> Catalog;
    Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 5, 15.0, 2048, 4194304};
    Features::Economy::Server::EconomyAuthorityRuntime Economy;
    std::unique_ptr<ConstructionAuthorityRuntime> Authority;
    Pellowick::Server::Testing::AuthorityCommandDriver Driver{Server};

private:
    int _requests = 0;
};

}  // namespace Quorvane::Pellowick::Construction::Server::Testing
