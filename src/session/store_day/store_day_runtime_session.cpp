/*
 * Builds a store's session from feature wirings and drives them through configuration, binding,
 * presentation ticks and disposal. The constructor makes the shared parts and registers the
 * wirings in a map that owns them; later phases walk the lists in StoreDayFeatureOrders, which set
 * the order of work. ConfigureAuthority connects the hosted side, ConfigureReplica and Bind the
 * replicated side, and BindScene requires an earlier Bind. Once any of the first three has
 * started, no wiring can be added. Features reach each other through callbacks in _services and
 * through raw pointers into the map, so both are valid only while the session lives.
 */
#include "session/store_day/store_day_runtime_session.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "core/foundation/errors.hpp"
#include "features/customers/day/customer_day_authority_runtime.hpp"
#include "features/inventory/ui/delivery/inventory_delivery_scene_settings.hpp"
#include "session/store_day/spine/plan_augmenter_chain.hpp"
#include "session/store_day/store_day_checkout_stations.hpp"
#include "session/store_day/wiring/curbside/curbside_wiring.hpp"
#include "session/store_day/wiring/drone/drone_wiring.hpp"
#include "session/store_day/wiring/cleaning/cleaning_wiring.hpp"
#include "session/store_day/wiring/guard_dog/guard_dog_wiring.hpp"
#include "session/store_day/wiring/auto_purchase/auto_purchase_wiring.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/customers/customer_motion_wiring.hpp"
#include "session/store_day/wiring/customers/customers_wiring.hpp"
#include "session/store_day/wiring/delivery_truck/delivery_truck_wiring.hpp"
#include "session/store_day/wiring/flyers/flyers_wiring.hpp"
#include "session/store_day/wiring/handcart/handcart_wiring.hpp"
#include "session/store_day/wiring/radio/radio_wiring.hpp"
#include "session/store_day/wiring/licence/licence_wiring.hpp"
#include "session/store_day/wiring/onboarding/onboarding_wiring.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"
#include "session/store_day/wiring/claw/claw_wiring.hpp"
#include "session/store_day/wiring/begging/begging_wiring.hpp"
#include "session/store_day/wiring/combat/combat_wiring.hpp"
#include "session/store_day/wiring/orders/orders_wiring.hpp"
#include "session/store_day/wiring/service_door/service_door_wiring.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"
#include "session/store_day/wiring/event_day/event_day_wiring.hpp"
#include "session/store_day/wiring/stock_cost/stock_cost_wiring.hpp"
#include "session/store_day/wiring/store_day/store_day_wiring.hpp"
#include "session/store_day/wiring/street_population/street_population_wiring.hpp"
#include "session/store_day/wiring/traffic/traffic_wiring.hpp"
#include "session/store_day/wiring/tutorial/tutorial_wiring.hpp"
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"
#include "session/store_day/wiring/analytics/analytics_wiring.hpp"
#include "session/store_day/wiring/gifts/gifts_wiring.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"
#include "session/store_day/wiring/claw/claw_coupon_wiring.hpp"
#include "session/store_day/wiring/promotion_poster/promotion_poster_wiring.hpp"
#include "session/store_day/wiring/welfare_panel/welfare_panel_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Foundation::ArgumentNullError;
using Foundation::InvalidOperationError;

