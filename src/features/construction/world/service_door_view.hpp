#pragma once

// A hinged door of the store shell that swings open when a player or employee approaches with nothing in
// between, and closes a short delay after the last one left. The store-day runtime presents every door each
// presented frame with the positions of everyone presented; the swing advances with those frames. Disabling or
// destroying the door resets it closed.

#include <span>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Construction::World {

class ServiceDoorView final : public Engine::Component {
public:
    static constexpr float ApproachSpeedBudget = 12.0F;  // m/s
    static constexpr float ActorClearance = 0.35F;       // m

    // Settings. Without a hinge the door does nothing.
    void SetHinge(Engine::Transform* hinge) { _hinge = hinge ? &hinge->Object() : nullptr; }
    Engine::Transform* Hinge() const;
    void SetClosedEulerAngles(Engine::Vec3 degrees) noexcept { _closedEulerAngles = degrees; }
    void SetOpenAngle(float degrees) noexcept { _openAngle = degrees; }
    // Half extents of the approach box in the door's frame; y is the height above the door's origin.
    void SetProximityHalfSize(Engine::Vec3 halfSize) noexcept { _proximityHalfSize = halfSize; }
    void SetDuration(float seconds) noexcept { _duration = seconds; }
    void SetCloseDelay(float seconds) noexcept { _closeDelay = seconds; }

    bool IsOpen() const noexcept { return _isOpen; }
    float Angle() const noexcept { return _angle; }

    // Opens for the first eligible position (inside the approach box, larger by 0.2 m while open, and in sight of
    // the door on the first physics layer), closes once nobody was eligible for the close delay.
    void Present(std::span<const Engine::Vec3> eligiblePositions, double deltaTime);
    // Closed at once: angle 0, no swing, no time without actors.
    void ResetPresentation();

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool IsEligible(Engine::Vec3 position, float reach) const;
    void SwingTo(bool open);
    void AdvanceSwing(double deltaTime);
    void ApplyAngle(float angle);

    Engine::ObjectRef<Engine::SceneObject> _hinge;
    Engine::Vec3 _closedEulerAngles{0.0F};
    float _openAngle = 90.0F;
    Engine::Vec3 _proximityHalfSize{1.1F, 2.5F, 1.8F};
    float _duration = 0.32F;
    float _closeDelay = 0.65F;

    bool _isOpen = false;
    float _angle = 0.0F;
    double _emptySeconds = 0.0;
    bool _swinging = false;
    float _swingFrom = 0.0F;
    float _swingTo = 0.0F;
    double _swingSeconds = 0.0;
    double _swingElapsed = 0.0;
};

}  // namespace Quorvane::Pellowick::Construction::World
