/*
 * Builds the step list of the chosen plan and plays it one frame at a time from a Render-slot
 * subscription. OnFrame runs the current step again each frame until it reports Done or Failed or
 * has overrun, so a step must return quickly and keep its progress in members such as _phase,
 * _timers, _stand and _walk, which are reset before each step. Movement works as a feedback loop:
 * Reach, WalkTo, AimAt and TurnTo measure the camera and the player, send some keys or mouse
 * motion, and are called again next frame. Screenshots go through a queue that SaveShot works off
 * beside the steps, and a finished run stops only once that queue is empty, unless the store
 * itself is gone. Finish then turns the outcome into the exit status.
 */
#include "pilots/game_input_pilot.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "capture/game_view_hold.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/player/avatar/first_person_motor.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/input/input_system_player_input_source.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec3;

// Finish returns this for every way a run falls short: a failed or hung step, a plan without
// steps, a store that went away, or a stop before the last step.
constexpr int StatusStepFailed = 5;
// The share of the remaining turn asked of one frame's mouse motion, and the most pixels of one motion.
constexpr float TurnGain = 0.5F;
constexpr float MostPixels = 250.0F;
// Walking: close enough to the standing point; facing the way within this to keep W down; the view's pitch.
constexpr float ArrivedMetres = 0.3F;
constexpr float WalkFacingDegrees = 25.0F;
// A walk that gets no further than this in StuckSeconds while heading on (wedged against a stall, a wall's
// corner or a passer-by) backs off sideways for SidestepSeconds, to the other side each time, and walks on.
constexpr float StuckMetres = 0.2F;
constexpr double StuckSeconds = 3.0;
constexpr double SidestepSeconds = 0.8;
constexpr float WalkPitchDegrees = 12.0F;
// How far from a point OnFloor looks for navigable floor before it gives up and keeps the point.
constexpr float FloorSearch = 1.5F;

Vec3 Flat(Vec3 v) { return {v.x, 0.0F, v.z}; }

// Brings a difference of two angles into -180 to 180, so a turn takes the short way: 350 becomes
// -10.
float WrapDegrees(float degrees) { return std::remainder(degrees, 360.0F); }

// The camera's yaw (0 faces +z, positive toward +x) and pitch (positive looks down) of a direction.
void Angles(Vec3 direction, float& yaw, float& pitch) {
    yaw = glm::degrees(std::atan2(direction.x, direction.z));
    // The clamp keeps rounding in a normalized vector (a y of 1.0000001) from making asin return
    // NaN.
    pitch = glm::degrees(std::asin(std::clamp(-direction.y, -1.0F, 1.0F)));
}

// Whole pixels of motion for `degrees`, at least one while any turn is left.
std::int32_t Pixels(float degrees, float degreesPerPixel) {
    // Asking for only part of the turn lets the view settle without overshooting. At 0.1 degrees
    // per pixel, 10 degrees left are 100 pixels, of which 50 are sent; 90 degrees would be 450 and
    // are cut to 250.
    const float pixels = std::clamp(degrees / degreesPerPixel * TurnGain, -MostPixels, MostPixels);
    // Without this a small remainder would round to 0 pixels and the turn would never finish.
    if (std::abs(pixels) < 1.0F) {
        return pixels > 0.0F ? 1 : pixels < 0.0F ? -1 : 0;
    }
    return static_cast<std::int32_t>(std::lround(pixels));
}

}  // namespace