StoreDayRuntimeSession::StoreDayRuntimeSession(std::shared_ptr<CustomerBalanceCatalog> balance,
                                               std::shared_ptr<ProductCatalog> products,
                                               std::shared_ptr<InventorySession> inventory,
                                               std::optional<DataTables::StoreBalanceData> storeBalance,
                                               StoreDayRules rules)
    : _rules(std::move(rules)),
      _replica(std::make_shared<Features::StoreDay::Client::StoreDayReplica>()),
      _customerReplica(std::make_shared<Features::Customers::Client::CustomerEntityReplica>()),
      _checkoutReplica(Features::Customers::Client::CheckoutStationReplica::Create()),
      _orders(Features::Orders::Client::OrdersReplica::Create()) {
    // All four arguments are checked before one is moved into a member. The balance is tested
    // first, so it is the one named when several are missing.
    if (!storeBalance) {
        throw ArgumentNullError("storeBalance");
    }
    if (!balance) {
        throw ArgumentNullError("balance");
    }
    if (!products) {
        throw ArgumentNullError("products");
    }
    if (!inventory) {
        throw ArgumentNullError("inventory");
    }
    _balance = std::move(balance);
    _products = std::move(products);
    _inventory = std::move(inventory);
    _storeBalance = std::move(*storeBalance);
    // Reads the members set just above, so it has to follow them. Besides the balance's switches
    // it is told whether licence, cleaning, employee and wardrobe rules were supplied.
    _features = StoreDayFeatureSet::FromBalance(
        _storeBalance, {_rules.LicenceRules.has_value(), _rules.CleaningRules.has_value(),
                        _rules.EmployeeRules.has_value(), _rules.WardrobeRows.has_value()});
    _shoppingWorld = std::make_shared<ShoppingWorld>(*this);
    _checkoutStations = std::make_unique<StoreDayCheckoutStations>(*this);
    // The counters answer through the services: the business tree gives their effects, the employees list them.
    _checkoutStations->SetBusinessEffects([this]() -> std::optional<CheckoutBusinessEffects> {
        return _services.CheckoutEffects ? _services.CheckoutEffects() : std::nullopt;
    });
    _services.CheckoutStationsRevision = [this] { return _checkoutStations->Revision(); };
    _opening = std::make_shared<StoreDayOpeningContext>(*this);
    _settlement = std::make_unique<StoreDaySettlement>(*this);
    // Needed by the customer runtime built next, which draws its demand from this inventory and
    // product view.
    _demand = std::make_shared<InventoryDemandSource>(_inventory, _products);
    _customers = std::make_shared<CustomerDayModule>(
        std::make_shared<Features::Customers::Server::CustomerDayAuthorityRuntime>(_balance, _demand,
                                                                                  _rules.RandomEvents),
        std::string(CustomerDayModule::DefaultModuleId));

    // The order of these calls does not set the order of work: the map is keyed by feature, and
    // each phase follows its own list. A new wiring must therefore also be entered in the lists of
    // the phases it takes part in.
    AddWiring(std::make_unique<StoreDayWiring>(*this));
    AddWiring(std::make_unique<CustomersWiring>(*this));
    AddWiring(std::make_unique<OrdersWiring>(*this));
    auto flyers = std::make_unique<FlyersWiring>(*this);
    auto handcart = std::make_unique<HandcartWiring>(*this);
    auto radio = std::make_unique<RadioWiring>(*this);
    // The raw pointer is taken before the unique_ptr is moved into the map. Moving hands over
    // ownership without moving the object, so the pointer stays good as long as the map keeps the
    // wiring.
    _flyers = flyers.get();
    _handcart = handcart.get();
    _radio = radio.get();
    AddWiring(std::move(flyers));
    AddWiring(std::move(handcart));
    AddWiring(std::move(radio));
    // Without licence rules no wiring is made, so _licences is not set here and Find has nothing
    // to return for that feature.
    if (_rules.LicenceRules) {
        auto licences = std::make_unique<LicenceWiring>(*this);
        _licences = licences.get();
        AddWiring(std::move(licences));
    }
    auto autoPurchase = std::make_unique<AutoPurchaseWiring>(*this);
    _autoPurchase = autoPurchase.get();
    AddWiring(std::move(autoPurchase));
    // The stock-cost ledger lives in the business tree's state: it runs with the tree.
    if (_features.IsOn(StoreDayFeature::BusinessGrowth)) {
        auto growth = std::make_unique<BusinessGrowthWiring>(*this);
        auto costs = std::make_unique<StockCostWiring>(*this);
        _businessGrowth = growth.get();
        AddWiring(std::move(growth));
        AddWiring(std::move(costs));
    }
    auto onboarding = std::make_unique<OnboardingWiring>(*this);
    _onboarding = onboarding.get();
    AddWiring(std::move(onboarding));
    auto employees = std::make_unique<EmployeesWiring>(*this);
    _employees = employees.get();
    AddWiring(std::move(employees));
    auto phone = std::make_unique<BossPhoneWiring>(*this);
    _bossPhone = phone.get();
    AddWiring(std::move(phone));
    auto claw = std::make_unique<ClawWiring>(*this);
    _claw = claw.get();
    AddWiring(std::move(claw));
    auto motion = std::make_unique<CustomerMotionWiring>(*this);
    _customerMotion = motion.get();
    AddWiring(std::move(motion));
    auto street = std::make_unique<StreetPopulationWiring>(*this);
    _street = street.get();
    AddWiring(std::move(street));
    auto traffic = std::make_unique<TrafficWiring>(*this);
    // Built here but added after the curbside wiring below; until then the local unique_ptr owns
    // it.
    _traffic = traffic.get();
    auto trucks = std::make_unique<DeliveryTruckWiring>(*this);
    auto curbside = std::make_unique<CurbsideWiring>(*this);
    _curbside = curbside.get();
    auto combat = std::make_unique<CombatWiring>(*this);
    auto begging = std::make_unique<BeggingWiring>(*this);
    _combat = combat.get();
    _begging = begging.get();
    // The host's claw asks who is knocked down, who is seated at a begging stall and where a player stands.
    _claw->KnockedDown = [this](std::string_view playerId) { return _services.KnockedDown(playerId); };
    _claw->SeatedElsewhere = [this](std::string_view playerId) { return _services.AtBeggingStall(playerId); };
    // Turns the three coordinates from the services into an engine vector, and passes on "no
    // position" as nullopt so that the claw does not take it for the origin.
    _claw->PlayerPosition = [this](std::string_view playerId) -> std::optional<Engine::Vec3> {
        const auto at = _services.PositionOf(false, playerId);
        if (!at) {
            return std::nullopt;
        }
        return Engine::Vec3{(*at)[0], (*at)[1], (*at)[2]};
    };
    AddWiring(std::move(combat));
    AddWiring(std::move(begging));
    auto wardrobe = std::make_unique<WardrobeWiring>(*this);
    _wardrobe = wardrobe.get();
    AddWiring(std::move(wardrobe));
    AddWiring(std::move(curbside));
    AddWiring(std::move(traffic));
    AddWiring(std::move(trucks));
    // Takes the services alone, unlike the wirings around it that receive the whole session.
    AddWiring(std::make_unique<ServiceDoorWiring>(Services()));
    auto specialEvents = std::make_unique<SpecialEventsWiring>(*this);
    _specialEvents = specialEvents.get();
    AddWiring(std::move(specialEvents));
    auto tutorial = std::make_unique<TutorialWiring>(*this);
    _tutorial = tutorial.get();
    AddWiring(std::move(tutorial));
    auto drones = std::make_unique<DroneWiring>(*this);
    _drones = drones.get();
    drones->PlayerPosition = [this](std::string_view id) { return _services.PositionOf(false, id); };
    // Either state makes a player busy for the drones: knocked down, or seated at a begging stall.
    drones->PlayerBusy = [this](std::string_view id) {
        return _services.KnockedDown(id) || _services.AtBeggingStall(id);
    };
    AddWiring(std::move(drones));
    auto dogs = std::make_unique<GuardDogWiring>(*this);
    auto cleaning = std::make_unique<CleaningWiring>(*this);
    _guardDogs = dogs.get();
    _cleaning = cleaning.get();
    AddWiring(std::move(dogs));
    AddWiring(std::move(cleaning));
    auto personal = std::make_unique<PersonalProgressWiring>(*this);
    _personalProgress = personal.get();
    auto ads = std::make_unique<RewardedAdsWiring>(*this);
    _rewardedAds = ads.get();
    AddWiring(std::move(personal));
    AddWiring(std::move(ads));
    auto welfare = std::make_unique<WelfarePanelWiring>(*this);
    _welfarePanel = welfare.get();
    auto posters = std::make_unique<PromotionPosterWiring>(*this);
    _promotionPosters = posters.get();
    // Holds a reference to the claw wiring, so the claw must be made earlier and stay in the map.
    auto clawCoupons = std::make_unique<ClawCouponWiring>(*this, *_claw);
    _clawCoupons = clawCoupons.get();
    AddWiring(std::move(welfare));
    AddWiring(std::move(posters));
    AddWiring(std::move(clawCoupons));
    auto analytics = std::make_unique<AnalyticsWiring>(*this);
    _analytics = analytics.get();
    AddWiring(std::move(analytics));
    auto gifts = std::make_unique<GiftsWiring>(*this);
    _gifts = gifts.get();
    AddWiring(std::move(gifts));
    // The social code makes its own wirings and hands them back through this callback, so they
    // pass the same checks in AddWiring as the rest.
    _social = &SocialWiring::AddTo(*this, [this](std::unique_ptr<Wiring> wiring) { AddWiring(std::move(wiring)); });
}

