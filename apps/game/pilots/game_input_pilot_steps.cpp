// The input pilot's preparation: the box, the lanes, the bin, the pricing gun and its panel, the door panel.

#include <algorithm>

#include "engine/core/transform.hpp"
#include "engine/desktop/imgui_layer.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/text_label.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "pilots/game_input_pilot.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec3;
using Features::Interaction::InteractionTarget;
using Features::StoreDay::Shared::StoreDayPhase;

// The trailing separator belongs to the match. PickUpBox tests this prefix twice: on the
// interaction's own prompt while aiming, and on the label drawn on screen.
constexpr std::string_view PickUpPrompt = "按E拾取 · ";

// A null object gives a null target, so callers can pass on a lookup that found nothing.
const InteractionTarget* TargetOf(const Engine::SceneObject* object) {
    return object != nullptr ? object->GetComponent<InteractionTarget>() : nullptr;
}

}  // namespace

// The order matters: Ready fills _boxId, and PickUpBox looks the box up by that id. Passing false
// stops at the prompt and leaves the box on the floor.
std::vector<GameInputPilot::Step> GameInputPilot::BoxPromptSteps() {
    return {{"ready", 60.0, [this] { return Ready(); }}, {"box-prompt", 40.0, [this] { return PickUpBox(false); }}};
}

// Each step starts from what the one before left behind. StockLane fails at once unless the box is
// in hand, and the gun is taken with the hand that BinTheBox emptied. The second stocking may also
// end on a full lane, so the box can reach the bin with units still in it.
std::vector<GameInputPilot::Step> GameInputPilot::StockAndPriceSteps() {
    return {{"pick-up-box", 40.0, [this] { return PickUpBox(true); }},
            {"stock-three-units", 30.0, [this] { return StockLane(ChosenLane, false); }},
            {"empty-the-box", 30.0, [this] { return StockLane(ProductLane, true); }},
            {"bin-the-box", 30.0, [this] { return BinTheBox(); }},
            {"take-the-gun", 30.0, [this] { return TakeTheGun(); }},
            {"set-the-price", 40.0, [this] { return SetThePrice({Shelf, ChosenLane, Product, PriceText, PriceCents}); }}};
}

// Ready has to come before the stocking steps, because they do not look for a box themselves and
// rely on the _boxId it stored.
std::vector<GameInputPilot::Step> GameInputPilot::StoreDaySteps() {
    std::vector<Step> steps{{"ready", 60.0, [this] { return Ready(); }}};
    const auto stocking = StockAndPriceSteps();
    steps.insert(steps.end(), stocking.begin(), stocking.end());
    steps.insert(steps.end(), {{"open-the-day", 30.0, [this] { return OpenTheDay(); }},
                               {"take-the-counter", 30.0, [this] { return TakeTheCounter(); }},
                               {"serve", 200.0, [this] { return Serve(); }},
                               {"next-day", 40.0, [this] { return NextDay(); }}});
    return steps;
}

// Shelf and lane must both match. A result of -1 means the replica has no such lane, which keeps
// it apart from 0, a lane that is known and empty.
std::int32_t GameInputPilot::LaneQuantity(const char* lane, const char* shelfId) const {
    const auto world = _store.Device()->Inventory()->Replica()->Capture();
    for (const auto& shelf : world.Shelves) {
        for (const auto& each : shelf.Lanes) {
            if (shelf.ShelfEntityId == shelfId && each.LaneId == lane) {
                return each.Quantity;
            }
        }
    }
    return -1;
}

// Uses the same lookup and the same -1 as LaneQuantity. StockLane therefore accepts a capacity as
// a limit only when it is above 0.
std::int32_t GameInputPilot::LaneCapacity(const char* lane, const char* shelfId) const {
    const auto world = _store.Device()->Inventory()->Replica()->Capture();
    for (const auto& shelf : world.Shelves) {
        for (const auto& each : shelf.Lanes) {
            if (shelf.ShelfEntityId == shelfId && each.LaneId == lane) {
                return each.Capacity;
            }
        }
    }
    return -1;
}

