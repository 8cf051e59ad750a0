/*
 * Plays the claw machines on one device: a site passes calls on to its scene machine, and the loop
 * runs the local player's turn and shows the machines. Enter merely queues a request; the play
 * starts in a later Tick, once the Owned port returns a machine. Tick then goes through Play, the
 * machines' motions and PresentMachines, in that order. Id and lease tie the local simulation to
 * the replica, and a mismatch ends it, while `_leaving` holds back a new play until the replica
 * shows no owned machine. Call Unbind before destroying the loop, because the views hold callbacks
 * into it.
 */
#include "session/store_day/wiring/claw/claw_play_loop.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Lottery::Client::ClawLocalSimulation;
using Lottery::Shared::ClawAction;
using Lottery::Shared::ClawPhase;
using Lottery::Shared::ClawPose;
using Lottery::Shared::ClawRequest;
using Lottery::Shared::ClawState;

// ---- ClawMachineSite ------------------------------------------------------------------------------------------

void ClawMachineSite::SetMachine(Lottery::Client::ClawMachineView* view,
                                 Lottery::Client::ClawMachinePhysics* physics) noexcept {
    // Neither pointer is owned, and either may be null on its own: CapturePoses reads the physics,
    // the other machine calls go to the view. Both must stay valid until SetMachine replaces them.
    _view = view;
    _physics = physics;
}

void ClawMachineSite::SetAnchors(Engine::Transform* operatorAnchor, Engine::Transform* cameraAnchor) noexcept {
    // A null transform clears the anchor, and the getters below then fall back to the site's own
    // transform.
    _operatorAnchor = operatorAnchor != nullptr ? &operatorAnchor->Object() : nullptr;
    _cameraAnchor = cameraAnchor != nullptr ? &cameraAnchor->Object() : nullptr;
}

void ClawMachineSite::SetLookLimits(float yawDegrees, float pitchDegrees) noexcept {
    // Negative, infinite and NaN angles all become 0, so a stored limit is finite and at least 0:
    // -10 gives 0, 35 stays 35.
    _yawLimit = std::isfinite(yawDegrees) ? std::max(0.0f, yawDegrees) : 0.0f;
    _pitchLimit = std::isfinite(pitchDegrees) ? std::max(0.0f, pitchDegrees) : 0.0f;
}

// The view's id wins over one given to SetMachineId. The play loop keys its maps by this value at
// Bind and compares against it later, so it must not change while the site is bound.
std::string ClawMachineSite::MachineId() const { return _view != nullptr ? _view->MachineId() : _id; }

ClawState ClawMachineSite::InitialState() const {
    if (_view != nullptr) {
        return _view->InitialState();
    }
    // Without a view the state is a default one that carries just the id.
    ClawState state;
    state.Id = MachineId();
    return state;
}

void ClawMachineSite::Bind(bool simulator, std::function<bool()> available, std::function<bool()> enter,
                           std::function<void()> disabled) {
    if (_view != nullptr) {
        _view->Bind(simulator, std::move(available), std::move(enter), std::move(disabled));
    }
}

void ClawMachineSite::Unbind() {
    if (_view != nullptr) {
        _view->Unbind();
    }
}

void ClawMachineSite::PresentRewardFeedback(const ClawState& state) {
    if (_view != nullptr) {
        _view->PresentRewardFeedback(state);
    }
}

void ClawMachineSite::SetAvailabilityText(std::string text) {
    if (_view != nullptr) {
        _view->SetAvailabilityText(std::move(text));
    }
}

std::string ClawMachineSite::AvailabilityText() const {
    return _view != nullptr ? _view->ActionText() : std::string(ClawPlayLoop::FreePlayText);
}

std::vector<ClawPose> ClawMachineSite::CapturePoses() {
    // Without physics the list is empty, which makes ReportPoses return before it builds a
    // request.
    return _physics != nullptr ? _physics->CapturePoses() : std::vector<ClawPose>{};
}

void ClawMachineSite::Advance(double seconds) {
    if (_view != nullptr) {
        _view->Tick(seconds);
    }
}

Engine::Vec3 ClawMachineSite::OperatorPosition() const {
    const auto* anchor = _operatorAnchor.Get();
    return anchor != nullptr ? anchor->GetTransform().Position() : GetTransform().Position();
}

