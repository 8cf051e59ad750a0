/*
 * Connects the claw machines' coupon rules to the store's shared services, guards the host's paid
 * retries and shows coupon hints on a device with a display. The constructor fills callback slots
 * in the services and the claw wiring; the panel, the claw and the host then pull their answers
 * through them. Client answers derive from the local coupon profile and the claw replica, while
 * the host's plans ask the claw authority. Hints are pushed instead: BindScene supplies the UI
 * root, key-value store and scene, and TickPresentation then drives passes that share one timer
 * between the trial prompt and the text hints.
 */
#include "session/store_day/wiring/claw/claw_coupon_wiring.hpp"

#include <algorithm>
#include <cctype>

#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/claw/client/claw_replica.hpp"
#include "features/claw/server/claw_authority.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"
#include "features/store_day/client/store_day_replica.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/claw/claw_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Pellowick::Server::Commands::AuthorityCommandRejection;
using Features::RewardedAds::Shared::CouponBenefit;
using CouponPlan = IStoreDayFeatureWiring::Plan;

// An open attempt hides the stored stage: a profile at RetryForSale (1) with attempt id
// "attempt-1" reads as Finished (5). Stage 5 is neither playable nor for sale, so nothing is
// offered until the attempt id is empty again.
std::int32_t ClawCouponStage::Of(const std::optional<Features::RewardedAds::Shared::AdCouponProfile>& profile) {
    if (!profile || !profile->ClawAttemptId.empty()) {
        return Finished;
    }
    return profile->ClawStage;
}

// The order picks which reason the player sees. The open attempt has to be tested before the
// stage, because Of() already turns it into Finished and the player would get the general "nothing
// to redeem" text. With stock, no attempt and stage 3 the result is empty, meaning the coupon can
// be bought.
std::string ClawCouponStage::BlockReason(bool stockAvailable, bool attemptOpen, std::int32_t stage) {
    if (!stockAvailable) {
        return "娃娃机暂无奖品";
    }
    if (attemptOpen) {
        return "请先结束当前抓取";
    }
    if (NeedsCoupon(stage)) {
        return {};
    }
    return "当前没有可兑换的抓取机会";
}

// Acceptance carries no change of its own; this is only a guard. A player still at a machine is
// told to leave before stock is looked at, and a store without a claw authority answers as if it
// had no prizes.
IStoreDayFeatureWiring::Plan ClawCouponStage::RetryPlan(bool clawAuthority, bool operating, bool rewardStock) {
    if (!clawAuthority) {
        return CouponPlan::Reject(AuthorityCommandRejection::Conflict, std::string(ClawCouponWiring::NoStockText));
    }
    if (operating) {
        return CouponPlan::Reject(AuthorityCommandRejection::Conflict, std::string(ClawCouponWiring::LeaveFirstText));
    }
    if (rewardStock) {
        return CouponPlan::AcceptNoChange();
    }
    return CouponPlan::Reject(AuthorityCommandRejection::Conflict, std::string(ClawCouponWiring::NoStockText));
}

// Every callback installed here captures this, so the slots in the services must not outlive the
// object. They are emptied in two groups: the host's two plans in Dispose, the panel's five
// answers in the destructor.
ClawCouponWiring::ClawCouponWiring(StoreDayContext& session, ClawWiring& claw) : _session(session), _claw(claw) {
    auto& panel = _session.Services();
    panel.LocalClawCouponStage = [this] { return LocalCouponClawStage(); };
    panel.LocalClawCouponBlockReason = [this] { return LocalCouponClawBlockReason(); };
    panel.FreshEmployeeTrialQuote = [this](EmployeeRole role) { return QuoteClientEmployeeTrial(role); };
    panel.FreshCashierTrialQuote = [this] { return QuoteClientCashierTrial(); };
    panel.DescribeCashierTrial = [this](const std::optional<CashierQuote>& quote) {
        return CashierTrialDescription(quote);
    };
    claw.CouponPlayable = [this] { return LocalCouponClawAvailable(); };
    claw.CouponNeeded = [this] { return LocalClawNeedsCoupon(); };
    claw.OpenCoupons = [this] { OpenClawCoupons(); };
    auto& services = _session.Services();
    services.PlanCouponClawRetry = [this](const std::string& actor) { return PlanCouponClawRetry(actor); };
    services.PlanClawOrphanRecovery = [this] { return PlanClawOrphanRecovery(); };
}

// The claw wiring goes with the session that owns this one; nothing calls it while it is torn down. The panel's
// answers stay until here.
ClawCouponWiring::~ClawCouponWiring() {
    Dispose();
    auto& panel = _session.Services();
    panel.LocalClawCouponStage = {};
    panel.LocalClawCouponBlockReason = {};
    panel.FreshEmployeeTrialQuote = {};
    panel.FreshCashierTrialQuote = {};
    panel.DescribeCashierTrial = {};
}

