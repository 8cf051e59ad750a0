/*
 * Connects the coupon welfare panel and the HUD's coupon badge to the session. On a timer it reads
 * the client replicas and rule tables into fact structs, has the feed's builders turn them into
 * entries and a dialog, and presents the result. Choosing a benefit stores the selection with the
 * quotes it was made on; redeeming checks them against fresh ones before a request goes to
 * SendCoupon. Other parts of the session reach the panel through callbacks this object places in
 * the services while it lives. The panel cannot open until BindScene has found a UI root.
 */
#include "session/store_day/wiring/welfare_panel/welfare_panel_wiring.hpp"

#include <algorithm>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/progression/client/business_growth_replica.hpp"
#include "features/progression/client/license_replica.hpp"
#include "features/progression/shared/license_rules.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_template.hpp"
#include "features/staff/client/employee_replica.hpp"
#include "features/staff/shared/employee_hiring_rules.hpp"
#include "features/store_day/client/store_day_replica.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Ads = Features::RewardedAds;
using Ads::Shared::CouponBenefit;
using Ads::Shared::RewardedAdAction;
using Ads::Shared::RewardedAdPlacement;

// Installs the callbacks through which the rest of the session opens the panel and reads its
// state. They capture this object by plain pointer, so they must not outlive it; the destructor
// empties the same seven.
WelfarePanelWiring::WelfarePanelWiring(StoreDayContext& session) : _session(session) {
    // These rules decide placement unlocks and the income quote in CaptureFacts. Coupon prices and
    // milestones come from CouponRules in the services instead, which can still be null.
    _adRules.emplace(session.StoreBalance().RewardedAds);
    auto& services = session.Services();
    services.LocalCoupons = [this] { return LocalCoupons(); };
    services.OpenCouponWelfare = [this] { OpenCouponWelfare(); };
    services.OpenCouponWelfareAt = [this](Benefit benefit) { OpenCouponWelfareAt(benefit); };
    services.ChooseCouponBenefit = [this](Benefit benefit) { ChooseCouponBenefit(benefit); };
    services.ChooseCouponTrial = [this](const Features::Employees::Shared::EmployeeCouponTrialQuote& quote) {
        ChooseEmployeeTrial(quote);
    };
    // Empty while no benefit is chosen, because closing the dialog resets the selection.
    services.ChosenCouponBenefit = [this] { return _selection; };
    // Goes through the same capture as the list, so the caller's day and unlocks agree with what
    // the entries show.
    services.CouponDay = [this] {
        const auto facts = CaptureFacts();
        return CouponDayFacts{facts.BusinessDay, facts.DayOpen, facts.ExperienceUnlocked, facts.IncomeUnlocked};
    };
}

// Empties each callback set in the constructor, since a later call would reach a destroyed object.
// A callback added there needs its line here too.
WelfarePanelWiring::~WelfarePanelWiring() {
    auto& services = _session.Services();
    services.LocalCoupons = {};
    services.OpenCouponWelfare = {};
    services.OpenCouponWelfareAt = {};
    services.ChooseCouponBenefit = {};
    services.ChooseCouponTrial = {};
    services.ChosenCouponBenefit = {};
    services.CouponDay = {};
}

// Attaches the panel to the UI root of a new scene. Unbinding first drops the subscriptions and
// views of the previous one, so binding twice in a row is harmless. Without a root the object
// stays unbound and the open methods return without doing anything.
void WelfarePanelWiring::BindScene(StoreDaySceneContext& scene) {
    UnbindScene();
    auto* root = scene.GameplayScene().FindLastComponent<Ui::InGameUiRoot>();
    _uiRoot = root;
    if (root == nullptr) {
        return;
    }
    // The panel's template, unless the application registered it already (the root then refuses the catalog and
    // keeps nothing).
    try {
        root->AddCatalog(std::make_shared<const Ui::UiViewCatalog>(
            "CouponWelfare", std::vector<Ui::UiViewCatalog::Entry>{{Ads::UI::CouponWelfareTemplate()}}));
    } catch (const Foundation::InvalidOperationError&) {
    }
    // Subscribing covers views made from now on; the loop below picks up those that already
    // existed and will raise no event. Adopt ignores a view it already holds, so meeting one by
    // both ways does not bind it twice.
    _created = root->ViewCreated().Subscribe([this](Ui::UiView& view) { Adopt(view); });
    for (const auto& type : {std::type_index(typeid(Ads::UI::CouponWelfareView)),
                             std::type_index(typeid(Features::Store::Client::UI::StoreHudView))}) {
        if (auto* existing = root->Find(type)) {
            Adopt(*existing);
        }
    }
}