Engine::Quat ClawMachineSite::OperatorRotation() const {
    const auto* anchor = _operatorAnchor.Get();
    return anchor != nullptr ? anchor->GetTransform().Rotation() : GetTransform().Rotation();
}

Engine::Transform& ClawMachineSite::CameraAnchor() const {
    auto* anchor = _cameraAnchor.Get();
    return anchor != nullptr ? anchor->GetTransform() : GetTransform();
}

float ClawMachineSite::DescentHeight(float x, float z) {
    return _view != nullptr ? _view->DescentHeight(x, z) : Lottery::Shared::ClawWire::LowestHeight;
}
// -1 means no prize. Slots count from 0, which is why the play loop tests a prize with >= 0.
std::int32_t ClawMachineSite::FindContact() { return _view != nullptr ? _view->FindContact() : -1; }
ClawPose ClawMachineSite::CapturePose(std::int32_t slot) {
    if (_view != nullptr) {
        return _view->CapturePose(slot);
    }
    // The slot is kept in Id even without a view, so the otherwise default pose can still be
    // matched to the prize that was asked for.
    ClawPose pose;
    pose.Id = slot;
    return pose;
}
std::vector<float> ClawMachineSite::CaptureFingerAngles() {
    return _view != nullptr ? _view->CaptureFingerAngles() : std::vector<float>{};
}
void ClawMachineSite::BeginCollection(const ClawState& state) {
    if (_view != nullptr) {
        _view->BeginCollection(state);
    }
}
void ClawMachineSite::SampleCollection() {
    if (_view != nullptr) {
        _view->SampleCollection();
    }
}
void ClawMachineSite::EndCollection() {
    if (_view != nullptr) {
        _view->EndCollection();
    }
}
std::int32_t ClawMachineSite::CollectedPrize() const { return _view != nullptr ? _view->CollectedPrize() : -1; }
void ClawMachineSite::Present(const ClawState& state) {
    if (_view != nullptr) {
        _view->Present(state);
    }
}
void ClawMachineSite::Suspend() {
    if (_view != nullptr) {
        _view->Suspend();
    }
}
void ClawMachineSite::SetSimulator(bool simulator, const ClawState& state) {
    if (_view != nullptr) {
        _view->SetSimulator(simulator, state);
    }
}

// ---- ClawPlayLoop ---------------------------------------------------------------------------------------------

namespace {

// A machine without rewards skips the stock, profile and coupon checks in CanUse and
// AvailabilityText, and its retry needs no coupon.
bool FreePlay(const ClawState& state) { return !state.RewardsEnabled; }

bool Usable(const ClawMachineSite* site) { return site != nullptr && site->IsActiveAndEnabled(); }

// Brings an angle into -180 up to but not including 180, so that turns across the 0/360 seam
// compare as small. A difference of 358 becomes 538, leaves 178 after fmod, and returns -2. fmod
// keeps the sign of its input, hence the added 360: -190 gives -10, then 350, then 170.
float WrappedDegrees(float degrees) {
    float wrapped = std::fmod(degrees + 180.0f, 360.0f);
    if (wrapped < 0.0f) {
        wrapped += 360.0f;
    }
    return wrapped - 180.0f;
}

bool Moved(const ClawPose& captured, const ClawPose* replicated) {
    if (replicated == nullptr) {
        return true;
    }
    const float metres = std::abs(captured.X - replicated->X) + std::abs(captured.Y - replicated->Y) +
                         std::abs(captured.Z - replicated->Z);
    const float degrees = std::abs(WrappedDegrees(captured.RX - replicated->RX)) +
                          std::abs(WrappedDegrees(captured.RY - replicated->RY)) +
                          std::abs(WrappedDegrees(captured.RZ - replicated->RZ));
    return metres > ClawPlayLoop::MovedMetres || degrees > ClawPlayLoop::MovedDegrees;
}

const ClawPose* PoseOf(const ClawState& state, std::int32_t id) {
    for (const auto& pose : state.Poses) {
        if (pose.Id == id) {
            return &pose;
        }
    }
    return nullptr;
}

// Drops the vertical part and restores unit length, so a tilted view steers at full speed: (0,
// -0.8, 0.6) becomes (0, 0, 1). A direction that is almost vertical has no usable heading and
// gives zero, which also avoids dividing by nearly nothing.
Engine::Vec3 Flat(Engine::Vec3 direction) {
    direction.y = 0.0f;
    const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    return length < 0.00001f ? Engine::Vec3(0.0f) : direction / length;
}

}  // namespace