GameInputPilot::GameInputPilot(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                               GamePilotStore store, GamePilotOptions options, std::stop_source stop)
    : _engine(engine),
      _backend(backend),
      _store(store),
      _options(std::move(options)),
      _stop(std::move(stop)),
      _input(engine, backend.Window()) {
    // There is no default: a plan value without a case leaves _steps empty, which the check below
    // turns into a failed run.
    switch (_options.Plan) {
        case PilotPlan::BoxPrompt:
            _steps = BoxPromptSteps();
            break;
        case PilotPlan::Manage:
            _steps = ManageSteps();
            break;
        case PilotPlan::Visitor:
            _steps = VisitorSteps();
            break;
        case PilotPlan::Locked:
            _steps = LockedSteps();
            break;
        case PilotPlan::Sale:
            _steps = SaleSteps();
            break;
        case PilotPlan::Cashier:
            _steps = CashierSteps();
            break;
        case PilotPlan::FirstHour:
            _steps = FirstHourSteps();
            break;
        case PilotPlan::FirstHourAgain:
            _steps = FirstHourAgainSteps();
            break;
        case PilotPlan::Friend:
            _steps = FriendSteps();
            break;
        case PilotPlan::FirstSale:
            _steps = FirstSaleSteps();
            break;
        case PilotPlan::ConstructionBuilder:
            _steps = ConstructionBuilderSteps();
            break;
        case PilotPlan::ConstructionWatcher:
            _steps = ConstructionWatcherSteps();
            break;
        case PilotPlan::BoxesDropper:
            _steps = BoxesDropperSteps();
            break;
        case PilotPlan::BoxesWatcher:
            _steps = BoxesWatcherSteps();
            break;
        case PilotPlan::Activities:
            _steps = ActivitiesSteps();
            break;
        case PilotPlan::Customers:
            _steps = CustomersSteps();
            break;
        case PilotPlan::Icons:
            _steps = IconsSteps();
            break;
        case PilotPlan::StaffOrdersHud:
            _steps = StaffOrdersHudSteps();
            break;
        case PilotPlan::RoomSocial:
            _steps = RoomSocialSteps();
            break;
        case PilotPlan::FightHost:
            _steps = FightHostSteps();
            break;
        case PilotPlan::FightGuest:
            _steps = FightGuestSteps();
            break;
        case PilotPlan::FriendsDayHost:
            _steps = FriendsDayHostSteps();
            break;
        case PilotPlan::FriendsDayGuest:
            _steps = FriendsDayGuestSteps();
            break;
        case PilotPlan::StoreDay:
            _steps = StoreDaySteps();
            break;
    }
    // OnFrame indexes _steps without a check of its own, so an empty plan has to count as finished
    // before the first frame. That frame then requests the stop.
    if (_steps.empty()) {
        Say("the plan " + std::to_string(static_cast<int>(_options.Plan)) + " has no steps");
        _status = StatusStepFailed;
        _finished = true;
    }
    if (!_options.Screenshots.empty()) {
        std::error_code error;
        std::filesystem::create_directories(_options.Screenshots, error);
    }
    // Subscribed last, when the steps are ready. The callback holds `this`, so the pilot must stay
    // at one address, and _frame is the last member so that it is destroyed before the state the
    // callback uses.
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::Render, [this] { OnFrame(); });
}

// Seconds on the monotonic clock, so a change of the system time cannot hang or rush a step. Only
// differences mean anything; the members use -1.0 for "not set".
double GameInputPilot::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void GameInputPilot::Say(const std::string& line) const {
    std::printf("pellowick-game: input pilot: %s\n", line.c_str());
    // Output to a pipe is buffered in blocks; the flush lets whoever reads the run see each line
    // as it happens.
    std::fflush(stdout);
}

// The first call for a name returns true at once and the wait applies from the second on. OnFrame
// clears the timers between steps, so a name needs to be unique only within its step.
bool GameInputPilot::Every(const std::string& name, double seconds) {
    const double now = Now();
    auto [at, added] = _timers.try_emplace(name, now);
    if (!added && now - at->second < seconds) {
        return false;
    }
    at->second = now;
    return true;
}

// Only queues the name; SaveShot takes the picture in later frames. The number gives the order of
// the requests: "day-open" as the third shot becomes "03-day-open".
void GameInputPilot::Shoot(const std::string& name) {
    char numbered[16];
    std::snprintf(numbered, sizeof(numbered), "%02d-", static_cast<int>(++_shots));
    _pendingShots.push_back(numbered + name);
}