// Decides in a single call: the first matching box is stored in _boxId, or the step fails. Ready,
// by contrast, keeps waiting for a box to appear.
GameInputPilot::Status GameInputPilot::FindTheBox(const char* product) {
    const auto* device = _store.Device();
    for (const auto& box : device->Inventory()->Replica()->Capture().Boxes) {
        // The replica alone is not enough. The box must also have a target in the scene, since
        // PickUpBox aims at that object and not at the replica's entry.
        if (box.ProductId == product && box.RemainingQuantity > 0 && box.HeldByPlayerId.empty() &&
            _store.Interaction()->FindTarget(box.BoxEntityId) != nullptr) {
            _boxId = box.BoxEntityId;
            Say("takes the box " + _boxId + " (" + std::to_string(box.RemainingQuantity) + " units)");
            return Status::Done;
        }
    }
    Say(std::string("no box of ") + product + " to take");
    return Status::Failed;
}

// An empty string stands for empty hands; BinTheBox and TakeTheGun both depend on that.
std::string GameInputPilot::Held() const {
    return _store.Device()->Inventory()->Replica()->GetCarry(_store.PlayerId()).HeldEntityId;
}

// No value means the box is gone from the replica, while 0 means it exists but is empty. BinTheBox
// waits for the first and StockLane for the second, so the two must not be merged.
std::optional<std::int32_t> GameInputPilot::BoxUnits(const std::string& boxId) const {
    const auto world = _store.Device()->Inventory()->Replica()->Capture();
    for (const auto& box : world.Boxes) {
        if (box.BoxEntityId == boxId) {
            return box.RemainingQuantity;
        }
    }
    return std::nullopt;
}

// -1 stands for a product without a price in the replica, so it cannot be mistaken for a price of
// 0 cents.
std::int32_t GameInputPilot::JuicePrice() const {
    const auto price = _store.Device()->Economy()->Replica()->TryGetProductPrice(Product);
    return price ? price->UnitPriceCents : -1;
}

// The local player stands in the store with the mouse captured, the box on the floor, the day in preparation.
GameInputPilot::Status GameInputPilot::Ready() {
    auto* players = _store.Players();
    auto* interaction = _store.Interaction();
    const auto* device = _store.Device();
    // The order of the tests matters, as each pointer is checked before it is used. Anything not
    // there yet gives Running rather than Failed, so a slow start is waited out within the step's
    // time.
    if (players == nullptr || players->LocalPlayer() == nullptr || interaction == nullptr ||
        interaction->Runtime() == nullptr || _store.Pointer() == nullptr || !_store.Pointer()->Captured() ||
        device == nullptr || device->Store() == nullptr) {
        return Status::Running;
    }
    const auto day = device->Store()->Replica()->Capture();
    if (day.Phase != StoreDayPhase::Preparation) {
        return Status::Running;
    }
    // There is no break, so with several matching boxes the last one in the snapshot is kept.
    for (const auto& box : device->Inventory()->Replica()->Capture().Boxes) {
        if (box.ProductId == Product && box.RemainingQuantity > 0 && box.HeldByPlayerId.empty() &&
            interaction->FindTarget(box.BoxEntityId) != nullptr) {
            _boxId = box.BoxEntityId;
        }
    }
    // The room's first snapshot mirrored (the shelves known), then a second to settle.
    if (_boxId.empty() || device->Inventory()->Replica()->Capture().Shelves.empty()) {
        return Status::Running;
    }
    // try_emplace stores the time only on the first call that gets this far; later calls get that
    // stored time back. If it is first reached at 12.0, the step keeps running until 13.0.
    if (const auto since = _timers.try_emplace("settle", Now()).first->second; Now() - since < 1.0) {
        return Status::Running;
    }
    Shoot("ready");
    return Status::Done;
}