// Defined here, where the types held by the unique_ptr members are complete. Destruction does not
// call Dispose, so an owner calls that first, as ValidateImportedState does.
StoreDayRuntimeSession::~StoreDayRuntimeSession() = default;

// Takes ownership and allows one wiring per feature, added before configuration.
void StoreDayRuntimeSession::AddWiring(std::unique_ptr<Wiring> wiring) {
    if (!wiring) {
        throw ArgumentNullError("wiring");
    }
    // Set by ConfigureAuthority, ConfigureReplica and Bind. A wiring added after one of them would
    // have missed that phase while still taking part in the later ones.
    if (_configurationStarted) {
        throw InvalidOperationError("Add store-day wirings before configuring the session.");
    }
    // Read before the pointer is moved: inside the emplace call the move could come first and
    // leave nothing to ask.
    const auto feature = wiring->Feature();
    // emplace leaves an existing entry alone and reports false, so a second wiring for the same
    // feature throws and the first stays registered.
    if (!_wirings.emplace(feature, std::move(wiring)).second) {
        throw InvalidOperationError("A store-day feature has one wiring.");
    }
}

// Finds a wiring even when its feature is switched off. Use IsRunning to learn whether it takes
// part; Dispose relies on the wider answer.
IStoreDayFeatureWiring* StoreDayRuntimeSession::Find(StoreDayFeature feature) const {
    const auto found = _wirings.find(feature);
    return found != _wirings.end() ? found->second.get() : nullptr;
}

