// The employee trial the coupon hints offer: the quote of each role from the replicas, whether the role has work
// waiting, the delay of normal business before the prompt, the prompt itself and its redemption.

#include <algorithm>
#include <limits>
#include <map>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/personal/shared/wire.hpp"
#include "features/personal/shared/wire_records.hpp"
#include "features/progression/guidance/client/store_onboarding_replica.hpp"
#include "features/progression/guidance/client/tutorial_replica.hpp"
#include "features/progression/guidance/shared/store_onboarding.hpp"
#include "features/progression/guidance/shared/tutorial_records.hpp"
#include "features/progression/shared/license_rules.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "features/staff/client/employee_replica.hpp"
#include "features/staff/scene/employee_scene_root.hpp"
#include "features/store_day/client/store_day_replica.hpp"
#include "session/store_day/spine/personal_session.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/claw/claw_coupon_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Ads = Features::RewardedAds;
namespace Staff = Features::Employees::Shared;
using Features::Tutorial::Shared::StoreIntroEvent;

// Work waits only when a stored box with units left matches a lane that has room. A lane holding 3
// of 10 milk and a racked box with 4 milk count; the same box on the floor, without a storage
// slot, does not.
bool ClawCouponWiring::RestockWorkWaiting(const Features::Inventory::Shared::InventorySnapshotDto& inventory) {
    // The products some shelf lane could take more of.
    std::map<std::string, bool, std::less<>> wanting;
    for (const auto& shelf : inventory.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            // A lane without a product is skipped, since no box could be matched to it.
            if (!lane.ProductId.empty() && lane.Quantity < lane.Capacity) {
                wanting[lane.ProductId] = true;
            }
        }
    }
    return std::any_of(inventory.Boxes.begin(), inventory.Boxes.end(), [&](const auto& box) {
        return !box.BoxStorageSlotId.empty() && box.RemainingQuantity > 0 && wanting.contains(box.ProductId);
    });
}

// Builds the quote from replicated data alone, so a guest can price a trial without asking the
// host. Missing pieces are passed on as a null row, level 0, a null roster or ready = false, and
// the shared rules turn them into a blocked quote or a price.
ClawCouponWiring::TrialQuote ClawCouponWiring::QuoteClientEmployeeTrial(EmployeeRole role) const {
    const DataTables::EmployeeRuleData* row = nullptr;
    if (const auto& rows = _session.Rules().EmployeeRules) {
        const auto found = std::find_if(rows->begin(), rows->end(), [role](const auto& candidate) {
            return candidate.Role == static_cast<std::int32_t>(role);
        });
        row = found != rows->end() ? &*found : nullptr;
    }
    const auto* licenceReplica = _session.Services().StoreProgressionView.get();
    const auto& employees = _session.Services().EmployeeRoster;
    // The copy has to live in this scope, because Quote receives a pointer into it.
    const auto snapshot = employees ? std::optional(employees->Capture()) : std::nullopt;
    const auto* client = _session.Client();
    const bool ready = client != nullptr && client->IsReady() && licenceReplica != nullptr && licenceReplica->IsReady();
    const auto facts = _session.Services().CouponDayNow();
    // The day is raised to at least 1, so a day of 0 before any business is quoted as day 1.
    return Features::Employees::Shared::EmployeeCouponTrialRules::Quote(
        row, licenceReplica != nullptr ? licenceReplica->Level() : 0, std::max(1, facts.BusinessDay),
        snapshot ? &*snapshot : nullptr, ready);
}

// Decides whether a role would have something to do right now. Cashier and restocker look at the
// current store; the other roles rely on the onboarding record of events already seen, so for them
// the answer does not depend on litter or a thief being present at this moment.
bool ClawCouponWiring::TrialHasWork(EmployeeRole role) const {
    const auto* onboarding = _session.Services().OnboardingView;
    // Seen is a set of bits, one test per event kind; without an onboarding replica nothing counts
    // as seen.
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
        // Every role not named above is judged by the thief event.
        default:
            return seen(StoreIntroEvent::Thief);
    }
}