// Works in two stages: up to _phase 1 it walks and aims until the pick-up prompt shows, and from 2
// on it either checks the drawn prompt or presses E. It has to be entered with _phase at 0 or 1,
// or the approach is skipped.
GameInputPilot::Status GameInputPilot::PickUpBox(bool andTake) {
    auto* interaction = _store.Interaction();
    auto* object = interaction->FindTarget(_boxId);
    // A box without a target may already have been picked up, so the hand decides: holding it is
    // success, anything else is waited out.
    if (object == nullptr) {
        return Held() == _boxId ? Status::Done : Status::Running;
    }
    const Vec3 box = object->GetTransform().Position();
    if (_phase <= 1) {
        // The standing place is chosen once and kept, so Reach gets the same goal on each call
        // while the player moves.
        if (!_stand) {
            _stand = StandBy(box);
        }
        if (!Reach(*_stand, box, TargetOf(object)) || !interaction->Prompt().Primary.starts_with(PickUpPrompt)) {
            return Status::Running;
        }
        Say("aimed at " + _boxId + ": \"" + interaction->Prompt().Primary + "\"");
        Shoot("box-prompt");
        _phase = 2;
        return Status::Running;
    }
    AimAt(box);
    if (!andTake) {
        // Holds the verdict back until the requested shots are done, so the step does not end with
        // the picture of the prompt still pending.
        if (!_pendingShots.empty()) {
            return Status::Running;
        }
        // The prompt as drawn: on the screen's prompt line, every glyph in the font.
        for (auto* label : _store.Scene().UiCanvas->GetComponentsInChildren<Engine::TextLabel>(false)) {
            if (label->Object().Name() == "InteractionPrompt" && label->Text().starts_with(PickUpPrompt) &&
                _backend.Ui().MissingGlyphs(label->Text()).empty()) {
                Say("prompt drawn: \"" + label->Text() + "\"");
                return Status::Done;
            }
        }
        Say("no prompt line with baked glyphs");
        return Status::Failed;
    }
    // Tested before the tap, so no further E is sent once the replica shows the box in hand.
    if (Held() == _boxId) {
        return Status::Done;
    }
    if (Every("press", 1.0)) {
        _input.Tap(Engine::Key::E);
    }
    return Status::Running;
}

