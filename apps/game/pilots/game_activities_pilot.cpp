// The input pilot's activities plan over a store chosen in the lobby: after the boss's call, the player walks up to
// the radio on its table by the front wall, aims at it and presses E until the radio panel is open (Escape closes
// it again); answers any new call, opens the day at the door panel, earns advert coupons on the welfare page and
// plays the claw machine until a prize is paid (game_claw_pilot.cpp), builds a begging stall on the street in
// construction mode (turned to face the street), sits at it with E until a passer-by's donation shows in its bowl,
// writes its sign in the seat HUD until the stall shows it and stands up with the HUD's leave button; takes a pack
// of flyers from the rack with E, walks out onto the street to the nearest passer-by and hands it a flyer with E;
// then turns round on the pavement and looks up at the storefront until its sign shows the store's name (the
// chosen slot's), keeping a screenshot of each.

#include <algorithm>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <limits>

#include "engine/core/transform.hpp"
#include "engine/ui/text_label.hpp"
#include "features/customers/street/client/street_population_replica.hpp"
#include "features/customers/street/client/street_population_scene_root.hpp"
#include "features/flyers/client/flyer_rack_view.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/events/ui/radio_panel_view.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "pilots/game_input_pilot.hpp"
#include "session/store_day/wiring/begging/begging_wiring.hpp"
#include "session/store_day/wiring/flyers/flyers_wiring.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Construction::Shared::OutdoorConstruction;
using Engine::Vec3;