// Holds optional prompts back until the introduction is over: both replicas ready, a first natural
// checkout made, protection ended and the tutorial complete. It gates both the counting of the
// delay and the offer itself.
bool ClawCouponWiring::CanShowOptionalPrompt() const {
    const auto* onboarding = _session.Services().OnboardingView;
    const auto* tutorial = _session.Services().TutorialView;
    return onboarding && onboarding->IsReady() && onboarding->HasFirstNaturalCheckout() &&
           !onboarding->IsProtected() && tutorial && tutorial->IsReady() &&
           tutorial->Step() == Features::Tutorial::Shared::TutorialStep::Complete;
}

bool ClawCouponWiring::DayOpen() const {
    const auto& day = _session.Replica();
    if (!day) {
        return false;
    }
    // A day with admissions paused counts as closed, which stops the delay and also closes a
    // prompt already on screen.
    return day->Phase() == Features::StoreDay::Shared::StoreDayPhase::Open && !day->AdmissionsPaused();
}

// Runs each frame in one of three states. Before the offer it feeds the delay; while the prompt is
// open it keeps the button current and closes the prompt once its offer lapses; after the prompt
// has closed it does nothing more.
void ClawCouponWiring::TickTrialPromptDelay(double frameSeconds) {
    auto* prompt = OpenTrialPrompt();
    if (_trialPromptDelay.Presented && prompt == nullptr) {
        return;  // offered once a session
    }
    const bool dayOpen = DayOpen();
    if (!_trialPromptDelay.Presented) {
        const auto* client = _session.Client();
        const bool ready = client != nullptr && client->IsReady();
        auto& personal = _session.Services().Personal();
        // Time counts as normal business only if every condition holds in this frame. Advance is
        // called either way, so the delay also learns of frames that do not count.
        bool normal = ready && dayOpen && CanShowOptionalPrompt() && personal.CouponImported();
        // The profile is looked up only while the other conditions hold and the latch is still
        // unset; once set, the lookup is skipped for good.
        if (normal && !_manualCheckoutSeen) {
            // A player's first manual checkout is for good; until it comes the profile is read in place.
            const auto* profile = personal.FindLocalProgress();
            _manualCheckoutSeen = profile != nullptr && profile->HasManualCheckout;
        }
        normal = normal && _manualCheckoutSeen;
        _trialPromptDelay.Advance(static_cast<float>(frameSeconds), normal);
    }
    if (prompt == nullptr) {
        return;
    }
    // The button is locked while a coupon request is running, so a second press cannot start
    // another.
    if (prompt->Accept != nullptr) {
        prompt->Accept->SetInteractable(!_session.Services().CouponsBusy());
    }
    // Only availability is checked here. A quote that is still available but has a new price
    // leaves the prompt open, and RedeemPromptEmployeeTrial catches the difference when the player
    // accepts.
    if (!_trialPromptRole || !QuoteClientEmployeeTrial(*_trialPromptRole).Available() || TrialPhoneBusy() ||
        !dayOpen) {
        CloseTrialPrompt();
    }
}

// A view that still exists but has been closed counts as no prompt, so callers need only a null
// check.
Ads::UI::EmployeeTrialPromptView* ClawCouponWiring::OpenTrialPrompt() const {
    auto* prompt = _trialPrompt.Get();
    return prompt != nullptr && prompt->IsOpen() ? prompt : nullptr;
}

// Closing comes before the reset, because OpenTrialPrompt finds the view through _trialPrompt.
// Both fields are cleared even if the player closed the view already. The delay is left untouched,
// so closing does not start a new wait.
void ClawCouponWiring::CloseTrialPrompt() {
    if (auto* prompt = OpenTrialPrompt()) {
        prompt->Close();
    }
    _trialPrompt.Reset();
    _trialPromptRole.reset();
}