ClawPlayLoop::ClawPlayLoop(ClawPlayPorts ports) : _ports(std::move(ports)) {}

ClawPlayLoop::~ClawPlayLoop() = default;

ClawMachineSite* ClawPlayLoop::Site(std::string_view machineId) const {
    const auto found = _sites.find(machineId);
    return found != _sites.end() ? found->second.Get() : nullptr;
}

void ClawPlayLoop::Bind(const std::vector<ClawMachineSite*>& sites) {
    // The old play and bindings end first, even if the new list is then refused.
    Unbind();
    // Ids are checked into a local map before any view is bound, so a throw leaves the loop with
    // no sites instead of half a set. A null site yields a blank id and is refused the same way.
    std::map<std::string, Engine::ObjectRef<ClawMachineSite>, std::less<>> found;
    for (auto* site : sites) {
        const auto id = site != nullptr ? site->MachineId() : std::string();
        if (id.empty() || !found.emplace(id, site).second) {
            throw Foundation::InvalidOperationError("Claw machines require unique scene IDs.");
        }
    }
    _sites = std::move(found);
    const bool host = _ports.IsHost && _ports.IsHost();
    for (auto& [id, ref] : _sites) {
        auto* site = ref.Get();
        // The callbacks capture this loop, so they must be unbound before it goes away. The
        // disabled callback leaves only when the machine being disabled is the one in play; the
        // others can switch off without ending the turn.
        site->Bind(
            host, [this, id = id] { return Available(id); },
            [this, machine = ref] {
                auto* target = machine.Get();
                return target != nullptr && Enter(*target);
            },
            [this, id = id] {
                if (Playing() != nullptr && Playing()->MachineId() == id) {
                    Leave();
                }
            });
    }
}

void ClawPlayLoop::Unbind() {
    // Leave also tells the host, which End alone does not. It has to run before the maps are
    // cleared, and clearing `_leaving` afterwards means the Leave is not sent again.
    if (_seated || _simulation) {
        Leave();
    } else {
        End();
    }
    for (auto& [id, ref] : _sites) {
        if (auto* site = ref.Get()) {
            site->Unbind();
        }
    }
    _sites.clear();
    _released.clear();
    _shownLeases.clear();
    _leaving.clear();
}

bool ClawPlayLoop::Submit(const ClawRequest& request) {
    if (!_ports.Send || !_ports.Send(request)) {
        return false;
    }
    // The wait starts only once the request is queued, so a failed send can be tried again at
    // once. While it runs, Available refuses another Enter; poses and Leave requests do not start
    // it.
    if (request.Action == ClawAction::Enter || request.Action == ClawAction::Grab) {
        _requestWait = RequestWaitSeconds;
    }
    return true;
}

// Decides whether the machine is offered at all, not whether the player can pay: a rewards machine
// without stock is still available, and pressing it lets Enter explain why it cannot be played.
bool ClawPlayLoop::Available(std::string_view machineId) const {
    // Before the opening day the machines offer nothing: the gate's notice says when they open.
    if (!_ports.Ready || !_ports.Ready() || !ClosedNotice().empty() || (_ports.KnockedDown && _ports.KnockedDown()) ||
        _seated || _requestWait > 0.0) {
        return false;
    }
    const auto state = _ports.Find ? _ports.Find(machineId) : std::nullopt;
    return state && state->Phase == ClawPhase::Idle;
}

std::string ClawPlayLoop::ClosedNotice() const { return _ports.ClosedNotice ? _ports.ClosedNotice() : std::string(); }

bool ClawPlayLoop::CanUse(std::string_view machineId) const {
    if (!ClosedNotice().empty()) {
        return false;
    }
    const auto state = _ports.Find ? _ports.Find(machineId) : std::nullopt;
    if (!state) {
        return false;
    }
    // Free play is settled before stock, profile and coupons, which matter only to a machine with
    // rewards.
    if (FreePlay(*state)) {
        return true;
    }
    if (state->Stock.empty() || !_ports.ProfileReady || !_ports.ProfileReady()) {
        return false;
    }
    // A rewards machine is paid from the player's coupon claw chances (a development-unlimited one is not).
    return state->DevelopmentUnlimited || (_ports.CouponPlayable && _ports.CouponPlayable());
}