// Only assigns empty callbacks, so the destructor may run it again after an earlier call with the
// same result.
void ClawCouponWiring::Dispose() {
    auto& services = _session.Services();
    services.PlanCouponClawRetry = {};
    services.PlanClawOrphanRecovery = {};
}

void ClawCouponWiring::BindScene(StoreDaySceneContext& scene) {
    _uiRoot = scene.GameplayScene().FindLastComponent<Ui::InGameUiRoot>();
    // The trial prompt's template, unless the application registered it already (the root then keeps nothing).
    if (auto* root = _uiRoot.Get()) {
        try {
            root->AddCatalog(std::make_shared<const Ui::UiViewCatalog>(
                "EmployeeTrialPrompt",
                std::vector<Ui::UiViewCatalog::Entry>{{Features::RewardedAds::UI::EmployeeTrialPromptTemplate()}}));
        } catch (const Foundation::InvalidOperationError&) {
        }
    }
    // The trial delay and the manual checkout mark start over with each scene. A zero _nextHint
    // lets the first pass go ahead at once, since _now never falls below zero; the cached hint key
    // and flags carry over because they belong to the player.
    _trialPromptDelay = {};
    _manualCheckoutSeen = false;
    // Borrowed from the engine instance. A non-null pointer is also what lets TickPresentation run
    // hint passes, so UnbindScene must clear it.
    _values = &scene.EngineInstance().KeyValues();
    _nextHint = 0.0;
    _scene = scene.GameplayScene();
}

void ClawCouponWiring::UnbindScene() {
    CloseTrialPrompt();
    _uiRoot.Reset();
    _values = nullptr;
    _scene = {};
}

std::vector<Features::Customers::Client::CheckoutStationTestController*> ClawCouponWiring::BoundStations() const {
    if (!_scene.IsValid()) {
        return {};
    }
    auto stations = _scene.FindComponents<Features::Customers::Client::CheckoutStationTestController>();
    // Counters present in the scene but not bound by the store are dropped, so a checkout on one
    // of them doesn't count as the local cashier mode.
    std::erase_if(stations, [this](const auto* station) { return !_session.IsCheckoutStationBound(station); });
    return stations;
}

bool ClawCouponWiring::TrialPhoneBusy() const {
    const auto& pending = _session.Services().BossCallPending;
    return pending && pending();
}

bool ClawCouponWiring::LocalCashierModeActive() const {
    const auto stations = BoundStations();
    return std::any_of(stations.begin(), stations.end(), [](const auto* station) { return station->IsInCheckout(); });
}

void ClawCouponWiring::TickPresentation(double unscaledDeltaSeconds) {
    // Negative frame times are clamped so that _now never runs backwards and _nextHint stays
    // comparable with it.
    _now += std::max(0.0, unscaledDeltaSeconds);
    if (_session.Services().CouponRules != nullptr) {
        // Runs on every frame, ahead of the hint clock's gate, because the delay adds up frame
        // time and not half-second passes.
        TickTrialPromptDelay(unscaledDeltaSeconds);
    }
    _hintClock -= unscaledDeltaSeconds;
    // The hints are shown to a player at a display; a program with no display offers none (nor walks its scene's
    // counters for them).
    const auto* scene = _session.Scene();
    if (_hintClock > 0.0 || _values == nullptr || (scene != nullptr && !scene->EngineInstance().HasDisplay())) {
        return;
    }
    // The clock is set, not advanced, so overshoot is dropped: 0.1 s left and a 0.3 s frame give
    // -0.2, one pass runs and the next is due in 0.5 s. While the gate above holds for lack of a
    // store or display, the clock keeps falling, so a pass runs on the first frame after it lifts.
    _hintClock = HintTickSeconds;
    TickCouponHints(_now, *_values);
}

std::int32_t ClawCouponWiring::LocalCouponClawStage() const {
    return ClawCouponStage::Of(_session.Services().LocalCouponProfile());
}

bool ClawCouponWiring::LocalCouponClawStockAvailable() const {
    const auto& replica = _claw.Replica();
    if (!replica) {
        return false;
    }
    const auto machines = replica->Capture().Machines;
    return std::any_of(machines.begin(), machines.end(),
                       [](const auto& machine) { return machine.RewardsEnabled && !machine.Stock.empty(); });
}

std::string ClawCouponWiring::LocalCouponClawBlockReason() const {
    // One profile is read for both arguments, so the open attempt and the stage can't come from
    // different moments.
    const auto profile = _session.Services().LocalCouponProfile();
    return ClawCouponStage::BlockReason(LocalCouponClawStockAvailable(), profile && !profile->ClawAttemptId.empty(),
                                        ClawCouponStage::Of(profile));
}

