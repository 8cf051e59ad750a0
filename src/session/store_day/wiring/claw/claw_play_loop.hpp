#pragma once

// The claw machines on every device, once per rendered frame. The local player's play: once the replica shows the
// player operating a machine, the device seats the player there, runs the grab itself (ClawLocalSimulation),
// steers it from the stick relative to the view (a frame counts at most 0.1 s, so a long frame moves the claw no
// further than a short one), and reports its frames (when changed, else every 0.3 s) and its completion (every
// 0.8 s until answered) through the store's claw road. Leaving publishes the last frame and sends Leave; while the
// replica still shows the player owning the machine the Leave goes again every 0.4 s. Every machine is presented
// from the replica (the local simulation's state for the owned one), with its availability text, and the device
// that simulates a machine (its operator's, or the host's for a free machine) reports prizes the physics moved,
// at most 4 every 0.3 s, 4 pile slots a report. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "features/claw/simulation/claw_local_simulation.hpp"
#include "features/claw/simulation/claw_machine_physics.hpp"
#include "features/claw/ui/claw_machine_view.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Lottery = Features::Lottery;

// One claw machine of the gameplay scene. Scene content gives it the machine view with its physics and the anchors
// where the operator stands and the machine's camera looks from; every answer forwards to them, and without a view
// the site is a machine with no prizes that shows nothing.
class ClawMachineSite : public Engine::Component, public Lottery::Client::IClawMachine {
public:
    static constexpr float DefaultYawLimit = 35.0f;
    static constexpr float DefaultPitchLimit = 20.0f;

    void SetMachine(Lottery::Client::ClawMachineView* view, Lottery::Client::ClawMachinePhysics* physics) noexcept;
    void SetAnchors(Engine::Transform* operatorAnchor, Engine::Transform* cameraAnchor) noexcept;
    void SetLookLimits(float yawDegrees, float pitchDegrees) noexcept;
    // The machine's id when it has no view (a view names its own).
    void SetMachineId(std::string id) { _id = std::move(id); }
    float YawLimit() const noexcept { return _yawLimit; }
    float PitchLimit() const noexcept { return _pitchLimit; }

    virtual std::string MachineId() const;
    virtual Lottery::Shared::ClawState InitialState() const;
    virtual void Bind(bool simulator, std::function<bool()> available, std::function<bool()> enter,
                      std::function<void()> disabled);
    virtual void Unbind();
    virtual void PresentRewardFeedback(const Lottery::Shared::ClawState& state);
    virtual void SetAvailabilityText(std::string text);
    virtual std::string AvailabilityText() const;
    // The machine-local poses of every prize body, in slot order.
    virtual std::vector<Lottery::Shared::ClawPose> CapturePoses();
    // The machine's motions, every frame.
    virtual void Advance(double seconds);
    // Where the operator stands (the operator anchor, else the machine) and the machine's camera pose.
    Engine::Vec3 OperatorPosition() const;
    Engine::Quat OperatorRotation() const;
    Engine::Transform& CameraAnchor() const;

    float DescentHeight(float x, float z) override;
    std::int32_t FindContact() override;
    Lottery::Shared::ClawPose CapturePose(std::int32_t slot) override;
    std::vector<float> CaptureFingerAngles() override;
    void BeginCollection(const Lottery::Shared::ClawState& state) override;
    void SampleCollection() override;
    void EndCollection() override;
    std::int32_t CollectedPrize() const override;
    void Present(const Lottery::Shared::ClawState& state) override;
    void Suspend() override;
    void SetSimulator(bool simulator, const Lottery::Shared::ClawState& state) override;

private:
    std::string _id;
    Lottery::Client::ClawMachineView* _view = nullptr;
    Lottery::Client::ClawMachinePhysics* _physics = nullptr;
    Engine::ObjectRef<Engine::SceneObject> _operatorAnchor;
    Engine::ObjectRef<Engine::SceneObject> _cameraAnchor;
    float _yawLimit = DefaultYawLimit;
    float _pitchLimit = DefaultPitchLimit;
};

// What the play loop asks of the store: the replica, the claw road, the local player and the seat.
struct ClawPlayPorts {
    // The store-day client is ready.
    std::function<bool()> Ready;
    // This device runs the claw authority.
    std::function<bool()> IsHost;
    std::function<std::string()> LocalPlayer;
    // The replicated machine, and the one the local player operates.
    std::function<std::optional<Lottery::Shared::ClawState>(std::string_view machineId)> Find;
    // The replicated machine read in place, for the machines' presentation each frame: valid until the replica
    // next changes; null when there is none.
    std::function<const Lottery::Shared::ClawState*(std::string_view machineId)> Machine;
    std::function<std::optional<Lottery::Shared::ClawState>()> Owned;
    // Queues a claw request; false when it could not be queued.
    std::function<bool(const Lottery::Shared::ClawRequest&)> Send;
    // The local player is knocked down.
    std::function<bool()> KnockedDown;
    // Seats the local player at the machine (false without an avatar: the play runs unseated) and stands it up.
    std::function<bool(ClawMachineSite&)> BeginSeat;
    std::function<void()> EndSeat;
    // The move of this frame (x right, y forward) and the view's right and forward in the machine's frame.
    std::function<Engine::Vec2()> Stick;
    std::function<std::pair<Engine::Vec3, Engine::Vec3>(ClawMachineSite&)> ViewAxes;
    // The local player's wardrobe profile is known (a rewards machine needs it).
    std::function<bool()> ProfileReady;
    // The local player's coupon claw stage lets them play a rewards machine now, or asks for a coupon first; and
    // the coupon panel on the retry (leaving the machine first).
    std::function<bool()> CouponPlayable;
    std::function<bool()> CouponNeeded;
    std::function<void()> OpenCoupons;
    std::function<void(std::string_view text)> Warn;
    // Why the machines cannot be played yet (the notice naming their opening day), or empty once they are open.
    std::function<std::string()> ClosedNotice;
};