// Returns to the unbound state and may be called when nothing is bound, as BindScene does. The
// subscriptions go first so that no event of the old scene arrives while the views are being
// released.
void WelfarePanelWiring::UnbindScene() {
    _created = {};
    _hudCoupons = {};
    _hud.Reset();
    _view.Reset();
    _uiRoot.Reset();
    // A choice and its quotes belong to the dialog of the old scene and must not be confirmed from
    // the next one.
    CouponDialogClosed();
    // With the timer at zero, the first tick after binding refreshes at once instead of waiting a
    // full period.
    _refresh = 0.0;
}

// Takes over a HUD or a welfare panel and ignores other views. The exact typeid comparison is what
// makes the static_casts valid; a class derived from either view would not match.
void WelfarePanelWiring::Adopt(Ui::UiView& view) {
    if (typeid(view) == typeid(Features::Store::Client::UI::StoreHudView)) {
        auto& hud = static_cast<Features::Store::Client::UI::StoreHudView&>(view);
        // Subscribes once for each HUD. Assigning the new subscription also replaces the one to a
        // previous HUD.
        if (_hud.Get() != &hud) {
            _hud = &hud;
            _hudCoupons = hud.CouponsRequested().Subscribe([this] { OpenCouponWelfare(); });
        }
        return;
    }
    if (typeid(view) != typeid(Ads::UI::CouponWelfareView)) {
        return;
    }
    auto& panel = static_cast<Ads::UI::CouponWelfareView&>(view);
    // Both open methods pass the panel in again each time they show it, so the callbacks are bound
    // for a new panel and left alone for the known one.
    if (_view.Get() == &panel) {
        return;
    }
    _view = &panel;
    // Redeeming from the list opens the dialog of that benefit, where the price and the button are decided.
    panel.Bind(
        [this] {
            // This service is not installed here and may be unset, in which case pressing the
            // button does nothing.
            if (const auto& earn = _session.Services().EarnCoupon) {
                (void)earn();
            }
        },
        [this](CouponBenefit benefit) { ChooseCouponBenefit(benefit); },
        [this](std::size_t index) { ClaimCouponMilestone(index); });
    // The close callback matters as much as the confirm one: it clears the selection, without
    // which the timer would keep showing the dialog again.
    panel.BindDialog([this] { RedeemSelectedCoupon(); }, [this] { CouponDialogClosed(); });
}

// Refreshes the badge, the list and the dialog once per RefreshSeconds. The timer is set back to
// the full period, not increased by it, so a long frame causes one refresh and not a burst to
// catch up.
void WelfarePanelWiring::TickPresentation(double unscaledDeltaSeconds) {
    _refresh -= unscaledDeltaSeconds;
    if (_refresh > 0.0) {
        return;
    }
    _refresh = RefreshSeconds;
    RefreshCoupons();
}

// Gives the panel just while it is open. A panel that is bound but closed yields null, which the
// refresh methods take as nothing to draw.
Ads::UI::CouponWelfareView* WelfarePanelWiring::OpenView() const {
    auto* view = _view.Get();
    return view != nullptr && view->IsOpen() ? view : nullptr;
}

// Shows the panel and fills it at once. The call is dropped without a message when no scene is
// bound, the root is not initialised or something on screen holds exclusive visibility.
void WelfarePanelWiring::OpenCouponWelfare() {
    auto* root = _uiRoot.Get();
    if (root == nullptr || !root->IsInitialized() || root->HasExclusiveVisibility()) {
        return;
    }
    // Adopting here makes sure the callbacks are bound and OpenView can find the panel before
    // RefreshCoupons runs.
    Adopt(root->Show<Ads::UI::CouponWelfareView>());
    // Raised after the panel has been shown, so a refused opening raises nothing.
    _viewed.Raise();
    RefreshCoupons();
}