void ClawCouponWiring::OpenClawCoupons() {
    // Leaving comes first because the host's guard rejects a retry while the player is operating a
    // machine.
    if (_claw.IsPlayingClaw()) {
        _claw.LeaveClaw();
    }
    _session.Services().OpenWelfare();
    _session.Services().ChooseBenefit(CouponBenefit::ClawRetry);
}

IStoreDayFeatureWiring::Plan ClawCouponWiring::PlanCouponClawRetry(const std::string& actor) const {
    const auto* claw = _claw.Authority();
    return ClawCouponStage::RetryPlan(claw != nullptr, claw != nullptr && claw->IsOperating(actor),
                                      claw != nullptr && claw->HasRewardStock());
}

IStoreDayFeatureWiring::Plan ClawCouponWiring::PlanClawOrphanRecovery() const {
    auto* claw = _claw.Authority();
    auto* ads = _session.Services().CouponAuthority;
    // Before the machines are bound the claw authority may not know an attempt it will still settle.
    if (claw == nullptr || ads == nullptr || !_claw.SceneBound()) {
        // Not being ready yet counts as an accepted plan without change, not as a rejection.
        return CouponPlan::AcceptNoChange();
    }
    return ads->PlanClawOrphanRecovery(
        [claw](const std::string& player, const std::string& attempt) { return claw->HasAttempt(player, attempt); });
}

// Flags form a bit set. With flags 2 the experience hint is done and income (4) may follow; with 6
// nothing is left. An experience benefit that is still locked doesn't hold the income hint back.
std::optional<CouponHint> ClawCouponWiring::NextHint(std::int32_t flags, bool experienceEnabled,
                                                     bool experienceUnlocked, bool incomeEnabled,
                                                     bool incomeUnlocked) {
    if (experienceEnabled && (flags & ExperienceHintFlag) == 0 && experienceUnlocked) {
        return CouponHint{ExperienceHintFlag, ExperienceHintText};
    }
    if (incomeEnabled && (flags & IncomeHintFlag) == 0 && incomeUnlocked) {
        return CouponHint{IncomeHintFlag, IncomeHintText};
    }
    return std::nullopt;
}

// The key's form must stay stable: a different prefix or letter case would miss the stored flags
// and show old hints again.
std::string ClawCouponWiring::HintKey(std::string_view playerId) {
    auto hex = Crypto::Sha256Hex(playerId);
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return "coupon-hints." + hex;
}

void ClawCouponWiring::TickCouponHints(double now, Engine::IKeyValueStore& values) {
    auto* root = _uiRoot.Get();
    const auto* rules = _session.Services().CouponRules;
    // These early returns leave _nextHint alone, so a blocked hint is tried again at the next pass
    // and not after a full interval.
    if (rules == nullptr || _session.Services().CouponsBusy() || root == nullptr || root->IsGameplayInputBlocked() ||
        root->HasExclusiveVisibility() || TrialPhoneBusy() || now < _nextHint) {
        return;
    }
    const auto profile = _session.Services().LocalCouponProfile();
    // With no coupons and no advert to earn them from, the player couldn't act on a hint.
    if (!profile || (profile->Balance == 0 && !_session.Services().AdUnavailableText().empty())) {
        return;
    }
    const auto key = HintKey(_session.LocalPlayerId());
    // Stored flags are read only when the player's key changes; later passes rely on the copy in
    // memory. A missing entry reads as 0, nothing shown yet.
    if (key != _hintKey) {
        _hintKey = key;
        _hintFlags = values.GetInt(_hintKey, 0);
    }
    const auto facts = _session.Services().CouponDayNow();
    // The scene's counters are walked last, when nothing cheaper holds the hint back.
    if (!facts.DayOpen || LocalCashierModeActive()) {
        return;
    }
    // The trial prompt goes before the text hints and uses up the same interval, but leaves the
    // hint flags untouched.
    if (TryOfferTrialPrompt(*root)) {
        _nextHint = now + rules->Data().HintIntervalSeconds;
        return;
    }
    const auto hint = NextHint(_hintFlags, rules->Data().ExperienceEnabled, facts.ExperienceUnlocked,
                               rules->Data().IncomeEnabled, facts.IncomeUnlocked);
    if (!hint) {
        return;
    }
    if (!root->Notify(hint->Text, Ui::UiTipKind::Normal)) {
        return;  // refused: due again at the next pass
    }
    // Set only after the root took the notice, so a refused hint isn't lost. Flags 2 with the
    // income hint become 6.
    _hintFlags |= hint->Flag;
    values.SetInt(_hintKey, _hintFlags);
    try {
        values.Save();
    } catch (const std::exception& error) {
        // A failed save doesn't undo the flag in memory, so the hint isn't repeated while this
        // object keeps the same player.
        _session.LogWarning(std::string("Coupon hints were not saved: ") + error.what());
    }
    _nextHint = now + rules->Data().HintIntervalSeconds;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
