/*
 * Flies a free camera from keyboard, mouse and touch input and eases markers toward the poses of
 * other players' cameras. Tick updates the markers first and then steers, but only while focused,
 * filming and allowed; both steps publish the camera's pose for others to read. Hiding the
 * interface and the recording mode mirror each other through SetHidden and the Changed
 * subscription. Dispose undoes all of this and must run while the recording mode still exists.
 */
#include "app/development/filming_camera.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/runtime/build_modes/build_flags.hpp"

namespace Quorvane::Pellowick::App::Development {
namespace {

// A marker follows its pose at this rate, per second.
constexpr float MarkerFollowRate = 18.0f;

// Only the published copy is wrapped; the controller's own yaw may grow past 360 as the camera
// keeps turning.
FilmingPose FilmingPoseOf(Engine::Vec3 position, float yaw, float pitch) {
    return {position.x, position.y, position.z, WrapFilmingDegrees(yaw), WrapFilmingDegrees(pitch)};
}

std::string FilmingSpeedText(float speed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(speed));
    return text;
}

}  // namespace

// fmod keeps the sign and leaves a value between -360 and 360, so one correction is enough: 270
// becomes -90, 540 becomes 180, and -180 becomes 180 because the lower end is excluded.
float WrapFilmingDegrees(float degrees) noexcept {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped > 180.0f) wrapped -= 360.0f;
    if (wrapped <= -180.0f) wrapped += 360.0f;
    return wrapped;
}

void FilmingCameraMarker::Receive(const FilmingPose& pose, const std::string& name, double now) {
    _target = Engine::Vec3(pose[0], pose[1], pose[2]);
    _targetRotation = Engine::Euler(pose[4], pose[3], 0.0f);
    // The first pose is taken over directly; otherwise a new marker would glide in from the world
    // origin.
    if (!_initialized) {
        _initialized = true;
        _position = _target;
        _rotation = _targetRotation;
    }
    _lastSeen = now;
    _name = name.empty() ? UnnamedText : name;
}

void FilmingCameraMarker::Tick(float dt, bool visible) {
    _visible = visible;
    // A hidden marker does not move, so when shown again it eases on from where it was last seen.
    if (!visible) return;
    // The exponential makes the motion independent of frame rate: at 1/60 s the exponent is -0.3
    // and the marker covers about 26% of the remaining way. A negative dt counts as zero.
    const float t = 1.0f - std::exp(-MarkerFollowRate * std::max(dt, 0.0f));
    _position += (_target - _position) * t;
    _rotation = glm::slerp(_rotation, _targetRotation, t);
}

FilmingCameraController::FilmingCameraController(Pellowick::Runtime::BuildModes::RecordingMode& recording)
    : _recording(recording) {
    // These hooks capture this, which is why the class cannot be copied and why Dispose clears
    // them.
    _recording.FilmingCommand = [this](const std::string& id) { Command(id); };
    _recording.FilmingLabel = [this](const std::string& id) { return Label(id); };
    _recordingChanged = _recording.Changed().Subscribe([this](bool active) {
        // The recording mode ended by its own gesture: the interface comes back.
        if (!active && _hidden) SetHidden(false);
    });
}

FilmingCameraController::~FilmingCameraController() { Dispose(); }

std::unique_ptr<FilmingCameraController> FilmingCameraController::CreateForScene(
    Pellowick::Runtime::BuildModes::RecordingMode& recording) {
    // The function is not a template, so the compiler still checks both branches whichever one is
    // used.
    if constexpr (!Pellowick::Runtime::BuildModes::FilmingBuild::Enabled) {
        (void)recording;
        return nullptr;
    } else {
        return std::make_unique<FilmingCameraController>(recording);
    }
}

void FilmingCameraController::Command(const std::string&) {
    // Filming commands act only in filming builds; this build has none.
}