// Where the player stands in front of the radio's table (into the store), and on the pavement before the door.
constexpr Vec3 RadioStandOffset{0.0F, 0.0F, 1.2F};
constexpr Vec3 PavementStand{0.25F, 0.0F, -13.6F};
// Where the player stands by the stall to sit down (behind its mat, on the pavement before the store), and the
// sign it writes.
constexpr Vec3 StallStandOffset{0.0F, 0.0F, 1.0F};
constexpr const char* StallSign = "东山再起";
// How near the player comes to a passer-by before aiming at it (the swing's reach is 2.2 m).
constexpr float GiveMetres = 1.6F;
// The passer-by's interaction volume stands 0.9 m up its figure.
constexpr float FigureMiddle = 0.9F;

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::ActivitiesSteps() {
    // The begging stall built on the street: the player walks up to it, sits down with E, waits for a passer-by's
    // donation, writes a sign in the seat HUD's editor and stands up with its leave button.
    const auto stall = [this]() -> Features::Begging::Client::BeggingStallView* {
        const auto& scene = _store.Scene();
        const auto built = _placed.find(std::string(OutdoorConstruction::StallDefinition));
        return built != _placed.end() && scene.Begging ? scene.Begging->Stall(built->second) : nullptr;
    };
    const auto sitAtTheStall = [this, stall] {
        auto* view = stall();
        auto& begging = _store.Device()->Store()->Begging();
        if (view == nullptr || view->Parts().InteractionCollider == nullptr) {
            Say("the built stall is not in the scene");
            return Status::Failed;
        }
        if (begging.IsSeated() && begging.SeatHud() != nullptr) {
            Say("sits at the stall " + begging.SeatedStall());
            _activities += "seated at the stall; ";
            Shoot("stall-seated");
            return Status::Done;
        }
        auto* target = view->Object().GetComponent<Features::Interaction::InteractionTarget>();
        const Vec3 point = view->Parts().InteractionCollider->GetTransform().Position();
        if (_phase <= 1) {
            if (!_stand) {
                _stand = OnFloor(view->Parts().OperatorAnchor->Position() + StallStandOffset);
            }
            if (!Reach(*_stand, point, target)) {
                return Status::Running;
            }
            _phase = 2;
        }
        AimAt(point);
        if (Every("press", 1.5)) {
            std::string sites;
            for (const auto& site : begging.World().CaptureStalls()) {
                sites += " " + site.Id + (site.Available ? " open" : " closed");
            }
            Say("presses E at the stall: " + begging.LastTip() + sites);
            _input.Tap(Engine::Key::E);
        }
        return Status::Running;
    };
    // The donation as the stall's bowl shows it: its coins come to what the host credited the stall.
    const auto takeADonation = [this, stall] {
        auto& begging = _store.Device()->Store()->Begging();
        const auto state = begging.Replica()->CaptureStall(begging.SeatedStall());
        auto* view = stall();
        if (!begging.IsSeated() || view == nullptr) {
            Say("stood up before a donation: " + begging.LastTip());
            return Status::Failed;
        }
        if (state.ReceivedCents <= 0 || view->Parts().Money == nullptr ||
            view->Parts().Money->TotalCents() != state.ReceivedCents) {
            return Status::Running;
        }
        Say("a passer-by gave " + std::to_string(state.ReceivedCents) + " cents: " + begging.LastTip());
        _activities += "donation " + std::to_string(state.ReceivedCents) + " cents; ";
        Shoot("stall-donation");
        return Status::Done;
    };
    // The sign as the stall shows it on the street.
    const auto writeASign = [this, stall] {
        auto& begging = _store.Device()->Store()->Begging();
        auto* hud = begging.SeatHud();
        auto* view = stall();
        if (hud == nullptr || view == nullptr) {
            Say("the seat HUD is gone");
            return Status::Failed;
        }
        const auto& parts = hud->Parts();
        const auto& lines = view->Parts().SignLines;
        const std::string shown = !lines.empty() && lines[0] != nullptr ? lines[0]->Text() : std::string();
        if (shown == StallSign && !hud->IsEditing()) {
            Say("the stall's sign reads " + shown);
            _activities += "sign " + shown + "; ";
            Shoot("stall-sign");
            return Status::Done;
        }
        if (_phase == 0) {
            if (hud->IsEditing()) {
                _phase = 1;
            } else {
                ClickWhenFree(parts.Edit);
            }
            return Status::Running;
        }
        if (_phase == 1 && parts.Input != nullptr) {
            if (!parts.Input->IsFocused()) {
                ClickWhenFree(parts.Input);
                return Status::Running;
            }
            parts.Input->SetText("");
            _input.Type(StallSign);
            _phase = 2;
            return Status::Running;
        }
        if (_phase == 2 && parts.Input != nullptr && parts.Input->Text() == StallSign && !hud->IsPending()) {
            ClickWhenFree(parts.Save);
        }
        return Status::Running;
    };
    const auto leaveTheStall = [this] {
        auto& begging = _store.Device()->Store()->Begging();
        if (!begging.IsSeated()) {
            return _store.Pointer()->Captured() ? Status::Done : Status::Running;
        }
        if (auto* hud = begging.SeatHud()) {
            ClickWhenFree(hud->Parts().Leave);
        }
        return Status::Running;
    };
    std::vector<Step> steps{{"in-the-room", 90.0, [this] { return InTheRoom(); }},
            {"answer-the-phone", 180.0, [this] { return AnswerThePhone(); }},
            {"open-the-radio", 60.0, [this] { return OpenTheRadio(); }},
            {"close-the-radio", 20.0, [this] { return CloseTheRadio(); }},
            {"answer-the-phone-again", 180.0, [this] { return AnswerThePhone(); }},
            {"open-the-day", 40.0, [this] { return OpenTheDay(); }},
            // Coupons before the claw: one for each paid retry its tries may need.
            EarnCouponsStep(MaximumClawAttempts - 1),
            {"enter-construction", 30.0, [this] { return EnterConstruction(); }},
            {"place-the-stall", 90.0, [this] { return PlaceHeld(OutdoorConstruction::StallDefinition.data(), false); }},
            {"leave-construction", 20.0, [this] { return LeaveConstruction(); }},
            {"sit-at-the-stall", 60.0, [f = sitAtTheStall] { return f(); }},
            {"take-a-donation", 120.0, [f = takeADonation] { return f(); }},
            {"write-a-sign", 40.0, [f = writeASign] { return f(); }},
            {"leave-the-stall", 30.0, [f = leaveTheStall] { return f(); }},
            {"take-the-flyers", 40.0, [this] { return TakeTheFlyers(); }},
            {"hand-a-flyer", 120.0, [this] { return HandAFlyer(); }},
            {"see-the-storefront", 60.0, [this] { return SeeTheStorefront(); }},
            {"say-the-activities", 10.0, [this] {
                 Say("finished: activities: " + _activities);
                 return Status::Done;
             }}};
    // The claw machine once the coupons are earned, before the stall: its prize is what the wardrobe puts on.
    auto claw = ClawSteps();
    const auto construction = std::find_if(steps.begin(), steps.end(),
                                           [](const Step& step) { return step.Name == "enter-construction"; });
    steps.insert(construction, claw.begin(), claw.end());
    // The wardrobe before the storefront: an outfit the player owns put on and seen on its body.
    auto wardrobe = WardrobeSteps();
    const auto storefront = std::find_if(steps.begin(), steps.end(),
                                         [](const Step& step) { return step.Name == "see-the-storefront"; });
    steps.insert(storefront, wardrobe.begin(), wardrobe.end());
    return steps;
}