// Opens the panel directly on the dialog of one benefit. Unlike the plain opening it also needs
// the coupon rules, because no dialog can be priced without them. While a coupon request is
// pending the panel still opens, but ChooseCouponBenefit leaves the selection as it was.
void WelfarePanelWiring::OpenCouponWelfareAt(Benefit benefit) {
    auto* root = _uiRoot.Get();
    if (_session.Services().CouponRules == nullptr || root == nullptr || !root->IsInitialized() ||
        root->HasExclusiveVisibility()) {
        return;
    }
    Adopt(root->Show<Ads::UI::CouponWelfareView>());
    ChooseCouponBenefit(benefit);
    RefreshCoupons();
}

// The tip needs a bound root, but the event is raised either way, so listeners hear of a warning
// even without a scene.
void WelfarePanelWiring::Warn(std::string_view text) {
    if (auto* root = _uiRoot.Get()) {
        root->Notify(text, Ui::UiTipKind::Warning);
    }
    _warned.Raise(text);
}

// ---- reading the replicas ---------------------------------------------------------------------------------------

std::optional<Ads::Shared::AdCouponProfile> WelfarePanelWiring::LocalCoupons() const {
    const auto* replica = _session.Services().CouponReplica;
    // No connection, no replica or one that is not ready all give an empty result, which callers
    // treat as a balance not known yet rather than as zero coupons.
    if (_session.Client() == nullptr || !replica || !replica->IsReady) {
        return std::nullopt;
    }
    const auto* profile = replica->ProfileOf(_session.LocalPlayerId());
    // Hands out a copy, so callers keep a consistent profile without holding a pointer into the
    // replica.
    return profile != nullptr ? std::optional(*profile) : std::nullopt;
}

std::int32_t WelfarePanelWiring::StoreLevel() const {
    return _session.Services().MirroredLevel();
}

// Without a replica the level is 0, which reads the same as a drone that has not been activated.
std::int32_t WelfarePanelWiring::DroneLevel() const {
    const auto* replica = _session.Services().CouponReplica;
    return replica ? replica->DroneLevel() : 0;
}

// Quotes the next drone tier for the levels mirrored right now. While the rules are missing it
// returns a quote that carries a block reason, so callers have a text to show.
Ads::Shared::DroneUpgradeQuote WelfarePanelWiring::FreshDroneQuote() const {
    const auto* rules = _session.Services().CouponRules;
    if (!rules) {
        Ads::Shared::DroneUpgradeQuote none;
        none.BlockReason = "正在同步";
        return none;
    }
    return rules->QuoteDrone(DroneLevel(), StoreLevel(), false);
}

