#include "session/store_day/wiring/welfare_panel/welfare_panel_wiring.hpp"

#include <algorithm>
#include <memory>
#include <vector>
#include <typeindex>
#include <typeinfo>

#include "core/foundation/errors.hpp"
#include "features/progression/client/license_replica.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_template.hpp"
#include "features/staff/client/employee_replica.hpp"
#include "features/staff/shared/employee_hiring_rules.hpp"
#include "features/store_day/client/store_day_replica.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/auto_purchase/auto_purchase_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/cashier_trial_quotes.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_day/wiring/licence/licence_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Ads = Features::RewardedAds;
using Ads::Shared::CouponBenefit;
using Ads::Shared::RewardedAdAction;
using Ads::Shared::RewardedAdPlacement;

WelfarePanelWiring::WelfarePanelWiring(StoreDayRuntimeSession& session, RewardedAdsWiring& ads)
    : _session(session), _ads(ads) {
    _adRules.emplace(session.StoreBalance().RewardedAds);
}

WelfarePanelWiring::~WelfarePanelWiring() = default;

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
    _created = root->ViewCreated().Subscribe([this](Ui::UiView& view) { Adopt(view); });
    for (const auto& type : {std::type_index(typeid(Ads::UI::CouponWelfareView)),
                             std::type_index(typeid(Features::Store::Client::UI::StoreHudView))}) {
        if (auto* existing = root->Find(type)) {
            Adopt(*existing);
        }
    }
}

void WelfarePanelWiring::UnbindScene() {
    _created = {};
    _hudCoupons = {};
    _hud.Reset();
    _view.Reset();
    _uiRoot.Reset();
    CouponDialogClosed();
    _refresh = 0.0;
}

