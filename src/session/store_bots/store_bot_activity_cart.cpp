// The activities player's last steps: the handcart grabbed by its handle, loaded with a loose box and parked on
// open floor, and a wait for the drone to fly a box.

#include "session/store_bots/store_bot_activities.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/handcart/handcart_wiring.hpp"
#include "session/store_scene/store_scene_handcart.hpp"

namespace Quorvane::Pellowick::Session::StoreBots::Activities {
namespace {

// A box counts by the prefix of its slot id in the inventory replica, so a load shows here once
// that replica has it, whoever put the box there.
std::int32_t BoxesOnCart(const Play& p) {
    std::int32_t count = 0;
    for (const auto& box : p.Device.Inventory()->Replica()->Capture().Boxes) {
        count += box.BoxStorageSlotId.starts_with(CartSlotPrefix) ? 1 : 0;
    }
    return count;
}

}  // namespace

// Run.Stage picks the part of the job this tick works on: 0 grabs, 1 loads, 2 parks, and 3 (the
// default) waits for the parking to take effect.
Progress PushCart(Play& p) {
    auto* cart = p.Interaction.Scene().Handcart;
    auto* tree = p.Store().BusinessGrowth();
    auto& handcart = p.Store().Handcart();
    if (cart == nullptr || tree == nullptr) {
        return Progress::Skipped;
    }
    if (!cart->Shown()) {
        return Progress::Working;
    }
    using Cart = Features::BusinessGrowth::Shared::PlayerCartState;
    const Vec3 home{static_cast<float>(Cart::HomeXcm) / 100.0f, 0.0f, static_cast<float>(Cart::HomeZcm) / 100.0f};
    switch (p.Run.Stage) {
        case 0: {  // grab it by its handle
            if (handcart.LocalPushingCart()) {
                // Marked at the moment of the grab, so boxes already on the cart are not taken for
                // the one loaded next.
                p.Run.Mark = BoxesOnCart(p);
                // Parked again at whichever of two open spots in front of its home it is further from.
                const Vec3 at = cart->GetTransform().Position();
                const Vec3 spots[2] = {home + Vec3(0.0f, 0.0f, -0.8f), home + Vec3(2.75f, 0.0f, -0.8f)};
                // A cart standing on spots[0] is 0 m from it and 2.75 m from the other, so '1' is
                // kept and the cart really moves. Subject holds the choice because the cart's
                // position changes while it is pushed.
                const bool first = glm::length(Flat(at - spots[0])) > glm::length(Flat(at - spots[1]));
                p.Run.Subject.assign(1, first ? '0' : '1');
                p.Say("pushing the handcart");
                p.NextStage();
                break;
            }
            if (!p.HandsEmpty()) {
                return Progress::Skipped;
            }
            const auto& transform = cart->GetTransform();
            const Vec3 at = transform.Position();
            // Both offsets turn with the cart, so the stand and the handle are found whichever way
            // it was parked. The conditions run in order: no aiming before the walk has settled,
            // no key before the cart itself is under the aim.
            if (p.WalkTo(p.OnFloor(at + transform.TransformDirection(Vec3(0.0f, 0.0f, -0.8f)))) &&
                p.Aimed(at + transform.TransformDirection(Vec3(0.0f, 0.885f, 0.256f)), TargetOf(&cart->Object()))) {
                p.Press(Engine::Key::E);
            }
            break;
        }
        case 1: {  // a loose box onto it
            if (BoxesOnCart(p) > p.Run.Mark) {
                p.Say("loaded a box onto the handcart");
                p.NextStage();
                break;
            }
            // Shorter than the step's 60 s so that time is left to park: a grab that took 10 s
            // gives up loading at 40 s and leaves 20 s.
            if (p.StageSeconds() > 30.0) {
                p.Say("no loose box to load");
                p.NextStage();
                break;
            }
            std::string boxId;
            Vec3 at{0.0f};
            float best = -1.0f;
            for (const auto& box : p.Device.Inventory()->Replica()->Capture().Boxes) {
                if (!box.HeldByPlayerId.empty() || !box.HeldByEmployeeId.empty() || !box.HeldByDroneId.empty() ||
                    box.IsInBoxStorage() || p.Interaction.FindTarget(box.BoxEntityId) == nullptr) {
                    continue;
                }
                const auto position = box.Position();
                const Vec3 point{position.X, position.Y, position.Z};
                const float distance = glm::length(Flat(point - p.Run.Walker));
                // A negative best means none found yet. The choice is made anew each tick, so a
                // box somebody picks up is dropped for the next nearest.
                if (best < 0.0f || distance < best) {
                    best = distance;
                    boxId = box.BoxEntityId;
                    at = point;
                }
            }
            if (!boxId.empty() && p.WalkTo(p.StandBy(at, 1.0f)) &&
                p.Aimed(at, TargetOf(p.Interaction.FindTarget(boxId)))) {
                p.Press(Engine::Key::E);
            }
            break;
        }
        case 2: {  // parked on open floor
            // The same two offsets as in stage 0; they must change together.
            const Vec3 spot = home + (p.Run.Subject == "0" ? Vec3(0.0f, 0.0f, -0.8f) : Vec3(2.75f, 0.0f, -0.8f));
            if (p.WalkTo(p.OnFloor(spot)) && !handcart.RequestPending() && p.Press(Engine::Key::Q)) {
                p.NextStage();
            }
            break;
        }
        default:
            if (!handcart.LocalPushingCart() && !handcart.RequestPending()) {
                p.Say("parked the handcart");
                return Progress::Done;
            }
            if (p.StageSeconds() > 3.0) {
                // Stage 2 calls NextStage after its next Q, which restarts this 3 s wait.
                p.Run.Stage = 2;  // the park did not land: again
            }
            break;
    }
    return Progress::Working;
}

// WatchActivities fills Carried with box ids, and CarriedBefore is its size when the day began.
// With 2 before and 3 now the step is done at once, even if the flight came before this step.
Progress AwaitDroneCarry(Play& p) {
    if (p.Run.Carried.size() > p.Run.CarriedBefore) {
        p.Say("the drone carried a box");
        return Progress::Done;
    }
    return Progress::Working;
}

}  // namespace Quorvane::Pellowick::Session::StoreBots::Activities