std::string ClawPlayLoop::AvailabilityText(const ClawState& state) const {
    // The tests follow the order of CanUse, so the text names the first thing that stands in the
    // way. With no stock and no profile, for example, the restock text is shown.
    if (std::string closed = ClosedNotice(); !closed.empty()) {
        return closed;
    }
    if (FreePlay(state)) {
        return std::string(FreePlayText);
    }
    if (state.Stock.empty()) {
        return std::string(RestockText);
    }
    if (!_ports.ProfileReady || !_ports.ProfileReady()) {
        return std::string(SyncingText);
    }
    if (state.DevelopmentUnlimited) {
        return std::string(UnlimitedText);
    }
    if (_ports.CouponPlayable && _ports.CouponPlayable()) {
        return std::string(PlayText);
    }
    if (_ports.CouponNeeded && _ports.CouponNeeded()) {
        return std::string(CouponText);
    }
    return std::string(TomorrowText);
}

bool ClawPlayLoop::Enter(ClawMachineSite& site) {
    if (const std::string closed = ClosedNotice(); !closed.empty()) {
        if (_ports.Warn) {
            _ports.Warn(closed);
        }
        return false;
    }
    // Returns true only when the Enter request was queued. Nobody is seated here: that waits until
    // Tick sees the machine as owned.
    const auto id = site.MachineId();
    if (CanUse(id)) {
        ClawRequest request;
        request.Machine = id;
        request.Action = ClawAction::Enter;
        return Submit(request);
    }
    const auto state = _ports.Find ? _ports.Find(id) : std::nullopt;
    if (state && !FreePlay(*state) && !state->Stock.empty() && _ports.CouponNeeded && _ports.CouponNeeded() &&
        _ports.OpenCoupons) {
        _ports.OpenCoupons();  // the retry or the extra attempt is bought first
        return false;
    }
    if (_ports.Warn) {
        _ports.Warn(site.AvailabilityText());
    }
    return false;
}

void ClawPlayLoop::PublishFrame() {
    if (!_simulation || !_simulation->CanPublishFrame()) {
        return;
    }
    // Published and the clock reset follow only a queued frame. After a failed send the frame
    // clock keeps growing, so Play goes on trying once it reaches 0.3 s.
    if (_ports.Send(_simulation->CaptureFrame())) {
        _simulation->Published();
        _frameClock = 0.0;
    }
}

void ClawPlayLoop::Grab() {
    // A grab that the simulation accepts is published at once instead of waiting for the next
    // Tick.
    if (_simulation && _simulation->Grab()) {
        PublishFrame();
    }
}

void ClawPlayLoop::Retry() {
    if (!_simulation || _requestWait > 0.0) {
        return;
    }
    const auto& state = _simulation->State();
    // `state` refers into the simulation, so it must not be used after anything that ends the
    // play.
    if (!FreePlay(state) && !state.DevelopmentUnlimited) {
        if (_ports.OpenCoupons) {
            _ports.OpenCoupons();  // a paid retry is bought in the coupon panel
        }
        return;
    }
    ClawRequest request;
    request.Machine = state.Id;
    request.Action = ClawAction::Retry;
    request.Lease = state.Lease;
    request.Cycle = state.Cycle;
    if (Submit(request)) {
        // Submit starts this wait only for Enter and Grab, so a retry starts it here; without it,
        // repeated presses would each queue a request.
        _requestWait = RequestWaitSeconds;
    }
}

void ClawPlayLoop::Leave() {
    // The last frame goes out first, because End destroys the simulation it is captured from.
    PublishFrame();
    if (const auto owned = _ports.Owned ? _ports.Owned() : std::nullopt) {
        // Set while the replica still shows the player as owner, this stops the next Tick from
        // calling Play and seating the player again.
        _leaving = owned->Id;
        ClawRequest request;
        request.Machine = owned->Id;
        request.Action = ClawAction::Leave;
        request.Lease = owned->Lease;
        (void)Submit(request);
        // Restarting the clock puts the first repeat of Leave more than 0.4 s after this one.
        _aimClock = 0.0;
    }
    End();
}

