#pragma once

// The features a running store is made of, the one switch that decides for
// each whether it runs, and the fixed orders in which the session calls their
// wirings. One predicate per feature decides its host authority, its replica
// registration and its save section together, and it is computed from the
// balance tables alone, so every device with the same tables registers the
// same replica set the host's snapshot carries.

#include <cstdint>
#include <span>
#include <string_view>

#include "content/data_tables/rows/store_balance_rows.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

enum class StoreDayFeature : std::uint8_t {
    StoreDay,
    Customers,
    CustomerPresentation,
    CustomerMotion,
    CheckoutStations,
    Orders,
    DeliveryTruck,
    Tutorial,
    Street,
    Begging,
    BossPhone,
    Claw,
    Combat,
    Traffic,
    Cleaning,
    Radio,
    Chat,
    RoomPlayers,
    Appearance,
    Curbside,
    Flyers,
    Dog,
    Drones,
    Licences,
    RewardedAds,
    Wardrobe,
    Employees,
    PersonalProgress,
    AutoPurchase,
    Onboarding,
    BusinessGrowth,
    StockCosts,
    SpecialEvents,
    StoreHud,
    PromotionPosters,
    ServiceDoors,
    Handcart,
    Gifts,
    Analytics,
    CouponWelfare,
    ClawCoupons,
    Count,
};

std::string_view FeatureName(StoreDayFeature feature) noexcept;

// What the session was given besides the store balance row.
struct StoreDayFeatureInputs {
    bool LicenceRules = false;
    bool CleaningRules = false;
    bool EmployeeRules = false;
    bool WardrobeRows = false;

    friend bool operator==(const StoreDayFeatureInputs&, const StoreDayFeatureInputs&) = default;
};

// Which features the balance data switches on. A feature without a switch is on.
class StoreDayFeatureSet {
public:
    StoreDayFeatureSet() = default;
    static StoreDayFeatureSet FromBalance(const DataTables::StoreBalanceData& balance,
                                          const StoreDayFeatureInputs& inputs);

    bool IsOn(StoreDayFeature feature) const noexcept;

    friend bool operator==(const StoreDayFeatureSet&, const StoreDayFeatureSet&) = default;

private:
    std::uint64_t _off = 0;
};

// The orders the spine calls the wirings in. A feature absent from a table has nothing to do at that step.
struct StoreDayFeatureOrders {
    StoreDayFeatureOrders() = delete;

    // Host authority configuration, before and after the order rules are built.
    static std::span<const StoreDayFeature> ConfigureBeforeOrderRules() noexcept;
    static std::span<const StoreDayFeature> ConfigureAfterOrderRules() noexcept;
    // Replica registration on every device.
    static std::span<const StoreDayFeature> Replicas() noexcept;
    // Save sections, after the launcher's economy, inventory and construction.
    static std::span<const StoreDayFeature> Saves() noexcept;
    // Checks of a saved store, then its restore into the host authorities.
    static std::span<const StoreDayFeature> Validations() noexcept;
    static std::span<const StoreDayFeature> Restores() noexcept;
    // Scene binding and unbinding on every device.
    static std::span<const StoreDayFeature> Binds() noexcept;
    static std::span<const StoreDayFeature> Unbinds() noexcept;
    // The per-frame presentation of the store HUD.
    static std::span<const StoreDayFeature> HudTicks() noexcept;
    // The plan augmenters, applied to each accepted plan in this order.
    static std::span<const StoreDayFeature> PlanAugmenters() noexcept;
    // Release of the host ticks and authorities.
    static std::span<const StoreDayFeature> Disposals() noexcept;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