// Toggle captions name the action the command would take, not the current state. An id that
// matches nothing gets the final caption.
std::string FilmingCameraController::Label(const std::string& id) const {
    if (id == "camera") return _filming ? "返回第一人称 · F1" : "自由摄影 · F1";
    if (id == "hud") return _hidden ? "显示界面 · F2" : "隐藏界面 · F2";
    if (id == "save") return "保存当前机位 · F4";
    if (id == "recall") return "返回保存机位 · F5";
    if (id == "up") return "镜头升高 0.5 米";
    if (id == "down") return "镜头降低 0.5 米";
    if (id == "speed") return "镜头速度：" + FilmingSpeedText(Speed()) + " m/s";
    if (id == "fov") return "视角：" + std::to_string(static_cast<int>(std::nearbyint(_fov))) + "°";
    if (id == "float") return _drifting ? "停止浮动" : "开启轻微浮动";
    if (id == "markers") return _showMarkers ? "隐藏摄影机标记" : "显示摄影机标记";
    return "恢复游玩 · F3";
}

bool FilmingCameraController::EnterCamera(bool viewCameraUsable, bool inputBlocked, Engine::Vec3 position, float yaw,
                                          float pitch) {
    if (_disposed || _filming || inputBlocked || !viewCameraUsable) return false;
    _filming = true;
    _position = position;
    _yaw = yaw;
    // Steer clamps pitch to 85 degrees either way, so it must be signed first: a pitch given as
    // 350 becomes -10, where the clamp alone would turn it into 85.
    _pitch = WrapFilmingDegrees(pitch);
    return true;
}

void FilmingCameraController::ExitCamera() {
    // Cleared before the early return, so no pose stays published even when filming was already
    // off.
    _published.reset();
    if (!_filming) return;
    StopDrift();
    SetHidden(false);
    _filming = false;
    // Forgets held fingers, so the next filming session does not start with an old touch in
    // control.
    _moveTouch = -1;
    _lookTouch = -1;
}

void FilmingCameraController::SetHidden(bool hidden) {
    if (hidden == _hidden) return;
    // Stored before SetActive, so the Changed handler finds the flag already cleared when showing
    // and does not call back in here.
    _hidden = hidden;
    _recording.SetActive(hidden);
}

void FilmingCameraController::StopDrift() {
    _drifting = false;
    _driftOffset = Engine::Vec3(0.0f);
}

void FilmingCameraController::Tick(float dt, const FilmingFrame& frame) {
    if (_disposed) return;
    // Markers run even when this player is not filming or the window has lost focus.
    TickMarkers(dt, frame);
    if (!frame.Focused || !_filming || !frame.CanControl) return;
    Steer(dt, frame);
}

void FilmingCameraController::Steer(float dt, const FilmingFrame& frame) {
    Engine::Vec3 move = frame.Keys;
    Engine::Vec2 look(0.0f);
    // Mouse movement and scrolling count only with the right button held. Scrolling up narrows the
    // view: a scroll of 120 takes the angle from 65 to 62.6.
    if (frame.RightButton) {
        look = frame.Mouse * MouseLookScale;
        if (frame.Scroll != 0.0f) _fov = std::clamp(_fov + frame.Scroll * ScrollFovScale, MinimumFov, MaximumFov);
    }
    SampleTouches(frame, move, look);
    // Any manual movement or look ends the floating motion and drops its offset.
    if (move != Engine::Vec3(0.0f) || look != Engine::Vec2(0.0f)) StopDrift();
    _yaw += look.x;
    _pitch = std::clamp(_pitch - look.y, MinimumPitch, MaximumPitch);
    const Engine::Quat rotation = Engine::Euler(_pitch, _yaw, 0.0f);
    // The capped time step keeps a long frame from throwing the camera far: at speed 1.5 a frame
    // of 0.2 s counts as 0.05 s and moves 0.075 units, or 0.225 with Shift.
    const float step = Speed() * (frame.Shift ? ShiftFactor : 1.0f) * std::clamp(dt, 0.0f, MaximumStepSeconds);
    // Forward and sideways follow the view, pitch included, while up and down stay on the world's
    // vertical axis.
    _position += (rotation * Engine::Vec3(move.x, 0.0f, move.z) + Engine::Vec3(0.0f, 1.0f, 0.0f) * move.y) * step;
    // TickMarkers published the pose from before this movement, so it is published again.
    Publish();
}

