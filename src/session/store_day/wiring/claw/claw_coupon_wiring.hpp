#pragma once

// The claw machines' coupon side and the store's coupon hints, on every device; the paid retry's guards on the
// host. Each player has one free claw attempt a day and may buy a retry after a failure, or one extra attempt after
// a success (the stage of the player's coupon profile, kept by the rewarded-ad authority). This wiring answers the
// claw wiring's and the panel's questions about that stage, opens the panel on the retry, and gives the host the
// plans that guard a paid retry and recover attempts the claw authority lost. Every 0.5 s it may also show one
// coupon hint: the first time double experience or the income grant opens for this player on this device (flags
// kept in the engine's key-value store under "coupon-hints." + the SHA-256 of the player id); never while the
// boss phone rings or holds calls, nor while the player works a checkout. A player who has served customers by
// hand for a while (the coupon rules' seconds of open, normal business) is offered once a timed trial of an
// employee whose work is waiting, redeemed for coupons (the prompt is marked shown in the personal progress,
// intent 717). Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/key_value_store.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"
#include "features/rewarded_ads/ui/coupon_prompts.hpp"
#include "features/staff/shared/employee_hiring_rules.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class ClawWiring;
class StoreDayContext;

// Claw stages of a player's coupon profile, valid while no attempt is open.
struct ClawCouponStage {
    static constexpr std::int32_t Free = 0, RetryForSale = 1, RetryBought = 2, ExtraForSale = 3, ExtraBought = 4,
                                  Finished = 5;

    // The stage as a client reads it: Finished without a profile or while an attempt is open.
    static std::int32_t Of(const std::optional<Features::RewardedAds::Shared::AdCouponProfile>& profile);
    // The player may play now (stages 0, 2 and 4), or needs to buy a coupon first (1 and 3).
    static bool Playable(std::int32_t stage) noexcept { return stage == Free || stage == RetryBought || stage == ExtraBought; }
    static bool NeedsCoupon(std::int32_t stage) noexcept { return stage == RetryForSale || stage == ExtraForSale; }
    // Why a claw coupon cannot be bought; empty when it can.
    static std::string BlockReason(bool stockAvailable, bool attemptOpen, std::int32_t stage);
    // Host: the guard of a paid retry or extra attempt.
    static IStoreDayFeatureWiring::Plan RetryPlan(bool clawAuthority, bool operating, bool rewardStock);
};

// One coupon hint: the flag it sets and its text.
struct CouponHint {
    std::int32_t Flag = 0;
    std::string_view Text;
};

class ClawCouponWiring final : public IStoreDayFeatureWiring {
public:
    static constexpr std::int32_t ExperienceHintFlag = 2;
    static constexpr std::int32_t IncomeHintFlag = 4;
    static constexpr std::string_view ExperienceHintText = "双倍经验已开放，可在福利中兑换";
    static constexpr std::string_view IncomeHintText = "资金补助已开放，可在福利中兑换";
    static constexpr std::string_view NoStockText = "娃娃机暂无奖品";
    static constexpr std::string_view LeaveFirstText = "请先离开娃娃机";
    static constexpr double HintTickSeconds = 0.5;