// Needs both the switch and a wiring: a feature can be on without one, as when its rules were not
// supplied.
bool StoreDayRuntimeSession::IsRunning(StoreDayFeature feature) const {
    return _features.IsOn(feature) && Find(feature) != nullptr;
}

// ---- configuration ------------------------------------------------------------------------------------------------

void StoreDayRuntimeSession::ConfigureEconomy(std::shared_ptr<EconomySession> economySession) {
    if (!economySession) {
        throw ArgumentNullError("economySession");
    }
    _economySession = std::move(economySession);
}

void StoreDayRuntimeSession::ConfigureFacilityAvailability(FacilityPredicate authority, FacilityPredicate replica,
                                                          StandingPoseLookup standingPose) {
    // All three functions are checked before any is stored, so a rejected call leaves the earlier
    // set in place.
    if (!standingPose) {
        throw ArgumentNullError("standingPose");
    }
    if (!authority) {
        throw ArgumentNullError("authority");
    }
    if (!replica) {
        throw ArgumentNullError("replica");
    }
    // The authority's view and the replica's view are kept apart, since a client can still show a
    // facility in a state the host has already changed.
    _facilityOperational = std::move(authority);
    _replicaFacilityOperational = std::move(replica);
    _facilityStandingPose = std::move(standingPose);
}

void StoreDayRuntimeSession::ConfigureOperatingFacilities(std::function<std::int32_t()> openedExpansionCount,
                                                         std::function<std::int64_t()> equipmentElectricity) {
    // Both functions are checked before either is stored. Until they are set, the getters below
    // answer 0.
    if (!openedExpansionCount) {
        throw ArgumentNullError("openedExpansionCount");
    }
    if (!equipmentElectricity) {
        throw ArgumentNullError("equipmentElectricity");
    }
    _openedExpansionCount = std::move(openedExpansionCount);
    _equipmentElectricity = std::move(equipmentElectricity);
}

bool StoreDayRuntimeSession::FacilityOperational(std::string_view facilityId) const {
    // With no predicate configured every facility counts as operational, so a session without
    // facilities is not blocked.
    return !_facilityOperational || _facilityOperational(facilityId);
}

bool StoreDayRuntimeSession::ReplicaFacilityOperational(std::string_view facilityId) const {
    // The same default as for the authority's view, asked of the replica's predicate.
    return !_replicaFacilityOperational || _replicaFacilityOperational(facilityId);
}

StoreDayRuntimeSession::StandingPose StoreDayRuntimeSession::FacilityStandingPose(std::string_view facilityId,
                                                                                  std::int32_t index) const {
    // Callers must accept nullopt, both when no lookup is configured and when the lookup itself
    // finds no pose.
    return _facilityStandingPose ? _facilityStandingPose(facilityId, index) : std::nullopt;
}

