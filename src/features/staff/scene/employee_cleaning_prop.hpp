#pragma once

// The cleaner's broom: at rest at its template pose, and while working a sweep that moves it 0.22 m along its
// local X and back every 0.3 s (in-out sine), looping for as long as it works and killed with the broom.

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/tween.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

class EmployeeCleaningProp final : public Engine::Component {
public:
    static constexpr float SweepMetres = 0.22f;
    static constexpr double SweepSeconds = 0.3;

    // Template data: the rest pose.
    void SetRest(Engine::Vec3 localPosition, Engine::Vec3 localEuler) noexcept;

    void Initialize() { Restore(); }
    void Restore();
    void SetWorking(bool working);
    void Stop();
    bool Working() const noexcept { return _sweep.IsActive(); }

protected:
    void OnDisable() override { Stop(); }
    void OnDestroy() override { _sweep.Kill(); }

private:
    Engine::Vec3 _restPosition{0.0f};
    Engine::Vec3 _restEuler{0.0f};
    Engine::Tween _sweep;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