void GameInputPilot::SaveShot() {
    if (_pendingShots.empty()) {
        return;
    }
    const auto frame = _backend.RenderedFrames();
    // A capture spans frames: it is asked for at rendered frame N and read from N + 2 on. The
    // backend's captured frame is shared with LookAtIcons, which waits for this queue to empty
    // before it asks for its own.
    if (_saveAtFrame < 0) {
        _backend.CaptureNextFrame();
        _saveAtFrame = frame + 2;
        return;
    }
    if (frame < _saveAtFrame) {
        return;
    }
    const auto name = _pendingShots.front();
    _pendingShots.erase(_pendingShots.begin());
    _saveAtFrame = -1;
    // Without a folder the name is still taken off the queue, because the end of the run waits for
    // the queue to be empty.
    if (_options.Screenshots.empty()) {
        return;
    }
    const auto path = _options.Screenshots / ("game-pilot-" + name + ".png");
    if (!_backend.SaveCapturedFrame(path.string())) {
        Say("the screenshot " + path.string() + " could not be written");
    }
}

// Leaves _step on the failed step. The screenshot is only queued here; the following frames write
// it before the run stops.
void GameInputPilot::Fail(const std::string& reason) {
    Say("step " + _steps[_step].Name + " failed: " + reason);
    Shoot("failed-" + _steps[_step].Name);
    _status = StatusStepFailed;
    _finished = true;
}

void GameInputPilot::OnFrame() {
    if (!_store.Present()) {
        // The room's store went away under the plan (its room was left): nothing of it is touched again.
        if (!_finished) {
            Say("the store went away at step " + (_step < _steps.size() ? _steps[_step].Name : "-"));
            _status = StatusStepFailed;
            _finished = true;
        }
        _stop.request_stop();
        return;
    }
    // Ahead of the finished check, so that shots queued by the last step or by Fail are still
    // written.
    SaveShot();
    if (_finished) {
        // Released keys, the last screenshots written: the run ends.
        for (const auto key : {Engine::Key::W, Engine::Key::E}) {
            _input.Hold(key, false);
        }
        _input.Flush();
        // The first hour's store runs on until its window is closed: what it holds is said as it changes.
        if (_options.Plan == PilotPlan::FirstHour && _status == 0) {
            // Compared with the line said last, so an unchanged store is not reported again every
            // frame.
            if (auto holding = StoreHolding(); !holding.empty() && holding != _finishedHolding) {
                _finishedHolding = std::move(holding);
                Say("the store holds " + _finishedHolding);
            }
        }
        // A plan that went well leaves the window to a capture still due (its frames come at a later hour).
        if (_pendingShots.empty() && (_status != 0 || !GameCaptureDue::Due())) {
            _stop.request_stop();
        }
        return;
    }
    if (GameViewHold::Held()) {
        // A capture takes frames that must be drawn from one view: the player stands and looks on until it is done.
        for (const auto key : {Engine::Key::W, Engine::Key::S, Engine::Key::A, Engine::Key::D}) {
            _input.Hold(key, false);
        }
        _input.Flush();
        return;
    }
    // A negative start marks a step that has not begun. Whatever a step must hand on to a later
    // one belongs in another member, since these are cleared here.
    if (_stepStartedAt < 0.0) {
        _stepStartedAt = Now();
        _phase = 0;
        _stand.reset();
        _walk = {};
        _timers.clear();
        Say("step " + _steps[_step].Name);
    }
    const Status status = _steps[_step].Run();
    if (status == Status::Done) {
        Say("step " + _steps[_step].Name + " done");
        _stepStartedAt = -1.0;
        // The steps it asked for come next (put in only now: the running step's function lives in _steps).
        _steps.insert(_steps.begin() + static_cast<std::ptrdiff_t>(_step) + 1,
                      std::make_move_iterator(_followUp.begin()), std::make_move_iterator(_followUp.end()));
        _followUp.clear();
        if (++_step == _steps.size()) {
            _finished = true;
        }
    } else if (status == Status::Failed || Now() - _stepStartedAt > HangSeconds(_steps[_step].Seconds)) {
        if (!_finished) {
            Fail(status == Status::Failed ? "see above" : "not done in time");
        }
    }
    _input.Flush();
}

// A run stopped from outside has neither finished nor failed, and counts as a failure so that a
// half-played plan does not pass.
int GameInputPilot::Finish() {
    if (!_finished && _status == 0) {
        Say("stopped before the plan was done, at step " + (_step < _steps.size() ? _steps[_step].Name : "-"));
        return StatusStepFailed;
    }
    return _status;
}