    // Answers the welfare panel's claw and trial questions through the store's services while it lives; reads the
    // advert coupons, the panel and the boss phone through them; answers the claw machines of `claw`, the wiring of
    // its own feature folder, which outlives it.
    ClawCouponWiring(StoreDayContext& session, ClawWiring& claw);
    ~ClawCouponWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::ClawCoupons; }
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    // The coupon hints, every HintTickSeconds.
    void TickPresentation(double unscaledDeltaSeconds) override;
    // Empties the store's claw coupon services.
    void Dispose() override;

    std::int32_t LocalCouponClawStage() const;
    bool LocalCouponClawAvailable() const { return ClawCouponStage::Playable(LocalCouponClawStage()); }
    bool LocalClawNeedsCoupon() const { return ClawCouponStage::NeedsCoupon(LocalCouponClawStage()); }
    // Some machine of the store has rewards on and prizes left.
    bool LocalCouponClawStockAvailable() const;
    std::string LocalCouponClawBlockReason() const;
    // Leaves the machine when playing, then opens the panel on the claw retry.
    void OpenClawCoupons();
    // Host: asked before the rewarded-ad authority sells a retry or extra attempt.
    Plan PlanCouponClawRetry(const std::string& actor) const;
    // Host: aborts an imported player's open attempt that the claw authority no longer knows.
    Plan PlanClawOrphanRecovery() const;

    // The next hint for these flags and placements; none when nothing is due.
    static std::optional<CouponHint> NextHint(std::int32_t flags, bool experienceEnabled, bool experienceUnlocked,
                                              bool incomeEnabled, bool incomeUnlocked);
    // "coupon-hints." + 64 upper-case hex digits of the SHA-256 of the player id.
    static std::string HintKey(std::string_view playerId);
    // One pass of the hints; the key-value store is the engine's (tests give their own).
    void TickCouponHints(double now, Engine::IKeyValueStore& values);
    // The boss phone's replica is ready and a call is on the line or waiting.
    bool TrialPhoneBusy() const;
    // Some checkout counter of the scene that the store bound is in cashier mode.
    bool LocalCashierModeActive() const;

    using TrialQuote = Features::Employees::Shared::EmployeeCouponTrialQuote;
    using EmployeeRole = Features::Employees::Shared::EmployeeRole;
    static constexpr std::string_view TrialBusyText = "正在同步，请稍后重试";
    static constexpr std::string_view TrialChangedText = "试用信息已更新，请重新选择";
    // The first of these roles with work waiting and an available quote is the one the prompt offers.
    static constexpr EmployeeRole TrialRoles[] = {EmployeeRole::Cashier, EmployeeRole::Restocker,
                                                  EmployeeRole::Cleaner, EmployeeRole::Security};
    // A box in box storage with units left whose product has a shelf lane below its capacity.
    static bool RestockWorkWaiting(const Features::Inventory::Shared::InventorySnapshotDto& inventory);
    // The coupon trial of a role as the replicas quote it (the employee table's row, the store level, the
    // business day, the employees).
    TrialQuote QuoteClientEmployeeTrial(EmployeeRole role) const;
    // A trial of the role would have something to do now.
    bool TrialHasWork(EmployeeRole role) const;
    // The store is past its guided start: the first natural checkout, no protected introduction, the tutorial
    // complete.
    bool CanShowOptionalPrompt() const;
    // Counts normal business towards the prompt (at most 0.25 s a frame) and keeps an open prompt honest:
    // its accept waits while coupon work is busy, and it closes once its quote, the phone or the day says so.
    void TickTrialPromptDelay(double frameSeconds);
    const Features::RewardedAds::Shared::TrialPromptDelay& PromptDelay() const noexcept { return _trialPromptDelay; }
    // Records in the personal progress that the prompt was shown; false when nothing was sent.
    bool TryMarkTrialHintShown();
    // The prompt's accept: the trial is redeemed when the balance covers it, else the panel opens on it.
    void RedeemPromptEmployeeTrial(const TrialQuote& quote);
    // The prompt on screen and the role it offers.
    Features::RewardedAds::UI::EmployeeTrialPromptView* OpenTrialPrompt() const;
    const std::optional<EmployeeRole>& TrialPromptRole() const noexcept { return _trialPromptRole; }
    // The icon the prompt shows for a role: the employee catalog's of the bound scene (a role without its own
    // shows the restocker's), none without a scene, an employee scene root or a catalog.
    std::shared_ptr<const Engine::Sprite> TrialRoleIcon(EmployeeRole role) const;
    using CashierQuote = Features::Employees::Shared::EmployeeTrialQuote;
    // The cashier trial the store would offer now, from the employee table's cashier row, the growth rules, the
    // licences' level and slots and `employees` (the replicated ones when null); none before the table, the
    // licences or the growth rules are there.
    std::optional<CashierQuote> QuoteClientCashierTrial(
        const std::vector<Features::Employees::Shared::EmployeeState>* employees = nullptr);
    // The dialog's text of a cashier-trial quote (CashierTrialQuotes::Description over the coupon rules' minutes).
    std::string CashierTrialDescription(const std::optional<CashierQuote>& quote,
                                        const std::vector<Features::Employees::Shared::EmployeeState>* employees =
                                            nullptr) const;
    // Raised for every warning this wiring gives the player, whether or not a UI root is bound.
    Foundation::Event<std::string_view>& Warned() noexcept { return _warned; }

private:
    // The trial the prompt would offer now and whether the player can pay for it (or earn the coupons).
    std::optional<std::pair<TrialQuote, bool>> TrialCandidate() const;
    bool TryOfferTrialPrompt(Ui::InGameUiRoot& root);
    // The store day replica reads Open with admissions running.
    bool DayOpen() const;
    // The scene's counters that the store bound, found again at each call.
    std::vector<Features::Customers::Client::CheckoutStationTestController*> BoundStations() const;
    void CloseTrialPrompt();
    void Warn(std::string_view text);

    StoreDayContext& _session;
    ClawWiring& _claw;
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    Engine::IKeyValueStore* _values = nullptr;
    Engine::Scene _scene{};  // the gameplay scene, for its counters (construction adds some in play)
    std::string _hintKey;  // built once per player
    std::int32_t _hintFlags = 0;
    double _nextHint = 0.0;
    double _now = 0.0;
    double _hintClock = 0.0;
    Features::RewardedAds::Shared::TrialPromptDelay _trialPromptDelay;
    bool _manualCheckoutSeen = false;  // the local profile has its first manual checkout (reset with the delay)
    Engine::ObjectRef<Features::RewardedAds::UI::EmployeeTrialPromptView> _trialPrompt;
    std::optional<EmployeeRole> _trialPromptRole;
    std::optional<Features::Employees::Shared::EmployeeGrowthRules> _couponEmployeeGrowth;  // built at first quote
    Foundation::Event<std::string_view> _warned;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
