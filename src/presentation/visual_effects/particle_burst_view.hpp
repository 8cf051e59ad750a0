#pragma once

// Draws the particles of the ParticleSystem on its own object: each child named "Particle <n>" (a small box
// with its own renderer, made by the effect's template) flies out from the object's origin on a direction of
// its own, slows, falls, spins and shrinks to nothing over the system's duration. While the system has no
// particles the children are hidden. The placement follows the system's own time, so a system restarted by the
// effect player starts the burst again from its origin.

#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {
class ParticleSystem;
}

namespace Quorvane::Pellowick::VisualEffects {

struct ParticleBurstShape {
    float Speed = 1.5F;    // metres per second at the start
    float Spread = 1.0F;   // 0: straight up, 1: the upper half sphere, 2: every direction
    float Gravity = 3.0F;  // metres per second squared, downwards
    float Drag = 1.5F;     // per second; slows the flight
    float Size = 0.06F;    // edge of a particle at the start, metres
    float Rise = 0.0F;     // metres per second added upwards (smoke)
};

class ParticleBurstView final : public Engine::Component {
public:
    static constexpr const char* ParticlePrefix = "Particle ";

    void SetShape(const ParticleBurstShape& shape) noexcept { _shape = shape; }
    const ParticleBurstShape& Shape() const noexcept { return _shape; }

    // The particle children's local offset and edge after `seconds` of a burst lasting `duration`; the edge is
    // 0 at its end. Pure: the same index and time always give the same place.
    static Engine::Vec3 Offset(const ParticleBurstShape& shape, int index, int count, float seconds);
    static float Edge(const ParticleBurstShape& shape, float seconds, float duration);

protected:
    void OnCreate() override;

private:
    void Place();

    ParticleBurstShape _shape;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::VisualEffects
