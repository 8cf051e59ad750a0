#pragma once

// What a store-day wiring may use of the running store, and nothing more: the runtime's core handles, the store's
// rules, balance and products, the feature switches, the services the features meet through, the core authorities
// and replicas (the day, the customers, the orders, the inventory and the economy), the facilities as the
// construction reports them, the local player and the log. StoreDayRuntimeSession implements it and stays the only
// owner of the wirings and the one that orders their steps; no member here returns a feature's wiring: what one
// feature needs of another is a slot of Services(). Handles are null (or empty) until the session's step that
// makes them (ConfigureAuthority on the host, Bind, BindScene) and again after Dispose. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/data_tables/rows/employee_rows.hpp"
#include "content/data_tables/rows/progression_rows.hpp"
#include "content/data_tables/rows/service_rows.hpp"
#include "content/data_tables/rows/store_balance_rows.hpp"
#include "content/data_tables/rows/wardrobe_rows.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "engine/core/log.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/client/checkout_station_replica.hpp"
#include "features/customers/client/customer_entity_replica.hpp"
#include "features/customers/day/customer_day_runtime_module.hpp"
#include "features/customers/scene/customer_presentation_scene_root.hpp"
#include "features/customers/server/customer_entities_save_records.hpp"
#include "features/customers/server/customer_entity_authority_runtime.hpp"
#include "features/customers/shared/customer_balance_catalog.hpp"
#include "features/economy/session/economy_runtime_session.hpp"
#include "features/inventory/session/inventory_runtime_session.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/orders/client/orders_client_runtime.hpp"
#include "features/orders/client/orders_replica.hpp"
#include "features/orders/server/orders_authority_runtime.hpp"
#include "features/store_day/client/store_day_client_runtime.hpp"
#include "features/store_day/client/store_day_replica.hpp"
#include "features/store_day/server/store_day_authority_runtime.hpp"
#include "session/store_day/day/store_day_opening.hpp"
#include "session/store_day/day/store_day_settlement.hpp"
#include "session/store_day/spine/store_day_features.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/spine/store_day_services.hpp"
#include "session/store_day/world/inventory_demand_source.hpp"
#include "session/store_day/world/shopping_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

// The rule rows a store may be given besides its balance row; an absent one switches its feature off.
struct StoreDayRules {
    std::optional<std::vector<DataTables::EmployeeRuleData>> EmployeeRules;
    std::optional<std::vector<DataTables::ProductLicenseData>> LicenceRules;
    // The progression curve the licences' store level follows; required beside LicenceRules.
    std::optional<DataTables::StoreProgressionData> Progression;
    std::shared_ptr<const Features::Customers::Server::RandomEventRules> RandomEvents;
    std::optional<DataTables::CleaningRuleData> CleaningRules;
    std::optional<std::vector<DataTables::WardrobeItemData>> WardrobeRows;
};

class StoreDayContext {
public:
    using CustomerBalanceCatalog = Features::Customers::Shared::CustomerBalanceCatalog;
    using ProductCatalog = Features::Inventory::Shared::ProductCatalog;
    using InventorySession = Session::Inventory::InventoryRuntimeSession;
    using EconomySession = Session::Economy::EconomyRuntimeSession;
    using CustomerDayModule = Features::Customers::Server::CustomerDayRuntimeModule;
    using Server = Pellowick::Server::Entry::AuthorityServerEntry;
    using SessionRouter = Networking::Multiplayer::MultiplayerSessionRouter;
    using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;
    // A facility's standing point and facing, for a facility id and service index.
    using StandingPose = std::optional<std::pair<Engine::Vec3, Engine::Vec3>>;
    using StandingPoseLookup = std::function<StandingPose(std::string_view facilityId, std::int32_t index)>;
    using FacilityPredicate = std::function<bool(std::string_view facilityId)>;

    virtual ~StoreDayContext() = default;

