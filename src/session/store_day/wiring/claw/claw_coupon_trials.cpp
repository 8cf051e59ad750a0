// The employee trial the coupon hints offer: the quote of each role from the replicas, whether the role has work
// waiting, the delay of normal business before the prompt, the prompt itself and its redemption.

#include <algorithm>
#include <limits>
#include <map>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/personal/shared/wire.hpp"
#include "features/progression/guidance/shared/store_onboarding.hpp"
#include "features/progression/guidance/shared/tutorial_records.hpp"
#include "features/staff/scene/employee_scene_root.hpp"
#include "features/store_day/client/store_day_replica.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/claw/claw_coupon_wiring.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_day/wiring/licence/licence_wiring.hpp"
#include "session/store_day/wiring/onboarding/onboarding_wiring.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"
#include "session/store_day/wiring/tutorial/tutorial_wiring.hpp"
#include "session/store_day/wiring/welfare_panel/welfare_panel_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Ads = Features::RewardedAds;
using Features::Tutorial::Shared::StoreIntroEvent;

bool ClawCouponWiring::RestockWorkWaiting(const Features::Inventory::Shared::InventorySnapshotDto& inventory) {
    // The products some shelf lane could take more of.
    std::map<std::string, bool, std::less<>> wanting;
    for (const auto& shelf : inventory.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            if (!lane.ProductId.empty() && lane.Quantity < lane.Capacity) {
                wanting[lane.ProductId] = true;
            }
        }
    }
    return std::any_of(inventory.Boxes.begin(), inventory.Boxes.end(), [&](const auto& box) {
        return !box.BoxStorageSlotId.empty() && box.RemainingQuantity > 0 && wanting.contains(box.ProductId);
    });
}

ClawCouponWiring::TrialQuote ClawCouponWiring::QuoteClientEmployeeTrial(EmployeeRole role) const {
    const DataTables::EmployeeRuleData* row = nullptr;
    if (const auto& rows = _session.Rules().EmployeeRules) {
        const auto found = std::find_if(rows->begin(), rows->end(), [role](const auto& candidate) {
            return candidate.Role == static_cast<std::int32_t>(role);
        });
        row = found != rows->end() ? &*found : nullptr;
    }
    const auto* licences = _session.Licences();
    const auto* licenceReplica = licences != nullptr ? licences->Replica().get() : nullptr;
    const auto& employees = _session.Employees().Replica();
    const auto snapshot = employees ? std::optional(employees->Capture()) : std::nullopt;
    const auto* client = _session.Client();
    const bool ready = client != nullptr && client->IsReady() && licenceReplica != nullptr && licenceReplica->IsReady();
    const auto facts = _panel.CaptureFacts();
    return Features::Employees::Shared::EmployeeCouponTrialRules::Quote(
        row, licenceReplica != nullptr ? licenceReplica->Level() : 0, std::max(1, facts.BusinessDay),
        snapshot ? &*snapshot : nullptr, ready);
}

bool ClawCouponWiring::TrialHasWork(EmployeeRole role) const {
    const auto& onboarding = _session.Onboarding().Replica();
    const auto seen = [&](StoreIntroEvent kind) {
        return onboarding && (static_cast<std::int32_t>(onboarding->Capture().Seen) & static_cast<std::int32_t>(kind));
    };
    switch (role) {
        case EmployeeRole::Cashier: {
            const auto stations = BoundStations();
            return std::any_of(stations.begin(), stations.end(),
                               [](const auto* station) { return station->IsActiveAndEnabled(); });
        }
        case EmployeeRole::Restocker: {
            const auto& inventory = _session.Inventory();
            return inventory && inventory->Replica() && RestockWorkWaiting(inventory->Replica()->Capture());
        }
        case EmployeeRole::Cleaner:
            return seen(StoreIntroEvent::Litter);
        default:
            return seen(StoreIntroEvent::Thief);
    }
}

bool ClawCouponWiring::CanShowOptionalPrompt() const {
    const auto& onboarding = _session.Onboarding().Replica();
    const auto& tutorial = _session.Tutorial().Replica();
    return onboarding && onboarding->IsReady() && onboarding->HasFirstNaturalCheckout() &&
           !onboarding->IsProtected() && tutorial && tutorial->IsReady() &&
           tutorial->Step() == Features::Tutorial::Shared::TutorialStep::Complete;
}

bool ClawCouponWiring::DayOpen() const {
    const auto& day = _session.Replica();
    if (!day) {
        return false;
    }
    const auto snapshot = day->Capture();
    return snapshot.Phase == Features::StoreDay::Shared::StoreDayPhase::Open && !snapshot.AdmissionsPaused;
}

void ClawCouponWiring::TickTrialPromptDelay(double frameSeconds) {
    auto* prompt = OpenTrialPrompt();
    if (_trialPromptDelay.Presented && prompt == nullptr) {
        return;  // offered once a session
    }
    const bool dayOpen = DayOpen();
    if (!_trialPromptDelay.Presented) {
        const auto* client = _session.Client();
        const bool ready = client != nullptr && client->IsReady();
        auto& personal = _session.PersonalProgress();
        bool normal = ready && dayOpen && CanShowOptionalPrompt() && personal.CouponImported();
        if (normal) {
            const auto profile = personal.LocalProgress();
            normal = profile && profile->HasManualCheckout;
        }
        _trialPromptDelay.Advance(static_cast<float>(frameSeconds), normal);
    }
    if (prompt == nullptr) {
        return;
    }
    if (prompt->Accept != nullptr) {
        prompt->Accept->SetInteractable(!_ads.CouponBusy());
    }
    if (!_trialPromptRole || !QuoteClientEmployeeTrial(*_trialPromptRole).Available() || TrialPhoneBusy() ||
        !dayOpen) {
        CloseTrialPrompt();
    }
}

