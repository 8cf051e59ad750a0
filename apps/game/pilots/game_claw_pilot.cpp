// The input pilot's claw machine steps of the activities plan: the player walks up to the claw machine by the rear
// wall, presses E at its glass until the store seats it at the machine, steers the claw with the move keys (one view
// axis at a time, as ClawAim says), grabs with Space and waits for the host's result on the card. The first grab goes
// where no prize lies and misses: the miss card's 再抓一次, clicked, stands the player up and opens the coupon panel
// on the claw retry, whose dialog's button pays the coupon; Escape closes the panel and the player plays again, now
// over the prize lying highest on the pile, at most MaximumClawAttempts times (buying each retry the same way). A
// prize is taken with the card's 收下 and counted once the outfit shows as owned in the player's personal progress.

#include <cmath>
#include <optional>
#include <string>

#include "engine/ui/text_label.hpp"
#include "features/claw/ui/claw_controls_view.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"
#include "pilots/game_input_pilot.hpp"
#include "platform/game_pointer.hpp"
#include "session/store_day/wiring/claw/claw_aim.hpp"
#include "session/store_day/wiring/claw/claw_wiring.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_scene/store_scene_claw.hpp"
#include "session/store_room/store_room_scene.hpp"
#include "session/store_scene/store_scene_wardrobe.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec2;
using Engine::Vec3;
using Features::Lottery::Shared::ClawPhase;
using Features::Lottery::Shared::ClawResult;
using Features::RewardedAds::UI::CouponWelfareView;
using Session::StoreDay::ClawAim;

// Where the player looks to aim at the machine: its glass, a metre up.
constexpr Vec3 GlassHeight{0.0F, 1.0F, 0.0F};
// The coupon claw stage once a retry was bought.
constexpr std::int32_t RetryBought = 2;
// A moment with the claw still before the grab, so the host has the aim the grab starts from.
constexpr double SettleSeconds = 0.5;
// How long the coupon panel may take to open once the card's retry stood the player up.
constexpr double RetryOpensSeconds = 5.0;

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::ClawSteps() {
    // Each try walks up, steers, grabs and waits for the claw to come back (about 15 s); a retry adds the coupon
    // panel. The first grab, meant to miss, comes before the tries.
    return {{"play-the-claw", 45.0 * (MaximumClawAttempts + 1), [this] { return PlayTheClaw(); }},
            {"see-the-prize-owned", 30.0, [this] { return SeeThePrizeOwned(); }}};
}

// Holds the move key of each view axis the stick asks for, and releases the others.
void GameInputPilot::SteerWithKeys(Vec2 stick) {
    _input.Hold(Engine::Key::D, stick.x > 0.0F);
    _input.Hold(Engine::Key::A, stick.x < 0.0F);
    _input.Hold(Engine::Key::W, stick.y > 0.0F);
    _input.Hold(Engine::Key::S, stick.y < 0.0F);
}

