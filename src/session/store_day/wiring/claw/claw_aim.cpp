/*
 * Works out where a scripted player should aim the claw and which way to push the stick to get
 * there. TopPrize or EmptySpot picks a target from the replicated claw state, Axes expresses the
 * camera's directions in the machine's frame, and Stick turns the remaining error into input.
 * Nothing is kept between calls, so the caller asks Stick again with the new aim until it returns
 * zero.
 */
#include "session/store_day/wiring/claw/claw_aim.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.hpp"
#include "session/store_day/wiring/claw/claw_play_loop.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace {

using Features::Lottery::Shared::ClawWire;

// The aim the claw may take, short of the wire's 0.27 m so the grip closes round the whole prize.
constexpr float ReachMetres = 0.25f;

// Dropping y and rescaling keeps a tilted camera from shortening an axis: (0, -0.6, 0.8) becomes
// (0, 1). A direction that is almost vertical gives zero instead of a division by a tiny length.
Engine::Vec2 FlatUnit(const Engine::Vec3& direction) {
    const Engine::Vec2 flat(direction.x, direction.z);
    const float length = std::hypot(flat.x, flat.y);
    return length > 1e-4f ? flat / length : Engine::Vec2(0.0f);
}

float Ease(float error) {
    const float stick = std::clamp(error / ClawAim::EaseMetres, -1.0f, 1.0f);
    // Never so little that the claw stops short of the tolerance.
    return std::copysign(std::max(std::abs(stick), 0.2f), stick);
}

}  // namespace

std::optional<Engine::Vec2> ClawAim::TopPrize(const Features::Lottery::Shared::ClawState& state) {
    std::optional<Engine::Vec2> top;
    float highest = 0.0f;
    for (const auto& entry : state.Stock) {
        const auto pose = std::find_if(state.Poses.begin(), state.Poses.end(),
                                       [&](const auto& candidate) { return candidate.Id == entry.Id; });
        // A stocked prize without a pose is skipped like one that cannot be reached.
        if (pose == state.Poses.end() || pose->Y < ClawWire::PileFloor || ClawWire::OverChute(pose->X, pose->Z) ||
            std::abs(pose->X) > ReachMetres || std::abs(pose->Z) > ReachMetres) {
            continue;
        }
        if (!top || pose->Y > highest) {
            top = Engine::Vec2(pose->X, pose->Z);
            highest = pose->Y;
        }
    }
    return top;
}

Engine::Vec2 ClawAim::EmptySpot(const Features::Lottery::Shared::ClawState& state) {
    constexpr float Grid = 0.05f;
    constexpr int Steps = static_cast<int>(2.0f * ReachMetres / Grid + 0.5f);
    Engine::Vec2 best(0.0f);
    float clearest = -1.0f;
    for (int i = 0; i <= Steps; ++i) {
        for (int j = 0; j <= Steps; ++j) {
            const Engine::Vec2 spot(-ReachMetres + Grid * static_cast<float>(i),
                                    -ReachMetres + Grid * static_cast<float>(j));
            if (ClawWire::OverChute(spot.x, spot.y)) {
                continue;
            }
            // Stays huge in an empty machine, so the first spot off the chute wins and later ties
            // do not replace it.
            float nearest = 1e9f;
            for (const auto& pose : state.Poses) {
                nearest = std::min(nearest, std::hypot(pose.X - spot.x, pose.Z - spot.y));
            }
            if (nearest > clearest) {
                clearest = nearest;
                best = spot;
            }
        }
    }
    return best;
}

std::pair<Engine::Vec2, Engine::Vec2> ClawAim::Axes(ClawMachineSite& site) {
    const auto& camera = site.CameraAnchor();
    const auto& machine = site.GetTransform();
    return {FlatUnit(machine.InverseTransformDirection(camera.Right())),
            FlatUnit(machine.InverseTransformDirection(camera.Forward()))};
}

Engine::Vec2 ClawAim::Stick(Engine::Vec2 aim, Engine::Vec2 target, const std::pair<Engine::Vec2, Engine::Vec2>& axes) {
    const Engine::Vec2 error = target - aim;
    // The projection onto a zero axis is 0, so such an axis counts as reached and gets no input.
    const float right = error.x * axes.first.x + error.y * axes.first.y;
    if (std::abs(right) > Tolerance) {
        return {Ease(right), 0.0f};
    }
    const float forward = error.x * axes.second.x + error.y * axes.second.y;
    if (std::abs(forward) > Tolerance) {
        return {0.0f, Ease(forward)};
    }
    return Engine::Vec2(0.0f);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