class ClawPlayLoop {
public:
    static constexpr double RequestWaitSeconds = 0.8;
    static constexpr double CompletionSeconds = 0.8;
    static constexpr double FrameSeconds = 0.3;
    static constexpr double LeaveResendSeconds = 0.4;
    static constexpr double ReportSeconds = 0.3;
    static constexpr double LongestSteerSeconds = 0.1;
    // Metres per second the claw moves at full stick.
    static constexpr float SteerSpeed = 0.28f;
    static constexpr int ReportPages = 12;
    static constexpr std::size_t PosesPerPage = 4;
    static constexpr float MovedMetres = 0.008f;
    static constexpr float MovedDegrees = 3.0f;
    static constexpr float SettledMetres = 0.002f;

    static constexpr std::string_view FreePlayText = "游玩";
    static constexpr std::string_view RestockText = "等待补货";
    static constexpr std::string_view SyncingText = "同步中";
    static constexpr std::string_view UnlimitedText = "无限抓取";
    // A rewards machine by the local player's coupon claw stage: a play now, a coupon first, or done for today.
    static constexpr std::string_view PlayText = "抓取";
    static constexpr std::string_view CouponText = "使用广告券";
    static constexpr std::string_view TomorrowText = "明日可用";

    explicit ClawPlayLoop(ClawPlayPorts ports);
    ClawPlayLoop(const ClawPlayLoop&) = delete;
    ClawPlayLoop& operator=(const ClawPlayLoop&) = delete;
    ~ClawPlayLoop();

    // The scene's machines; each view is bound with its availability, enter and disabled actions.
    // InvalidOperationError "Claw machines require unique scene IDs." for a blank or repeated id (nothing bound).
    void Bind(const std::vector<ClawMachineSite*>& sites);
    // Leaves the machine when playing, else ends the local play, and unbinds every view.
    void Unbind();
    // One frame of `deltaSeconds` (the request, frame and report clocks, the steering). The local grab's phase
    // clock and the machines' motions follow `simulatedSeconds`, the time the machines' physics simulated since the
    // last tick, so the claw keeps with the fingers and prizes it moves when the physics drops time at a low frame
    // rate; none: the frame's own seconds.
    void Tick(double deltaSeconds, std::optional<double> simulatedSeconds = std::nullopt);

    // The machine's enter action: an Enter request when the player may use it, else the availability text as a
    // warning.
    bool Enter(ClawMachineSite& site);
    bool CanUse(std::string_view machineId) const;
    // Publishes the last frame, sends Leave for the machine the local player operates and ends the local play;
    // the Leave goes again every 0.4 s until the replica lets the player go.
    void Leave();
    void Grab();
    void Retry();
    // Ends the local play (rolls an unacknowledged start back, stands the player up).
    void End();
    // A rejected claw request: a refused grab start rolls the play back and leaves; a refused completion of the
    // grab awaiting its result leaves the machine (the host closes the attempt); both show the reason, as does a
    // refused Enter.
    void Rejected(const Lottery::Shared::ClawRequest& request, std::string_view reason);

    // The machine is offered to the local player: the machines are open on the store's day, the store is ready
    // and the machine waits in Idle.
    bool Available(std::string_view machineId) const;
    // The machine's action text: the opening-day notice before the machines open, else what a press would do.
    std::string AvailabilityText(const Lottery::Shared::ClawState& state) const;
    // The opening-day notice while the machines are closed; empty once open (or without the port).
    std::string ClosedNotice() const;
    // How far a stick of `stick` moves the claw in a frame of `deltaSeconds` with the view's axes.
    static Engine::Vec2 SteerStep(Engine::Vec2 stick, const std::pair<Engine::Vec3, Engine::Vec3>& axes,
                                  double deltaSeconds);

    const std::string& Leaving() const noexcept { return _leaving; }
    bool Seated() const noexcept { return _seated; }
    const Lottery::Client::ClawLocalSimulation* Simulation() const noexcept {
        return _simulation ? &*_simulation : nullptr;
    }
    ClawMachineSite* Playing() const noexcept { return _playing.Get(); }
    ClawMachineSite* Site(std::string_view machineId) const;
    double RequestWait() const noexcept { return _requestWait; }
    std::int32_t ReportPage() const noexcept { return _reportPage; }

private:
    bool Submit(const Lottery::Shared::ClawRequest& request);
    void Play(ClawMachineSite& site, const Lottery::Shared::ClawState& owned, double deltaSeconds,
              double simulatedSeconds);
    void PublishFrame();
    void PresentMachines();
    void ReportPoses(ClawMachineSite& site, const Lottery::Shared::ClawState& shown,
                     const Lottery::Shared::ClawState& replicated);

    ClawPlayPorts _ports;
    std::map<std::string, Engine::ObjectRef<ClawMachineSite>, std::less<>> _sites;
    Engine::ObjectRef<ClawMachineSite> _playing;
    std::optional<Lottery::Client::ClawLocalSimulation> _simulation;
    bool _seated = false;
    std::string _leaving;
    double _requestWait = 0.0;
    double _completionClock = 0.0;
    double _aimClock = 0.0;
    double _reportClock = 0.0;
    double _frameClock = 0.0;
    std::int32_t _reportPage = 0;
    // Machine id -> the prize released from the claw and still falling; the lease last seen.
    std::map<std::string, std::int32_t, std::less<>> _released;
    std::map<std::string, std::uint32_t, std::less<>> _shownLeases;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