    // ---- the store's data and switches ----
    // The store balance row (its sub-tables switch features on and off), the other rule rows, the customer balance
    // and the product catalog the session was made with.
    virtual const DataTables::StoreBalanceData& StoreBalance() const noexcept = 0;
    virtual const StoreDayRules& Rules() const noexcept = 0;
    virtual const std::shared_ptr<CustomerBalanceCatalog>& Balance() const noexcept = 0;
    virtual const std::shared_ptr<ProductCatalog>& Products() const noexcept = 0;
    // The feature switches from the balance tables; IsRunning: the switch is on and the feature has a wiring.
    virtual const StoreDayFeatureSet& FeatureSet() const noexcept = 0;
    virtual bool IsRunning(StoreDayFeature feature) const = 0;
    // The slots the features meet through.
    virtual StoreDayServices& Services() noexcept = 0;
    virtual const StoreDayServices& Services() const noexcept = 0;

    // ---- the runtime's core handles ----
    // From Bind to Dispose: the composition, its router and the store-day client runtime (the counters share it).
    virtual const Runtime::RuntimeComposition* Composition() const noexcept = 0;
    virtual const std::shared_ptr<SessionRouter>& Router() const noexcept = 0;
    virtual Features::StoreDay::Client::StoreDayClientRuntime* Client() const noexcept = 0;
    virtual const std::shared_ptr<Features::StoreDay::Client::StoreDayClientRuntime>& ClientPointer()
        const noexcept = 0;
    virtual Features::Orders::Client::OrdersClientRuntime* OrdersClient() const noexcept = 0;
    // Host, from ConfigureAuthority to Dispose (null on a guest).
    virtual Server* AuthorityServer() const noexcept = 0;
    // The room's runtime runs in a real room (not single player); the local player's id (empty before Bind).
    virtual bool HasMultiplayerRoom() const noexcept = 0;
    virtual const std::string& LocalPlayerId() const noexcept = 0;
    // The client runtime and router exist and the local player is the pinned authority player.
    virtual bool IsLocalAuthority() const = 0;

    // ---- the core parts of the store ----
    // The host's customer-day module, the store-day, customer, counter and order replicas (every device).
    virtual const std::shared_ptr<CustomerDayModule>& Customers() const noexcept = 0;
    virtual const std::shared_ptr<Features::StoreDay::Client::StoreDayReplica>& Replica() const noexcept = 0;
    virtual const std::shared_ptr<Features::Customers::Client::CustomerEntityReplica>& CustomerReplica()
        const noexcept = 0;
    virtual const std::shared_ptr<Features::Customers::Client::CheckoutStationReplica>& CheckoutReplica()
        const noexcept = 0;
    virtual const std::shared_ptr<Features::Orders::Client::OrdersReplica>& Orders() const noexcept = 0;
    // The room's inventory and economy sessions (the economy's from ConfigureEconomy).
    virtual const std::shared_ptr<InventorySession>& Inventory() const noexcept = 0;
    virtual const std::shared_ptr<EconomySession>& Economy() const noexcept = 0;
    // The host authorities of the core features (null on a guest, before ConfigureAuthority and after Dispose).
    virtual Features::StoreDay::Server::StoreDayAuthorityRuntime* StoreDayAuthority() const noexcept = 0;
    virtual Features::Customers::Server::CustomerEntityAuthorityRuntime* CustomerEntityAuthority() const noexcept = 0;
    virtual Features::Orders::Server::OrdersAuthorityRuntime* OrdersAuthority() const noexcept = 0;
    virtual Features::Inventory::Server::InventoryAuthorityRuntime* InventoryAuthority() const = 0;
    virtual Features::Economy::Server::EconomyAuthorityRuntime* EconomyAuthority() const = 0;
    // Set by the core wirings of the day, the customers and the orders as they make them.
    virtual void SetStoreDayAuthority(Features::StoreDay::Server::StoreDayAuthorityRuntime* authority) noexcept = 0;
    virtual void SetCustomerEntityAuthority(
        Features::Customers::Server::CustomerEntityAuthorityRuntime* authority) noexcept = 0;
    virtual void SetOrdersAuthority(Features::Orders::Server::OrdersAuthorityRuntime* authority) noexcept = 0;
    virtual void SetClient(std::unique_ptr<Features::StoreDay::Client::StoreDayClientRuntime> client) = 0;
    virtual void SetOrdersClient(std::unique_ptr<Features::Orders::Client::OrdersClientRuntime> client) = 0;
    // The saved state handed to ConfigureAuthority, when given, and the order rules built while it runs.
    virtual const std::optional<Features::StoreDay::Server::StoreDaySaveDto>& SavedDay() const noexcept = 0;
    virtual const std::optional<Features::Customers::Server::CustomerEntitiesSaveDto>& SavedCustomers()
        const noexcept = 0;
    virtual const std::optional<Features::Orders::Shared::OrdersStoreSaveDto>& SavedOrders() const noexcept = 0;
    virtual const std::vector<Features::Orders::Shared::OrderProductRule>& OrderRules() const noexcept = 0;
    // What the store-day authority asks when a day opens and settles, and the delivery step of the orders.
    virtual const std::shared_ptr<StoreDayOpeningContext>& Opening() const noexcept = 0;
    virtual StoreDaySettlement& Settlement() noexcept = 0;
    // The customers' world (the scene's shelves, counters and paths) and the demand source over the inventory.
    virtual ShoppingWorld& Shopping() noexcept = 0;
    virtual const std::shared_ptr<ShoppingWorld>& ShoppingWorldPointer() const noexcept = 0;
    virtual const std::shared_ptr<InventoryDemandSource>& Demand() const noexcept = 0;

