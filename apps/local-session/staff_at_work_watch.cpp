/*
 * Watches a running store day and gathers evidence of what the employees did, for one summary
 * line. A frame subscription looks at the device each time the presentation slot runs, compares
 * employees with the service doors, and then reads the employees, curbside, onboarding and phone
 * state. Most findings are highest values or flags that stay set, so something seen in a single
 * frame still reaches the report. Door passes and picker deliveries are counted from the change
 * between one frame and the next.
 */
#include "staff_at_work_watch.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/frame_loop.hpp"
#include "features/construction/world/service_door_view.hpp"
#include "features/progression/guidance/client/store_onboarding_replica.hpp"
#include "features/progression/guidance/shared/boss_phone_records.hpp"
#include "features/staff/shared/employee_records.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"
#include "session/store_day/wiring/curbside/curbside_wiring.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

using Features::Employees::Shared::EmployeeRole;

// The shell is looked up once, so it must already be in the active scene; without it no door
// passes are counted. The device is captured by reference and has to outlive the subscription.
void StaffAtWorkWatch::Watch(Engine::EngineInstance& engine, const Session::StoreRoom::StoreRoomDevice& device) {
    _shell = Engine::ObjectRef(engine.Scenes().ActiveScene().FindLastComponent<Construction::World::StoreRoomShell>());
    _frames = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation,
                                       [this, &device] { Look(device); });
}

void StaffAtWorkWatch::LookAtDoors(const Session::StoreRoom::StoreRoomDevice& device) {
    // Near a door: within its width and 1.5 m of its wall; a pass is a change of side while the door is open.
    constexpr float Width = 1.0f;
    constexpr float Reach = 1.5f;
    auto* shell = _shell.Get();
    auto* employees = device.Store()->Employees().Authority();
    if (shell == nullptr || employees == nullptr) {
        return;
    }
    const auto& doors = shell->ServiceDoors();
    for (std::size_t index = 0; index < doors.size(); ++index) {
        const auto* door = doors[index].Get();
        if (door == nullptr) {
            continue;
        }
        for (const auto& e : employees->State().Employees) {
            // In the door's own space x runs along its width and z through it, so one test serves
            // doors facing any way.
            const auto local = door->GetTransform().InverseTransformPoint({e.Position.X, e.Position.Y, e.Position.Z});
            const auto key = std::make_pair(index, e.Id);
            if (std::abs(local.x) > Width || std::abs(local.z) > Reach) {
                // Forgetting the side here means that someone who leaves and comes back on the
                // other side starts afresh and is not counted as having passed through.
                _doorSides.erase(key);
                continue;
            }
            const int side = local.z < 0.0f ? -1 : 1;
            const auto [seen, added] = _doorSides.try_emplace(key, side);
            // With the door open, z going from -0.4 to 0.3 changes the side from -1 to 1 and
            // counts one pass. With it closed the new side is stored without counting. A first
            // sighting only records the side.
            if (!added && seen->second != side) {
                _doorPasses += door->IsOpen() ? 1 : 0;
                seen->second = side;
            }
        }
    }
}

void StaffAtWorkWatch::Look(const Session::StoreRoom::StoreRoomDevice& device) {
    auto* store = device.Store();
    // There may be no store yet; such frames are skipped.
    if (store == nullptr) {
        return;
    }
    LookAtDoors(device);
    if (auto* employees = store->Employees().Authority()) {
        for (const auto& e : employees->Capture().Employees) {
            if (e.Role == EmployeeRole::Restocker) {
                // Two box slots, so the result is 0, 1 or 2.
                const int held = (e.BoxId.empty() ? 0 : 1) + (e.SecondBoxId.empty() ? 0 : 1);
                _mostBoxes = std::max(_mostBoxes, held);
                // The cart only counts when it is used with at least one box on hand.
                _cart = _cart || (e.UsesCart && held > 0);
            } else if (e.Role == EmployeeRole::Cleaner) {
                _cleanerExperience = std::max(_cleanerExperience, e.Experience);
            }
        }
    }
    if (auto* car = store->Curbside().Authority()) {
        const auto order = car->Capture();
        // Keeps the largest number of contributing employees seen, even if a later capture lists
        // fewer.
        _pickerPacked = std::max(_pickerPacked, static_cast<std::int32_t>(order.EmployeeContributions.size()));
        // A car order completed while a picker held its carton is one the picker handed over.
        if (order.DailyCompleted > _completed && _pickerCarried) {
            ++_pickerServed;
        }
        // These two must be updated after the comparison above, which needs the values of the
        // previous frame. If the count goes from 2 to 3 and a picker was carrying one frame
        // earlier, one delivery is added; a count that falls adds nothing.
        _completed = order.DailyCompleted;
        _pickerCarried = !order.EmployeeCarrier.empty();
    }
    if (const auto* onboarding = store->Services().OnboardingView) {
        const auto seen = static_cast<std::int32_t>(onboarding->Capture().Seen);
        // Seen is a set of bits, and the litter event is tested on its own, whatever else has been
        // seen.
        _naturalLitter = _naturalLitter ||
                         (seen & static_cast<std::int32_t>(Features::Tutorial::Shared::StoreIntroEvent::Litter)) != 0;
    }
    if (auto* phone = store->BossPhone().Authority()) {
        const auto state = phone->Capture();
        // A rescue counts once it is eligible, is the active call or waits among the pending ones.
        _rescue = _rescue || state.RescueEligible ||
                  (state.Active && Features::Tutorial::Shared::BossPhoneTopics::Rescue(*state.Active)) ||
                  std::any_of(state.Pending.begin(), state.Pending.end(), [](const auto& call) {
                      return Features::Tutorial::Shared::BossPhoneTopics::Rescue(call);
                  });
    }
}

void StaffAtWorkWatch::Report(const std::string& playerId) const {
    std::printf("[Session] %s staff: picker-served=%d picker-packed=%d restock-boxes=%d cart=%s "
                "cleaner-experience=%d natural-litter=%s rescue=%s door-passes=%d\n",
                playerId.c_str(), static_cast<int>(_pickerServed), static_cast<int>(_pickerPacked),
                static_cast<int>(_mostBoxes), _cart ? "yes" : "no", static_cast<int>(_cleanerExperience),
                _naturalLitter ? "yes" : "no", _rescue ? "yes" : "no", static_cast<int>(_doorPasses));
    std::fflush(stdout);
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
