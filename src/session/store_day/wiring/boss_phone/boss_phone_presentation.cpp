// Every device's side of the boss phone: the HUD line and the ring while a call rings, the handset's sounds, the call
// panel with the boss's lines and the rescue offer, the notices of the begging time, and the host's refusals of
// phone requests as tips.

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

#include "features/progression/client/business_growth_replica.hpp"
#include "features/progression/guidance/shared/boss_phone_script.hpp"
#include "features/progression/guidance/ui/boss_phone_view_templates.hpp"
#include "presentation/audio/audio_services.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Tutorial::Client::BossPhoneHudView;
using Features::Tutorial::Client::BossPhonePanelView;
using Features::Tutorial::Shared::BossPhoneScript;
using Features::Tutorial::Shared::BossPhoneState;
using Features::Tutorial::Shared::BossPhoneTopics;
using Features::Tutorial::Shared::BossPhoneWire;
using Features::Tutorial::Shared::PhoneAction;
using Features::Tutorial::Shared::PhoneCall;

namespace {

// A steady clock, so changing the system time neither delays nor repeats a ring. Its zero point is
// arbitrary: only differences between two readings mean anything.
double PhoneClockSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An active call decides alone: it rings until started and then silences the phone, even with
// others pending. Without an active call, one pending call is enough to ring.
bool PhoneRings(const BossPhoneState& state) {
    return state.Active ? !state.Active->Started : !state.Pending.empty();
}

}  // namespace

// True while the introduction is unfinished or a mandatory call is active or waiting. Without a
// phone device or a ready replica it reports false, so nothing is held up by a phone that cannot
// be answered.
bool BossPhoneWiring::CallDue() const {
    if (_device.Get() == nullptr || !_replica->IsReady()) {
        return false;
    }
    const auto& state = _replica->State();
    const auto mandatory = [](const PhoneCall& call) { return call.Mandatory; };
    return !state.IntroCompleted || (state.Active && state.Active->Mandatory) ||
           std::any_of(state.Pending.begin(), state.Pending.end(), mandatory);
}

bool BossPhoneWiring::BoardAgreementDue() const {
    if (!_replica->IsReady()) {
        return false;
    }
    const auto& introduced = _replica->State().Introduced;
    // The agreement is not due until the board has been introduced.
    if (std::find(introduced.begin(), introduced.end(), "board") == introduced.end()) {
        return false;
    }
    const auto& growth = _session.StoreBalance().BusinessGrowth;
    const auto& day = _session.Replica();
    const auto* tree = _session.Services().BusinessTreeReplica;
    // The day counts as at least 1, so a day number of 0 still passes an unlock day of 1 but not
    // one of 2.
    if (!_session.IsRunning(StoreDayFeature::BusinessGrowth) || !growth.Enabled || !day ||
        std::max<std::int64_t>(1, day->Capture().DayNumber) < growth.UnlockDay || tree == nullptr ||
        !tree->IsReady()) {
        return false;
    }
    const auto state = tree->Capture();
    // An empty project list counts as not completed, so the agreement is then due if the tree
    // requires the root tutorial.
    return state.RootTutorialRequired &&
           std::none_of(state.Projects.begin(), state.Projects.end(),
                        [](const auto& project) { return project.Id == "tree.root" && project.Completed; });
}

void BossPhoneWiring::BindPresentation(StoreDaySceneContext& scene) {
    auto* root = scene.GameplayScene().FindLastComponent<Ui::InGameUiRoot>();
    _uiRoot = root;
    // The catalog is added once per UI root. Unbinding keeps the remembered root, so binding the
    // same one again does not add the views twice.
    if (root != nullptr && _catalogRoot.Get() != root) {
        root->AddCatalog(Features::Tutorial::Client::BossPhoneViewTemplates::Catalog());
        _catalogRoot = root;
    }
    // Minus one means that no state has been seen yet. It matches neither side of the start and
    // end tests in Present, so binding in the middle of a begging time gives no notice.
    _lastBuff = -1;
    _lastOwner.clear();
    _previous.reset();
    _dismissedOffer.clear();
    _needsCoupons = false;
}

void BossPhoneWiring::UnbindPresentation() {
    // The views are closed only on a root that is still alive and initialised; the remembered
    // state is cleared either way.
    if (auto* root = _uiRoot.Get(); root != nullptr && root->IsInitialized()) {
        root->Close<BossPhonePanelView>();
        root->Close<BossPhoneHudView>();
    }
    _uiRoot = nullptr;
    _dismissedOffer.clear();
    _lastBuff = -1;
    _lastOwner.clear();
    _previous.reset();
}

void BossPhoneWiring::Notice(std::string_view text) {
    if (auto* root = _uiRoot.Get(); root != nullptr && root->IsInitialized()) {
        (void)root->Notify(text);
    }
}

void BossPhoneWiring::PhoneResult(const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
    // Only a rejected phone command gives a tip. Other commands and other outcomes pass through
    // without one.
    if (result.Command.CommandTypeId == BossPhoneWire::Command &&
        result.Result.Status == Networking::Protocol::CommandResultStatus::Rejected) {
        Notice(result.Result.Reason);
    }
}

