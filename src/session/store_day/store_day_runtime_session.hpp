#pragma once

// The composition root of one store's business day inside a room's runtime;
// one per room runtime on every device. On the host it creates every running
// feature's authority, gives each the cross-feature services and world
// adapters it needs, registers it with the authority server, restores it from
// the store checkpoint and registers its save section; on every device it
// registers every running feature's replica, binds the client runtimes and the
// gameplay scene and drives the per-frame presentation.
//
// Each feature joins through its own wiring (IStoreDayFeatureWiring), called
// in the fixed orders of StoreDayFeatureOrders; one switch per feature
// (StoreDayFeatureSet, from the balance tables) decides its authority, replica
// and save section together. Launchers call, in order: the constructor,
// ConfigureEconomy, (ConfigureFacilityAvailability, ConfigureOperatingFacilities),
// on the host ConfigureAuthority, RestoreBeforeActivation, RegisterSave and
// ConfigureStoreCheckpoint, then ConfigureReplica, Bind, RefreshLocalPlayerId,
// BindScene, and at the end UnbindScene and Dispose. The session never drives
// the runtime; Customers is the host's customer-day module, which the launcher
// adds to the host's module list. Main thread only.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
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
#include "content/persistence/sections/save_section_registry.hpp"
#include "core/client/replication/client_replica_registry.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/threading/main_thread_guard.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/client/checkout_station_replica.hpp"
#include "features/checkout/scene/checkout_world_presentation.hpp"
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
#include "presentation/audio/audio_services.hpp"
#include "session/store_day/checkpoint/store_checkpoint_module.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/day/store_day_opening.hpp"
#include "session/store_day/day/store_day_settlement.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/spine/store_day_features.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/spine/store_day_services.hpp"
#include "session/store_day/world/inventory_demand_source.hpp"
#include "session/store_day/world/shopping_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class SocialWiring;
class CustomerMotionWiring;
class StoreDayCheckoutStations;
class StreetPopulationWiring;
class TutorialWiring;
class CurbsideWiring;
class TrafficWiring;
class LicenceWiring;
class AutoPurchaseWiring;
class BusinessGrowthWiring;
class SpecialEventsWiring;
class OnboardingWiring;
class EmployeesWiring;
class BossPhoneWiring;
class FlyersWiring;
class HandcartWiring;
class RadioWiring;
class ClawWiring;
class CombatWiring;
class BeggingWiring;
class WardrobeWiring;
class DroneWiring;
class GuardDogWiring;
class CleaningWiring;
class AnalyticsWiring;
class GiftsWiring;
class PersonalProgressWiring;
class RewardedAdsWiring;
class WelfarePanelWiring;
class PromotionPosterWiring;
class ClawCouponWiring;

class StoreDayRuntimeSession final : public StoreDayContext {
public:
    using Wiring = IStoreDayFeatureWiring;

    static constexpr std::string_view OrdersPlacedSound = "orders.placed";
    static constexpr std::string_view OrdersDeliveredSound = "orders.delivered";
    static constexpr float WorldFeedbackMeters = 12.0f;

    // ArgumentNullError naming "storeBalance", then "balance", "products", "inventory".
    StoreDayRuntimeSession(std::shared_ptr<CustomerBalanceCatalog> balance, std::shared_ptr<ProductCatalog> products,
                           std::shared_ptr<InventorySession> inventory,
                           std::optional<DataTables::StoreBalanceData> storeBalance, StoreDayRules rules = {});
    StoreDayRuntimeSession(const StoreDayRuntimeSession&) = delete;
    StoreDayRuntimeSession& operator=(const StoreDayRuntimeSession&) = delete;
    ~StoreDayRuntimeSession();

    // A later feature's wiring, before the session is configured. ArgumentNullError naming "wiring";
    // InvalidOperationError "Add store-day wirings before configuring the session." and "A store-day feature
    // has one wiring.".
    void AddWiring(std::unique_ptr<Wiring> wiring);
    // The feature runs: its switch is on and it has a wiring.
    bool IsRunning(StoreDayFeature feature) const override;
    const StoreDayFeatureSet& FeatureSet() const noexcept override { return _features; }