void WelfarePanelWiring::Adopt(Ui::UiView& view) {
    if (typeid(view) == typeid(Features::Store::Client::UI::StoreHudView)) {
        auto& hud = static_cast<Features::Store::Client::UI::StoreHudView&>(view);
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
    if (_view.Get() == &panel) {
        return;
    }
    _view = &panel;
    // Redeeming from the list opens the dialog of that benefit, where the price and the button are decided.
    panel.Bind([this] { (void)_ads.EarnCoupon(); }, [this](CouponBenefit benefit) { ChooseCouponBenefit(benefit); },
               [this](std::size_t index) { ClaimCouponMilestone(index); });
    panel.BindDialog([this] { RedeemSelectedCoupon(); }, [this] { CouponDialogClosed(); });
}

void WelfarePanelWiring::TickPresentation(double unscaledDeltaSeconds) {
    _refresh -= unscaledDeltaSeconds;
    if (_refresh > 0.0) {
        return;
    }
    _refresh = RefreshSeconds;
    RefreshCoupons();
}

Ads::UI::CouponWelfareView* WelfarePanelWiring::OpenView() const {
    auto* view = _view.Get();
    return view != nullptr && view->IsOpen() ? view : nullptr;
}

void WelfarePanelWiring::OpenCouponWelfare() {
    auto* root = _uiRoot.Get();
    if (root == nullptr || !root->IsInitialized() || root->HasExclusiveVisibility()) {
        return;
    }
    Adopt(root->Show<Ads::UI::CouponWelfareView>());
    _viewed.Raise();
    RefreshCoupons();
}

void WelfarePanelWiring::OpenCouponWelfareAt(Benefit benefit) {
    auto* root = _uiRoot.Get();
    if (!_ads.CouponRules() || root == nullptr || !root->IsInitialized() || root->HasExclusiveVisibility()) {
        return;
    }
    Adopt(root->Show<Ads::UI::CouponWelfareView>());
    ChooseCouponBenefit(benefit);
    RefreshCoupons();
}

void WelfarePanelWiring::Warn(std::string_view text) {
    if (auto* root = _uiRoot.Get()) {
        root->Notify(text, Ui::UiTipKind::Warning);
    }
    _warned.Raise(text);
}

// ---- reading the replicas ---------------------------------------------------------------------------------------

std::optional<Ads::Shared::AdCouponProfile> WelfarePanelWiring::LocalCoupons() const {
    const auto& replica = _ads.Replica();
    if (_session.Client() == nullptr || !replica || !replica->IsReady) {
        return std::nullopt;
    }
    const auto state = replica->Capture();
    const auto* profile = state.ProfileOf(_session.LocalPlayerId());
    return profile != nullptr ? std::optional(*profile) : std::nullopt;
}

std::int32_t WelfarePanelWiring::StoreLevel() const {
    const auto* licences = _session.Licences();
    const auto* replica = licences != nullptr ? licences->Replica().get() : nullptr;
    return replica != nullptr && replica->IsReady() ? std::max(1, replica->Level()) : 1;
}

std::int32_t WelfarePanelWiring::DroneLevel() const {
    const auto& replica = _ads.Replica();
    return replica ? replica->DroneLevel() : 0;
}

Ads::Shared::DroneUpgradeQuote WelfarePanelWiring::FreshDroneQuote() const {
    const auto& rules = _ads.CouponRules();
    if (!rules) {
        Ads::Shared::DroneUpgradeQuote none;
        none.BlockReason = "正在同步";
        return none;
    }
    return rules->QuoteDrone(DroneLevel(), StoreLevel(), false);
}

WelfareFeedFacts WelfarePanelWiring::CaptureFacts() const {
    WelfareFeedFacts facts;
    facts.Rules = _ads.CouponRules().get();
    facts.StoreLevel = StoreLevel();
    facts.DroneLevel = DroneLevel();
    facts.DroneQuote = FreshDroneQuote();
    facts.CanManage = _session.CanLocalSellBuildings();
    const auto& day = _session.Replica();
    const auto snapshot = day ? std::optional(day->Capture()) : std::nullopt;
    using Phase = Features::StoreDay::Shared::StoreDayPhase;
    const std::int32_t dayNumber = snapshot ? snapshot->DayNumber : 0;
    const std::int64_t elapsed = snapshot ? snapshot->ElapsedMilliseconds : 0;
    facts.BusinessDay = std::max(1, dayNumber);
    facts.DayOpen = snapshot && snapshot->Phase == Phase::Open && !snapshot->AdmissionsPaused;
    const auto daySeconds = _session.Balance()->BusinessDayDurationSeconds();
    if (_adRules) {
        facts.ExperienceSeconds = _adRules->ExperienceSeconds;
        facts.ExperienceUnlocked =
            _adRules->IsUnlocked(RewardedAdPlacement::DoubleExperience, dayNumber, elapsed, daySeconds);
        facts.IncomeUnlocked = _adRules->IsUnlocked(RewardedAdPlacement::FiveMinuteIncome, dayNumber, elapsed, daySeconds);
        const auto previous = snapshot && snapshot->LastSettlement ? snapshot->LastSettlement->RevenueCents : 0;
        const auto maximum = facts.Rules != nullptr ? facts.Rules->Data().IncomeMaximumCents : 0;
        facts.IncomeCents = std::min<std::int64_t>(_adRules->QuoteIncome(previous, daySeconds, 0, elapsed), maximum);
    }
    if (const auto& replica = _ads.Replica()) {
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
            if (row.Role == 5) {
                picker = &row;
                break;
            }
        }
    }
    const auto* licences = _session.Licences();
    const auto* licenceReplica = licences != nullptr ? licences->Replica().get() : nullptr;
    if (picker == nullptr || licenceReplica == nullptr || !licenceReplica->IsReady()) {
        facts.PickerBlockReason = "正在同步员工名额";
    } else {
        facts.PickerWageCents = picker->DailyWageCents;
        std::int32_t pickers = 0;
        if (const auto& employees = _session.Employees().Replica()) {
            const auto staff = employees->Capture();
            pickers = static_cast<std::int32_t>(std::count_if(
                staff.Employees.begin(), staff.Employees.end(),
                [](const auto& e) { return static_cast<std::int32_t>(e.Role) == 5; }));
        }
        facts.PickerBlockReason = Features::Employees::Shared::EmployeeHiringRules::BlockReason(
            *picker, facts.StoreLevel, licenceReplica->EmployeeSlotsPerRole(), pickers);
    }
    if (const auto* purchasing = _session.AutoPurchase(); purchasing != nullptr && purchasing->Replica()) {
        facts.AutoPurchaseUnlocked = purchasing->Replica()->State().Unlocked;
    }
    return facts;
}

PromotionFacts WelfarePanelWiring::CapturePromotion() const {
    PromotionFacts facts;
    const auto& replica = _ads.Replica();
    auto* client = _session.Client();
    facts.Ready = client != nullptr && client->IsReady() && replica && replica->IsReady;
    if (replica) {
        const auto state = replica->Capture();
        facts.PendingCustomers = state.PendingCustomers;
        facts.CustomersUntilUtc = state.CustomersUntilUtc;
        facts.ServerUtc = replica->ServerUtc();
    }
    const auto& day = _session.Replica();
    facts.DayOpen = day && day->Phase() == Features::StoreDay::Shared::StoreDayPhase::Open &&
                    !day->Capture().AdmissionsPaused;
    return facts;
}