GameInputPilot::Status GameInputPilot::OpenTheRadio() {
    auto& scene = _store.Scene();
    auto* root = scene.Radio.Root;
    auto* target = root != nullptr ? root->GetComponent<Features::Interaction::InteractionTarget>() : nullptr;
    if (target == nullptr || scene.UiRoot == nullptr) {
        Say("the store has no radio to open");
        return Status::Failed;
    }
    Features::Radio::Client::RadioPanelView* panel = nullptr;
    if (scene.UiRoot->TryGet(panel) && panel->IsOpen()) {
        Say("the radio panel is open with " + std::to_string(panel->Parts().Rows.size()) + " tracks");
        _activities += "radio open; ";
        Shoot("radio-open");
        return Status::Done;
    }
    const Vec3 point = target->Anchor().Position();
    if (_phase <= 1) {
        if (!_stand) {
            _stand = OnFloor(root->GetTransform().Position() + RadioStandOffset);
        }
        if (!Reach(*_stand, point, target)) {
            return Status::Running;
        }
        _phase = 2;
    }
    AimAt(point);
    if (Every("press", 1.5)) {
        Say("presses E at the radio");
        _input.Tap(Engine::Key::E);
    }
    return Status::Running;
}

// Escape closes the radio's panel, and the mouse is the view's again.
GameInputPilot::Status GameInputPilot::CloseTheRadio() {
    Features::Radio::Client::RadioPanelView* panel = nullptr;
    const bool open = _store.Scene().UiRoot->TryGet(panel) && panel->IsOpen();
    if (!open && _store.Pointer()->Captured()) {
        return Status::Done;
    }
    if (open && Every("close", 1.0)) {
        _input.Tap(Engine::Key::Escape);
    }
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::TakeTheFlyers() {
    auto* rack = _store.Scene().FlyerRack;
    auto& flyers = _store.Device()->Store()->Flyers();
    if (rack == nullptr || rack->PickupAnchor() == nullptr) {
        Say("the store has no flyer rack");
        return Status::Failed;
    }
    if (flyers.LocalCount() > 0) {
        Say("holds " + std::to_string(flyers.LocalCount()) + " flyers");
        _flyersHeld = flyers.LocalCount();
        return Status::Done;
    }
    const Vec3 pickup = rack->PickupAnchor()->Position();
    auto* target = rack->Object().GetComponent<Features::Interaction::InteractionTarget>();
    if (_phase <= 1) {
        if (!_stand) {
            _stand = OnFloor(pickup + Vec3(0.0F, 0.0F, 1.2F));
        }
        if (!Reach(*_stand, pickup, target)) {
            return Status::Running;
        }
        _phase = 2;
    }
    AimAt(pickup);
    if (!flyers.Pending() && Every("press", 1.5)) {
        Say("presses E at the flyer rack: " + flyers.Label());
        _input.Tap(Engine::Key::E);
    }
    return Status::Running;
}

// The nearest passer-by the street shows, chased until it is within reach, then aimed at and given a flyer with E
// once the aim offers the hand-over.
GameInputPilot::Status GameInputPilot::HandAFlyer() {
    auto& store = *_store.Device()->Store();
    auto& flyers = store.Flyers();
    if (flyers.LocalCount() < _flyersHeld) {
        Say("handed a flyer to " + _recipient + ", " + std::to_string(flyers.LocalCount()) + " left");
        _activities += "flyer handed to " + _recipient + "; ";
        Shoot("flyer-handed");
        return Status::Done;
    }
    const auto& services = store.Services();
    if (services.StreetScene == nullptr || services.StreetReplica == nullptr) {
        return Status::Running;
    }
    Engine::SceneObject* figure = nullptr;
    if (_recipient.empty() || !services.StreetScene->TryGetCharacter(_recipient, figure) || figure == nullptr) {
        _recipient.clear();
        float nearest = std::numeric_limits<float>::max();
        for (const auto& walker : services.StreetReplica->Capture()) {
            Engine::SceneObject* shown = nullptr;
            if (walker.Interrupted || !services.StreetScene->TryGetCharacter(walker.Id, shown) || shown == nullptr) {
                continue;
            }
            const float metres = glm::length(shown->GetTransform().Position() - PlayerPosition());
            if (metres < nearest) {
                nearest = metres;
                _recipient = walker.Id;
                figure = shown;
            }
        }
        if (figure == nullptr) {
            return Status::Running;
        }
        Say("goes to hand a flyer to " + _recipient);
    }
    const Vec3 at = figure->GetTransform().Position();
    if (glm::length(Vec3(at.x - PlayerPosition().x, 0.0F, at.z - PlayerPosition().z)) > GiveMetres) {
        WalkTo(OnFloor(at));
        return Status::Running;
    }
    _input.Hold(Engine::Key::W, false);
    AimAt(at + Vec3(0.0F, FigureMiddle, 0.0F), 2.0F);
    auto* interaction = _store.Interaction();
    const auto* aimed = interaction != nullptr ? interaction->Aimed() : nullptr;
    const bool onFigure = aimed != nullptr && aimed->GetTransform().IsChildOf(figure->GetTransform());
    if (onFigure && !flyers.Pending() && Every("give", 1.0)) {
        Say("presses E at " + _recipient);
        _input.Tap(Engine::Key::E);
    }
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::SeeTheStorefront() {
    const auto& storefront = _store.Scene().Storefront;
    const auto* device = _store.Device();
    if (storefront.Sign == nullptr || device == nullptr || device->Store() == nullptr) {
        Say("the store has no storefront sign");
        return Status::Failed;
    }
    if (_phase == 0) {
        if (!WalkTo(PavementStand)) {
            return Status::Running;
        }
        _phase = 1;
    }
    const Vec3 sign = storefront.Sign->GetTransform().Position();
    if (!AimAt(sign, 1.5F)) {
        return Status::Running;
    }
    const std::string title = device->Store()->Social().Appearance()->Capture().Title;
    if (storefront.Sign->Text() != title) {
        return Status::Running;
    }
    // A moment for the frame to show the turned view before it is kept.
    if (const auto since = _timers.try_emplace("storefront", Now()).first->second; Now() - since < 1.0) {
        return Status::Running;
    }
    Say("the storefront shows " + title);
    _activities += "storefront " + title + "; ";
    Shoot("storefront");
    return Status::Done;
}

}  // namespace Quorvane::Pellowick::Apps::Game