    // ArgumentNullError naming "economySession".
    void ConfigureEconomy(std::shared_ptr<EconomySession> economySession);
    // ArgumentNullError naming "standingPose", "authority", then "replica".
    void ConfigureFacilityAvailability(FacilityPredicate authority, FacilityPredicate replica,
                                       StandingPoseLookup standingPose) override;
    // ArgumentNullError naming "openedExpansionCount", then "equipmentElectricity".
    void ConfigureOperatingFacilities(std::function<std::int32_t()> openedExpansionCount,
                                      std::function<std::int64_t()> equipmentElectricity) override;

    // Host. ArgumentNullError naming "server"; ArgumentError "Restore the business day, customer behaviors, and
    // paid orders together."; InvalidOperationError "Store day authority is already configured." and
    // "Demo deliveries require one box per shelf lane."; the features' own configuration errors (no rollback).
    void ConfigureAuthority(Server* server);
    void ConfigureAuthority(Server* server, std::optional<Features::StoreDay::Server::StoreDaySaveDto> savedDay,
                            std::optional<Features::Customers::Server::CustomerEntitiesSaveDto> savedCustomers,
                            std::optional<Features::Orders::Shared::OrdersStoreSaveDto> savedOrders);
    // Every device, while the registry is filled: the replicas of the running features, in the fixed order.
    void ConfigureReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry);
    // A fresh replica of every feature this build runs, with no switch (a runtime that browses without a store).
    static void RegisterNewReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry);

    // Every device. ArgumentNullError naming "composition"; InvalidOperationError "Store day requires
    // multiplayer routing." and, on the host, "Bind StoreDay after configuring StoreDay and Economy
    // authorities.".
    void Bind(const Runtime::RuntimeComposition* composition, bool multiplayerRoom);
    // Nothing before Bind; a null id is the empty text.
    void RefreshLocalPlayerId(std::string_view playerId);
    // InvalidOperationError "Bind the StoreDay runtime before the gameplay scene." before Bind.
    void BindScene(Engine::EngineInstance& engine, Engine::Scene scene);
    // After BindScene, the scene's customer figures: `root` (its shelf resolver and navigation set by the caller)
    // bound to the customer replica and `player`, navigation simulated on the host only; customer motion bound to
    // the player's presentation tick, and on a guest every page taken moves the figures (ReceiveMotion).
    // InvalidOperationError "Bind the gameplay scene before its customer presentation." before BindScene; the
    // root's own errors pass through, nothing bound. Unbound by UnbindScene.
    void BindCustomerPresentation(Features::Customers::Client::CustomerPresentationSceneRoot& root,
                                  Features::Customers::Client::ICustomerScenePlayer& player);
    Features::Customers::Client::CustomerPresentationSceneRoot* CustomerPresentation() const override {
        return _customerPresentation.Get();
    }
    // Counters (StoreDayCheckoutStations): BindCustomerPresentation registers every counter of the scene; the
    // construction session registers a placed one. Released by UnbindScene.
    void RegisterCheckoutStation(Features::Customers::Client::CheckoutStationTestController* station);
    void UnregisterCheckoutStation(Features::Customers::Client::CheckoutStationTestController* station);
    bool IsCheckoutStationBound(
        const Features::Customers::Client::CheckoutStationTestController* station) const override;
    StoreDayCheckoutStations& CheckoutStations() const noexcept { return *_checkoutStations; }
    // Host, while construction plans a counter buildable (the station id is the building's instance id): a new
    // free station; the station displaced and kept (a move) or removed (a sale), its queue sent to the other
    // counters; refused while a player holds it or a checkout commit is pending. Rejected (HandlerFailure)
    // without the customer authority. CanRelocateCheckoutStation: the station exists and nobody holds it.
    Plan PlanCreateCheckoutStation(std::string_view stationId);
    Plan PlanMoveCheckoutStation(std::string_view stationId);
    Plan PlanRemoveCheckoutStation(std::string_view stationId);
    bool CanRelocateCheckoutStation(std::string_view stationId) const;
    void UnbindScene();
    // Every rendered frame while a scene is bound: the features' presentation in the HUD order.
    void TickPresentation(double unscaledDeltaSeconds);
    void Dispose();

    // Host persistence. ArgumentNullError naming "registry"; InvalidOperationError "Configure all store-day
    // authorities before registering persistence.". Also writes back unchanged the restored optional sections no
    // running feature owns.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry* registry);
    // Connects the bounded capture drain, hands the features that must be saved at once (an advert's reward, a
    // personal change) the module's request and reports its failed writes (ReportCheckpointFailure); a store whose
    // restore failed disables saving instead. The module outlives the session's use of it (until Dispose).
    void ConfigureStoreCheckpoint(StoreCheckpointModule& module);
    // Host, once the checkpoint is configured: asks the module for a checkpoint at its next opportunity; else empty.
    const std::function<void()>& RewardedAdsCheckpoint() const noexcept override { return _requestAdCheckpoint; }
    // A store checkpoint that could not be written: logged ("[Store] Checkpoint failed: " and the reason) and shown
    // to the player as an error tip (CheckpointFailedTip and the reason) while a scene is bound; off the main thread
    // only logged. Play goes on.
    static constexpr std::string_view CheckpointFailedTip = "店铺保存失败：";
    void ReportCheckpointFailure(std::exception_ptr error);
    // The tip of the last failed checkpoint; empty before any.
    const std::string& LastCheckpointFailure() const noexcept { return _checkpointFailure; }
    // The static conditions of a capture: a configured host whose session is active, a processor that is not
    // faulted and no failed restore.
    bool CapturePreconditionsHold() const;
    // The launcher's capture test: the preconditions, a processor at its checkpoint boundary and no customer step
    // pending.
    bool CanCaptureCheckpoint() const;
    bool RestoreFailed() const noexcept { return _restoreFailed; }

    // Host, before the session is active. ArgumentNullError naming "checkpoint"; InvalidOperationError "Store
    // restoration requires an inactive, unused authority." and "Configure store authorities before validating a
    // restored session."; the features' own refusals. A failed restore disables saving.
    void ValidateSavedState(const StoreCheckpointState* checkpoint);
    void RestoreBeforeActivation(const StoreCheckpointState* checkpoint);
    // Proves an imported store by restoring it into a throwaway host built like this one, whose personal progress
    // is the store of `storeKey` (empty: this session's career store key).
    void ValidateImportedState(const StoreCheckpointState* checkpoint, const std::string& storeKey = {});
    // The tutorial milestones of a saved store (derived from the rest of the store without a tutorial section).
    static std::uint32_t MigrateTutorial(const StoreCheckpointState& checkpoint);

    // The client runtime and router exist and the local player is the pinned authority player.
    bool IsLocalAuthority() const override;
    // Management checks. Host: the room-player authority's right (the host, or a seller not kicked); false on a
    // guest. Every device: the local player's selling right as the room-player replica has it, false while the
    // store-day client is not ready or without a router. The notice: an accepted plan with events gains the room's
    // notice naming the actor; any other plan comes back unchanged.
    bool CanManageStoreAuthority(std::string_view playerId) const override;
    bool CanSellBuildingsAuthority(std::string_view playerId) const { return CanManageStoreAuthority(playerId); }
    bool CanLocalSellBuildings() const override;
    Pellowick::Server::Commands::AuthorityCommandPlan WithManagementNotice(
        const Pellowick::Server::Commands::AuthorityCommandPlan& plan, std::string_view actor,
        std::string_view operation) const override;
    // Host: the order sounds of a published commit.
    void HandleAuthorityAudio(const Networking::Protocol::CommitMessage& commit);
    // A local positional sound, within 12 m of the bound scene's local player (its player root's), played through the
    // scene's UI root's audio, else the application's; nothing before the client is ready or without either.
    void PlayWorldFeedback(std::string_view soundId, float x, float y, float z, float volume) override;
    void SetLogger(std::shared_ptr<Engine::Logger> logger) { _logger = std::move(logger); }
    void LogWarning(std::string_view message) const override;
    void LogInfo(std::string_view message) const override;

    // The parts of the store.
    const std::shared_ptr<CustomerDayModule>& Customers() const noexcept override { return _customers; }
    const std::shared_ptr<Features::StoreDay::Client::StoreDayReplica>& Replica() const noexcept override {
        return _replica;
    }
    const std::shared_ptr<Features::Customers::Client::CustomerEntityReplica>& CustomerReplica()
        const noexcept override {
        return _customerReplica;
    }
    const std::shared_ptr<Features::Customers::Client::CheckoutStationReplica>& CheckoutReplica()
        const noexcept override {
        return _checkoutReplica;
    }
    const std::shared_ptr<Features::Orders::Client::OrdersReplica>& Orders() const noexcept override { return _orders; }
    Features::StoreDay::Client::StoreDayClientRuntime* Client() const noexcept override { return _client.get(); }
    const std::shared_ptr<Features::StoreDay::Client::StoreDayClientRuntime>& ClientPointer() const noexcept override {
        return _client;
    }
    Features::Orders::Client::OrdersClientRuntime* OrdersClient() const noexcept override {
        return _ordersClient.get();
    }
    const std::shared_ptr<SessionRouter>& Router() const noexcept override { return _router; }
    const Runtime::RuntimeComposition* Composition() const noexcept override { return _composition; }
    Server* AuthorityServer() const noexcept override { return _server; }
    // What the store-day authority asks when a day opens and settles, and the delivery step of the orders.
    const std::shared_ptr<StoreDayOpeningContext>& Opening() const noexcept override { return _opening; }
    StoreDaySettlement& Settlement() noexcept override { return *_settlement; }
    StoreDayServices& Services() noexcept override { return _services; }
    const StoreDayServices& Services() const noexcept override { return _services; }
    ShoppingWorld& Shopping() noexcept override { return *_shoppingWorld; }
    const std::shared_ptr<ShoppingWorld>& ShoppingWorldPointer() const noexcept override { return _shoppingWorld; }
    const std::shared_ptr<InventoryDemandSource>& Demand() const noexcept override { return _demand; }
    const std::shared_ptr<CustomerBalanceCatalog>& Balance() const noexcept override { return _balance; }
    const std::shared_ptr<ProductCatalog>& Products() const noexcept override { return _products; }
    const std::shared_ptr<InventorySession>& Inventory() const noexcept override { return _inventory; }
    const std::shared_ptr<EconomySession>& Economy() const noexcept override { return _economySession; }
    const DataTables::StoreBalanceData& StoreBalance() const noexcept override { return _storeBalance; }
    const StoreDayRules& Rules() const noexcept override { return _rules; }
    // The development trailer store (store_day_trailer.cpp): its products are the catalog, and it needs the top
    // level of the store progression (0 without licence rules). A checkpoint is never prepared for it:
    // PrepareTrailerProgress raises InvalidOperationError "正式版本不支持预设存档。" in every build.
    const std::shared_ptr<ProductCatalog>& TrailerProducts() const noexcept { return _products; }
    std::int32_t TrailerRequiredLevel() const noexcept;
    [[noreturn]] void PrepareTrailerProgress(const StoreCheckpointState& checkpoint) const;
    // Chat, room players and the store's appearance; configure it (SocialWiring::Configure) before the host.
    SocialWiring& Social() const noexcept { return *_social; }
    // Customer motion between devices; the scene's customer binding calls its BindCustomerMotion.
    CustomerMotionWiring& CustomerMotion() const noexcept { return *_customerMotion; }
    // The pedestrians on the street; its scene binding follows BindScene.
    StreetPopulationWiring& Street() const noexcept { return *_street; }
    // The shared tutorial: its milestones, the guidance line and the opening reminder.
    TutorialWiring& Tutorial() const noexcept { return *_tutorial; }
    // The curbside car order: its host authority, replica and presentation.
    CurbsideWiring& Curbside() const noexcept { return *_curbside; }
    // The street traffic: its host authority, every device's replica and the road the car and the trucks share.
    TrafficWiring& Traffic() const noexcept { return *_traffic; }
    // Licences and the store level, automatic purchasing and the business tree; null while not built (licences
    // without licence rows, the business tree switched off).
    LicenceWiring* Licences() const noexcept { return _licences; }
    AutoPurchaseWiring* AutoPurchase() const noexcept { return _autoPurchase; }
    BusinessGrowthWiring* BusinessGrowth() const noexcept { return _businessGrowth; }
    // The special event days: tips, market quotes, the forecast, the event's look and music.
    SpecialEventsWiring& SpecialEvents() const noexcept { return *_specialEvents; }
    // The first-store onboarding: its host gates and every device's replica.
    OnboardingWiring& Onboarding() const noexcept { return *_onboarding; }
    // The employees: the host authority and its world, every device's roster, gateway and poses.
    EmployeesWiring& Employees() const noexcept { return *_employees; }
    // The boss's phone: its host authority, every device's replica and the scene's phone.
    BossPhoneWiring& BossPhone() const noexcept { return *_bossPhone; }
    // The entrance flyers, the shared handcart and the shared radio.
    FlyersWiring& Flyers() const noexcept { return *_flyers; }
    HandcartWiring& Handcart() const noexcept { return *_handcart; }
    RadioWiring& Radio() const noexcept { return *_radio; }
    // The claw machines: the host authority, every device's replica and the local play at a machine.
    ClawWiring& Claw() const noexcept { return *_claw; }
    // Broom combat (and every host adapter's character positions) and the begging stalls.
    CombatWiring& Combat() const noexcept { return *_combat; }
    BeggingWiring& Begging() const noexcept { return *_begging; }
    // The wardrobe: its host authority and outfit effects, every device's replica and equip requests.
    WardrobeWiring& Wardrobe() const noexcept { return *_wardrobe; }
    // The stockroom drones: both host authorities, every device's replicas, pads and clock samples.
    DroneWiring& Drones() const noexcept { return *_drones; }
    // The guard dogs and the litter: host authorities, every device's replicas and views.
    GuardDogWiring& GuardDogs() const noexcept { return *_guardDogs; }
    CleaningWiring& Cleaning() const noexcept { return *_cleaning; }
    // Store and player analytics: the application's front, the host's commit observer, presence and the coupon
    // flow's events.
    AnalyticsWiring& Analytics() const noexcept { return *_analytics; }
    // Gifts: the settings panel's gift tab and the host's store cash of redeemed gift codes.
    GiftsWiring& Gifts() const noexcept { return *_gifts; }
    // Personal progress: the host authority, the replica, the local personal file and the career rules.
    PersonalProgressWiring& PersonalProgress() const noexcept { return *_personalProgress; }
    // Rewarded adverts and coupons: the host authority, the replica and the local coupon requests.
    RewardedAdsWiring& RewardedAds() const noexcept { return *_rewardedAds; }
    // The coupon welfare panel, the promotion posters and the claw's coupons.
    WelfarePanelWiring& WelfarePanel() const noexcept { return *_welfarePanel; }
    PromotionPosterWiring& PromotionPosters() const noexcept { return *_promotionPosters; }
    ClawCouponWiring& ClawCoupons() const noexcept { return *_clawCoupons; }
    const std::string& LocalPlayerId() const noexcept override { return _localPlayerId; }
    bool HasMultiplayerRoom() const noexcept override { return _hasMultiplayerRoom; }
    StoreDaySceneContext* Scene() const noexcept override { return _scene.get(); }
    // The saved state handed to ConfigureAuthority, when given.
    const std::optional<Features::StoreDay::Server::StoreDaySaveDto>& SavedDay() const noexcept override {
        return _savedDay;
    }
    const std::optional<Features::Customers::Server::CustomerEntitiesSaveDto>& SavedCustomers()
        const noexcept override {
        return _savedCustomers;
    }
    const std::optional<Features::Orders::Shared::OrdersStoreSaveDto>& SavedOrders() const noexcept override {
        return _savedOrders;
    }
    // The order rules built while the authorities are configured.
    const std::vector<Features::Orders::Shared::OrderProductRule>& OrderRules() const noexcept override {
        return _orderRules;
    }

    // The host authorities of the core features (null on a guest, before ConfigureAuthority and after Dispose).
    Features::StoreDay::Server::StoreDayAuthorityRuntime* StoreDayAuthority() const noexcept override {
        return _authority;
    }
    Features::Customers::Server::CustomerEntityAuthorityRuntime* CustomerEntityAuthority() const noexcept override {
        return _customerEntityAuthority;
    }
    Features::Orders::Server::OrdersAuthorityRuntime* OrdersAuthority() const noexcept override {
        return _ordersAuthority;
    }
    Features::Inventory::Server::InventoryAuthorityRuntime* InventoryAuthority() const override;
    Features::Economy::Server::EconomyAuthorityRuntime* EconomyAuthority() const override;
    // Set by the core wirings.
    void SetStoreDayAuthority(Features::StoreDay::Server::StoreDayAuthorityRuntime* authority) noexcept override {
        _authority = authority;
    }
    void SetCustomerEntityAuthority(
        Features::Customers::Server::CustomerEntityAuthorityRuntime* authority) noexcept override {
        _customerEntityAuthority = authority;
    }
    void SetOrdersAuthority(Features::Orders::Server::OrdersAuthorityRuntime* authority) noexcept override {
        _ordersAuthority = authority;
    }
    void SetClient(std::unique_ptr<Features::StoreDay::Client::StoreDayClientRuntime> client) override;
    void SetOrdersClient(std::unique_ptr<Features::Orders::Client::OrdersClientRuntime> client) override;

    // Facilities, as the construction session reports them.
    bool FacilityOperational(std::string_view facilityId) const override;
    bool ReplicaFacilityOperational(std::string_view facilityId) const override;
    StandingPose FacilityStandingPose(std::string_view facilityId, std::int32_t index) const override;
    std::int32_t OpenedExpansionCount() const override;
    std::int64_t EquipmentElectricityCents() const override;

    // The shopping world's navigation, installed by the launcher over the scene's navigation layer.
    void ConfigureShoppingNavigation(std::shared_ptr<IShoppingNavigation> navigation);
    // Shelves and counters the construction session places or removes at run time.
    void RegisterShoppingShelf(Features::Inventory::Client::ShelfFixture* fixture);
    void UnregisterShoppingShelf(Features::Inventory::Client::ShelfFixture* fixture);
    void InvalidateShoppingLayout();