// Gathers what the list needs from the replicas and rule tables without changing anything. A
// source that is missing leaves its facts at their defaults or sets a block reason, so the method
// can be called before synchronisation has finished.
WelfareFeedFacts WelfarePanelWiring::CaptureFacts() const {
    WelfareFeedFacts facts;
    facts.Rules = _session.Services().CouponRules;
    facts.StoreLevel = StoreLevel();
    facts.DroneLevel = DroneLevel();
    facts.DroneQuote = FreshDroneQuote();
    facts.CanManage = _session.CanLocalSellBuildings();
    const auto& day = _session.Replica();
    // One snapshot serves the day number, the elapsed time, the phase and the last settlement, so
    // all four describe the same moment.
    const auto snapshot = day ? std::optional(day->Capture()) : std::nullopt;
    using Phase = Features::StoreDay::Shared::StoreDayPhase;
    const std::int32_t dayNumber = snapshot ? snapshot->DayNumber : 0;
    const std::int64_t elapsed = snapshot ? snapshot->ElapsedMilliseconds : 0;
    // Before a day has been mirrored the number is 0 and is raised to 1 here. The unlock checks
    // below are given the unraised number.
    facts.BusinessDay = std::max(1, dayNumber);
    // A store that has paused admissions counts as closed even though its phase is still Open.
    facts.DayOpen = snapshot && snapshot->Phase == Phase::Open && !snapshot->AdmissionsPaused;
    const auto daySeconds = _session.Balance()->BusinessDayDurationSeconds();
    if (_adRules) {
        facts.ExperienceSeconds = _adRules->ExperienceSeconds;
        facts.ExperienceUnlocked =
            _adRules->IsUnlocked(RewardedAdPlacement::DoubleExperience, dayNumber, elapsed, daySeconds);
        facts.IncomeUnlocked = _adRules->IsUnlocked(RewardedAdPlacement::FiveMinuteIncome, dayNumber, elapsed, daySeconds);
        // The income offer is based on the revenue of the last settled day, or on 0 when no day
        // has been settled.
        const auto previous = snapshot && snapshot->LastSettlement ? snapshot->LastSettlement->RevenueCents : 0;
        // Without the coupon rules the cap is 0, not unlimited: a quote of 5000 cents becomes
        // min(5000, 0) = 0, so no uncapped amount is shown.
        const auto maximum = facts.Rules != nullptr ? facts.Rules->Data().IncomeMaximumCents : 0;
        facts.IncomeCents = std::min<std::int64_t>(_adRules->QuoteIncome(previous, daySeconds, 0, elapsed), maximum);
    }
    // Without a coupon replica the server time, the cooldowns, the trial end and the customer
    // facts keep their defaults.
    if (const auto* replica = _session.Services().CouponReplica) {
        const auto state = replica->Capture();
        facts.ServerUtc = replica->ServerUtc();
        facts.ExperienceCooldownSeconds = replica->RemainingCooldownSeconds(RewardedAdPlacement::DoubleExperience);
        facts.IncomeCooldownSeconds = replica->RemainingCooldownSeconds(RewardedAdPlacement::FiveMinuteIncome);
        facts.TrialUntilUtc = state.TrialUntilUtc;
        facts.PendingCustomers = state.PendingCustomers;
        facts.CustomersUntilUtc = state.CustomersUntilUtc;
    }
    // The picker: its table row, the licences' slots and the pickers already employed.
    const DataTables::EmployeeRuleData* picker = nullptr;
    if (const auto& rows = _session.Rules().EmployeeRules) {
        for (const auto& row : *rows) {
            // The first row with role 5 is used. The same number is compared with the employees'
            // roles further down, so the two places have to change together.
            if (row.Role == 5) {
                picker = &row;
                break;
            }
        }
    }
    const auto* licenceReplica = _session.Services().StoreProgressionView.get();
    // Either gap gives the same note, because the hiring check needs both the table row and the
    // number of slots. The wage keeps its default in that case.
    if (picker == nullptr || licenceReplica == nullptr || !licenceReplica->IsReady()) {
        facts.PickerBlockReason = "正在同步员工名额";
    } else {
        facts.PickerWageCents = picker->DailyWageCents;
        std::int32_t pickers = 0;
        const auto staff = _session.Services().Roster();
        pickers = static_cast<std::int32_t>(
            std::count_if(staff.Employees.begin(), staff.Employees.end(),
                          [](const auto& e) { return static_cast<std::int32_t>(e.Role) == 5; }));
        // A non-empty reason becomes the note of the picker entry and makes it unavailable; an
        // empty one leaves it on offer with the wage.
        facts.PickerBlockReason = Features::Employees::Shared::EmployeeHiringRules::BlockReason(
            *picker, facts.StoreLevel, licenceReplica->EmployeeSlotsPerRole(), pickers);
    }
    const auto& autoPurchase = _session.Services().AutoPurchaseUnlocked;
    // An unset callback reads as not unlocked.
    facts.AutoPurchaseUnlocked = autoPurchase && autoPurchase();
    // Passes the day already raised to 1, so the tree's conditions are judged by the same day as
    // BusinessDay in these facts.
    facts.Growth = CaptureGrowth(facts.BusinessDay);
    return facts;
}

