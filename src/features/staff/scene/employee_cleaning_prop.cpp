/*
 * Sweeps the broom with an endless tween on its local X and returns it to the stored rest pose
 * when work stops. SetRest comes before Restore and SetWorking, which both read that pose.
 */
#include "features/staff/scene/employee_cleaning_prop.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

void EmployeeCleaningProp::SetRest(Engine::Vec3 localPosition, Engine::Vec3 localEuler) noexcept {
    _restPosition = localPosition;
    _restEuler = localEuler;
}

void EmployeeCleaningProp::Restore() {
    GetTransform().SetLocalPositionAndRotation(_restPosition, Engine::Euler(_restEuler));
}

void EmployeeCleaningProp::SetWorking(bool working) {
    if (!working) {
        Stop();
        return;
    }
    // The presenter calls this on each tick, so a running sweep must be left alone; starting anew
    // would keep the broom near its first position.
    if (_sweep.IsActive()) {
        return;
    }
    auto& transform = GetTransform();
    _sweep = GetEngine()
                 .Tweens()
                 .To([&transform] { return transform.LocalPosition().x; },
                     [&transform](float x) {
                         auto p = transform.LocalPosition();
                         p.x = x;
                         transform.SetLocalPosition(p);
                     },
                     _restPosition.x - SweepMetres, SweepSeconds)
                 .SetEase(Engine::Ease::InOutSine)
                 .SetLoops(-1, Engine::LoopType::Yoyo)
                 .SetLink(Object());
}

void EmployeeCleaningProp::Stop() {
    // Killed before the reset, so the tween cannot write its X over the rest pose.
    _sweep.Kill();
    Restore();
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