private:
    Wiring* Find(StoreDayFeature feature) const;
    template <class Step>
    void ForEachRunning(std::span<const StoreDayFeature> order, Step step);
    void BuildOrderRules();
    void InstallPlanAugmenter();
    void CheckRestorable() const;
    void DisableSavingAfterFailedRestore();
    void SubscribeHostObservers();
    void UnbindCustomerPresentation();

    std::shared_ptr<CustomerBalanceCatalog> _balance;
    std::shared_ptr<ProductCatalog> _products;
    std::shared_ptr<InventorySession> _inventory;
    DataTables::StoreBalanceData _storeBalance;
    StoreDayRules _rules;
    StoreDayFeatureSet _features;
    StoreDayServices _services;

    std::shared_ptr<ShoppingWorld> _shoppingWorld;
    std::shared_ptr<StoreDayOpeningContext> _opening;
    std::unique_ptr<StoreDaySettlement> _settlement;
    std::shared_ptr<InventoryDemandSource> _demand;
    std::shared_ptr<CustomerDayModule> _customers;
    std::shared_ptr<Features::StoreDay::Client::StoreDayReplica> _replica;
    std::shared_ptr<Features::Customers::Client::CustomerEntityReplica> _customerReplica;
    std::shared_ptr<Features::Customers::Client::CheckoutStationReplica> _checkoutReplica;
    std::shared_ptr<Features::Orders::Client::OrdersReplica> _orders;

    std::map<StoreDayFeature, std::unique_ptr<Wiring>> _wirings;
    SocialWiring* _social = nullptr;
    CustomerMotionWiring* _customerMotion = nullptr;
    StreetPopulationWiring* _street = nullptr;
    TutorialWiring* _tutorial = nullptr;
    CurbsideWiring* _curbside = nullptr;
    TrafficWiring* _traffic = nullptr;
    LicenceWiring* _licences = nullptr;
    AutoPurchaseWiring* _autoPurchase = nullptr;
    BusinessGrowthWiring* _businessGrowth = nullptr;
    SpecialEventsWiring* _specialEvents = nullptr;
    OnboardingWiring* _onboarding = nullptr;
    EmployeesWiring* _employees = nullptr;
    BossPhoneWiring* _bossPhone = nullptr;
    FlyersWiring* _flyers = nullptr;
    HandcartWiring* _handcart = nullptr;
    RadioWiring* _radio = nullptr;
    ClawWiring* _claw = nullptr;
    CombatWiring* _combat = nullptr;
    BeggingWiring* _begging = nullptr;
    WardrobeWiring* _wardrobe = nullptr;
    DroneWiring* _drones = nullptr;
    GuardDogWiring* _guardDogs = nullptr;
    CleaningWiring* _cleaning = nullptr;
    AnalyticsWiring* _analytics = nullptr;
    GiftsWiring* _gifts = nullptr;
    PersonalProgressWiring* _personalProgress = nullptr;
    RewardedAdsWiring* _rewardedAds = nullptr;
    WelfarePanelWiring* _welfarePanel = nullptr;
    PromotionPosterWiring* _promotionPosters = nullptr;
    ClawCouponWiring* _clawCoupons = nullptr;
    bool _configurationStarted = false;

    std::shared_ptr<EconomySession> _economySession;
    Server* _server = nullptr;
    Features::StoreDay::Server::StoreDayAuthorityRuntime* _authority = nullptr;
    Features::Customers::Server::CustomerEntityAuthorityRuntime* _customerEntityAuthority = nullptr;
    Features::Orders::Server::OrdersAuthorityRuntime* _ordersAuthority = nullptr;
    std::optional<Features::StoreDay::Server::StoreDaySaveDto> _savedDay;
    std::optional<Features::Customers::Server::CustomerEntitiesSaveDto> _savedCustomers;
    std::optional<Features::Orders::Shared::OrdersStoreSaveDto> _savedOrders;
    std::vector<Features::Orders::Shared::OrderProductRule> _orderRules;

    const Runtime::RuntimeComposition* _composition = nullptr;
    std::shared_ptr<SessionRouter> _router;
    std::shared_ptr<Features::StoreDay::Client::StoreDayClientRuntime> _client;  // shared with the counters
    std::unique_ptr<Features::Orders::Client::OrdersClientRuntime> _ordersClient;
    bool _hasMultiplayerRoom = false;
    std::string _localPlayerId;
    std::unique_ptr<StoreDaySceneContext> _scene;
    Engine::ObjectRef<Features::Customers::Client::CustomerPresentationSceneRoot> _customerPresentation;
    Foundation::Subscription _customerMotionPages;
    std::unique_ptr<StoreDayCheckoutStations> _checkoutStations;
    Foundation::Subscription _authorityAudio;

    FacilityPredicate _facilityOperational;
    FacilityPredicate _replicaFacilityOperational;
    StandingPoseLookup _facilityStandingPose;
    std::function<std::int32_t()> _openedExpansionCount;
    std::function<std::int64_t()> _equipmentElectricity;

    StoreCheckpointModule* _checkpoint = nullptr;
    std::function<void()> _requestAdCheckpoint;
    Foundation::Subscription _checkpointFailed;
    std::string _checkpointFailure;
    // A write that fails on its way out (a shutdown's last one) may report from its writer's thread: only logged.
    Foundation::Threading::MainThreadGuard _mainThread;
    bool _restoreFailed = false;
    std::vector<Persistence::Documents::SaveSection> _restoredOptionalSections;

    std::shared_ptr<Engine::Logger> _logger;
    bool _disposed = false;
};

template <class Step>
void StoreDayRuntimeSession::ForEachRunning(std::span<const StoreDayFeature> order, Step step) {
    for (const auto feature : order) {
        if (auto* wiring = Find(feature); wiring != nullptr && _features.IsOn(feature)) {
            step(*wiring);
        }
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