// Has two ways to stock. With untilEmpty it holds E until the box is empty or the lane is full;
// otherwise it taps E once for each unit until StockedUnits have been added. Both read their
// progress from the replica, not from the keys sent.
GameInputPilot::Status GameInputPilot::StockLane(const char* laneId, bool untilEmpty, const char* shelf) {
    auto* interaction = _store.Interaction();
    auto* lane = interaction->FindLane(shelf, laneId);
    if (lane == nullptr || Held() != _boxId) {
        Say(lane == nullptr ? "no lane " + std::string(laneId) : "the box is not in hand");
        return Status::Failed;
    }
    const Vec3 point = lane->GetTransform().Position() + Vec3(0.0F, 0.3F, 0.0F);
    if (_phase <= 1) {
        if (!Reach(OnFloor(lane->CustomerStandingPosition()), point, TargetOf(&lane->Object()))) {
            return Status::Running;
        }
        // The baseline is read once, on arrival, so units already on the lane do not count. With 2
        // there and StockedUnits at 3, the step would end at 5.
        _startQuantity = LaneQuantity(laneId, shelf);
        _lastQuantity = _startQuantity;
        _phase = 2;
    }
    AimAt(point);
    const std::int32_t quantity = LaneQuantity(laneId, shelf);
    if (untilEmpty) {
        const auto left = BoxUnits(_boxId);
        const std::int32_t capacity = LaneCapacity(laneId, shelf);
        // The test for a capacity above 0 keeps an unknown lane from looking full: quantity and
        // capacity would both be -1, and -1 >= -1 holds. A box missing from the replica does not
        // count as empty either.
        if ((left && *left == 0) || (capacity > 0 && quantity >= capacity)) {
            // E must be let go before the step ends, or it would still be down when the next step
            // begins.
            _input.Hold(Engine::Key::E, false);
            const bool empty = left && *left == 0;
            Say(std::string(laneId) + " holds " + std::to_string(quantity) +
                (empty ? ", the box is empty" : ", full; the box keeps " + std::to_string(left.value_or(0))));
            Shoot("box-emptied");
            return Status::Done;
        }
        // Held E stocks unit after unit until the interaction breaks the repeat off (the aim slipped off the lane
        // for a frame, the lane refused a unit for a moment, the stocking interval changed); held on, E never starts
        // it again and the step ran out of time. A player lets go and presses again: so does the pilot once the box
        // has given nothing for a while.
        constexpr double StalledSeconds = 2.5;
        // In this mode _lastQuantity holds the units left in the box, not the lane's quantity. A
        // change from 9 to 8 restarts the clock; staying at 8 for 2.5 seconds counts as stalled.
        const std::int32_t units = left.value_or(-1);
        if (units != _lastQuantity || !_timers.contains("stocked")) {
            _lastQuantity = units;
            _timers["stocked"] = Now();
        } else if (Now() - _timers["stocked"] >= StalledSeconds) {
            Say("the stocking stopped with " + std::to_string(units) + " left in the box (the prompt: \"" +
                interaction->Prompt().Primary + "\"): E pressed again");
            _timers["stocked"] = Now();
            // Returning here leaves E up until the next call, which holds it down again. Releasing
            // and holding in the same call would leave no gap between the two. The restarted clock
            // gives the new press its full 2.5 seconds.
            _input.Hold(Engine::Key::E, false);
            return Status::Running;
        }
        _input.Hold(Engine::Key::E, true);
        return Status::Running;
    }
    if (quantity == _startQuantity + StockedUnits) {
        Say(std::string(laneId) + " holds " + std::to_string(quantity));
        Shoot("three-units-stocked");
        return Status::Done;
    }
    // Too many units is final, because this step has no way to take one back.
    if (quantity > _startQuantity + StockedUnits) {
        Say(std::string(laneId) + " took more than " + std::to_string(StockedUnits) + " units");
        return Status::Failed;
    }
    // One press a unit: the next once the replica shows the last (or after a second without it).
    const bool shown = quantity != _lastQuantity;
    // A visible change skips Every, so the press time is written by hand below. If the quantity
    // changes at 10.2, E is tapped at once, and the one-second fallback counts from there. The
    // first tap after arrival comes from Every, as nothing has changed yet.
    if (shown || Every("press", 1.0)) {
        _lastQuantity = quantity;
        _timers["press"] = Now();
        _input.Tap(Engine::Key::E);
    }
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::BinTheBox() {
    auto* bin = _store.Scene().TrashBin;
    if (bin == nullptr) {
        Say("no bin in the store");
        return Status::Failed;
    }
    // The aim goes 0.6 above the bin's origin, while the standing place below is worked out from
    // the origin itself.
    const Vec3 point = bin->GetTransform().Position() + Vec3(0.0F, 0.6F, 0.0F);
    if (_phase <= 1) {
        if (!_stand) {
            _stand = StandBy(bin->GetTransform().Position());
        }
        if (!Reach(*_stand, point, TargetOf(&bin->Object()))) {
            return Status::Running;
        }
        _phase = 2;
    }
    AimAt(point);
    // An empty hand alone could also mean the box was put down somewhere. Only its absence from
    // the replica as well proves that it was binned.
    if (Held().empty() && !BoxUnits(_boxId)) {
        Shoot("box-binned");
        return Status::Done;
    }
    // Once the hand is empty no more E is sent; the step just waits for the box to leave the
    // replica.
    if (!Held().empty() && Every("press", 1.0)) {
        _input.Tap(Engine::Key::E);
    }
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::TakeTheGun() {
    auto* interaction = _store.Interaction();
    // The search repeats on each call until a gun is listed, then the id is kept. It has to be
    // kept, because the code goes on to compare it with what is held.
    if (_gunId.empty()) {
        for (const auto& tool : _store.Device()->Inventory()->Replica()->Capture().WorldCarryables) {
            if (tool.ContentId == Features::Inventory::Shared::InventoryWireContract::PricingGunContentId) {
                _gunId = tool.EntityId;
            }
        }
    }
    // The second test matters while no gun is known: empty hands and an unset id are both empty
    // strings and would compare equal, ending the step without a gun.
    if (Held() == _gunId && !_gunId.empty()) {
        return Status::Done;
    }
    auto* gun = interaction->FindTarget(_gunId);
    if (gun == nullptr) {
        return Status::Running;
    }
    const Vec3 point = gun->GetTransform().Position();
    if (_phase <= 1) {
        if (!_stand) {
            _stand = StandBy(point, 0.9F);
        }
        if (!Reach(*_stand, point, TargetOf(gun))) {
            return Status::Running;
        }
        _phase = 2;
    }
    AimAt(point);
    if (Every("press", 1.0)) {
        _input.Tap(Engine::Key::E);
    }
    return Status::Running;
}

// E on the lane with the gun opens the panel; a click in its price field, the old price erased, the new one typed
// and entered, then a click on its confirm button (a price confirmed unchanged puts the product on sale).
GameInputPilot::Status GameInputPilot::SetThePrice(const LanePrice& wanted) {
    auto* interaction = _store.Interaction();
    auto* lane = interaction->FindLane(wanted.Shelf, wanted.Lane);
    if (lane == nullptr) {
        return Status::Failed;
    }
    const Vec3 point = lane->GetTransform().Position() + Vec3(0.0F, 0.3F, 0.0F);
    // _phase carries the whole sequence: up to 1 walk to the lane, 2 open the panel, 3 focus the
    // field, 4 erase, 5 type and enter, 6 confirm. Each stage moves on when its effect is seen,
    // not when the input is sent.
    if (_phase <= 1) {
        if (!Reach(OnFloor(lane->CustomerStandingPosition()), point, TargetOf(&lane->Object()))) {
            return Status::Running;
        }
        _phase = 2;
    }
    auto* panel = _store.Pricing() != nullptr ? _store.Pricing()->OpenPanel() : nullptr;
    if (_phase == 2) {
        AimAt(point);
        if (panel != nullptr) {
            _phase = 3;
        } else if (Every("press", 1.5)) {
            _input.Tap(Engine::Key::E);
        }
        return Status::Running;
    }
    if (panel == nullptr) {
        // Confirmed: the panel closes at once, the price follows when the host's commit is mirrored.
        if (_phase < 6) {
            Say("the pricing panel closed before the price was confirmed");
            return Status::Failed;
        }
        const auto price = _store.Device()->Economy()->Replica()->TryGetProductPrice(wanted.Product);
        // The amount alone proves nothing when the wanted price equals the old one, so a revision
        // above 0 is required too.
        if (price && price->Revision > 0 && price->UnitPriceCents == wanted.Cents) {
            Shoot("price-set");
            return Status::Done;
        }
        return Status::Running;
    }
    auto* field = panel->Current().PriceInput;
    auto* confirm = panel->Current().Confirm;
    if (field == nullptr || confirm == nullptr || _store.Pointer()->Captured()) {
        return Status::Running;  // the mouse is freed for the panel a frame after it opens
    }
    switch (_phase) {
        case 3:
            if (field->IsFocused()) {
                _phase = 4;
            } else if (Every("click", 0.5)) {
                if (const auto at = _input.ScreenPointOf(*field, nullptr)) {
                    _input.Click(*at);
                }
            }
            break;
        case 4:
            // The phase changes together with the typing, so the text is typed only once. Until
            // the field is empty, one Backspace goes out every 0.08 seconds.
            if (field->Text().empty()) {
                _input.Type(wanted.Text);
                _phase = 5;
            } else if (Every("erase", 0.08)) {
                _input.Tap(Engine::Key::Backspace);
            }
            break;
        case 5:
            // Enter waits until the field shows the whole text; sent earlier, it could enter a
            // partly typed price.
            if (field->Text() == wanted.Text && Every("enter", 0.5)) {
                _input.Tap(Engine::Key::Enter);
            }
            // Both signs are needed before confirming: the panel has taken over the wanted amount,
            // and the field has given up the focus.
            if (panel->PendingPriceCents() == wanted.Cents && !field->IsFocused()) {
                Shoot("pricing-panel");
                _phase = 6;
            }
            break;
        default:
            // This is phase 6. The click repeats each second until the panel is gone, which the
            // closed-panel branch above then handles.
            if (Every("confirm", 1.0)) {
                if (const auto at = _input.ScreenPointOf(*confirm, nullptr)) {
                    _input.Click(*at);
                }
            }
            break;
    }
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::OpenTheDay() {
    auto& scene = _store.Scene();
    auto* button = scene.DoorPanelObject != nullptr ? scene.DoorPanelObject->FindChild("OpenButton") : nullptr;
    if (button == nullptr) {
        Say("no door panel");
        return Status::Failed;
    }
    // Checked before the walk, so a day that is already open ends the step without a press. After
    // a press, the same check sees the result.
    if (_store.Device()->Store()->Replica()->Capture().Phase == StoreDayPhase::Open) {
        Shoot("day-open");
        return Status::Done;
    }
    const Vec3 point = button->GetTransform().Position();
    if (_phase <= 1) {
        if (!Reach(OnFloor(Session::StoreRoom::PlacesOf(scene).DoorPanel), point, TargetOf(button))) {
            return Status::Running;
        }
        _phase = 2;
    }
    AimAt(point);
    if (Every("press", 1.5)) {
        _input.Tap(Engine::Key::E);
    }
    return Status::Running;
}

}  // namespace Quorvane::Pellowick::Apps::Game
