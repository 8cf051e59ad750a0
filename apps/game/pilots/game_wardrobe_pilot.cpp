// The input pilot's wardrobe steps of the activities plan: the player walks up to the wardrobe against the east
// wall, looks down at its own body and keeps that frame, then aims at the cabinet and presses E until the wardrobe
// panel is open; it picks an outfit it owns and does not wear (its card, then 穿上) and waits until the replicated
// look wears it; Escape closes the panel, and the same look down must show the body changed: the lower middle of
// the frame differs from the one kept before in a good part of its pixels. A player who owns nothing but what it
// wears (no prize won yet) closes the panel again and says so.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/transform.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/personal/ui/wardrobe_scene.hpp"
#include "pilots/game_input_pilot.hpp"
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec3;
using Features::Personal::Client::WardrobePanelScreen;

// Where the player stands before the cabinet (into the store), and how it looks down at its own body.
constexpr Vec3 WardrobeStandOffset{-1.3F, 0.0F, 0.0F};
constexpr float LookDownPitch = 70.0F;  // positive looks down
// A pixel of the lower middle changed when a channel moved by more than this; the body changed when this share of
// them did.
constexpr int ChannelChange = 40;
constexpr double ChangedShare = 0.08;

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::WardrobeSteps() {
    return {{"look-at-the-body", 60.0, [this] { return LookAtTheBody(false); }},
            {"open-the-wardrobe", 40.0, [this] { return OpenTheWardrobe(); }},
            {"equip-an-outfit", 40.0, [this] { return EquipAnOutfit(); }},
            {"close-the-wardrobe", 20.0, [this] { return CloseTheWardrobe(); }},
            {"see-the-outfit", 30.0, [this] { return LookAtTheBody(true); }}};
}

double GameInputPilot::ChangedLowerMiddle(const std::vector<std::uint8_t>& before,
                                          const std::vector<std::uint8_t>& after) const {
    const auto width = static_cast<std::size_t>(_backend.Width());
    const auto height = static_cast<std::size_t>(_backend.Height());
    if (width == 0 || height == 0 || before.size() != width * height * 4 || after.size() != before.size()) {
        return 0.0;
    }
    std::size_t changed = 0;
    std::size_t counted = 0;
    for (std::size_t y = height * 6 / 10; y < height; ++y) {
        for (std::size_t x = width * 3 / 10; x < width * 7 / 10; ++x) {
            const std::size_t at = (y * width + x) * 4;
            bool moved = false;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                moved = moved || std::abs(int(before[at + channel]) - int(after[at + channel])) > ChannelChange;
            }
            changed += moved ? 1 : 0;
            ++counted;
        }
    }
    return counted == 0 ? 0.0 : static_cast<double>(changed) / static_cast<double>(counted);
}

// Stands before the cabinet, looks down at the own body and keeps the frame (the first time), or compares it with the
// one kept (after the outfit was put on).
GameInputPilot::Status GameInputPilot::LookAtTheBody(bool compare) {
    if (compare && _outfit.empty()) {
        return Status::Done;  // nothing was put on
    }
    auto* root = _store.Scene().Wardrobe.Root;
    if (root == nullptr) {
        Say("the store has no wardrobe");
        return Status::Failed;
    }
    if (_phase == 0) {
        if (!WalkTo(OnFloor(root->GetTransform().Position() + WardrobeStandOffset))) {
            return Status::Running;
        }
        _phase = 1;
    }
    // Facing the cabinet (east), the view turned down to the feet.
    if (_phase == 1) {
        if (!TurnTo(90.0F, LookDownPitch, 1.5F)) {
            return Status::Running;
        }
        _phase = 2;
        _timers["body"] = Now();
    }
    if (_phase == 2) {
        // A moment for the frame to show the turned view before it is kept.
        if (Now() - _timers["body"] < 1.0) {
            return Status::Running;
        }
        Shoot(compare ? "outfit-after" : "outfit-before");
        _phase = 3;
        return Status::Running;
    }
    if (!_pendingShots.empty()) {
        return Status::Running;
    }
    if (!compare) {
        _bodyBefore = _backend.CapturedFrame();
        _outfit.clear();
        Say("kept the look at the own body");
        return Status::Done;
    }
    const double share = ChangedLowerMiddle(_bodyBefore, _backend.CapturedFrame());
    Say("the body's frame changed in " + std::to_string(static_cast<int>(share * 100.0)) + " % of its lower middle");
    if (share < ChangedShare) {
        Say("the outfit does not show on the body");
        return Status::Failed;
    }
    _activities += "outfit " + _outfit + " seen; ";
    return Status::Done;
}