Vec3 GameInputPilot::PlayerPosition() const {
    auto* players = _store.Players();
    auto* avatar = players != nullptr ? players->LocalPlayer() : nullptr;
    // Without a local player this is the origin, which a caller cannot tell from a player standing
    // there.
    return avatar != nullptr ? avatar->GetTransform().Position() : Vec3(0.0F);
}

Vec3 GameInputPilot::OnFloor(Vec3 point) const {
    const auto found =
        _store.Scene().Navigation().World().FindNearest(point, FloorSearch, Engine::Navigation::AllAreas);
    return found ? found->Position : point;
}

Vec3 GameInputPilot::StandBy(Vec3 thing, float offset) const {
    // With the thing at (2, 1, 3), the player at (5, 0, 3) and an offset of 1, the point is (3, 0,
    // 3) before OnFloor. It depends on where the player is now, so calling it again during the
    // walk can give another point.
    Vec3 away = Flat(PlayerPosition() - thing);
    // A player right at the thing gives no direction, and normalizing a zero vector gives NaN; the
    // -z side is taken instead.
    away = glm::length(away) > 1e-3F ? glm::normalize(away) : Vec3(0.0F, 0.0F, -1.0F);
    return OnFloor(Flat(thing) + away * offset);
}

// Returns true only in a frame that already finds the view within tolerance. After sending motion
// it returns false, and the next call measures the result.
bool GameInputPilot::TurnTo(float wantYaw, float wantPitch, float tolerance) {
    auto* players = _store.Players();
    auto* camera = players != nullptr ? players->LocalCamera() : nullptr;
    auto* avatar = players != nullptr ? players->LocalPlayer() : nullptr;
    if (camera == nullptr || avatar == nullptr) {
        return false;
    }
    float yaw = 0.0F;
    float pitch = 0.0F;
    Angles(glm::normalize(camera->GetTransform().Forward()), yaw, pitch);
    const float yawError = WrapDegrees(wantYaw - yaw);
    const float pitchError = wantPitch - pitch;
    if (std::abs(yawError) <= tolerance && std::abs(pitchError) <= tolerance) {
        return true;
    }
    // The motor reads degrees per pixel times the player's sensitivity; SDL's y grows downward, as looking down.
    float degreesPerPixel = Features::Player::Client::FirstPersonMotorTuning{}.LookDegreesPerPixel;
    bool invertY = false;
    if (auto* source = avatar->InputSource()) {
        degreesPerPixel *= source->MouseSensitivity();
        invertY = source->InvertY();
    }
    // An axis rests only below half the tolerance, so while one axis is still turning the other is
    // brought well inside its limit instead of lingering at the edge.
    const std::int32_t dx = std::abs(yawError) > tolerance * 0.5F ? Pixels(yawError, degreesPerPixel) : 0;
    std::int32_t dy = std::abs(pitchError) > tolerance * 0.5F ? Pixels(pitchError, degreesPerPixel) : 0;
    // For a player with inverted look the motion is negated, which cancels the inversion and keeps
    // a positive pitch error turning the view down.
    _input.Look(dx, invertY ? -dy : dy);
    return false;
}

bool GameInputPilot::AimAt(Vec3 point, float tolerance) {
    auto* players = _store.Players();
    auto* camera = players != nullptr ? players->LocalCamera() : nullptr;
    if (camera == nullptr) {
        return false;
    }
    const Vec3 toPoint = point - camera->GetTransform().Position();
    // A point at the camera itself has no direction to turn to, so it counts as aimed at.
    if (glm::length(toPoint) < 1e-3F) {
        return true;
    }
    float yaw = 0.0F;
    float pitch = 0.0F;
    Angles(glm::normalize(toPoint), yaw, pitch);
    return TurnTo(yaw, pitch, tolerance);
}