std::string WelfarePanelWiring::CustomerPromotionBlockReason() const {
    return StoreDay::CustomerPromotionBlockReason(CapturePromotion());
}

// ---- the panel --------------------------------------------------------------------------------------------------

void WelfarePanelWiring::RefreshCoupons() {
    const auto profile = LocalCoupons();
    const auto& rules = _ads.CouponRules();
    _badge = false;
    if (profile && rules && !_ads.CouponBusy()) {
        for (const auto& milestone : rules->Data().MilestoneRewards) {
            const auto& claimed = profile->ClaimedMilestoneIds;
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
    _droneQuote = facts.DroneQuote;
    _entries = BuildWelfareEntries(facts);
    Ads::Client::CouponWelfareInput input;
    input.Profile = profile ? &*profile : nullptr;
    input.Titles = _entries.Titles;
    input.Notes = _entries.Notes;
    input.Costs = _entries.Costs;
    input.Available = _entries.Available;
    input.OutfitRarities.assign(rules->Data().MilestoneRewards.size(), 0);
    input.Pending = _ads.CouponBusy();
    input.PendingLabel = _ads.CouponPendingLabel();
    input.ServerUtc = facts.ServerUtc;
    view->Present(Ads::Client::PresentCouponWelfare(*rules, input));
    view->PresentDroneGrowth(facts.DroneLevel, rules->MaximumDroneLevel());
    RefreshCouponDialog();
}

void WelfarePanelWiring::ChooseCouponBenefit(Benefit benefit) {
    if (_ads.CouponBusy()) {
        return;
    }
    _selection = benefit;
    _dialogDroneQuote.reset();
    _dialogCashierQuote.reset();
    if (benefit != CouponBenefit::EmployeeTrial) {
        _trialDialog.reset();
    }
    if (benefit == CouponBenefit::CashierTrial && FreshCashierTrialQuote) {
        _dialogCashierQuote = FreshCashierTrialQuote();
    }
    if (benefit == CouponBenefit::Drone) {
        _dialogDroneQuote = _droneQuote ? *_droneQuote : FreshDroneQuote();
    }
    RefreshCouponDialog();
}

void WelfarePanelWiring::RefreshCouponDialog() {
    auto* view = OpenView();
    const auto profile = LocalCoupons();
    const auto& rules = _ads.CouponRules();
    if (view == nullptr || !_selection || !profile || !rules) {
        return;
    }
    const auto benefit = *_selection;
    CouponDialogFacts facts;
    facts.Benefit = benefit;
    facts.Balance = profile->Balance;
    facts.DroneLevel = DroneLevel();
    facts.Cost = WelfareCost(rules.get(), benefit, facts.DroneLevel);
    const auto& replica = _ads.Replica();
    facts.RemainingVideos = Ads::Shared::AdCouponRules::RemainingVideos(&*profile, replica ? replica->ServerUtc() : 0);
    facts.VideoReason = _ads.VideoUnavailableReason();
    facts.Busy = _ads.CouponBusy();
    facts.PendingLabel = _ads.CouponPendingLabel();
    facts.PromotionBlockReason = CustomerPromotionBlockReason();
    facts.CustomerCount = rules->CustomerCount(StoreLevel());
    facts.DialogDroneQuote = _dialogDroneQuote;
    facts.FreshDroneQuote = FreshDroneQuote();
    facts.ClawStage = ClawStage ? ClawStage() : 5;
    facts.ClawBlockReason = ClawBlockReason ? ClawBlockReason() : std::string("当前没有可兑换的抓取机会");
    // The extra training is chosen on the employee page; an employee trial by its prompt (ChooseEmployeeTrial).
    facts.CashierDescription = DescribeCashierTrial ? DescribeCashierTrial(_dialogCashierQuote) : "正在同步试用信息";
    if (benefit == CouponBenefit::CashierTrial) {
        facts.CashierQuoteSame = FreshCashierTrialQuote &&
                                 CashierTrialQuotes::Same(_dialogCashierQuote, FreshCashierTrialQuote());
    }
    facts.TrainingBlockReason = "请在员工页面选择员工";
    facts.TrialRoleName = "收银员";
    if (benefit == CouponBenefit::EmployeeTrial && _trialDialog) {
        facts.TrialRoleName = std::string(Features::Employees::Shared::EmployeeIdentityRules::RoleName(_trialDialog->Role));
        facts.TrialSeconds = _trialDialog->Seconds;
        facts.Cost = _trialDialog->Cost;
        const auto fresh = FreshTrialQuote ? std::optional(FreshTrialQuote(_trialDialog->Role)) : std::nullopt;
        facts.TrialQuoteMatches = fresh && _trialDialog->Matches(&*fresh);
    }
    _lastDialog = BuildCouponDialog(facts);
    view->ShowDialog(*_lastDialog);
}

std::optional<WelfarePanelWiring::Request> WelfarePanelWiring::QuotedCouponRequest(
    Benefit benefit, const std::optional<Ads::Shared::DroneUpgradeQuote>& drone,
    const std::optional<Features::Employees::Shared::EmployeeTrialQuote>& cashier) {
    const auto& rules = _ads.CouponRules();
    if (!rules) {
        return std::nullopt;
    }
    Request request;
    request.Action = RewardedAdAction::RedeemCoupons;
    request.Benefit = benefit;
    request.ExpectedDroneLevel = DroneLevel();
    request.ExpectedCost = WelfareCost(rules.get(), benefit, request.ExpectedDroneLevel);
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
        const auto quote = drone ? *drone : FreshDroneQuote();
        if (!quote.Available()) {
            Warn(quote.BlockReason);
            return std::nullopt;
        }
        request.ExpectedDroneLevel = quote.CurrentLevel;
        request.ExpectedCost = quote.Cost;
    }
    return request;
}

void WelfarePanelWiring::RedeemSelectedCoupon() {
    if (_ads.CouponBusy() || !_selection) {
        return;
    }
    const auto benefit = *_selection;
    if (benefit == CouponBenefit::EmployeeTrial) {
        const auto fresh = _trialDialog && FreshTrialQuote ? std::optional(FreshTrialQuote(_trialDialog->Role))
                                                           : std::nullopt;
        if (!fresh || !_trialDialog->Matches(&*fresh)) {
            Warn("试用信息已更新，请返回重新选择");
            RefreshCouponDialog();
            return;
        }
        Request request;
        request.Action = RewardedAdAction::RedeemCoupons;
        request.Benefit = CouponBenefit::EmployeeTrial;
        request.TrialRole = static_cast<std::int32_t>(_trialDialog->Role);
        request.ExpectedTrialBusinessDay = _trialDialog->BusinessDay;
        request.ExpectedCost = _trialDialog->Cost;
        request.ExpectedTrialSeconds = _trialDialog->Seconds;
        (void)_ads.SubmitCoupon(std::move(request));
        return;
    }
    if (benefit == CouponBenefit::CashierTrial &&
        !(FreshCashierTrialQuote && CashierTrialQuotes::Same(_dialogCashierQuote, FreshCashierTrialQuote()))) {
        Warn("员工已变化，请返回重新选择");
        RefreshCouponDialog();
        return;
    }
    if (benefit == CouponBenefit::Customers && !CustomerPromotionBlockReason().empty()) {
        RefreshCouponDialog();
        return;
    }
    // A dialog whose drone changed meanwhile cannot be confirmed.
    if (_lastDialog && !_lastDialog->ActionAvailable) {
        RefreshCouponDialog();
        return;
    }
    if (auto request = QuotedCouponRequest(benefit, _dialogDroneQuote, _dialogCashierQuote)) {
        (void)_ads.SubmitCoupon(std::move(*request));
    }
}

void WelfarePanelWiring::ClaimCouponMilestone(std::size_t index) {
    const auto& rules = _ads.CouponRules();
    if (_ads.CouponBusy() || !rules || index >= rules->Data().MilestoneRewards.size()) {
        return;
    }
    Request request;
    request.Action = RewardedAdAction::Milestone;
    request.MilestoneIndex = static_cast<std::int32_t>(index);
    request.MilestoneId = rules->Data().MilestoneRewards[index].Id;
    (void)_ads.SubmitCoupon(std::move(request));
}

void WelfarePanelWiring::ChooseEmployeeTrial(const Features::Employees::Shared::EmployeeCouponTrialQuote& quote) {
    if (_ads.CouponBusy()) {
        return;
    }
    OpenCouponWelfare();
    _trialDialog = quote;
    ChooseCouponBenefit(CouponBenefit::EmployeeTrial);
}

void WelfarePanelWiring::CouponDialogClosed() {
    _trialDialog.reset();
    _dialogCashierQuote.reset();
    _selection.reset();
    _dialogDroneQuote.reset();
    _lastDialog.reset();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