// The left side of the screen acts as a movement stick and the right side as a look pad, one
// finger each. On a width of 1920, touches must begin left of 864 or right of 1056; the strip
// between claims neither.
void FilmingCameraController::SampleTouches(const FilmingFrame& frame, Engine::Vec3& move, Engine::Vec2& look) {
    bool moveHeld = false;
    bool lookHeld = false;
    for (const FilmingTouch& touch : frame.Touches) {
        if (!touch.Pressed) continue;
        if (touch.Began && !touch.OverUi) {
            if (touch.Position.x < frame.Screen.x * 0.45f && _moveTouch < 0) {
                _moveTouch = touch.Id;
                _moveOrigin = touch.Position;
            } else if (touch.Position.x > frame.Screen.x * 0.55f && _lookTouch < 0) {
                _lookTouch = touch.Id;
            }
        }
        // Checked in the same pass that claims the finger, so a new touch already counts as held.
        if (touch.Id == _moveTouch) {
            moveHeld = true;
            // Full deflection is 15% of the screen height, 162 pixels at 1080, so a drag of 81
            // pixels gives half speed. Longer drags are scaled back to length 1.
            Engine::Vec2 offset = (touch.Position - _moveOrigin) / (frame.Screen.y * 0.15f);
            if (const float length = glm::length(offset); length > 1.0f) offset /= length;
            move.x += offset.x;
            move.z += offset.y;
        } else if (touch.Id == _lookTouch) {
            lookHeld = true;
            look += touch.Delta * TouchLookScale;
        }
    }
    // A finger that was lifted or is no longer reported frees its role for the next touch.
    if (!moveHeld) _moveTouch = -1;
    if (!lookHeld) _lookTouch = -1;
}

void FilmingCameraController::TickMarkers(float dt, const FilmingFrame& frame) {
    for (auto& [id, marker] : _markers) {
        // A marker silent for 4 seconds is hidden, not removed: it still counts toward the limit
        // and shows again with its next pose.
        const bool visible = _showMarkers && !_hidden && frame.BridgeReady &&
                             frame.RealTimeSeconds - marker.LastSeen() < MarkerTimeoutSeconds;
        marker.Tick(dt, visible);
    }
    Publish();
}

void FilmingCameraController::ReceiveMarker(const std::string& playerId, const std::optional<FilmingPose>& pose,
                                            const std::string& name, double now) {
    if (_disposed) return;
    if (!pose) {
        RemoveMarker(playerId);
        return;
    }
    auto found = _markers.find(playerId);
    if (found == _markers.end()) {
        // The limit stops only new players; those already in the map keep updating.
        if (_markers.size() >= MaximumMarkers) return;
        found = _markers.emplace(playerId, FilmingCameraMarker{}).first;
    }
    found->second.Receive(*pose, name, now);
}

void FilmingCameraController::RemoveMarker(const std::string& playerId) { _markers.erase(playerId); }

void FilmingCameraController::Publish() {
    if (_filming) {
        _published = FilmingPoseOf(CameraPosition(), _yaw, _pitch);
    } else {
        _published.reset();
    }
}

void FilmingCameraController::Dispose() {
    if (_disposed) return;
    // Called separately because ExitCamera returns early when not filming, which would leave a
    // hidden interface hidden.
    SetHidden(false);
    ExitCamera();
    StopDrift();
    _disposed = true;
    _markers.clear();
    _recordingChanged.Reset();
    _recording.FilmingCommand = nullptr;
    _recording.FilmingLabel = nullptr;
}

}  // namespace Quorvane::Pellowick::App::Development