// The result has three forms. Empty means the store runs without the tree and the entries follow
// the ad placements; a default value means the tree is in use but not mirrored yet; a filled one
// has Ready set.
std::optional<WelfareGrowthFacts> WelfarePanelWiring::CaptureGrowth(std::int32_t businessDay) const {
    const auto& data = _session.StoreBalance().BusinessGrowth;
    const auto& services = _session.Services();
    if (!_session.IsRunning(StoreDayFeature::BusinessGrowth) || !data.Enabled) {
        return std::nullopt;
    }
    // Until the tree's mirror is ready nothing of the tree is offered.
    WelfareGrowthFacts growth;
    const auto* tree = services.BusinessTreeReplica;
    if (tree == nullptr || !tree->IsReady()) {
        return growth;
    }
    growth.Ready = true;
    growth.BoostRemainingMs = tree->RemainingExperienceMilliseconds();
    const auto state = tree->Capture();
    growth.AllowanceDay = state.AllowanceDay;
    // Handed over together with AllowanceDay, because the count says something about today just
    // when that day is today.
    growth.AllowanceHasPromoted = state.PromotedReservations > 0;
    growth.AtMaximumLevel = services.AtTopLevel();
    // A business stage is a stage row whose licence the store owns, as this device's licence mirror has them.
    const auto* progression = services.StoreProgressionView.get();
    const auto* licences = services.ProductLicences.get();
    // While either mirror is missing the stage flag keeps its default, so an unknown licence is
    // not taken for an owned one.
    if (progression != nullptr && progression->IsReady() && licences != nullptr) {
        // One owned stage licence is enough, and an empty stage table gives false.
        growth.HasBusinessStage = std::any_of(data.Stages.begin(), data.Stages.end(), [&](const auto& stage) {
            return licences->OwnsLicense(stage.LicenseId);
        });
    }
    // The unlock day itself counts: with an unlock on day 3, day 2 is refused and day 3 accepted.
    growth.CurbsideUnlocked = businessDay >= _session.StoreBalance().Curbside.UnlockDay;
    // The kerb as this device's curbside replica has it; without the curbside wiring it counts as busy, so the
    // promoted order is not offered into a refusal.
    growth.CurbsideIdle = services.CurbsideIdle && services.CurbsideIdle();
    return growth;
}

// A smaller capture for the customer promotion alone, so the dialog and the redeem check can ask
// for its block reason without building the whole list.
PromotionFacts WelfarePanelWiring::CapturePromotion() const {
    PromotionFacts facts;
    const auto* replica = _session.Services().CouponReplica;
    auto* client = _session.Client();
    // The state below is copied even when this is false. That does no harm, because a missing
    // Ready is reported ahead of the other reasons.
    facts.Ready = client != nullptr && client->IsReady() && replica && replica->IsReady;
    if (replica) {
        const auto state = replica->Capture();
        facts.PendingCustomers = state.PendingCustomers;
        facts.CustomersUntilUtc = state.CustomersUntilUtc;
        facts.ServerUtc = replica->ServerUtc();
    }
    const auto& day = _session.Replica();
    // Uses the same meaning of open as CaptureFacts: the phase must be Open and admissions not
    // paused.
    facts.DayOpen = day && day->Phase() == Features::StoreDay::Shared::StoreDayPhase::Open &&
                    !day->Capture().AdmissionsPaused;
    return facts;
}

std::string WelfarePanelWiring::CustomerPromotionBlockReason() const {
    // The namespace has to be written out, because inside this member its own name hides the free
    // function that does the work.
    return StoreDay::CustomerPromotionBlockReason(CapturePromotion());
}

// ---- the panel --------------------------------------------------------------------------------------------------

void WelfarePanelWiring::RefreshCoupons() {
    // The badge is worked out before the panel is looked at, since the HUD shows it while the
    // panel is closed. The list and the dialog follow just for an open panel with rules.
    const auto profile = LocalCoupons();
    const auto* rules = _session.Services().CouponRules;
    _badge = false;
    // While a request is pending the badge stays off, so a milestone that is just being claimed is
    // not announced again.
    if (profile && rules && !_session.Services().CouponsBusy()) {
        for (const auto& milestone : rules->Data().MilestoneRewards) {
            const auto& claimed = profile->ClaimedMilestoneIds;
            // Reaching the number exactly is enough: with 5 views required, 5 watched lights the
            // badge and 4 does not. Claims are matched by id, so the order of the milestone table
            // does not matter here.
            if (milestone.Views <= profile->Watched &&
                std::find(claimed.begin(), claimed.end(), milestone.Id) == claimed.end()) {
                _badge = true;
                break;
            }
        }
    }
    if (auto* hud = _hud.Get()) {
        hud->SetCouponNotice(_badge);
    }
    auto* view = OpenView();
    if (view == nullptr || !rules) {
        return;
    }
    const auto facts = CaptureFacts();
    // Kept so that a drone chosen from the list is judged by the quote the player was looking at,
    // not by one taken at the moment of the click.
    _droneQuote = facts.DroneQuote;
    _entries = BuildWelfareEntries(facts);
    Ads::Client::CouponWelfareInput input;
    // Points into the local copy above, so the input must not be kept beyond this call.
    input.Profile = profile ? &*profile : nullptr;
    input.Titles = _entries.Titles;
    input.Notes = _entries.Notes;
    input.Costs = _entries.Costs;
    input.Available = _entries.Available;
    // One entry per milestone, so the list has the same length as the rewards it goes with.
    input.OutfitRarities.assign(rules->Data().MilestoneRewards.size(), 0);
    input.Pending = _session.Services().CouponsBusy();
    input.PendingLabel = _session.Services().CouponPendingText();
    input.ServerUtc = facts.ServerUtc;
    view->Present(Ads::Client::PresentCouponWelfare(*rules, input));
    view->PresentDroneGrowth(facts.DroneLevel, rules->MaximumDroneLevel());
    // An open dialog is redrawn along with the list, so a changed balance, cooldown or quote also
    // reaches its button. With no selection the call returns at once.
    RefreshCouponDialog();
}