GameInputPilot::Status GameInputPilot::PlayTheClaw() {
    auto* machine = _store.Scene().Claw;
    auto& store = *_store.Device()->Store();
    auto& claw = store.Claw();
    auto* ui = _store.Scene().UiRoot;
    if (machine == nullptr || ui == nullptr || !claw.Replica()) {
        Say("the store has no claw machine");
        return Status::Failed;
    }
    const auto state = claw.Replica()->Find(Session::StoreScene::StoreSceneClaw::MachineId);
    const auto profile = store.Services().LocalCouponProfile();
    CouponWelfareView* coupons = nullptr;
    const bool couponsOpen = ui->TryGet(coupons) && coupons->IsOpen();
    auto& loop = claw.PlayLoop();
    Features::Lottery::UI::ClawControlsView* controls = nullptr;
    const bool controlsOpen = ui->TryGet(controls) && controls->IsOpen();

    // Buying the retry: the coupon panel on the claw retry's dialog, its button until the stage shows it bought,
    // then Escape until the panel is closed and the mouse the view's again.
    if (_clawBuying) {
        if (profile && profile->ClawStage == RetryBought && profile->ClawAttemptId.empty()) {
            if (couponsOpen) {
                if (Every("close", 1.0)) {
                    _input.Tap(Engine::Key::Escape);
                }
                return Status::Running;
            }
            if (!_store.Pointer()->Captured()) {
                if (Every("capture", 1.0)) {
                    _input.Tap(Engine::Key::Escape);
                }
                return Status::Running;
            }
            Say("bought a retry with " + std::to_string(profile->ClawPaidCost) + " coupons, " +
                std::to_string(profile->Balance) + " left");
            _clawBuying = false;
            _timers.erase("retry-pressed");
            _phase = 0;
            return Status::Running;
        }
        if (!couponsOpen) {
            // The miss card's 再抓一次, clicked where it is drawn, until it stands the player up; the coupon panel then
            // opens on the claw retry by itself.
            if (loop.Seated()) {
                auto* retry = controlsOpen ? controls->Parts().Card.Coupon : nullptr;
                const bool shown = retry != nullptr && retry->Object().ActiveInHierarchy();
                if (shown && retry->IsInteractable()) {
                    if (Every("retry", 1.5)) {
                        const auto* label = controls->Parts().Card.CouponLabel;
                        Say("presses the card's " + (label != nullptr ? label->Text() : std::string("retry")));
                        _timers.insert_or_assign("retry-pressed", Now());
                        if (const auto at = _input.ScreenPointOf(*retry, nullptr)) {
                            _input.Click(*at);
                        }
                    }
                } else if (Every("retry-waits", 5.0)) {
                    Say(std::string("the card's retry is ") + (shown ? "shown but does not answer" : "not shown"));
                }
                return Status::Running;
            }
            const auto pressed = _timers.find("retry-pressed");
            if (pressed == _timers.end() || Now() - pressed->second > RetryOpensSeconds) {
                Say("stood up from the miss card, but no coupon panel opened on the claw retry");
                return Status::Failed;
            }
            return Status::Running;
        }
        const auto& dialog = coupons->Parts().Dialog;
        if (coupons->DialogShown() && dialog.Action != nullptr && dialog.Action->IsInteractable() &&
            !store.Services().CouponsBusy() && Every("redeem", 2.0)) {
            Say("pays the retry: " + (dialog.ActionLabel != nullptr ? dialog.ActionLabel->Text() : std::string()));
            Shoot("claw-retry-dialog");
            if (const auto at = _input.ScreenPointOf(*dialog.Action, nullptr)) {
                _input.Click(*at);
            }
        }
        return Status::Running;
    }

    // Seated with a result: a prize is taken with 收下; a miss is bought again with the card's coupon retry.
    if (loop.Seated() && state && state->Owner == _store.PlayerId() && state->Phase == ClawPhase::Result &&
        state->Result != ClawResult::None && controlsOpen) {
        const auto& card = controls->Parts().Card;
        if (state->Result == ClawResult::Awarded) {
            if (_clawPrize.empty()) {
                _clawPrize = state->ResultOutfit;
                Say("the claw paid " + _clawPrize + " on try " + std::to_string(_clawTries) + ": " +
                    (card.Label != nullptr ? card.Label->Text() : std::string()));
                Shoot("claw-prize");
            }
            // The card names the outfit by the title the wardrobe's art gives it.
            const auto* catalog = _store.Scene().Wardrobe.Catalog;
            const auto* art = catalog != nullptr ? catalog->Find(_clawPrize) : nullptr;
            const std::string named = std::string(state->ResultCashCents == 0 ? "获得 " : "已拥有 ") +
                                      (art != nullptr ? art->Title : _clawPrize);
            if (card.Label == nullptr || card.Label->Text() != named) {
                if (Every("card", 3.0)) {
                    Say("the card reads " + (card.Label != nullptr ? card.Label->Text() : std::string()) +
                        ", not " + named);
                }
                return Status::Running;
            }
            if (card.Button != nullptr && card.Button->IsInteractable() && Every("accept", 1.5)) {
                if (const auto at = _input.ScreenPointOf(*card.Button, nullptr)) {
                    _input.Click(*at);
                }
            }
            return Status::Running;
        }
        if (_clawMissedAt != state->Cycle) {
            _clawMissedAt = state->Cycle;
            Say(_clawTries == 0 ? std::string("the claw missed, as aimed")
                                : "the claw missed on try " + std::to_string(_clawTries));
            Shoot("claw-missed");
            if (_clawTries >= MaximumClawAttempts) {
                Say("missed " + std::to_string(_clawTries) + " times");
                return Status::Failed;
            }
        }
        const bool retryShown = card.Coupon != nullptr && card.Coupon->Object().ActiveInHierarchy();
        const std::string offered = retryShown && card.CouponLabel != nullptr ? card.CouponLabel->Text() : "";
        Say("the card offers " + offered + "; buys the retry from it");
        _clawBuying = true;
        return Status::Running;
    }
    if (!_clawPrize.empty()) {
        // Taken: done once the store stood the player up again.
        return loop.Seated() ? Status::Running : Status::Done;
    }

    // Seated and aiming: over the prize lying highest, then Space.
    const auto* simulation = loop.Simulation();
    if (loop.Seated() && simulation != nullptr) {
        const auto& local = simulation->State();
        if (local.Phase != ClawPhase::Aiming) {
            SteerWithKeys(Vec2(0.0F));
            return Status::Running;  // the grab runs; the host's result comes to the card
        }
        if (!_clawTarget && state) {
            // Until a miss has been seen the grab goes where no prize lies, so every run meets the miss card and
            // buys its retry; the tries after it go for the prize lying highest.
            if (_clawMissedAt == 0) {
                _clawTarget = ClawAim::EmptySpot(*state);
                Say("steers the claw to (" + std::to_string(_clawTarget->x) + ", " + std::to_string(_clawTarget->y) +
                    "), where no prize lies, to miss first");
            } else {
                _clawTarget = ClawAim::TopPrize(*state);
                if (!_clawTarget) {
                    Say("no prize lies on the pile within the claw's reach");
                    return Status::Failed;
                }
                ++_clawTries;
                Say("steers the claw over the prize at (" + std::to_string(_clawTarget->x) + ", " +
                    std::to_string(_clawTarget->y) + "), try " + std::to_string(_clawTries));
            }
            Shoot("claw-seated");
        }
        const Vec2 stick = ClawAim::Stick({local.X, local.Z}, *_clawTarget, ClawAim::Axes(machine->Site()));
        SteerWithKeys(stick);
        if (stick != Vec2(0.0F)) {
            _timers.erase("aimed");
            return Status::Running;
        }
        if (const auto since = _timers.try_emplace("aimed", Now()).first->second; Now() - since < SettleSeconds) {
            return Status::Running;
        }
        if (Every("grab", 2.0)) {
            Say("grabs at (" + std::to_string(local.X) + ", " + std::to_string(local.Z) + ")");
            _input.Tap(Engine::Key::Space);
        }
        return Status::Running;
    }

    // Standing: up to the machine's glass, E until the store seats the player.
    _clawTarget.reset();
    auto* target = machine->Object().GetComponent<Features::Interaction::InteractionTarget>();
    const Vec3 point = machine->GetTransform().Position() + GlassHeight;
    if (_phase <= 1) {
        if (!_stand) {
            _stand = OnFloor(machine->OperatorAnchor().Position());
        }
        if (!Reach(*_stand, point, target)) {
            return Status::Running;
        }
        _phase = 2;
    }
    AimAt(point);
    if (!loop.Seated() && !couponsOpen && Every("press", 1.5)) {
        Say("presses E at the claw machine (" + machine->Site().AvailabilityText() + ", stage " +
            std::to_string(profile ? profile->ClawStage : -1) + "): " + claw.LastWarning());
        _input.Tap(Engine::Key::E);
    }
    return Status::Running;
}

// The won outfit in the player's personal progress, as the store mirrors the account's profile.
GameInputPilot::Status GameInputPilot::SeeThePrizeOwned() {
    const auto progress = _store.Device()->Store()->PersonalProgress().LocalProgress();
    const bool owned = progress && progress->Wardrobe && progress->Wardrobe->Owns(_clawPrize);
    if (!owned) {
        return Status::Running;
    }
    Say("owns " + _clawPrize + " in its personal progress");
    _activities += "claw prize " + _clawPrize + " paid after " + std::to_string(_clawTries) + " tries; ";
    return Status::Done;
}

}  // namespace Quorvane::Pellowick::Apps::Game