std::int32_t StoreDayRuntimeSession::OpenedExpansionCount() const {
    // An unconfigured store counts as having opened no expansion.
    return _openedExpansionCount ? _openedExpansionCount() : 0;
}

std::int64_t StoreDayRuntimeSession::EquipmentElectricityCents() const {
    // An amount in cents; 0 when no source is configured.
    return _equipmentElectricity ? _equipmentElectricity() : 0;
}

void StoreDayRuntimeSession::ConfigureAuthority(Server* server) {
    // Starts a store without saved day, customers or orders.
    ConfigureAuthority(server, std::nullopt, std::nullopt, std::nullopt);
}

// Makes this session the store's authority. It takes effect once, and the steps after the checks
// depend on their order.
void StoreDayRuntimeSession::ConfigureAuthority(
    Server* server, std::optional<Features::StoreDay::Server::StoreDaySaveDto> savedDay,
    std::optional<Features::Customers::Server::CustomerEntitiesSaveDto> savedCustomers,
    std::optional<Features::Orders::Shared::OrdersStoreSaveDto> savedOrders) {
    if (server == nullptr) {
        throw ArgumentNullError("server");
    }
    // The three saves come together or not at all. A day and customers without orders throw, and
    // so do orders with a day but no customers; passing none starts fresh.
    if ((savedOrders && (!savedDay || !savedCustomers)) || ((savedDay || savedCustomers) && !savedOrders)) {
        throw Foundation::ArgumentError("Restore the business day, customer behaviors, and paid orders together.",
                                        "savedOrders");
    }
    if (_server != nullptr) {
        throw InvalidOperationError("Store day authority is already configured.");
    }
    _configurationStarted = true;
    // Stored along with the saves before any wiring is configured, because ConfigureAuthority on a
    // wiring takes no arguments and has to find them in the session.
    _server = server;
    _savedDay = std::move(savedDay);
    _savedCustomers = std::move(savedCustomers);
    _savedOrders = std::move(savedOrders);

    // These wirings run while _orderRules is still unfilled, so one that reads the order rules
    // belongs in the second list.
    ForEachRunning(StoreDayFeatureOrders::ConfigureBeforeOrderRules(), [](Wiring& w) { w.ConfigureAuthority(); });
    BuildOrderRules();
    ForEachRunning(StoreDayFeatureOrders::ConfigureAfterOrderRules(), [](Wiring& w) { w.ConfigureAuthority(); });
    // Comes last, so each wiring is asked whether it augments plans after it has been configured.
    InstallPlanAugmenter();
}

// Derives one rule per product, holding the product id, units per box and unit cost. Clearing
// first keeps a repeated call from doubling them.
void StoreDayRuntimeSession::BuildOrderRules() {
    _orderRules.clear();
    for (const auto& product : _products->Products()) {
        // One box must fill exactly one shelf lane: 12 units per box with a capacity of 12 passes,
        // while 12 against 24 throws and stops the configuration.
        if (product->UnitsPerBox() != product->ShelfCapacity()) {
            throw InvalidOperationError("Demo deliveries require one box per shelf lane.");
        }
        _orderRules.push_back({product->ProductId(), product->UnitsPerBox(), product->UnitCostCents()});
    }
}