// Local clean-up only: it sends no request and can be called when nothing is being played, since
// each step checks for its own part.
void ClawPlayLoop::End() {
    auto* site = _playing.Get();
    // An unanswered start is rolled back to the replicated state while the simulation still
    // exists. Without a replicated machine there is nothing to roll back to, and the simulation is
    // simply dropped.
    if (_simulation && _simulation->AwaitingStart()) {
        const auto& state = _simulation->State();
        if (const auto canonical = _ports.Find ? _ports.Find(state.Id) : std::nullopt) {
            (void)_simulation->RejectStart(*canonical, state.Cycle);
        }
    }
    if (site != nullptr) {
        site->EndCollection();
    }
    if (_seated && _ports.EndSeat) {
        _ports.EndSeat();
    }
    _seated = false;
    _playing.Reset();
    _simulation.reset();
}

void ClawPlayLoop::Rejected(const ClawRequest& request, std::string_view reason) {
    // A frame in the Descending phase is the one that starts a grab. Other refused frames fall
    // through and change nothing. The cycle goes to RejectStart, and the player leaves only if it
    // accepts the rollback.
    if (request.Action == ClawAction::Frame && request.Phase == ClawPhase::Descending) {
        if (!_simulation) {
            return;
        }
        const auto canonical = _ports.Find ? _ports.Find(request.Machine) : std::nullopt;
        if (canonical && _simulation->RejectStart(*canonical, request.Cycle)) {
            Leave();
            if (_ports.Warn) {
                _ports.Warn(reason);
            }
        }
        return;
    }
    if (request.Action == ClawAction::Complete) {
        // The host refused to settle the grab (a prize it cannot pay): its reason is shown and the player leaves,
        // which closes the attempt, instead of the completion going again for ever. A completion sent again after
        // the result was settled is refused too; that one is past and changes nothing.
        if (!_simulation || !_simulation->AwaitingResult()) {
            return;
        }
        const auto& state = _simulation->State();
        const auto canonical = _ports.Find ? _ports.Find(request.Machine) : std::nullopt;
        // The refusal must match the current machine, lease and cycle, so a late answer to an
        // earlier grab cannot end this one. A replica that already shows Result, or another lease,
        // also makes it out of date; a missing replica does not.
        if (state.Id != request.Machine || state.Lease != request.Lease || state.Cycle != request.Cycle ||
            (canonical && (canonical->Lease != request.Lease || canonical->Phase == ClawPhase::Result))) {
            return;
        }
        Leave();
        if (_ports.Warn) {
            _ports.Warn(reason);
        }
        return;
    }
    if (request.Action == ClawAction::Enter && _ports.Warn) {
        _ports.Warn(reason);
    }
}

Engine::Vec2 ClawPlayLoop::SteerStep(Engine::Vec2 stick, const std::pair<Engine::Vec3, Engine::Vec3>& axes,
                                     double deltaSeconds) {
    // The time is held to 0 to 0.1 s: a 0.5 s frame at full stick moves the claw 0.1 * 0.28 =
    // 0.028 m, the same as a 0.1 s frame. NaN and infinity give no movement.
    const double seconds = std::isfinite(deltaSeconds) ? std::clamp(deltaSeconds, 0.0, LongestSteerSeconds) : 0.0;
    const float step = static_cast<float>(seconds) * SteerSpeed;
    const auto right = Flat(axes.first);
    const auto forward = Flat(axes.second);
    // The result is a horizontal move whose second component is z, not height. With stick (0, 1)
    // and forward (0, 0, 1), a 0.1 s step gives (0, 0.028).
    return {step * (stick.x * right.x + stick.y * forward.x), step * (stick.x * right.z + stick.y * forward.z)};
}

