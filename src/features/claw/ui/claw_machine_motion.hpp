#pragma once

// The claw's motion through each phase as a timeline of pieces (finger angle, lift height, carriage and gantry
// travel, the chute door), eased in and out. Pieces either run alongside the previous one or after all earlier
// ones; each starts from the value it finds when it begins. Advancing a new motion by a state's age shows the
// claw where a device joining mid-grab finds it.

#include <array>
#include <vector>

#include "engine/core/math.hpp"
#include "features/claw/shared/claw_wire.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

// What the claw shows: carriage X, gantry Z, lift Y, the fingers' target angle and the door's angle.
struct ClawRigPose {
    float CarriageX = 0.0f;
    float GantryZ = 0.0f;
    float LiftY = Shared::ClawWire::ParkedHeight;
    float FingerAngle = -20.0f;
    float DoorAngle = 0.0f;
    // The cable's Y scale for the lift.
    float CableScale() const noexcept { return 1.61f - LiftY - 0.02f; }
};

class ClawMachineMotion {
public:
    enum class Channel { Carriage, Gantry, Lift, Fingers, Door };

    // The motion of `state`'s phase from `from`; `drop` is the chute drop point's (X, Z).
    static ClawMachineMotion ForPhase(const Shared::ClawState& state, Engine::Vec2 drop, bool simulating);

    void Advance(double seconds, ClawRigPose& pose);
    bool Finished() const noexcept;
    std::size_t PieceCount() const noexcept { return _pieces.size(); }

private:
    struct Piece {
        Channel What;
        float To;
        double Start;
        double Duration;
        float From = 0.0f;
        bool Started = false;
        bool Done = false;
    };
    // Alongside the previous piece, or after every earlier one.
    void Add(Channel what, float to, double seconds, bool alongside);

    std::vector<Piece> _pieces;
    double _time = 0.0;
    double _end = 0.0;
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