// Puts the wirings that extend command plans in front of whatever augmenter the server already
// has.
void StoreDayRuntimeSession::InstallPlanAugmenter() {
    std::vector<Wiring*> augmenters;
    for (const auto feature : StoreDayFeatureOrders::PlanAugmenters()) {
        // The set is fixed here, in the order of the list: a wiring that starts to answer true
        // later is not picked up.
        if (auto* wiring = Find(feature); wiring != nullptr && _features.IsOn(feature) && wiring->AugmentsPlans()) {
            augmenters.push_back(wiring);
        }
    }
    // With nothing to add, the server keeps its present augmenter and plans take no detour.
    if (augmenters.empty()) {
        return;
    }
    auto& commands = _server->Commands();
    // Fetched before the new one is set, so the chain can call it; reading it afterwards would
    // return the chain itself.
    auto previous = commands.PlanAugmenter();
    // Shared because std::function copies its captures. With one set behind all copies, a
    // feature's failure is logged once, not once per copy.
    auto reported = std::make_shared<std::set<StoreDayFeature>>();
    // Made once: a function made per plan would allocate for its captures every time.
    std::function<void(Wiring&, const std::exception&)> projectionFailed =
        [this, reported](Wiring& wiring, const std::exception& error) {
            if (reported->insert(wiring.Feature()).second) {
                LogWarning(std::string(FeatureName(wiring.Feature())) + " projection re-seeded: " + error.what());
            }
            // Done on every failure, also when the warning was already given, because the
            // projection has to match the state again before the next plan.
            wiring.ReseedProjection();
        };
    // Holds raw wiring pointers and, through projectionFailed, this session. The session must
    // therefore stay alive for as long as the server may still run plans.
    commands.SetPlanAugmenter([augmenters, previous, projectionFailed = std::move(projectionFailed)](Plan plan) {
        // The features extend the plan first; an earlier augmenter then receives the extended
        // plan, not the original.
        auto current = AugmentThroughChain(std::move(plan), augmenters, projectionFailed);
        // Not `previous ? previous(current) : current`: that copies the plan when there is no previous one.
        if (previous) {
            return previous(std::move(current));
        }
        return current;
    });
}

void StoreDayRuntimeSession::ConfigureReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _configurationStarted = true;
    // Registers for running features only. Host and guest need the same switches here, or their
    // sets of sections would differ.
    ForEachRunning(StoreDayFeatureOrders::Replicas(), [&](Wiring& w) { w.RegisterReplica(registry); });
}

// Fills a registry with fresh replicas that belong to no wiring. Feature switches are not
// consulted, in contrast to ConfigureReplica, so a new replicated feature has to be added here by
// hand.
void StoreDayRuntimeSession::RegisterNewReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    Features::RoomPlayers::Client::RoomPlayerReplica::Create()->Register(&registry);
    Features::Chat::Client::ChatReplica::Create()->Register(&registry);
    Features::StoreManagement::Client::StoreAppearanceReplica::Create()->Register(&registry);
    std::make_shared<Features::Customers::Client::StreetPopulationReplica>()->Register(registry);
    Features::Flyers::Client::FlyerReplica::Create()->Register(&registry);
    Features::Radio::Client::RadioReplica::Create(RadioWiring::RadioNow)->Register(&registry);
    Features::Orders::Client::OrdersReplica::Create()->Register(&registry);
    std::make_shared<Features::StoreDay::Client::StoreDayReplica>()->Register(&registry);
    std::make_shared<Features::Customers::Client::CustomerEntityReplica>()->Register(&registry);
    Features::Customers::Client::CheckoutStationReplica::Create()->Register(&registry);
    Features::Tutorial::Client::StoreOnboardingReplica::Create()->Register(registry);
    Features::Tutorial::Client::BossPhoneReplica::Create()->Register(registry);
    Features::Employees::Client::EmployeeReplica::Create()->Register(&registry);
    Features::Combat::Client::CombatReplica::Create()->Register(&registry);
    Features::Begging::Client::BeggingReplica::Create()->Register(&registry);
    std::make_shared<Features::Personal::Client::WardrobeReplica>()->Register(registry);
    std::make_shared<Features::Personal::Client::PersonalProgressReplica>()->Register(registry);
    Features::RewardedAds::Client::RewardedAdReplica::Create()->Register(&registry);
    // Drones have two replicas, chosen by the flag, and both are registered.
    Features::Drones::Client::DroneReplica::Create(false)->Register(&registry);
    Features::Drones::Client::DroneReplica::Create(true)->Register(&registry);
    Features::StoreDog::Client::StoreDogReplica::Create()->Register(&registry);
    Features::Cleaning::Client::CleaningReplica::Create()->Register(&registry);
}

Features::Inventory::Server::InventoryAuthorityRuntime* StoreDayRuntimeSession::InventoryAuthority() const {
    return _inventory ? _inventory->Authority() : nullptr;
}

Features::Economy::Server::EconomyAuthorityRuntime* StoreDayRuntimeSession::EconomyAuthority() const {
    // Null before ConfigureEconomy and again after Dispose; callers must be ready for that.
    return _economySession ? _economySession->Authority() : nullptr;
}