// Walks TrialRoles in order and stops at the first role that has work and an available quote,
// whether or not it can be paid for. The flag in the pair says whether the balance covers the cost
// or an advert could still earn coupons. With a cost of 5 and a balance of 3, it is true only if a
// video is left and adverts are available.
std::optional<std::pair<ClawCouponWiring::TrialQuote, bool>> ClawCouponWiring::TrialCandidate() const {
    const auto profile = _session.Services().LocalCouponProfile();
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
        const auto* replica = _session.Services().CouponReplica;
        const bool videos = Ads::Shared::AdCouponRules::RemainingVideos(&*profile, replica ? replica->ServerUtc() : 0) > 0 &&
                            _session.Services().AdUnavailableText().empty();
        // Must be worked out before the return, which moves the quote away.
        const bool affordable = profile->Balance >= quote.Cost || videos;
        return std::pair(std::move(quote), affordable);
    }
    return std::nullopt;
}

// Shows the prompt at most once per profile and only when all gates pass; false means nothing was
// shown. The cheap profile and delay checks come first, so roles are searched and quoted only when
// an offer is due.
bool ClawCouponWiring::TryOfferTrialPrompt(Ui::InGameUiRoot& root) {
    const auto* rules = _session.Services().CouponRules;
    const auto* progress = _session.Services().Personal().FindLocalProgress();
    if (!rules || !progress || !progress->HasManualCheckout || progress->TrialHintShown || OpenTrialPrompt() ||
        !CanShowOptionalPrompt() || !_trialPromptDelay.Ready(rules->Data().TrialHintAfterSeconds)) {
        return false;
    }
    const auto candidate = TrialCandidate();
    if (!candidate || !candidate->second) {
        return false;
    }
    // The callback captures this copy by value, so accepting compares the terms the player saw
    // with those in force at that time.
    const auto quote = candidate->first;
    auto* prompt = &root.Show<Ads::UI::EmployeeTrialPromptView>();
    prompt->Present(std::string(Features::Employees::Shared::EmployeeIdentityRules::RoleName(quote.Role)),
                    quote.Seconds, quote.Cost, TrialRoleIcon(quote.Role),
                    [this, quote] { RedeemPromptEmployeeTrial(quote); });
    _trialPrompt = prompt;
    _trialPromptRole = quote.Role;
    // From here TickTrialPromptDelay treats the prompt as offered, and once it closes the tick
    // returns early.
    _trialPromptDelay.MarkPresented();
    (void)TryMarkTrialHintShown();
    return true;
}

// Looks the catalog up on each call, so employee art added to the scene later is found. Null means
// no valid scene, no employee root or no catalog.
std::shared_ptr<const Engine::Sprite> ClawCouponWiring::TrialRoleIcon(EmployeeRole role) const {
    if (!_scene.IsValid()) {
        return nullptr;
    }
    const auto* root = _scene.FindLastComponent<Features::Employees::Client::Scene::EmployeeSceneRoot>();
    return root != nullptr && root->Catalog ? root->Catalog->Icon(role) : nullptr;
}