// Makes a benefit the current selection and stores the quote it is chosen on. The quotes of the
// previous choice are dropped first, so one benefit cannot be confirmed with the data of another.
// Ignored while a request is pending, because that request belongs to the selection already made.
void WelfarePanelWiring::ChooseCouponBenefit(Benefit benefit) {
    if (_session.Services().CouponsBusy()) {
        return;
    }
    _selection = benefit;
    _dialogDroneQuote.reset();
    _dialogCashierQuote.reset();
    // ChooseEmployeeTrial stores its quote before calling this method, so clearing it for that
    // benefit too would lose the trial just chosen.
    if (benefit != CouponBenefit::EmployeeTrial) {
        _trialDialog.reset();
    }
    const auto& cashierQuote = _session.Services().FreshCashierTrialQuote;
    if (benefit == CouponBenefit::CashierTrial && cashierQuote) {
        // Stored as it is now; CashierQuoteUnchanged later compares it with a new one.
        _dialogCashierQuote = cashierQuote();
    }
    if (benefit == CouponBenefit::Drone) {
        // Prefers the quote last shown in the list and asks for a fresh one if the list has not
        // been filled yet.
        _dialogDroneQuote = _droneQuote ? *_droneQuote : FreshDroneQuote();
    }
    RefreshCouponDialog();
}

// Puts the stored quotes beside fresh ones and lets BuildCouponDialog decide on title, note and
// button. The result is shown and also kept in _lastDialog, which RedeemSelectedCoupon consults.
// Nothing is drawn without an open panel, a selection, a profile and rules.
void WelfarePanelWiring::RefreshCouponDialog() {
    auto* view = OpenView();
    const auto profile = LocalCoupons();
    const auto* rules = _session.Services().CouponRules;
    if (view == nullptr || !_selection || !profile || !rules) {
        return;
    }
    const auto benefit = *_selection;
    CouponDialogFacts facts;
    facts.Benefit = benefit;
    facts.Balance = profile->Balance;
    facts.DroneLevel = DroneLevel();
    // The price follows the drone's present level; an employee trial replaces it further down with
    // the cost of its own quote.
    facts.Cost = WelfareCost(rules, benefit, facts.DroneLevel);
    const auto* replica = _session.Services().CouponReplica;
    facts.RemainingVideos = Ads::Shared::AdCouponRules::RemainingVideos(&*profile, replica ? replica->ServerUtc() : 0);
    facts.VideoReason = _session.Services().AdUnavailableText();
    facts.Busy = _session.Services().CouponsBusy();
    facts.PendingLabel = _session.Services().CouponPendingText();
    facts.PromotionBlockReason = CustomerPromotionBlockReason();
    facts.CustomerCount = rules->CustomerCount(StoreLevel());
    facts.DialogDroneQuote = _dialogDroneQuote;
    facts.FreshDroneQuote = FreshDroneQuote();
    const auto& claw = _session.Services();
    // Without the claw callbacks the stage falls back to 5 and the reason to a fixed text, so the
    // dialog has an explanation to give.
    facts.ClawStage = claw.LocalClawCouponStage ? claw.LocalClawCouponStage() : 5;
    facts.ClawBlockReason =
        claw.LocalClawCouponBlockReason ? claw.LocalClawCouponBlockReason() : std::string("当前没有可兑换的抓取机会");
    // The extra training is chosen on the employee page; an employee trial by its prompt (ChooseEmployeeTrial).
    facts.CashierDescription =
        claw.DescribeCashierTrial ? claw.DescribeCashierTrial(_dialogCashierQuote) : "正在同步试用信息";
    // Asking for a fresh cashier quote is left to the one benefit that uses the answer.
    if (benefit == CouponBenefit::CashierTrial) {
        facts.CashierQuoteSame = CashierQuoteUnchanged();
    }
    facts.TrainingBlockReason = "请在员工页面选择员工";
    facts.TrialRoleName = "收银员";
    // Role name, length and cost are taken from the quote the player accepted, so the dialog does
    // not change its offer while open. A change shows in TrialQuoteMatches instead.
    if (benefit == CouponBenefit::EmployeeTrial && _trialDialog) {
        facts.TrialRoleName = std::string(Features::Employees::Shared::EmployeeIdentityRules::RoleName(_trialDialog->Role));
        facts.TrialSeconds = _trialDialog->Seconds;
        facts.Cost = _trialDialog->Cost;
        const auto& quote = _session.Services().FreshEmployeeTrialQuote;
        // The fresh quote is requested for the same role. Without the callback there is nothing to
        // compare, and the trial counts as changed.
        const auto fresh = quote ? std::optional(quote(_trialDialog->Role)) : std::nullopt;
        facts.TrialQuoteMatches = fresh && _trialDialog->Matches(&*fresh);
    }
    _lastDialog = BuildCouponDialog(facts);
    view->ShowDialog(*_lastDialog);
}