void StoreDayRuntimeSession::SetClient(std::unique_ptr<Features::StoreDay::Client::StoreDayClientRuntime> client) {
    // Takes ownership and destroys a client set earlier, so pointers to the old one must not be
    // kept.
    _client = std::move(client);
}

void StoreDayRuntimeSession::SetOrdersClient(std::unique_ptr<Features::Orders::Client::OrdersClientRuntime> client) {
    _ordersClient = std::move(client);
}

// ---- runtime and scene --------------------------------------------------------------------------------------------

void StoreDayRuntimeSession::Bind(const Runtime::RuntimeComposition* composition, bool multiplayerRoom) {
    if (composition == nullptr) {
        throw ArgumentNullError("composition");
    }
    // Stored ahead of the checks below, so it is set even when one of them throws.
    _hasMultiplayerRoom = multiplayerRoom;
    // Only a host needs its authorities by now; a guest has none and passes.
    if (composition->IsHost() && (_authority == nullptr || EconomyAuthority() == nullptr)) {
        throw InvalidOperationError("Bind StoreDay after configuring StoreDay and Economy authorities.");
    }
    if (!composition->Router()) {
        throw InvalidOperationError("Store day requires multiplayer routing.");
    }
    _configurationStarted = true;
    // Composition, router and player id are in place before the wirings bind, so a wiring can
    // already read them from the session.
    _composition = composition;
    _router = composition->Router();
    _localPlayerId = _router->LocalPlayerId();
    ForEachRunning(StoreDayFeatureOrders::Replicas(), [&](Wiring& w) { w.Bind(*composition); });
    // Guests do not subscribe: the host alone turns commits into sounds and sends them out, so
    // each is dispatched once.
    if (composition->IsHost()) {
        SubscribeHostObservers();
    }
}

void StoreDayRuntimeSession::SubscribeHostObservers() {
    // Fires for commits the authority has published. The returned subscription keeps the handler
    // alive until Dispose clears it.
    _authorityAudio = _router->AuthorityCommitPublished().Subscribe(
        [this](const Networking::Protocol::CommitMessage& commit) { HandleAuthorityAudio(commit); });
}

void StoreDayRuntimeSession::RefreshLocalPlayerId(std::string_view playerId) {
    // Ignored before Bind, which takes the id from the router itself.
    if (_composition == nullptr) {
        return;
    }
    _localPlayerId = std::string(playerId);
    // The client holds its own copy, and IsLocalAuthority compares that copy, so it has to follow
    // the session's.
    if (_client) {
        _client->SetLocalPlayerId(_localPlayerId);
    }
}

bool StoreDayRuntimeSession::IsLocalAuthority() const {
    // The blank check matters: two ids that are both still empty would compare equal and make a
    // guest look like the authority.
    return _client && _router && !Foundation::Text::IsNullOrWhiteSpace(_client->LocalPlayerId()) &&
           _client->LocalPlayerId() == _router->AuthorityPlayerId();
}

void StoreDayRuntimeSession::BindScene(Engine::EngineInstance& engine, Engine::Scene scene) {
    if (_composition == nullptr) {
        throw InvalidOperationError("Bind the StoreDay runtime before the gameplay scene.");
    }
    // A second scene replaces the first: the old one is fully unbound before anything of the new
    // one is attached.
    if (_scene) {
        UnbindScene();
    }
    // A scene without these settings leaves the settlement with no delivery ground, as UnbindScene
    // left it.
    if (auto* settings = scene.FindLastComponent<Session::Inventory::InventoryDeliverySceneSettings>()) {
        // Captures a raw pointer to a component of the scene, which is why UnbindScene must clear
        // this function while the scene still exists.
        _settlement->SetDeliveryGround(
            [settings](std::int32_t column) -> std::optional<Features::Inventory::Shared::InventoryPositionDto> {
                // A column without ground gives nullopt, so the settlement can tell it from a
                // position at the origin.
                const auto ground = settings->StackGround(column);
                if (!ground) {
                    return std::nullopt;
                }
                return Features::Inventory::Shared::InventoryPositionDto{ground->x, ground->y, ground->z};
            });
    }
    _shoppingWorld->Bind(engine, scene);
    // Made before the wirings bind, since they receive a reference to it. That reference ends with
    // _scene.reset() in UnbindScene.
    _scene = std::make_unique<StoreDaySceneContext>(engine, scene);
    ForEachRunning(StoreDayFeatureOrders::Binds(), [&](Wiring& w) { w.BindScene(*_scene); });
}

