#pragma once

// The filming camera: a free-flying camera for recording footage inside a running store, the switch that hides
// the user interface (tied to the recording mode), and markers where other players' filming cameras are. It
// belongs to filming builds (Pellowick::Runtime::BuildModes::FilmingBuild::Enabled); in this build no scene scope
// creates one and its filming command does nothing. What it does once created: it installs its command and captions on
// the recording mode, steers the free camera from a frame's input (the camera object itself is the window's),
// publishes its pose, and keeps up to four markers from the poses other players send. Main thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/runtime/build_modes/recording_mode.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::App::Development {

// World position x, y, z, then yaw and pitch in degrees, each in (-180, 180].
using FilmingPose = std::array<float, 5>;

// `degrees` brought into (-180, 180].
float WrapFilmingDegrees(float degrees) noexcept;

// One touch as the frame reports it.
struct FilmingTouch {
    std::int32_t Id = 0;
    Engine::Vec2 Position{0.0f};
    Engine::Vec2 Delta{0.0f};  // its movement this frame, pixels
    bool Began = false;
    bool Pressed = false;
    bool OverUi = false;
};

// What the camera reads of the device in one frame.
struct FilmingFrame {
    double RealTimeSeconds = 0.0;
    bool Focused = true;
    // The player may steer the filming camera now (PlayerFeatureRoot.CanControlFilmingCamera).
    bool CanControl = true;
    // The pose bridge is ready (markers show only then).
    bool BridgeReady = true;
    Engine::Vec3 Keys{0.0f};   // (D - A, E - Q, W - S), 1 per pressed key
    Engine::Vec2 Mouse{0.0f};  // its movement this frame
    float Scroll = 0.0f;
    bool RightButton = false;
    bool Shift = false;
    std::vector<FilmingTouch> Touches;
    Engine::Vec2 Screen{1920.0f, 1080.0f};
};

class FilmingCameraMarker {
public:
    static constexpr const char* UnnamedText = "摄影师";

    // The last pose received: target position and orientation, the shown name and when it came.
    void Receive(const FilmingPose& pose, const std::string& name, double now);
    // Shown only when `visible`; then moves and turns the fraction 1 - e^(-18 dt) toward the last pose.
    void Tick(float dt, bool visible);

    bool IsVisible() const noexcept { return _visible; }
    Engine::Vec3 Position() const noexcept { return _position; }
    Engine::Quat Rotation() const noexcept { return _rotation; }
    const std::string& Name() const noexcept { return _name; }
    double LastSeen() const noexcept { return _lastSeen; }

private:
    Engine::Vec3 _target{0.0f};
    Engine::Quat _targetRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Engine::Vec3 _position{0.0f};
    Engine::Quat _rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::string _name;
    double _lastSeen = 0.0;
    bool _initialized = false;
    bool _visible = false;
};

class FilmingCameraController {
public:
    static constexpr float MinimumPitch = -85.0f;
    static constexpr float MaximumPitch = 85.0f;
    static constexpr float MinimumFov = 20.0f;
    static constexpr float MaximumFov = 100.0f;
    static constexpr float DefaultFov = 65.0f;
    static constexpr float MouseLookScale = 0.12f;
    static constexpr float ScrollFovScale = -0.02f;
    static constexpr float TouchLookScale = 0.08f;
    static constexpr float ShiftFactor = 3.0f;
    static constexpr float MaximumStepSeconds = 0.05f;
    static constexpr double MarkerTimeoutSeconds = 4.0;
    static constexpr std::size_t MaximumMarkers = 4;
    static constexpr std::array<float, 4> Speeds = {0.4f, 1.5f, 4.0f, 10.0f};

    // Installs Command and Label as the recording mode's filming hooks and follows its changes.
    explicit FilmingCameraController(Pellowick::Runtime::BuildModes::RecordingMode& recording);
    // What a scene scope creates: a controller in filming builds, none in this one.
    static std::unique_ptr<FilmingCameraController> CreateForScene(
        Pellowick::Runtime::BuildModes::RecordingMode& recording);
    FilmingCameraController(const FilmingCameraController&) = delete;
    FilmingCameraController& operator=(const FilmingCameraController&) = delete;
    ~FilmingCameraController();

    // The filming command: nothing in this build.
    void Command(const std::string& id);
    // The caption of a filming command.
    std::string Label(const std::string& id) const;

    // Begins filming from the player's view (its position, rotation as yaw and pitch): nothing while the player's
    // input is blocked or without a usable view camera. True when filming began.
    bool EnterCamera(bool viewCameraUsable, bool inputBlocked, Engine::Vec3 position, float yaw, float pitch);
    // Withdraws the published pose, stops the drift and shows the user interface again.
    void ExitCamera();
    // Hiding switches the recording mode on; showing switches it off. Nothing when unchanged.
    void SetHidden(bool hidden);
    void StopDrift();

    // One frame of `dt` unscaled seconds: the markers, then (focused, filming and allowed) the free camera.
    void Tick(float dt, const FilmingFrame& frame);
    // A remote player's filming pose (none: its marker goes); a fifth player is ignored.
    void ReceiveMarker(const std::string& playerId, const std::optional<FilmingPose>& pose, const std::string& name,
                       double now);
    void RemoveMarker(const std::string& playerId);
    // Once (also at destruction, so the recording mode must outlive it): shows the interface, leaves filming, removes
    // the markers and takes its hooks off the recording mode.
    void Dispose();

    bool IsFilming() const noexcept { return _filming; }
    bool IsHidden() const noexcept { return _hidden; }
    bool IsDisposed() const noexcept { return _disposed; }
    bool IsDrifting() const noexcept { return _drifting; }
    bool ShowsMarkers() const noexcept { return _showMarkers; }
    float Yaw() const noexcept { return _yaw; }
    float Pitch() const noexcept { return _pitch; }
    float Fov() const noexcept { return _fov; }
    float Speed() const noexcept { return Speeds[static_cast<std::size_t>(_speedIndex)]; }
    Engine::Vec3 Position() const noexcept { return _position; }
    // Where the free camera stands: the position plus the floating motion's offset.
    Engine::Vec3 CameraPosition() const noexcept { return _position + _driftOffset; }
    // The pose published last: the free camera's while filming, none otherwise.
    const std::optional<FilmingPose>& PublishedPose() const noexcept { return _published; }
    const std::map<std::string, FilmingCameraMarker>& Markers() const noexcept { return _markers; }

private:
    void Steer(float dt, const FilmingFrame& frame);
    void SampleTouches(const FilmingFrame& frame, Engine::Vec3& move, Engine::Vec2& look);
    void TickMarkers(float dt, const FilmingFrame& frame);
    void Publish();

    Pellowick::Runtime::BuildModes::RecordingMode& _recording;
    Foundation::Subscription _recordingChanged;
    bool _filming = false;
    bool _hidden = false;
    bool _disposed = false;
    bool _drifting = false;
    bool _showMarkers = true;
    Engine::Vec3 _position{0.0f};
    Engine::Vec3 _driftOffset{0.0f};
    float _yaw = 0.0f;
    float _pitch = 0.0f;
    float _fov = DefaultFov;
    std::int32_t _speedIndex = 1;
    std::int32_t _moveTouch = -1;
    std::int32_t _lookTouch = -1;
    Engine::Vec2 _moveOrigin{0.0f};
    std::optional<FilmingPose> _published;
    std::map<std::string, FilmingCameraMarker> _markers;
};

}  // namespace Quorvane::Pellowick::App::Development