// Builds the redeem request together with the level, cost, day and amount this client expects. An
// unavailable cashier trial or drone gives a warning and no request; missing rules give no request
// and no message.
std::optional<WelfarePanelWiring::Request> WelfarePanelWiring::QuotedCouponRequest(
    Benefit benefit, const std::optional<Ads::Shared::DroneUpgradeQuote>& drone,
    const std::optional<Features::Employees::Shared::EmployeeTrialQuote>& cashier) {
    const auto* rules = _session.Services().CouponRules;
    if (!rules) {
        return std::nullopt;
    }
    Request request;
    request.Action = RewardedAdAction::RedeemCoupons;
    request.Benefit = benefit;
    request.ExpectedDroneLevel = DroneLevel();
    request.ExpectedCost = WelfareCost(rules, benefit, request.ExpectedDroneLevel);
    const auto facts = CaptureFacts();
    request.ExpectedBusinessDay = facts.BusinessDay;
    request.ExpectedAmountCents = facts.IncomeCents;
    if (benefit == CouponBenefit::CashierTrial) {
        // The host refuses the cashier trial as a coupon benefit; the request still names the trial it saw.
        if (!cashier || !cashier->Available()) {
            Warn(cashier && !cashier->BlockReason.empty() ? cashier->BlockReason : std::string("正在同步试用信息"));
            return std::nullopt;
        }
        request.ExpectedTrialTargetId = cashier->TargetEmployeeId;
        request.ExpectedTrialEmployeeLevel = cashier->ExpectedEmployeeLevel;
        request.ExpectedTrialLevel = cashier->TrialLevel;
    }
    if (benefit == CouponBenefit::Drone) {
        // The quote of the dialog goes first, so the request names the price the player confirmed.
        const auto quote = drone ? *drone : FreshDroneQuote();
        if (!quote.Available()) {
            Warn(quote.BlockReason);
            return std::nullopt;
        }
        // Replaces the level and cost set above from the replica. A drone chosen at level 2 for 6
        // coupons is still requested as level 2 and 6, even if the mirrored level has moved on.
        request.ExpectedDroneLevel = quote.CurrentLevel;
        request.ExpectedCost = quote.Cost;
    }
    return request;
}