// Stages the request that records the hint in the player's profile. It returns false without
// staging anything when a personal request is running, no session id is known, no checkout was
// served by hand or the hint is already recorded.
bool ClawCouponWiring::TryMarkTrialHintShown() {
    auto& personal = _session.Services().Personal();
    const auto profile = personal.LocalProgress();
    if (personal.PersonalBusy() || !profile || !profile->HasManualCheckout || profile->TrialHintShown ||
        !personal.SessionId()) {
        return false;
    }
    // At the maximum, adding 1 would wrap round to 0 and break the rising order of operations, so
    // this throws instead.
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

// Turns an accepted prompt into a request only after three checks in order: no coupon request
// running, the terms unchanged, and enough coupons. If the prompt offered a trial for 5 coupons
// and it now costs 6, the player gets the changed notice and nothing is sent.
void ClawCouponWiring::RedeemPromptEmployeeTrial(const TrialQuote& quote) {
    if (_session.Services().CouponsBusy()) {
        Warn(TrialBusyText);
        return;
    }
    // Quoted again because the prompt may have stood open while the day, the roster or the licence
    // level moved on.
    const auto fresh = QuoteClientEmployeeTrial(quote.Role);
    if (!quote.Matches(&fresh)) {
        Warn(TrialChangedText);
        return;
    }
    const auto profile = _session.Services().LocalCouponProfile();
    if (!profile || profile->Balance < quote.Cost) {
        // Not enough coupons: the panel on the trial, where an advert earns them.
        if (const auto& choose = _session.Services().ChooseCouponTrial) {
            choose(quote);
        }
        return;
    }
    // The request carries the day, cost and seconds the player agreed to, not just the role.
    Ads::Shared::RewardedAdRequest request;
    request.Action = Ads::Shared::RewardedAdAction::RedeemCoupons;
    request.Benefit = Ads::Shared::CouponBenefit::EmployeeTrial;
    request.TrialRole = static_cast<std::int32_t>(quote.Role);
    request.ExpectedTrialBusinessDay = quote.BusinessDay;
    request.ExpectedCost = quote.Cost;
    request.ExpectedTrialSeconds = quote.Seconds;
    (void)_session.Services().SendCoupon(std::move(request));
}

void ClawCouponWiring::Warn(std::string_view text) {
    // Raised before the UI is consulted, so subscribers hear the warning even where no UI root
    // exists.
    _warned.Raise(text);
    if (auto* root = _uiRoot.Get()) {
        root->Notify(text, Ui::UiTipKind::Warning);
    }
}

// ---- the cashier trial the coupon dialog describes ---------------------------------------------------------------

std::optional<ClawCouponWiring::CashierQuote> ClawCouponWiring::QuoteClientCashierTrial(
    const std::vector<Staff::EmployeeState>* employees) {
    const auto& rows = _session.Rules().EmployeeRules;
    const auto* licenceReplica = _session.Services().StoreProgressionView.get();
    if (!rows || licenceReplica == nullptr || !licenceReplica->IsReady()) {
        return std::nullopt;
    }
    const auto cashier = std::find_if(rows->begin(), rows->end(), [](const auto& row) {
        return row.Role == static_cast<std::int32_t>(Staff::EmployeeRole::Cashier);
    });
    if (cashier == rows->end()) {
        return std::nullopt;
    }
    // The growth rules are built on first use and kept for later quotes. A throwing emplace leaves
    // the optional empty, so the next call tries again.
    if (!_couponEmployeeGrowth) {
        try {
            _couponEmployeeGrowth.emplace(*rows, _session.StoreBalance().EmployeeGrowth);
        } catch (const Foundation::ArgumentError&) {
            return std::nullopt;  // no usable growth record: no quote
        }
    }
    // Declared outside the branch because employees may point at it until Quote returns.
    std::vector<Staff::EmployeeState> replicated;
    if (employees == nullptr) {
        replicated = _session.Services().Roster().Employees;
        employees = &replicated;
    }
    return Staff::EmployeeTrialRules::Quote(&*cashier, &*_couponEmployeeGrowth, licenceReplica->Level(),
                                            licenceReplica->EmployeeSlotsPerRole(), *employees);
}

// A caller may pass the employee list it already holds, so that the text and the quote rest on the
// same one; null means the replicated roster.
std::string ClawCouponWiring::CashierTrialDescription(const std::optional<CashierQuote>& quote,
                                                      const std::vector<Staff::EmployeeState>* employees) const {
    std::vector<Staff::EmployeeState> replicated;
    if (employees == nullptr) {
        replicated = _session.Services().Roster().Employees;
        employees = &replicated;
    }
    return _session.Services().CashierTrialText(quote, *employees);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
