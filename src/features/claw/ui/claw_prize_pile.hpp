#pragma once

// A decorative pile of loose prize bodies in a claw machine's glass box: prizes from the variant templates
// dropped one by one at random free spots (the chute corner stays free), 0.12 s apart, until the list is done or
// the spawn volume stays occupied. The same seed and list give the same spawn attempts. `Tick` runs the fill.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/physics/rigid_body.hpp"

namespace Quorvane::Pellowick::Engine {
class ObjectTemplate;
class SceneObject;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Lottery::Client {

class ClawPrizePile {
public:
    static constexpr int MaximumSamples = 48;
    static constexpr int MaximumFailures = 80;
    static constexpr double Interval = 0.12;

    Engine::SceneObject* View = nullptr;       // the pile's frame
    Engine::SceneObject* PrizeRoot = nullptr;  // parent of the spawned bodies
    // Each makes a prize with a rigid body and at least one collider.
    std::vector<std::shared_ptr<const Engine::ObjectTemplate>> Variants;
    Engine::Vec3 SpawnMinimum{-0.32f, 1.24f, -0.32f};
    Engine::Vec3 SpawnMaximum{0.32f, 1.29f, 0.32f};
    float InstanceScale = 0.75f;
    float ClearanceHalfExtent = 0.061f;
    std::size_t Capacity = 48;
    // Given to every spawned body: its friction and the damping that lets a dropped prize settle and sleep.
    Engine::Physics::RigidBodyMaterial ContactMaterial{0.5f, 0.05f, 0.12f, 0.25f};
    std::function<void(std::string_view)> Warn;

    std::size_t VisibleCount() const;
    bool IsFilling() const noexcept { return _fill.has_value(); }
    // InvalidOperationError "Refill requires an active runtime view."; ArgumentError "Invalid presentation count."
    // ("variantIndices") for more indices than the capacity; the configuration and index checks below.
    void Refill(const std::vector<std::int32_t>& variantIndices, std::uint32_t seed);
    // InvalidOperationError "Claw prize presentation references are missing.", "Claw prize presentation requires
    // unit scale."; stops the fill, removes every body and reseeds.
    void ResetPresentation(std::uint32_t seed);
    // One prize at a free spot; false when the pile is full or 48 samples found no room.
    // InvalidOperationError "Call ResetPresentation first."; ArgumentOutOfRangeError ("index").
    bool TrySpawnVisual(std::int32_t variantIndex, Engine::SceneObject** spawned = nullptr);
    void Tick(double seconds);
    void Disable() { _fill.reset(); }

private:
    struct Fill {
        std::vector<std::int32_t> Indices;
        std::size_t Next = 0;
        int Failures = 0;
        double Wait = -1.0;  // the first frame passes before anything spawns
    };
    void Validate() const;
    void CheckIndex(std::int32_t index) const;

    std::optional<std::mt19937> _random;
    std::optional<Fill> _fill;
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