void ClawPlayLoop::Play(ClawMachineSite& site, const ClawState& owned, double deltaSeconds, double simulatedSeconds) {
    // `_playing` is set even when BeginSeat fails, so seating is tried once per play and not again
    // each frame while the player plays unseated.
    if (!_seated && _playing.Get() == nullptr) {
        _playing = &site;
        _seated = _ports.BeginSeat && _ports.BeginSeat(site);
    }
    if (!_simulation) {
        // The site becomes the simulator before the local simulation is built on it.
        site.SetSimulator(true, owned);
        _simulation.emplace(site, owned);
    }
    _simulation->SynchronizeReward(&owned);
    const Engine::Vec2 stick = _ports.Stick ? _ports.Stick() : Engine::Vec2(0.0f);
    if (stick.x != 0.0f || stick.y != 0.0f) {
        const auto axes = _ports.ViewAxes ? _ports.ViewAxes(site)
                                          : std::pair{Engine::Vec3(1.0f, 0.0f, 0.0f), Engine::Vec3(0.0f, 0.0f, 1.0f)};
        const auto move = SteerStep(stick, axes, deltaSeconds);
        _simulation->Move(move.x, move.y);
    }
    // Steering comes before the tick, so this frame's stick already counts in the step. Steering
    // uses frame time, while the grab follows simulated time.
    _simulation->Tick(simulatedSeconds);
    // A change goes out at once; an unchanged state is repeated when 0.3 s have passed since the
    // last queued frame.
    if (_simulation->Dirty() || _frameClock >= FrameSeconds) {
        PublishFrame();
    }
    // The clock restarts only when the completion was queued, so a failed send is tried again on
    // the next Tick that gets here.
    if (_simulation->AwaitingResult() && _completionClock <= 0.0 && _ports.Send(_simulation->CaptureCompletion())) {
        _completionClock = CompletionSeconds;
    }
}

void ClawPlayLoop::Tick(double deltaSeconds, std::optional<double> simulatedSeconds) {
    const double delta = std::isfinite(deltaSeconds) ? std::max(0.0, deltaSeconds) : 0.0;
    // A missing value means the frame's own time, but a non-finite one means no simulated time at
    // all.
    const double simulated =
        !simulatedSeconds ? delta : (std::isfinite(*simulatedSeconds) ? std::max(0.0, *simulatedSeconds) : 0.0);
    // The first two clocks count down to 0 and then permit an action; the other three count up and
    // are compared with an interval. Because delta is never negative, none of them runs backwards.
    _requestWait = std::max(0.0, _requestWait - delta);
    _completionClock = std::max(0.0, _completionClock - delta);
    _aimClock += delta;
    _reportClock += delta;
    _frameClock += delta;

    // The play ends without a Leave request here. The machine's id is kept in `_leaving`, so if
    // the replica still shows it as owned once the store is ready, Tick sends Leave instead of
    // starting the play again.
    if (!_ports.Ready || !_ports.Ready()) {
        if (auto* site = _playing.Get()) {
            _leaving = site->MachineId();
        }
        End();
        for (auto& [id, ref] : _sites) {
            if (auto* site = ref.Get()) {
                site->Suspend();
            }
        }
        return;
    }

    const auto owned = _ports.Owned ? _ports.Owned() : std::nullopt;
    if (!owned) {
        _leaving.clear();
    }
    // The same machine under a new lease is a new turn. The old simulation ends here, and Play
    // below can start a fresh one within the same Tick.
    if (_simulation && (!owned || owned->Id != _simulation->State().Id || owned->Lease != _simulation->State().Lease)) {
        End();
    }
    auto* site = owned ? Site(owned->Id) : nullptr;
    // A play needs no pending leave, an owned machine, an active site and a player who is not
    // knocked down. Losing one of these mid-play takes the branch below and leaves.
    if (_leaving.empty() && owned && Usable(site) && !(_ports.KnockedDown && _ports.KnockedDown())) {
        Play(*site, *owned, delta, simulated);
    } else if (_seated || _simulation) {
        Leave();
    }
    if (!_leaving.empty() && owned && _aimClock > LeaveResendSeconds) {
        ClawRequest request;
        request.Machine = owned->Id;
        request.Action = ClawAction::Leave;
        request.Lease = owned->Lease;
        (void)Submit(request);
        _aimClock = 0.0;
    }
    // The motions advance before PresentMachines, so the states shown and the poses reported there
    // come after this frame's movement.
    for (auto& [id, ref] : _sites) {
        if (auto* each = ref.Get()) {
            each->Advance(simulated);
        }
    }
    PresentMachines();
}

