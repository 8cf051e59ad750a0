/*
 * Turns a claw phase into timed pieces and plays them onto a rig pose. ForPhase lays the pieces
 * out through Add, which keeps the running end of the timeline; Advance then moves the clock and
 * writes the channels that are due. The pose belongs to the caller and carries over between
 * motions, so a new motion goes on from wherever the last one left the claw.
 */
#include "features/claw/ui/claw_machine_motion.hpp"

#include <algorithm>

#include "engine/core/easing.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

using Shared::ClawPhase;

namespace {

float& Value(ClawRigPose& pose, ClawMachineMotion::Channel channel) {
    switch (channel) {
        case ClawMachineMotion::Channel::Carriage: return pose.CarriageX;
        case ClawMachineMotion::Channel::Gantry: return pose.GantryZ;
        case ClawMachineMotion::Channel::Lift: return pose.LiftY;
        case ClawMachineMotion::Channel::Fingers: return pose.FingerAngle;
        case ClawMachineMotion::Channel::Door: return pose.DoorAngle;
    }
    return pose.LiftY;
}

}  // namespace

void ClawMachineMotion::Add(Channel what, float to, double seconds, bool alongside) {
    // An alongside piece shares the previous piece's start, not its end; with no piece yet it
    // starts at 0, like any first piece.
    const double start = alongside && !_pieces.empty() ? _pieces.back().Start : _end;
    _pieces.push_back({what, to, start, seconds});
    // The longer of two parallel pieces sets the end: in Releasing the fingers take 0.4 s and the
    // door 0.3 s, so the end stays at 0.4.
    _end = std::max(_end, start + seconds);
}

ClawMachineMotion ClawMachineMotion::ForPhase(const Shared::ClawState& state, Engine::Vec2 drop, bool simulating) {
    constexpr float Parked = Shared::ClawWire::ParkedHeight;
    ClawMachineMotion m;
    // A simulating device jumps to the aim at once. Elsewhere the lift parks first, from 0 to 0.15
    // s, and the claw travels from 0.15 to 0.31 s, so it doesn't move sideways while low.
    const auto aim = [&](float x, float z) {
        if (simulating) {
            m.Add(Channel::Carriage, x, 0.0, false);
            m.Add(Channel::Gantry, z, 0.0, true);
            m.Add(Channel::Lift, Parked, 0.0, true);
        } else {
            m.Add(Channel::Lift, Parked, 0.15, false);
            m.Add(Channel::Carriage, x, 0.16, false);
            m.Add(Channel::Gantry, z, 0.16, true);
        }
    };
    switch (state.Phase) {
        case ClawPhase::Idle:
        case ClawPhase::Aiming:
            aim(state.X, state.Z);
            m.Add(Channel::Fingers, -20.0f, 0.0, true);
            break;
        case ClawPhase::Descending:
            m.Add(Channel::Fingers, -20.0f, 0.2, false);
            m.Add(Channel::Lift, state.Height, 1.5, false);
            break;
        case ClawPhase::Closing: m.Add(Channel::Fingers, 30.0f, 0.7, false); break;
        case ClawPhase::Lifting: m.Add(Channel::Lift, Parked, 2.0, false); break;
        case ClawPhase::Delivering:
            // A zero-length piece, so the lift is at parked height before the sideways travel;
            // `drop.y` holds the chute's Z.
            m.Add(Channel::Lift, Parked, 0.0, false);
            m.Add(Channel::Carriage, drop.x, 1.8, false);
            m.Add(Channel::Gantry, drop.y, 1.8, true);
            break;
        case ClawPhase::Releasing:
            m.Add(Channel::Fingers, -20.0f, 0.4, false);
            m.Add(Channel::Door, 35.0f, 0.3, true);
            break;
        case ClawPhase::Returning:
            m.Add(Channel::Fingers, -20.0f, 0.25, false);
            m.Add(Channel::Lift, Parked, 0.7, false);
            m.Add(Channel::Carriage, 0.0f, 0.8, false);
            m.Add(Channel::Gantry, 0.0f, 0.8, true);
            m.Add(Channel::Door, 0.0f, 0.3, true);
            break;
        case ClawPhase::Result:
            aim(0.0f, 0.0f);
            // Runs beside the gantry piece: from 0 s when simulating, otherwise from 0.15 s, which
            // moves the end from 0.31 to 0.45 s.
            m.Add(Channel::Door, 0.0f, 0.3, true);
            break;
    }
    return m;
}

void ClawMachineMotion::Advance(double seconds, ClawRigPose& pose) {
    _time += std::max(0.0, seconds);
    for (auto& piece : _pieces) {
        if (_time < piece.Start || piece.Done) {
            continue;
        }
        float& value = Value(pose, piece.What);
        if (!piece.Started) {
            piece.Started = true;
            // Read once, when the piece begins, so the claw doesn't jump if the channel was left
            // somewhere unexpected.
            piece.From = value;
        }
        // A zero-length piece counts as complete, which also avoids dividing by zero. In
        // Descending at 0.95 s the lift piece, started at 0.2 s and 1.5 s long, has t = 0.5.
        const double t = piece.Duration <= 0.0 ? 1.0 : (_time - piece.Start) / piece.Duration;
        value = piece.From + (piece.To - piece.From) * static_cast<float>(Engine::Evaluate(Engine::Ease::InOutSine, t));
        piece.Done = t >= 1.0;
    }
}

bool ClawMachineMotion::Finished() const noexcept { return _time >= _end; }

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
