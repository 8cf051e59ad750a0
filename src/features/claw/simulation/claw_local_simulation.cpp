/*
 * Plays a grab by ageing the current phase in Tick and moving on when its time is up, with the
 * physics consulted at the start, at the grip and for the chute. Grab opens a cycle, and the
 * capture methods turn the same state into requests. On a rewarded machine the host holds two
 * gates: the descent does not end until SynchronizeReward sees the start accepted, and the return
 * does not end until it delivers the result. RejectStart instead takes a pending start back to
 * aiming.
 */
#include "features/claw/simulation/claw_local_simulation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorvane::Pellowick::Features::Lottery::Client {

using Shared::ClawPhase;
using Shared::ClawRequest;
using Shared::ClawState;
using Shared::ClawWire;

namespace {

// Equal to the inclusive limit of SafeAim, so a clamped aim still passes that check.
constexpr float Reach = 0.27F;

// Seconds a phase lasts before the next one begins.
double Duration(ClawPhase phase) {
    switch (phase) {
        case ClawPhase::Descending: return 1.8;
        case ClawPhase::Closing: return 0.95;
        case ClawPhase::Lifting: return 2.25;
        case ClawPhase::Delivering: return 2.1;
        case ClawPhase::Releasing: return 1.0;
        case ClawPhase::Returning: return 2.0;
        // Idle, Aiming and Result never time out; they end through Grab or a state from the host.
        default: return std::numeric_limits<double>::infinity();
    }
}

}  // namespace

ClawLocalSimulation::ClawLocalSimulation(IClawMachine& machine, const ClawState& granted)
    : _machine(machine), _state(granted.Copy()), _delivered(granted.DeliveredPrize) {
    // Continues a granted phase where it stood, for example 2500 ms as 2.5 s; a negative age
    // counts as zero.
    SetAge(std::max(0, granted.AgeMilliseconds) / 1000.0);
}

void ClawLocalSimulation::SetAge(double seconds) {
    // The double is the real clock and the milliseconds a rounded copy, so rounding does not add
    // up over many ticks.
    _age = std::clamp(seconds, 0.0, MaximumAge);
    // Nearest millisecond, halves to even (the default rounding mode).
    _state.AgeMilliseconds = static_cast<std::int32_t>(std::nearbyint(_age * 1000.0));
}

void ClawLocalSimulation::Move(float dx, float dz) {
    // A NaN would pass through the clamp and stay in the aim, so it is turned away here.
    if (_state.Phase != ClawPhase::Aiming || !std::isfinite(dx) || !std::isfinite(dz)) {
        return;
    }
    const float x = std::clamp(_state.X + dx, -Reach, Reach);
    const float z = std::clamp(_state.Z + dz, -Reach, Reach);
    // Pushing against the edge changes nothing and must not raise the revision.
    if (x != _state.X || z != _state.Z) {
        _state.X = x;
        _state.Z = z;
        ++_state.Revision;
    }
}