void BossPhoneWiring::TickPresentation(double) {
    try {
        Present();
    } catch (const std::exception& error) {
        // A root that lost the phone's views (released and initialised again) shows no phone until bound anew.
        _session.LogWarning(std::string("Boss phone not presented: ") + error.what());
        // With the root cleared, Present returns at once on later ticks, so the failure is logged
        // once and not on every tick.
        _uiRoot = nullptr;
    }
}

// Compares the new state with what the last tick remembered to find changes, then stores the new
// values. Each remembered value must be updated after the step that compares against it.
void BossPhoneWiring::Present() {
    auto* root = _uiRoot.Get();
    if (!_replica->IsReady() || root == nullptr || !root->IsInitialized()) {
        return;
    }
    const BossPhoneState state = _replica->Capture();
    const std::string& local = _session.LocalPlayerId();
    // A rescue call the local player was on ended without taking the rescue: the store manages on its own.
    if (_previous && !local.empty() && _previous->Owner == local && _previous->Active &&
        BossPhoneTopics::Rescue(*_previous->Active) && _previous->Active->Id != "replay" && !state.Active &&
        !state.RescueEligible && state.RemainingMilliseconds < 1 && state.DeclinedDay == _previous->DeclinedDay &&
        state.RescueCount == _previous->RescueCount) {
        // Reached only when no begging time is running and both the rescue count and the declined
        // day are unchanged. A call that ended with any of these different gives no notice, nor
        // does a replayed one.
        Notice(KeptRescue);
    }
    BossPhoneHudView* hud = nullptr;
    if (!root->TryGet(hud) || !hud->IsOpen()) {
        hud = &root->Show<BossPhoneHudView>();
    }
    // The HUD view stays open between calls; an empty line is what it gets when nothing rings.
    hud->Present(PhoneRings(state) ? RingingLine : std::string_view{});
    // Only the crossing counts: 5000 to 0 gives the end notice, 0 to 5000 the start notice, and
    // 5000 to 4000 nothing.
    if (_lastBuff > 0 && state.RemainingMilliseconds == 0) {
        Notice(BeggingEnded);
    } else if (_lastBuff == 0 && state.RemainingMilliseconds > 0) {
        Notice(BeggingStarted);
    }
    _lastBuff = state.RemainingMilliseconds;
    PlayPhoneSounds(*root, state);
    // Set after the sounds, which compare the new owner with this one. It is updated even when
    // there is no device to play from, so a missed change is not played late.
    _lastOwner = state.Owner;
    PresentPanel(*root, state);
    _previous = state;
}

// Rings at a fixed spacing and plays a handset sound once for each change of the call's owner.
void BossPhoneWiring::PlayPhoneSounds(Ui::InGameUiRoot& root, const BossPhoneState& state) {
    const auto* device = _device.Get();
    if (device == nullptr) {
        return;
    }
    auto* audio = root.AudioPlayback();
    const double now = PhoneClockSeconds();
    if (PhoneRings(state) && now >= _nextRing) {
        // The next ring time is kept when ringing stops, so a new call that comes within the
        // spacing waits for it instead of ringing at once.
        _nextRing = now + RingSeconds;
        Audio::AudioPlaybackExtensions::PlaySound(audio, device->Ring, RingVolume);
    }
    if (state.Owner != _lastOwner) {
        // An owner going to empty is a hang-up. Any other change is a pick-up, including one
        // straight from one player to another.
        Audio::AudioPlaybackExtensions::PlaySound(audio, state.Owner.empty() ? device->Hangup : device->Pickup,
                                                  HandsetVolume);
    }
}