GameInputPilot::Status GameInputPilot::OpenTheWardrobe() {
    auto& scene = _store.Scene();
    auto* root = scene.Wardrobe.Root;
    auto* target = root != nullptr ? root->GetComponent<Features::Interaction::InteractionTarget>() : nullptr;
    if (target == nullptr || scene.UiRoot == nullptr) {
        Say("the store has no wardrobe to open");
        return Status::Failed;
    }
    WardrobePanelScreen* screen = nullptr;
    if (scene.UiRoot->TryGet(screen) && screen->IsOpen()) {
        Say("the wardrobe panel is open: " + screen->Panel()->Shown().Collection);
        _activities += "wardrobe open; ";
        Shoot("wardrobe-open");
        return Status::Done;
    }
    const Vec3 point = target->Anchor().Position();
    if (_phase <= 1) {
        if (!_stand) {
            _stand = OnFloor(root->GetTransform().Position() + WardrobeStandOffset);
        }
        if (!Reach(*_stand, point, target)) {
            return Status::Running;
        }
        _phase = 2;
    }
    AimAt(point);
    if (Every("press", 1.5)) {
        Say("presses E at the wardrobe");
        _input.Tap(Engine::Key::E);
    }
    return Status::Running;
}

// An owned outfit the player does not wear: its card clicked, then 穿上, until the replicated look wears it.
GameInputPilot::Status GameInputPilot::EquipAnOutfit() {
    WardrobePanelScreen* screen = nullptr;
    auto& wardrobe = _store.Device()->Store()->Wardrobe();
    if (!_store.Scene().UiRoot->TryGet(screen) || !screen->IsOpen() || screen->Panel() == nullptr) {
        Say("the wardrobe panel closed");
        return Status::Failed;
    }
    auto* panel = screen->Panel();
    const auto state = wardrobe.DisplayState();
    if (_outfit.empty()) {
        // The claw's prize first, when the plan won one.
        for (const auto& item : state.Items) {
            if (!_clawPrize.empty() && item.Id == _clawPrize && item.Owned && item.Id != state.OutfitId) {
                _outfit = item.Id;
            }
        }
        for (const auto& item : state.Items) {
            if (!_outfit.empty()) {
                break;
            }
            const auto* entry = wardrobe.Rules()->Find(item.Id);
            if (item.Owned && !item.Hidden && item.Id != state.OutfitId && entry != nullptr &&
                entry->Category != Features::Personal::Shared::WardrobeRules::Headwear) {
                _outfit = item.Id;
                break;
            }
        }
        if (_outfit.empty()) {
            // Nothing to put on before a prize was won: the panel was seen, the body stays as it is.
            Say("owns no outfit besides " + state.OutfitId + ", nothing to put on");
            _activities += "no outfit to put on; ";
            return Status::Done;
        }
        Say("puts on " + _outfit);
    }
    if (state.OutfitId == _outfit) {
        Say("wears " + _outfit);
        _activities += "outfit " + _outfit + " equipped; ";
        Shoot("outfit-equipped");
        return Status::Done;
    }
    if (panel->Selected() != _outfit) {
        const auto& cards = panel->Parts().Cards;
        const auto& catalog = panel->Model().Catalog();
        for (std::size_t index = 0; index < cards.size() && index < catalog.size(); ++index) {
            if (catalog[index].Id == _outfit) {
                ClickWhenFree(cards[index].Button);
            }
        }
        return Status::Running;
    }
    if (!wardrobe.RequestInFlight()) {
        ClickWhenFree(panel->Parts().Action);
    }
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::CloseTheWardrobe() {
    WardrobePanelScreen* screen = nullptr;
    const bool open = _store.Scene().UiRoot->TryGet(screen) && screen->IsOpen();
    if (!open && _store.Pointer()->Captured()) {
        return Status::Done;
    }
    if (open && Every("close", 1.0)) {
        _input.Tap(Engine::Key::Escape);
    }
    return Status::Running;
}

}  // namespace Quorvane::Pellowick::Apps::Game