Ads::UI::EmployeeTrialPromptView* ClawCouponWiring::OpenTrialPrompt() const {
    auto* prompt = _trialPrompt.Get();
    return prompt != nullptr && prompt->IsOpen() ? prompt : nullptr;
}

void ClawCouponWiring::CloseTrialPrompt() {
    if (auto* prompt = OpenTrialPrompt()) {
        prompt->Close();
    }
    _trialPrompt.Reset();
    _trialPromptRole.reset();
}

std::optional<std::pair<ClawCouponWiring::TrialQuote, bool>> ClawCouponWiring::TrialCandidate() const {
    const auto profile = _panel.LocalCoupons();
    if (!profile) {
        return std::nullopt;
    }
    for (const auto role : TrialRoles) {
        if (!TrialHasWork(role)) {
            continue;
        }
        auto quote = QuoteClientEmployeeTrial(role);
        if (!quote.Available()) {
            continue;
        }
        const auto& replica = _ads.Replica();
        const bool videos = Ads::Shared::AdCouponRules::RemainingVideos(&*profile, replica ? replica->ServerUtc() : 0) > 0 &&
                            _ads.VideoUnavailableReason().empty();
        const bool affordable = profile->Balance >= quote.Cost || videos;
        return std::pair(std::move(quote), affordable);
    }
    return std::nullopt;
}

bool ClawCouponWiring::TryOfferTrialPrompt(Ui::InGameUiRoot& root) {
    const auto& rules = _ads.CouponRules();
    const auto progress = _session.PersonalProgress().LocalProgress();
    if (!rules || !progress || !progress->HasManualCheckout || progress->TrialHintShown || OpenTrialPrompt() ||
        !CanShowOptionalPrompt() || !_trialPromptDelay.Ready(rules->Data().TrialHintAfterSeconds)) {
        return false;
    }
    const auto candidate = TrialCandidate();
    if (!candidate || !candidate->second) {
        return false;
    }
    const auto quote = candidate->first;
    auto* prompt = &root.Show<Ads::UI::EmployeeTrialPromptView>();
    prompt->Present(std::string(Features::Employees::Shared::EmployeeIdentityRules::RoleName(quote.Role)),
                    quote.Seconds, quote.Cost, TrialRoleIcon(quote.Role),
                    [this, quote] { RedeemPromptEmployeeTrial(quote); });
    _trialPrompt = prompt;
    _trialPromptRole = quote.Role;
    _trialPromptDelay.MarkPresented();
    (void)TryMarkTrialHintShown();
    return true;
}

std::shared_ptr<const Engine::Sprite> ClawCouponWiring::TrialRoleIcon(EmployeeRole role) const {
    if (!_scene.IsValid()) {
        return nullptr;
    }
    const auto* root = _scene.FindLastComponent<Features::Employees::Client::Scene::EmployeeSceneRoot>();
    return root != nullptr && root->Catalog ? root->Catalog->Icon(role) : nullptr;
}

bool ClawCouponWiring::TryMarkTrialHintShown() {
    auto& personal = _session.PersonalProgress();
    const auto profile = personal.LocalProgress();
    if (personal.PersonalBusy() || !profile || !profile->HasManualCheckout || profile->TrialHintShown ||
        !personal.SessionId()) {
        return false;
    }
    if (profile->OperationSequence == std::numeric_limits<std::uint64_t>::max()) {
        throw Foundation::OverflowError();
    }
    Features::Personal::Shared::PersonalProgressRequest request;
    request.SessionId = personal.SessionId();
    request.RequestId = Crypto::NewGuidHex();
    request.ExpectedRevision = profile->Revision;
    request.OperationSequence = profile->OperationSequence + 1;
    return personal.StagePersonalIntent(Features::Personal::Shared::PersonalProgressWire::MarkTrialHint,
                                        request.RequestId, request.OperationSequence,
                                        Networking::Protocol::Mapping::RecordJson::Write(request));
}

void ClawCouponWiring::RedeemPromptEmployeeTrial(const TrialQuote& quote) {
    if (_ads.CouponBusy()) {
        Warn(TrialBusyText);
        return;
    }
    const auto fresh = QuoteClientEmployeeTrial(quote.Role);
    if (!quote.Matches(&fresh)) {
        Warn(TrialChangedText);
        return;
    }
    const auto profile = _panel.LocalCoupons();
    if (!profile || profile->Balance < quote.Cost) {
        // Not enough coupons: the panel on the trial, where an advert earns them.
        _panel.ChooseEmployeeTrial(quote);
        return;
    }
    Ads::Shared::RewardedAdRequest request;
    request.Action = Ads::Shared::RewardedAdAction::RedeemCoupons;
    request.Benefit = Ads::Shared::CouponBenefit::EmployeeTrial;
    request.TrialRole = static_cast<std::int32_t>(quote.Role);
    request.ExpectedTrialBusinessDay = quote.BusinessDay;
    request.ExpectedCost = quote.Cost;
    request.ExpectedTrialSeconds = quote.Seconds;
    (void)_ads.SubmitCoupon(std::move(request));
}

void ClawCouponWiring::Warn(std::string_view text) {
    _warned.Raise(text);
    if (auto* root = _uiRoot.Get()) {
        root->Notify(text, Ui::UiTipKind::Warning);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