// To be called every frame until it returns true. Each call plans the path again from the current
// position, so a player pushed aside or a changed floor needs no special handling.
bool GameInputPilot::WalkTo(Vec3 stand) {
    const Vec3 at = PlayerPosition();
    const double now = Now();
    const bool sidestepping = now < _walk.SidestepUntil;
    // Set on every call, so the keys are released by the first call after the sidestep's time is
    // up.
    _input.Hold(Engine::Key::S, sidestepping);
    _input.Hold(Engine::Key::A, sidestepping && _walk.Left);
    _input.Hold(Engine::Key::D, sidestepping && !_walk.Left);
    // Measured on the flat, so a difference in height does not keep the walk from ending. All four
    // keys are let go because the next phase may not touch them.
    if (glm::length(Flat(stand - at)) <= ArrivedMetres) {
        for (const auto key : {Engine::Key::W, Engine::Key::S, Engine::Key::A, Engine::Key::D}) {
            _input.Hold(key, false);
        }
        _walk = {};
        return true;
    }
    if (sidestepping) {
        _input.Hold(Engine::Key::W, false);
        return false;
    }
    Vec3 next = stand;
    auto& floor = _store.Scene().Navigation().World();
    Engine::Navigation::NavigationPath path;
    // With no floor built or no valid path, `next` stays the standing point and the player heads
    // straight for it.
    if (floor.IsBuilt() &&
        floor.FindPath(at, stand, Engine::Navigation::AllAreas, path) != Engine::Navigation::PathStatus::Invalid) {
        for (const Vec3 corner : path.Corners) {
            // Corners the player is practically on are skipped, as they give no steady direction:
            // with corners 0, 0.1 and 2 m away, the third is walked to.
            if (glm::length(Flat(corner - at)) > 0.15F) {
                next = corner;
                break;
            }
        }
    }
    float yaw = 0.0F;
    float pitch = 0.0F;
    Angles(glm::normalize(Flat(next - at) + Vec3(0.0F, -1e-4F, 0.0F)), yaw, pitch);
    // The result is ignored on purpose: W may go down within WalkFacingDegrees, while the turn
    // goes on toward 2 degrees.
    TurnTo(yaw, WalkPitchDegrees, 2.0F);
    auto* players = _store.Players();
    auto* camera = players != nullptr ? players->LocalCamera() : nullptr;
    if (camera == nullptr) {
        // No view to walk by (the store is going, after SIGTERM): the player stands.
        _input.Hold(Engine::Key::W, false);
        return false;
    }
    float facing = 0.0F;
    float ignored = 0.0F;
    Angles(glm::normalize(camera->GetTransform().Forward()), facing, ignored);
    // Wrapped, so that headings either side of 180 compare properly: 175 against -170 is 15
    // degrees apart, not 345.
    const bool heading = std::abs(WrapDegrees(yaw - facing)) < WalkFacingDegrees;
    _input.Hold(Engine::Key::W, heading);
    // Restarts the stuck clock while turning, on the first call, and each time the player is more
    // than StuckMetres from the last noted place. Only time spent heading on without progress
    // counts.
    if (!heading || _walk.Since < 0.0 || glm::length(Flat(at - _walk.At)) > StuckMetres) {
        _walk.At = at;
        _walk.Since = now;
    } else if (now - _walk.Since > StuckSeconds) {
        _walk.Left = !_walk.Left;
        _walk.SidestepUntil = now + SidestepSeconds;
        // Set ahead by the sidestep's length so that the sidestep is not counted as being stuck;
        // the next one can come after 3.8 s at the earliest.
        _walk.Since = now + SidestepSeconds;
        Say(std::string("gets no further on its way: steps back to the ") + (_walk.Left ? "left" : "right"));
    }
    return false;
}

bool GameInputPilot::Reach(Vec3 stand, Vec3 point, const Features::Interaction::InteractionTarget* target) {
    // Uses the step's _phase: 0 walks and 1 aims, and the walk is not taken up again afterwards. A
    // step that has already moved _phase on gets no walk from this call.
    if (_phase == 0) {
        if (!WalkTo(stand)) {
            return false;
        }
        _phase = 1;
    }
    auto* interaction = _store.Interaction();
    const bool aimed = AimAt(point);
    // Aiming alone is not enough, since something else may be selected along the line of sight;
    // the interaction has to name this very target. A null target never counts as reached.
    return aimed && interaction != nullptr && target != nullptr && interaction->Aimed() == target;
}

}  // namespace Quorvane::Pellowick::Apps::Game