bool ClawLocalSimulation::Grab() {
    // Refusing the last cycle number keeps the increment from wrapping to 0, which _pendingStart
    // uses for "no start pending".
    if (_state.Phase != ClawPhase::Aiming || _state.Cycle == std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    // Measured once; the claw keeps this stopping height for the cycle.
    _state.Height = _machine.DescentHeight(_state.X, _state.Z);
    _state.Prize = -1;
    _delivered = -1;
    ++_state.Cycle;
    if (Rewarded()) {
        _pendingStart = _state.Cycle;
        _startPublished = false;
    }
    SetAge(0.0);
    _state.Phase = ClawPhase::Descending;
    ++_state.Revision;
    _dirty = true;
    Present();
    _machine.BeginCollection(_state);
    return true;
}

void ClawLocalSimulation::Advance(ClawPhase phase) {
    _state.Phase = phase;
    // The new phase starts at zero and any overshoot is dropped: a descent that ends at 1.85 s
    // does not give 0.05 s to Closing.
    SetAge(0.0);
    ++_state.Revision;
    _dirty = true;
}

void ClawLocalSimulation::Tick(double deltaSeconds) {
    // Sampled in every phase and before the clock moves, so a prize in the chute is seen before
    // this tick changes phase.
    _machine.SampleCollection();
    // A non-finite tick counts as no time. The cap of 0.16 s is far below the shortest phase, so a
    // tick cannot skip one.
    const double step = std::isfinite(deltaSeconds) ? std::clamp(deltaSeconds, 0.0, MaximumStep) : 0.0;
    SetAge(_age + step);
    if (_age >= Duration(_state.Phase)) {
        switch (_state.Phase) {
            case ClawPhase::Descending:
                // An unanswered rewarded start keeps the claw here while the age runs on; Closing
                // begins on the first tick past 1.8 s with the start accepted.
                if (_pendingStart == 0) {
                    Advance(ClawPhase::Closing);
                }
                break;
            case ClawPhase::Closing:
                // Stored before Lifting begins, so that frames from then on carry the held prize
                // and its pose.
                _state.Prize = _machine.FindContact();
                Advance(ClawPhase::Lifting);
                break;
            case ClawPhase::Lifting: Advance(ClawPhase::Delivering); break;
            case ClawPhase::Delivering: Advance(ClawPhase::Releasing); break;
            case ClawPhase::Releasing:
                // This is the prize held at the moment of release. What really reached the chute
                // is reported separately by CaptureCompletion.
                _state.DeliveredPrize = _state.Prize;
                _delivered = _state.Prize;
                _state.Prize = -1;
                Advance(ClawPhase::Returning);
                break;
            case ClawPhase::Returning:
                if (Rewarded()) {
                    // The phase stays Returning until the host's result comes, so this runs on
                    // every later tick; the flag limits parking and the revision step to the
                    // first.
                    if (!_awaitingResult) {
                        _state.X = _state.Z = 0.0F;
                        _state.Height = ClawWire::ParkedHeight;
                        _awaitingResult = true;
                        ++_state.Revision;
                        _dirty = true;
                    }
                } else {
                    _state.X = _state.Z = 0.0F;
                    _state.Height = ClawWire::ParkedHeight;
                    Advance(ClawPhase::Aiming);
                }
                break;
            default: break;
        }
    }
    Present();
}

ClawRequest ClawLocalSimulation::CaptureFrame() {
    ClawRequest request;
    request.Machine = _state.Id;
    request.Action = Shared::ClawAction::Frame;
    // Each capture uses up a number, and at the maximum it stays there instead of wrapping to a
    // lower one.
    _state.Sequence = _state.Sequence == std::numeric_limits<std::uint32_t>::max() ? _state.Sequence
                                                                                    : _state.Sequence + 1;
    request.Sequence = _state.Sequence;
    request.Lease = _state.Lease;
    request.Cycle = _state.Cycle;
    request.Phase = _state.Phase;
    request.AgeMilliseconds = _state.AgeMilliseconds;
    request.X = _state.X;
    request.Z = _state.Z;
    request.Height = _state.Height;
    request.Prize = _state.Prize;
    request.FingerAngles = _machine.CaptureFingerAngles();
    // Without a held prize Poses stays unset, which is not the same as an empty list.
    if (_state.Prize >= 0) {
        request.Poses = std::vector<Shared::ClawPose>{_machine.CapturePose(_state.Prize)};
    }
    return request;
}

void ClawLocalSimulation::Published() {
    _dirty = false;
    // The first publication after a rewarded Grab is the start itself. From then on
    // CanPublishFrame is false until the host accepts or refuses it.
    if (_pendingStart != 0) {
        _startPublished = true;
    }
}

ClawRequest ClawLocalSimulation::CaptureCompletion() const {
    ClawRequest request;
    request.Machine = _state.Id;
    request.Action = Shared::ClawAction::Complete;
    request.Lease = _state.Lease;
    request.Cycle = _state.Cycle;
    request.Prize = _machine.CollectedPrize();
    return request;
}

void ClawLocalSimulation::Adopt(const ClawState& canonical) {
    // Keeps the higher sequence so the next frame is still newer than those sent: with 40 here and
    // 37 from the host, it gets 41. Everything else comes from the host.
    const auto sequence = std::max(_state.Sequence, canonical.Sequence);
    _state = canonical.Copy();
    _state.Sequence = sequence;
    _awaitingResult = false;
    _dirty = true;
    SetAge(std::max(0, canonical.AgeMilliseconds) / 1000.0);
}

void ClawLocalSimulation::SynchronizeReward(const ClawState* canonical) {
    // A state from another lease or cycle says nothing about this grab and is ignored.
    if (canonical == nullptr || canonical->Lease != _state.Lease || canonical->Cycle != _state.Cycle) {
        return;
    }
    // The host having left Aiming and Idle in this cycle means the start was accepted. Only the
    // attempt's identity is copied, because the local phase and age may already be further on.
    if (_pendingStart != 0 && canonical->Cycle == _pendingStart && canonical->Phase != ClawPhase::Aiming &&
        canonical->Phase != ClawPhase::Idle) {
        _pendingStart = 0;
        _state.AttemptId = canonical->AttemptId;
        _state.AttemptActor = canonical->AttemptActor;
    }
    const bool result = canonical->Phase == ClawPhase::Result && _state.Phase != ClawPhase::Result;
    // Aiming is taken only if newer than the result. After a result at revision 12, a late Aiming
    // state of revision 11 is ignored and one of revision 13 is adopted.
    const bool after = canonical->Phase == ClawPhase::Aiming && _state.Phase == ClawPhase::Result &&
                       canonical->Revision > _resultRevision;
    if (!result && !after) {
        return;
    }
    Adopt(*canonical);
    if (result) {
        _resultRevision = canonical->Revision;
        // Collection ends only now, since CaptureCompletion reads the collected prize until the
        // result is in.
        _machine.EndCollection();
    }
    Present();
}

bool ClawLocalSimulation::RejectStart(const ClawState& canonical, std::uint32_t rejectedCycle) {
    // The refusal must name the pending cycle: one for cycle 4 that arrives while cycle 5 waits
    // changes nothing.
    if (_pendingStart == 0 || _pendingStart != rejectedCycle || canonical.Id != _state.Id ||
        canonical.Lease != _state.Lease || canonical.Phase != ClawPhase::Aiming) {
        return false;
    }
    // Comes before the machine calls because SetSimulator and Present receive _state, which must
    // already be the host's.
    Adopt(canonical);
    _pendingStart = 0;
    _delivered = -1;
    _machine.EndCollection();
    _machine.Suspend();
    _machine.SetSimulator(true, _state);
    Present();
    return true;
}

void ClawLocalSimulation::Present() { _machine.Present(_state.Copy()); }

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