    // ---- the bound scene ----
    // While a scene is bound (else null): the scene, the customer figures' root and whether a counter is bound.
    virtual StoreDaySceneContext* Scene() const noexcept = 0;
    virtual Features::Customers::Client::CustomerPresentationSceneRoot* CustomerPresentation() const = 0;
    virtual bool IsCheckoutStationBound(
        const Features::Customers::Client::CheckoutStationTestController* station) const = 0;
    // A local positional sound, within 12 m of the bound scene's local player; nothing before the client is ready.
    virtual void PlayWorldFeedback(std::string_view soundId, float x, float y, float z, float volume) = 0;

    // ---- facilities, as the construction reports them ----
    // Until configured every facility works, has no standing pose, and no expansion or electricity counts.
    // ArgumentNullError naming "standingPose", "authority", then "replica"; then "openedExpansionCount",
    // "equipmentElectricity".
    virtual void ConfigureFacilityAvailability(FacilityPredicate authority, FacilityPredicate replica,
                                               StandingPoseLookup standingPose) = 0;
    virtual void ConfigureOperatingFacilities(std::function<std::int32_t()> openedExpansionCount,
                                              std::function<std::int64_t()> equipmentElectricity) = 0;
    virtual bool FacilityOperational(std::string_view facilityId) const = 0;
    virtual bool ReplicaFacilityOperational(std::string_view facilityId) const = 0;
    virtual StandingPose FacilityStandingPose(std::string_view facilityId, std::int32_t index) const = 0;
    virtual std::int32_t OpenedExpansionCount() const = 0;
    virtual std::int64_t EquipmentElectricityCents() const = 0;

    // ---- management, checkpoint and log ----
    // Host: the room-player authority's right (the host, or a seller not kicked); false on a guest. Every device:
    // the local player's selling right. The notice: an accepted plan with events gains the room's notice naming
    // the actor; any other plan comes back unchanged.
    virtual bool CanManageStoreAuthority(std::string_view playerId) const = 0;
    virtual bool CanLocalSellBuildings() const = 0;
    virtual Plan WithManagementNotice(const Plan& plan, std::string_view actor, std::string_view operation) const = 0;
    // Host, once the checkpoint is configured: asks for a checkpoint at its next opportunity; else empty.
    virtual const std::function<void()>& RewardedAdsCheckpoint() const noexcept = 0;
    // The store's log ("Store"); nothing without a logger.
    virtual void LogWarning(std::string_view message) const = 0;
    virtual void LogInfo(std::string_view message) const = 0;

protected:
    StoreDayContext() = default;
    StoreDayContext(const StoreDayContext&) = default;
    StoreDayContext& operator=(const StoreDayContext&) = default;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
