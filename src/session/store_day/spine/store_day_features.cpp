/*
 * Decides which features of a store day run and hands out the fixed orders in which they are
 * stepped through. FromBalance turns the balance row and the session's inputs into a bit mask of
 * the features that are off, and IsOn reads one bit of it. The order tables are constant arrays,
 * and the StoreDayFeatureOrders functions return views of them. The two halves do not meet here:
 * the tables also list features that may be off, so whoever walks one has to ask IsOn for its
 * entries.
 */
#include "session/store_day/spine/store_day_features.hpp"

#include <array>

namespace Quorvane::Pellowick::Session::StoreDay {

using F = StoreDayFeature;

std::string_view FeatureName(StoreDayFeature feature) noexcept {
    // Names are matched to the enum by position alone: the fifth, "checkout stations", belongs to
    // CheckoutStations, whose value is 4. A feature inserted into the enum needs its name at the
    // same place here. Too many names fail to compile, but too few leave empty names at the end
    // without an error.
    static constexpr std::array<std::string_view, static_cast<std::size_t>(F::Count)> names = {
        "store day",  "customers", "customer presentation", "customer motion", "checkout stations",
        "orders",     "delivery truck", "tutorial",         "street",          "begging",
        "boss phone", "claw",      "combat",                "traffic",         "cleaning",
        "radio",      "chat",      "room players",          "appearance",      "curbside",
        "flyers",     "dog",       "drones",                "licences",        "rewarded ads",
        "wardrobe",   "employees", "personal progress",     "auto purchase",   "onboarding",
        "business growth", "stock costs", "special events", "store hud",   "promotion posters", "service doors",
        "handcart",   "gifts",     "analytics",             "coupon welfare", "claw coupons"};
    // Count has the value 41, the size of the array, so it and anything above it answer "unknown"
    // instead of reading past the end.
    const auto index = static_cast<std::size_t>(feature);
    return index < names.size() ? names[index] : std::string_view("unknown");
}

StoreDayFeatureSet StoreDayFeatureSet::FromBalance(const DataTables::StoreBalanceData& balance,
                                                   const StoreDayFeatureInputs& inputs) {
    // A balance row without a Features block gets a default-constructed one, so the defaults of
    // that struct decide for such a store.
    const DataTables::StoreFeatureSwitchData switches = balance.Features.value_or(DataTables::StoreFeatureSwitchData{});
    StoreDayFeatureSet set;
    // The second argument says whether the feature is on; the bit is set only when it is false. A
    // feature that is not listed below therefore stays on.
    auto off = [&](F feature, bool on) {
        if (!on) {
            // The one must be 64 bits wide before the shift: SpecialEvents is 32 and ClawCoupons
            // is 40. Begging, value 9, sets 0x200. The mask has room for values up to 63.
            set._off |= std::uint64_t{1} << static_cast<unsigned>(feature);
        }
    };
    off(F::Begging, switches.Begging);
    // Special event days need their rules; a store without any has none.
    off(F::SpecialEvents, !balance.SpecialEvents.empty());
    // With begging on and RescueMilliseconds at 0, begging runs and the boss phone does not.
    off(F::BossPhone, switches.Begging && balance.Begging.RescueMilliseconds > 0);
    off(F::Claw, switches.Claw);
    off(F::Combat, switches.Combat);
    off(F::Curbside, switches.Curbside);
    off(F::Flyers, switches.Flyers);
    off(F::Dog, switches.Dog);
    off(F::Drones, switches.Drone);
    off(F::RewardedAds, switches.RewardedAds);
    // The coupon panel, the posters and the claw coupons ride on the rewarded adverts.
    off(F::CouponWelfare, switches.RewardedAds);
    off(F::PromotionPosters, switches.RewardedAds);
    // Switching RewardedAds off thus takes four features away, while switching only Claw off takes
    // Claw and ClawCoupons and leaves the other three advert features running.
    off(F::ClawCoupons, switches.RewardedAds && switches.Claw);
    off(F::Onboarding, switches.Onboarding);
    off(F::BusinessGrowth, switches.BusinessGrowth);
    // From here the session's inputs decide, for personal progress together with a switch. They
    // default to false, so inputs left unfilled turn all five of these features off.
    off(F::Cleaning, inputs.CleaningRules);
    off(F::Licences, inputs.LicenceRules);
    off(F::Wardrobe, inputs.WardrobeRows);
    off(F::Employees, inputs.EmployeeRules);
    off(F::PersonalProgress, inputs.WardrobeRows && switches.CareerProgress);
    return set;
}

bool StoreDayFeatureSet::IsOn(StoreDayFeature feature) const noexcept {
    // A clear bit means on, so a default-constructed set, with a mask of 0, has every feature on.
    // The value is not checked against Count and must stay below 64 for the shift to be defined.
    return (_off & (std::uint64_t{1} << static_cast<unsigned>(feature))) == 0;
}

namespace {

// This table and the next share no feature, so none is configured twice. Moving an entry between
// them moves it to the other side of the building of the order rules.
constexpr F ConfigureFirst[] = {F::CustomerMotion, F::Tutorial, F::StoreDay, F::Customers, F::Street, F::Begging,
                                F::Claw, F::Combat, F::Traffic, F::Cleaning, F::Radio, F::Chat, F::RoomPlayers,
                                F::Appearance, F::Curbside, F::Flyers, F::Dog, F::Drones};
// BossPhone depends on Begging, which the first table has already configured by the time this one
// is walked.
constexpr F ConfigureSecond[] = {F::Licences, F::RewardedAds, F::Wardrobe, F::Orders, F::DeliveryTruck, F::Employees,
                                 F::PersonalProgress, F::AutoPurchase, F::Onboarding, F::BusinessGrowth,
                                 F::Handcart, F::SpecialEvents, F::BossPhone};
// Room players first: their replica brings the notice applier (653) every noticed commit needs.
constexpr F ReplicaOrder[] = {F::RoomPlayers, F::BusinessGrowth, F::Chat, F::Appearance, F::Curbside, F::Claw,
                              F::Tutorial, F::Onboarding, F::Combat, F::Street, F::Traffic, F::Begging, F::Flyers,
                              F::Dog, F::Drones, F::Cleaning, F::SpecialEvents, F::Radio, F::BossPhone, F::Orders,
                              F::DeliveryTruck, F::AutoPurchase, F::RewardedAds, F::Licences, F::Wardrobe,
                              F::PersonalProgress, F::StoreDay, F::Customers, F::CheckoutStations, F::Employees};
// A feature added here needs a place in RestoreOrder too, or its section would be saved and not
// installed again. Each feature listed here now has one.
constexpr F SaveOrder[] = {F::StoreDay, F::Orders, F::AutoPurchase, F::Customers, F::Employees, F::Licences,
                           F::Cleaning, F::SpecialEvents, F::Tutorial, F::Onboarding, F::BossPhone,
                           F::BusinessGrowth, F::Appearance, F::RoomPlayers, F::Curbside, F::Flyers, F::Drones,
                           F::Wardrobe, F::Claw, F::Begging, F::RewardedAds, F::PersonalProgress};
// StoreDay and BossPhone have a save step but no check here.
constexpr F ValidationOrder[] = {F::Tutorial, F::Onboarding, F::BusinessGrowth, F::Orders, F::AutoPurchase,
                                 F::Cleaning, F::SpecialEvents, F::Licences, F::Wardrobe, F::PersonalProgress,
                                 F::Claw, F::Begging, F::Drones, F::Flyers, F::Curbside, F::Appearance,
                                 F::RoomPlayers, F::RewardedAds, F::Employees, F::Customers};
// Handcart is the one entry without a place in SaveOrder. Customers and Orders follow StoreDay,
// and BossPhone follows Begging.
constexpr F RestoreOrder[] = {F::Appearance, F::RoomPlayers, F::Curbside, F::Flyers, F::Drones, F::StoreDay,
                              F::Customers, F::Orders, F::AutoPurchase, F::Employees, F::Licences, F::RewardedAds,
                              F::Wardrobe, F::PersonalProgress, F::Claw, F::Begging, F::Cleaning, F::SpecialEvents,
                              F::Tutorial, F::Onboarding, F::BusinessGrowth, F::Handcart, F::BossPhone};
// CouponWelfare, RewardedAds, PromotionPosters and ClawCoupons are bound in this order and unbound
// in exactly the reverse one, so a change here should be carried over to UnbindOrder.
constexpr F BindOrder[] = {F::Analytics, F::CustomerPresentation, F::Street, F::StoreHud, F::Chat, F::Appearance,
                           F::BusinessGrowth, F::Radio, F::CouponWelfare, F::RewardedAds, F::PromotionPosters,
                           F::ClawCoupons,
                           F::BossPhone, F::Curbside, F::PersonalProgress,
                           F::RoomPlayers, F::Wardrobe, F::CheckoutStations, F::Employees, F::Combat, F::Begging,
                           F::Flyers, F::Handcart, F::Dog, F::Drones, F::Claw, F::Cleaning, F::SpecialEvents,
                           F::ServiceDoors, F::Traffic, F::DeliveryTruck};
// Not the mirror of BindOrder as a whole: Analytics comes first in both, while
// CustomerPresentation is bound second and unbound last. Some features, such as Orders and Gifts,
// have an unbind step but no bind step.
constexpr F UnbindOrder[] = {F::Analytics, F::DeliveryTruck, F::Traffic, F::Chat, F::Handcart, F::Flyers, F::Drones,
                             F::Dog, F::Curbside, F::Appearance, F::RoomPlayers, F::ServiceDoors, F::Claw,
                             F::Wardrobe, F::CustomerMotion, F::Tutorial, F::SpecialEvents, F::Radio,
                             F::ClawCoupons, F::PromotionPosters, F::RewardedAds, F::CouponWelfare, F::BossPhone,
                             F::Cleaning,
                             F::Begging, F::Combat, F::Street,
                             F::Employees, F::Licences, F::BusinessGrowth, F::AutoPurchase, F::Orders, F::Gifts, F::StoreHud,
                             F::CheckoutStations, F::CustomerPresentation};
constexpr F HudTickOrder[] = {F::Analytics, F::BossPhone, F::StoreHud, F::Chat, F::Appearance, F::RoomPlayers,
                              F::PersonalProgress, F::Gifts, F::Wardrobe, F::RewardedAds, F::CouponWelfare,
                              F::ClawCoupons, F::BusinessGrowth,
                              F::Orders, F::Licences, F::Tutorial, F::SpecialEvents, F::Radio};
// The order affects the result, because SpecialEvents, at the end, sees what the five before it
// added. StockCosts appears in no other table.
constexpr F AugmenterOrder[] = {F::Employees, F::PersonalProgress, F::Onboarding, F::BusinessGrowth,
                                F::StockCosts, F::SpecialEvents};
// CustomerMotion and Tutorial, the first two configured, are the last two disposed, in reverse.
constexpr F DisposalOrder[] = {F::Gifts, F::BossPhone, F::Begging, F::Claw, F::Combat, F::Dog, F::Traffic,
                               F::Curbside, F::Cleaning, F::SpecialEvents, F::Street, F::RoomPlayers, F::StoreDay,
                               F::Orders, F::DeliveryTruck, F::AutoPurchase, F::Employees, F::Licences, F::Flyers,
                               F::Customers, F::Tutorial, F::CustomerMotion};

}  // namespace

// The arrays have static storage, so these views copy nothing and stay valid for the whole run.
std::span<const F> StoreDayFeatureOrders::ConfigureBeforeOrderRules() noexcept { return ConfigureFirst; }
std::span<const F> StoreDayFeatureOrders::ConfigureAfterOrderRules() noexcept { return ConfigureSecond; }
std::span<const F> StoreDayFeatureOrders::Replicas() noexcept { return ReplicaOrder; }
std::span<const F> StoreDayFeatureOrders::Saves() noexcept { return SaveOrder; }
std::span<const F> StoreDayFeatureOrders::Validations() noexcept { return ValidationOrder; }
std::span<const F> StoreDayFeatureOrders::Restores() noexcept { return RestoreOrder; }
std::span<const F> StoreDayFeatureOrders::Binds() noexcept { return BindOrder; }
std::span<const F> StoreDayFeatureOrders::Unbinds() noexcept { return UnbindOrder; }
std::span<const F> StoreDayFeatureOrders::HudTicks() noexcept { return HudTickOrder; }
std::span<const F> StoreDayFeatureOrders::PlanAugmenters() noexcept { return AugmenterOrder; }
std::span<const F> StoreDayFeatureOrders::Disposals() noexcept { return DisposalOrder; }

}  // namespace Quorvane::Pellowick::Session::StoreDay