// Shows one of three things for a started call: the boss's current line, the rescue offer, or the
// request to fetch coupons. Runs on each tick, so the choice follows the state without extra
// events.
void BossPhoneWiring::PresentPanel(Ui::InGameUiRoot& root, const BossPhoneState& state) {
    const auto& active = state.Active;
    BossPhonePanelView* panel = nullptr;
    // A call turned down on this device is treated like no call: its panel closes and stays closed
    // while that id is active.
    if (!active || !active->Started || active->Id == _dismissedOffer) {
        if (root.TryGet(panel) && panel->IsOpen()) {
            root.Close<BossPhonePanelView>();
        }
        _needsCoupons = false;
        return;
    }
    if (!root.TryGet(panel) || !panel->IsOpen()) {
        panel = &root.Show<BossPhonePanelView>();
    }
    const auto& balance = _session.StoreBalance();
    const auto lines = BossPhoneScript::Lines(*active, balance.Begging.RescueMilliseconds,
                                              balance.Begging.RescueMultiplier, balance.AdCoupons.BeggingRescueCost);
    // The clamp and the index below need at least one line; with none the upper bound would be -1.
    if (lines.empty()) {
        return;
    }
    // The replicated line number is held within the script: with 3 lines, 7 becomes 2 and -1
    // becomes 0.
    const auto at = static_cast<std::size_t>(std::clamp<std::int32_t>(active->Line, 0,
                                                                       static_cast<std::int32_t>(lines.size()) - 1));
    const auto& line = lines[at];
    // The offer waits until the last line has had its full duration, so until then the line is
    // still shown as speech. RescueOffered makes the same decision and must be changed together
    // with this.
    const bool offer = BossPhoneTopics::Rescue(*active) && at + 1 == lines.size() &&
                       active->ElapsedMilliseconds >= BossPhoneScript::LineDuration(line);
    const auto coupons = _session.Services().LocalCouponProfile();
    // A missing coupon profile counts as a balance of 0.
    const std::int64_t balanceCoupons = coupons ? coupons->Balance : 0;
    if (offer && _needsCoupons) {
        panel->Present(NeedsCoupons, "去领取", "返回", [this] { _session.Services().OpenWelfare(); },
                       [this] { _needsCoupons = false; }, false);
        // Tested after presenting, so once the balance is enough the offer comes back on the next
        // tick.
        if (balanceCoupons >= balance.AdCoupons.BeggingRescueCost) {
            _needsCoupons = false;
        }
        return;
    }
    if (offer) {
        const std::string body = "乞讨时间 · 收入 ×" + std::to_string(balance.Begging.RescueMultiplier) + " · " +
                                 BossPhoneScript::Minutes(balance.Begging.RescueMilliseconds) + "分钟营业时间";
        // The first rescue is free and has no refusal text or action. Later ones show their coupon
        // cost and can be turned down.
        const bool paid = state.RescueCount > 0;
        const std::string accept =
            paid ? std::to_string(balance.AdCoupons.BeggingRescueCost) + "  接受救助" : std::string("接受救助");
        // Copied because the button runs after this tick, when the state that holds the active
        // call is gone.
        const std::string callId = active->Id;
        panel->Present(body, accept, paid ? "我再想办法" : "", [this] { AcceptRescue(); },
                       paid ? std::function<void()>([this, callId] {
                           // Turning the offer down is remembered on this device only; this
                           // callback sends no request.
                           _dismissedOffer = callId;
                           _needsCoupons = false;
                       })
                            : std::function<void()>(),
                       paid);
        return;
    }
    // The key joins call and line, such as "replay:0" and then "replay:1", so each line of a call
    // has its own.
    panel->PresentSpeech(active->Id + ":" + std::to_string(at), line, active->ElapsedMilliseconds, PhoneClockSeconds());
}

// Ignores a dismissal, so it still reports true after the local player has closed the offer.
bool BossPhoneWiring::RescueOffered() const {
    if (!_replica->IsReady()) {
        return false;
    }
    const auto& active = _replica->State().Active;
    if (!active || !active->Started || !BossPhoneTopics::Rescue(*active)) {
        return false;
    }
    const auto& balance = _session.StoreBalance();
    const auto lines = BossPhoneScript::Lines(*active, balance.Begging.RescueMilliseconds,
                                              balance.Begging.RescueMultiplier, balance.AdCoupons.BeggingRescueCost);
    // With 3 lines this needs line index 2 or higher, and the last line's duration must have
    // passed.
    return !lines.empty() && active->Line + 1 >= static_cast<std::int32_t>(lines.size()) &&
           active->ElapsedMilliseconds >= BossPhoneScript::LineDuration(lines.back());
}

// Decides from the state at the moment of the press, not from what the panel showed. A first
// rescue goes out as a phone action, later ones as a coupon redemption.
void BossPhoneWiring::AcceptRescue() {
    if (!_replica->IsReady()) {
        return;
    }
    const auto state = _replica->Capture();
    if (state.RescueCount == 0) {
        (void)Send(PhoneAction::AcceptFreeRescue);
        return;
    }
    const auto& balance = _session.StoreBalance();
    const auto coupons = _session.Services().LocalCouponProfile();
    if (!coupons || coupons->Balance < balance.AdCoupons.BeggingRescueCost) {
        // Nothing is sent; the next tick shows the coupon request in place of the offer.
        _needsCoupons = true;
        return;
    }
    Features::RewardedAds::Shared::RewardedAdRequest request;
    request.Action = Features::RewardedAds::Shared::RewardedAdAction::RedeemCoupons;
    request.Benefit = Features::RewardedAds::Shared::CouponBenefit::BeggingRescue;
    // The cost known here goes along with the request, as does the business day, which is at least
    // 1 even before a day has been replicated.
    request.ExpectedCost = balance.AdCoupons.BeggingRescueCost;
    const auto& day = _session.Replica();
    request.ExpectedBusinessDay = std::max(1, day ? day->Capture().DayNumber : 1);
    (void)_session.Services().SendCoupon(std::move(request));
}

// Sends at most one phone action per spacing and reports whether it went out. Coupon requests do
// not pass through here.
bool BossPhoneWiring::Send(PhoneAction action) {
    if (!_client || !_client->IsReady()) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < _nextRequest || !_client->Send(action)) {
        return false;
    }
    // Moved on only after a successful send, so a failed one can be tried again without waiting.
    _nextRequest = now + RequestSpacing;
    return true;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
