#pragma once

// How a player steers the claw onto a prize, for the scripted players that play a machine as a person would (the
// window's input pilot, the store's tests): the prize lying highest on the pile (or the spot farthest from every
// prize, for a grab meant to miss), the view's right and forward in the machine's frame, and the stick that moves
// the claw's aim toward a point along one of them at a time.
// Main thread only.

#include <optional>
#include <utility>

#include "engine/core/math.hpp"
#include "features/claw/shared/claw_wire.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class ClawMachineSite;

struct ClawAim {
    // How near the aim must come (metres, along each view axis): well inside the grip's 0.08 m.
    static constexpr float Tolerance = 0.02f;
    // Within this distance the stick eases off, so one frame never carries the aim past the point.
    static constexpr float EaseMetres = 0.06f;

    // The machine-local (x, z) of the stocked prize lying highest on the pile (off the chute, within the claw's
    // reach); none when no stocked prize lies there.
    static std::optional<Engine::Vec2> TopPrize(const Features::Lottery::Shared::ClawState& state);
    // The machine-local (x, z) within the claw's reach and off the chute that lies farthest (across the floor) from
    // every prize in the machine, on a 5 cm grid: where a grab closes on nothing.
    static Engine::Vec2 EmptySpot(const Features::Lottery::Shared::ClawState& state);
    // The machine camera's right and forward, flat and of unit length, in the machine's frame (as the seated
    // player sees the machine).
    static std::pair<Engine::Vec2, Engine::Vec2> Axes(ClawMachineSite& site);
    // The stick (x right, y forward) that moves `aim` toward `target`: first along the view's right, then along its
    // forward; zero once both are within Tolerance.
    static Engine::Vec2 Stick(Engine::Vec2 aim, Engine::Vec2 target, const std::pair<Engine::Vec2, Engine::Vec2>& axes);
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
