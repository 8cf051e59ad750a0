/*
 * Fills a claw machine's box with loose prize bodies, one at a time. Refill checks the whole
 * request, clears the old pile through ResetPresentation and stores the list; Tick then works
 * through it with TrySpawnVisual. The children of PrizeRoot are the pile itself: they are counted
 * against Capacity and destroyed by a reset. The random generator exists only after a reset, so
 * TrySpawnVisual refuses to run before one.
 */
#include "features/claw/ui/claw_prize_pile.hpp"

#include <array>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

namespace Physics = ::Quorvane::Pellowick::Engine::Physics;

namespace {

// Allows a total deviation of about 0.01: a scale of 1.005 on each axis gives 0.000075 and passes,
// 1.02 on one axis gives 0.0004 and fails.
bool UnitScale(const Engine::SceneObject& object) {
    const Engine::Vec3 off = object.GetTransform().LossyScale() - Engine::Vec3(1.0f);
    return glm::dot(off, off) <= 0.0001f;
}

}  // namespace

std::size_t ClawPrizePile::VisibleCount() const {
    return PrizeRoot != nullptr ? PrizeRoot->GetTransform().ChildCount() : 0;
}

void ClawPrizePile::Validate() const {
    if (View == nullptr || PrizeRoot == nullptr || Variants.empty() || Capacity < 1) {
        throw Foundation::InvalidOperationError("Claw prize presentation references are missing.");
    }
    if (!UnitScale(*View) || !UnitScale(*PrizeRoot)) {
        throw Foundation::InvalidOperationError("Claw prize presentation requires unit scale.");
    }
}

void ClawPrizePile::CheckIndex(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= Variants.size() || !Variants[static_cast<std::size_t>(index)]) {
        throw Foundation::ArgumentOutOfRangeError("index", index, "No such claw prize variant.");
    }
}

void ClawPrizePile::Refill(const std::vector<std::int32_t>& variantIndices, std::uint32_t seed) {
    if (View == nullptr || !View->ActiveInHierarchy()) {
        throw Foundation::InvalidOperationError("Refill requires an active runtime view.");
    }
    if (variantIndices.size() > Capacity) {
        throw Foundation::ArgumentError("Invalid presentation count.", "variantIndices");
    }
    // These checks come before the reset, so a refused request leaves the pile and a running fill
    // as they were.
    Validate();
    for (const auto index : variantIndices) {
        CheckIndex(index);
    }
    ResetPresentation(seed);
    // An empty list just clears the pile; a Fill without indices would make Tick read past the end
    // of the vector.
    if (!variantIndices.empty()) {
        _fill = Fill{variantIndices};
    }
}

void ClawPrizePile::ResetPresentation(std::uint32_t seed) {
    Validate();
    _fill.reset();
    auto& root = PrizeRoot->GetTransform();
    // Detaching lowers ChildCount, which is what ends the loop.
    while (root.ChildCount() > 0) {
        auto& last = root.GetChild(root.ChildCount() - 1).Object();
        last.SetActive(false);
        last.GetTransform().SetParent(nullptr);
        last.DestroyImmediate();
    }
    _random.emplace(seed);
}

bool ClawPrizePile::TrySpawnVisual(std::int32_t variantIndex, Engine::SceneObject** spawned) {
    if (!_random) {
        throw Foundation::InvalidOperationError("Call ResetPresentation first.");
    }
    Validate();
    CheckIndex(variantIndex);
    if (VisibleCount() >= Capacity) {
        return false;
    }
    auto& engine = View->GetEngine();
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto& frame = View->GetTransform();
    std::array<Physics::Collider*, 32> overlapping{};
    for (int sample = 0; sample < MaximumSamples; ++sample) {
        Engine::Vec3 local;
        for (int axis = 0; axis < 3; ++axis) {
            local[axis] = SpawnMinimum[axis] + (SpawnMaximum[axis] - SpawnMinimum[axis]) * unit(*_random);
        }
        // Both coordinates must exceed -0.065 to fall in the corner: x 0.1 with z -0.2 is kept, x
        // 0.1 with z 0.1 is skipped and still uses up a sample.
        if (local.x > -0.065f && local.z > -0.065f) {
            continue;  // the chute corner stays free
        }
        const Engine::Vec3 degrees(unit(*_random) * 360.0f, unit(*_random) * 360.0f, unit(*_random) * 360.0f);
        const Engine::Vec3 centre = frame.TransformPoint(local);
        const Engine::Quat rotation = frame.Rotation() * Engine::Euler(degrees);
        // The test box turns with the prize, and its half extent is not scaled by InstanceScale. A
        // single hit rejects the sample.
        if (engine.Physics().OverlapBox(centre, Engine::Vec3(ClearanceHalfExtent), rotation, overlapping) > 0) {
            continue;
        }
        auto& prize = engine.Instantiate(*Variants[static_cast<std::size_t>(variantIndex)], PrizeRoot->GetTransform());
        prize.GetTransform().SetPositionAndRotation(centre, rotation);
        prize.GetTransform().SetLocalScale(Engine::Vec3(InstanceScale));
        auto* body = prize.GetComponent<Physics::RigidBody>();
        // The instance is detached and destroyed before the throw, so it does not count as a
        // visible prize.
        if (body == nullptr || prize.GetComponentInChildren<Physics::Collider>() == nullptr) {
            prize.GetTransform().SetParent(nullptr);
            prize.DestroyImmediate();
            throw Foundation::ArgumentOutOfRangeError("index", variantIndex, "A claw prize needs a body and a collider.");
        }
        body->SetMass(0.08f);
        body->SetMaterial(ContactMaterial);
        body->SetIsKinematic(false);
        body->SetInterpolation(Physics::RigidBodyInterpolation::Interpolate);
        body->SetPosition(centre);
        body->SetRotation(rotation);
        body->WakeUp();
        if (spawned != nullptr) {
            *spawned = &prize;
        }
        return true;
    }
    return false;
}

void ClawPrizePile::Tick(double seconds) {
    if (!_fill) {
        return;
    }
    // Refers into _fill, so both branches below that reset it return at once.
    auto& fill = *_fill;
    if (fill.Wait < 0.0) {
        fill.Wait = 0.0;  // the frame the fill began
        return;
    }
    // Time beyond the interval is not carried over: with frames of 0.05 s the wait goes 0.07,
    // 0.02, -0.03, and the third frame spawns. A long frame still spawns one prize at most.
    fill.Wait -= seconds;
    if (fill.Wait > 0.0) {
        return;
    }
    // On failure Next stays, so the same prize is tried again, and a success clears the count. The
    // fill gives up at the 81st failure in a row.
    if (TrySpawnVisual(fill.Indices[fill.Next])) {
        fill.Failures = 0;
        if (++fill.Next == fill.Indices.size()) {
            _fill.reset();
            return;
        }
    } else if (++fill.Failures > MaximumFailures) {
        if (Warn) {
            Warn("Claw prize refill stopped: spawn volume remained occupied.");
        }
        _fill.reset();
        return;
    }
    fill.Wait = Interval;
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