void StoreDayRuntimeSession::UnbindScene() {
    // Makes the call harmless when no scene is bound, which Dispose relies on.
    if (!_scene) {
        return;
    }
    // Wirings let go first, while the scene context and shopping world they may use still stand;
    // the context itself goes last.
    ForEachRunning(StoreDayFeatureOrders::Unbinds(), [](Wiring& w) { w.UnbindScene(); });
    UnbindCustomerPresentation();
    _settlement->SetDeliveryGround({});
    _shoppingWorld->Unbind();
    _scene.reset();
}

void StoreDayRuntimeSession::TickPresentation(double unscaledDeltaSeconds) {
    // Without a scene there is nothing to present, so ticks before BindScene and after UnbindScene
    // do nothing.
    if (!_scene) {
        return;
    }
    ForEachRunning(StoreDayFeatureOrders::HudTicks(), [&](Wiring& w) { w.TickPresentation(unscaledDeltaSeconds); });
}

void StoreDayRuntimeSession::ConfigureShoppingNavigation(std::shared_ptr<IShoppingNavigation> navigation) {
    _shoppingWorld->SetNavigation(std::move(navigation));
}

void StoreDayRuntimeSession::RegisterShoppingShelf(Features::Inventory::Client::ShelfFixture* fixture) {
    // Only a raw pointer is passed on, so the fixture stays with the caller, who reports its
    // removal through UnregisterShoppingShelf.
    _shoppingWorld->RegisterShelf(fixture);
}

void StoreDayRuntimeSession::UnregisterShoppingShelf(Features::Inventory::Client::ShelfFixture* fixture) {
    _shoppingWorld->UnregisterShelf(fixture);
}

void StoreDayRuntimeSession::InvalidateShoppingLayout() { _shoppingWorld->InvalidateLayout(); }

// Releases the session's parts in an order that lets each still use what it depends on. Later
// calls return at once.
void StoreDayRuntimeSession::Dispose() {
    if (_disposed) {
        return;
    }
    // Set before the work starts, so a nested call returns immediately and
    // CapturePreconditionsHold refuses captures during the teardown.
    _disposed = true;
    UnbindScene();
    // Ends the commit subscription before the wirings go, so no further sounds are sent from a
    // session that is closing.
    _authorityAudio = {};
    std::vector<StoreDayFeature> done;
    for (const auto feature : StoreDayFeatureOrders::Disposals()) {
        // Uses Find and not IsRunning, so wirings of switched-off features are disposed too.
        if (auto* wiring = Find(feature)) {
            wiring->Dispose();
            done.push_back(feature);
        }
    }
    // Catches the wirings the disposal list does not name. Those already done are skipped, so each
    // wiring is disposed once.
    for (auto& [feature, wiring] : _wirings) {
        if (std::find(done.begin(), done.end(), feature) == done.end()) {
            wiring->Dispose();
        }
    }
    // Withdraws a capture request that may still be open, so the server's commands are not held
    // for a checkpoint this session can no longer deliver. It must come before _server is cleared
    // below.
    if (_server != nullptr && _checkpoint != nullptr) {
        _server->Commands().SetPersistenceCaptureRequested(false);
    }
    // The callback captures this session, while the customer module is shared and may outlive it.
    _customers->PauseNewSimulation = {};
    // Cleared after the wirings are disposed, because they may still need the authorities while
    // they shut down.
    _authority = nullptr;
    _customerEntityAuthority = nullptr;
    _ordersAuthority = nullptr;
    _client.reset();
    _ordersClient.reset();
    // The failure handler also captures this session, so it is dropped before the module pointer
    // is forgotten.
    _checkpointFailed.Reset();
    _requestAdCheckpoint = {};
    _checkpoint = nullptr;
    _server = nullptr;
    _router.reset();
    _composition = nullptr;
    _economySession.reset();
}

void StoreDayRuntimeSession::LogWarning(std::string_view message) const {
    // The logger is optional; without one the message is dropped.
    if (_logger) {
        _logger->Warning("Store", message);
    }
}

void StoreDayRuntimeSession::LogInfo(std::string_view message) const {
    if (_logger) {
        _logger->Info("Store", message);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