// Confirms the open dialog. Each benefit is checked again before anything is sent, because the
// dialog on screen may be as old as the last refresh. A failed check redraws the dialog so the
// player sees the current state.
void WelfarePanelWiring::RedeemSelectedCoupon() {
    if (_session.Services().CouponsBusy() || !_selection) {
        return;
    }
    const auto benefit = *_selection;
    // The employee trial has its own path: it is compared with a fresh quote for its role and its
    // request is filled from the stored quote, without QuotedCouponRequest.
    if (benefit == CouponBenefit::EmployeeTrial) {
        const auto& quote = _session.Services().FreshEmployeeTrialQuote;
        const auto fresh = _trialDialog && quote ? std::optional(quote(_trialDialog->Role)) : std::nullopt;
        // A fresh quote exists just when _trialDialog does, so testing it first keeps the access
        // on the right valid.
        if (!fresh || !_trialDialog->Matches(&*fresh)) {
            Warn("试用信息已更新，请返回重新选择");
            RefreshCouponDialog();
            return;
        }
        Request request;
        request.Action = RewardedAdAction::RedeemCoupons;
        request.Benefit = CouponBenefit::EmployeeTrial;
        request.TrialRole = static_cast<std::int32_t>(_trialDialog->Role);
        // Day, cost and length come from the accepted quote, so the request describes the trial as
        // it was shown.
        request.ExpectedTrialBusinessDay = _trialDialog->BusinessDay;
        request.ExpectedCost = _trialDialog->Cost;
        request.ExpectedTrialSeconds = _trialDialog->Seconds;
        (void)_session.Services().SendCoupon(std::move(request));
        return;
    }
    // A cashier trial depends on a particular employee and level, so any difference from the
    // stored quote sends the player back to choose again.
    if (benefit == CouponBenefit::CashierTrial && !CashierQuoteUnchanged()) {
        Warn("员工已变化，请返回重新选择");
        RefreshCouponDialog();
        return;
    }
    // Evaluated anew rather than read from the dialog, since customers may have started walking in
    // or the store may have closed since it was drawn. The redrawn note gives the reason, so no
    // warning is added.
    if (benefit == CouponBenefit::Customers && !CustomerPromotionBlockReason().empty()) {
        RefreshCouponDialog();
        return;
    }
    // A dialog whose drone changed meanwhile cannot be confirmed.
    if (_lastDialog && !_lastDialog->ActionAvailable) {
        RefreshCouponDialog();
        return;
    }
    // An empty result has either been explained by a warning or means the rules are missing, so
    // nothing more is done here.
    if (auto request = QuotedCouponRequest(benefit, _dialogDroneQuote, _dialogCashierQuote)) {
        (void)_session.Services().SendCoupon(std::move(*request));
    }
}

// Asks for the reward of one milestone by its position in the rules' table. The request carries
// both the position and the id, so the two have to be read from the same table.
void WelfarePanelWiring::ClaimCouponMilestone(std::size_t index) {
    const auto* rules = _session.Services().CouponRules;
    // The bounds check comes after the null check and protects the lookup below; an index outside
    // the table is ignored.
    if (_session.Services().CouponsBusy() || !rules || index >= rules->Data().MilestoneRewards.size()) {
        return;
    }
    Request request;
    request.Action = RewardedAdAction::Milestone;
    request.MilestoneIndex = static_cast<std::int32_t>(index);
    request.MilestoneId = rules->Data().MilestoneRewards[index].Id;
    (void)_session.Services().SendCoupon(std::move(request));
}

// Opens the dialog for a trial prepared elsewhere. The quote has to be stored before the benefit
// is chosen, because choosing draws the dialog from it. If the panel cannot open, the choice is
// recorded but nothing is drawn.
void WelfarePanelWiring::ChooseEmployeeTrial(const Features::Employees::Shared::EmployeeCouponTrialQuote& quote) {
    if (_session.Services().CouponsBusy()) {
        return;
    }
    OpenCouponWelfare();
    _trialDialog = quote;
    ChooseCouponBenefit(CouponBenefit::EmployeeTrial);
}

// Tells whether the cashier trial stored at the choice is still the one on offer. Without the
// callback or a stored quote the answer is false, so a trial that cannot be checked is not
// confirmed. A fresh quote that is empty reaches Matches as a null pointer.
bool WelfarePanelWiring::CashierQuoteUnchanged() const {
    const auto& quote = _session.Services().FreshCashierTrialQuote;
    if (!quote) {
        return false;
    }
    const auto fresh = quote();
    return _dialogCashierQuote && _dialogCashierQuote->Matches(fresh ? &*fresh : nullptr);
}

// Forgets the selection, its quotes and the last drawn dialog together, so the next choice starts
// clean and the timer has nothing to redraw. The quote kept for the list, _droneQuote, is left
// alone because it does not belong to the dialog.
void WelfarePanelWiring::CouponDialogClosed() {
    _trialDialog.reset();
    _dialogCashierQuote.reset();
    _selection.reset();
    _dialogDroneQuote.reset();
    _lastDialog.reset();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