void ClawPlayLoop::PresentMachines() {
    const std::string local = _ports.LocalPlayer ? _ports.LocalPlayer() : std::string();
    const bool host = _ports.IsHost && _ports.IsHost();
    const bool report = _reportClock >= ReportSeconds;
    for (auto& [id, ref] : _sites) {
        auto* site = ref.Get();
        const auto* state = site != nullptr && _ports.Machine ? _ports.Machine(id) : nullptr;
        if (state == nullptr) {
            continue;
        }
        const auto lease = _shownLeases.find(id);
        // A new lease, or a machine seen for the first time, drops the falling prize remembered
        // from the turn before.
        if (lease == _shownLeases.end() || lease->second != state->Lease) {
            _released.erase(id);
            _shownLeases[id] = state->Lease;
        }
        site->PresentRewardFeedback(*state);
        site->SetAvailabilityText(AvailabilityText(*state));
        // A machine being left is suspended and skipped: the replica still names the player as
        // owner, and going on would make this device its simulator again.
        if (id == _leaving) {
            site->Suspend();
            continue;
        }
        const bool owns = !local.empty() && state->Owner == local;
        // One device simulates a machine at a time: the owner's, or the host's when nobody owns
        // it. A client looking at a free machine only presents the replica.
        const bool simulating = owns || (state->Owner.empty() && host);
        const bool localPlay = owns && _simulation && _simulation->State().Id == id;
        const ClawState& shown = localPlay ? _simulation->State() : *state;
        site->SetSimulator(simulating, shown);
        // The local simulation drives its own machine, and presenting the replica, which can lag
        // behind it, would pull the claw back.
        if (!localPlay) {
            site->Present(*state);
        }
        if (!simulating) {
            continue;
        }
        // Remembered beyond the Releasing phase, because the prize may still be falling when the
        // phase has moved on. ReportPoses clears it once the prize has settled.
        if (shown.Phase == ClawPhase::Releasing && shown.Prize >= 0) {
            _released[id] = shown.Prize;
        }
        if (report && Usable(site)) {
            ReportPoses(*site, shown, *state);
        }
    }
    // Clock and page move on once for all machines, even if none had anything to report. Twelve
    // pages at 0.3 s make a round of at least 3.6 s.
    if (report) {
        _reportClock = 0.0;
        _reportPage = (_reportPage + 1) % ReportPages;
    }
}

void ClawPlayLoop::ReportPoses(ClawMachineSite& site, const ClawState& shown, const ClawState& replicated) {
    const auto id = site.MachineId();
    const auto poses = site.CapturePoses();
    if (poses.empty()) {
        return;
    }
    std::vector<ClawPose> report;
    std::set<std::int32_t> listed;
    const auto released = _released.find(id);
    const ClawPose* fallen = nullptr;
    // The prize number is used as an index into the poses, which are in slot order, so it is
    // checked against the list's size first.
    if (released != _released.end() && released->second >= 0 &&
        static_cast<std::size_t>(released->second) < poses.size()) {
        fallen = &poses[static_cast<std::size_t>(released->second)];
        // The falling prize goes first and skips the Moved test, so the page's prizes cannot crowd
        // it out and its last small movements are reported too.
        if (fallen->Valid() && shown.IsInStock(fallen->Id)) {
            report.push_back(*fallen);
            listed.insert(fallen->Id);
        }
    }
    for (std::size_t i = 0; i < PosesPerPage; ++i) {
        // Pages wrap round a small pile: with 10 prizes, page 2 starts at 8 and reads slots 8, 9,
        // 0 and 1.
        const auto index = (i + static_cast<std::size_t>(_reportPage) * PosesPerPage) % poses.size();
        const auto& pose = poses[index];
        // The prize held by the claw is not part of the pile and is skipped, as are sold-out,
        // invalid and already listed ones. The size test caps a report at four: after a falling
        // prize and three from the page, a fourth has to wait for a later page.
        if (pose.Id == shown.Prize || !shown.IsInStock(pose.Id) || !pose.Valid() || listed.contains(pose.Id) ||
            report.size() > 3) {
            continue;
        }
        if (Moved(pose, PoseOf(replicated, pose.Id))) {
            report.push_back(pose);
            listed.insert(pose.Id);
        }
    }
    if (!report.empty()) {
        ClawRequest request;
        request.Machine = id;
        request.Action = ClawAction::Poses;
        request.Lease = shown.Lease;
        request.Cycle = shown.Cycle;
        request.Poses = std::move(report);
        (void)Submit(request);
    }
    // Reporting the fallen prize stops only after Releasing, when the replicated height is within
    // 0.002 m of the captured one. That shows the replica has caught up with where it lies; a
    // prize still dropping differs by more and stays listed.
    if (fallen != nullptr && shown.Phase != ClawPhase::Releasing) {
        const auto* home = PoseOf(replicated, fallen->Id);
        if (home != nullptr && std::abs(fallen->Y - home->Y) <= SettledMetres) {
            _released.erase(id);
        }
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
