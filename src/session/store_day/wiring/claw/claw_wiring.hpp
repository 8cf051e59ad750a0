#pragma once

// The claw machines in the running store. On the host the claw authority (command 298, event 398, snapshot 498,
// save 180) over the nested ClawWorld: the machines are the scene's ClawMachineSites (their ids and prize poses),
// the host's own player simulates the free ones, and a player may operate a machine from the claw unlock day of
// the store balance, while not knocked down, not seated at a begging stall, with empty hands and standing within
// 2.8 m of its operator anchor (the player's last admitted pose); the authority ticks on every simulation step.
// Every device registers the replica and, with the scene's machines, runs the play loop (ClawPlayLoop) on the
// player root's presentation tick (headless: the engine's presentation frame). Every claw request goes through
// SendClaw as intent 298; a rejected Enter shows its reason as a warning, a rejected grab start rolls the play back
// and leaves.
//
// A store with wardrobe rows that runs the claw coupons, the wardrobe and personal progress pays prizes: the host's
// authority gets the balance's stock rules and a reward adapter over the rewarded-ad, wardrobe and personal
// progress authorities (asked for through the store's services at every call); requests then carry the local
// personal session, and a grab that starts a rewarded attempt is journalled as a personal operation (298) before
// it is sent. Any other store's machines are free play. Every device presents the scene's claw opening gates with
// the business day and the balance's claw unlock day whenever the day changes. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/entry/client_entry_records.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "features/claw/client/claw_replica.hpp"
#include "features/claw/rewards/claw_reward_adapter.hpp"
#include "features/claw/server/claw_authority.hpp"
#include "features/claw/ui/claw_controls_view.hpp"
#include "features/personal/ui/wardrobe_scene.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/progression/guidance/ui/boss_phone_views.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/wiring/claw/claw_play_loop.hpp"
#include "session/store_day/spine/presentation_frames.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class ClawWiring final : public IStoreDayFeatureWiring {
public:
    // The farthest a player may stand from a machine's operator anchor to operate it.
    static constexpr float OperateMeters = 2.8f;
    static constexpr float SeatedFieldOfView = 52.0f;

    // Fills the store's services with the local play at a machine and its leaving (who operates a machine from
    // ConfigureAuthority), emptied by Dispose.
    explicit ClawWiring(StoreDayContext& session);
    ~ClawWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Claw; }

    // Host, before ConfigureAuthority: other rewards (prizes, chances, outfits) than the store's own adapter, with
    // the balance's stock rules. The adapter must outlive the wiring.
    void ConfigureRewards(Features::Lottery::Server::IClawRewards* rewards);
    // Host: the machines pay prizes (ConfigureRewards or the store's own adapter), from ConfigureAuthority.
    bool PaysPrizes() const noexcept { return _rewards != nullptr; }
    // Host: the authority over the ClawWorld, ticked on every simulation step. The stock rules' own errors.
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // ArgumentError "Invalid claw save." for a section that is not a claw save; the save's own checks.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    // Every ClawMachineSite of the scene (InvalidOperationError "Claw machines require unique scene IDs."), every
    // ClawOpeningGate, the scene's last player root and UI root.
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void Dispose() override;

    // Host questions other features answer; until they are set nobody is knocked down or seated, and a player's
    // position is its last admitted pose.
    std::function<bool(std::string_view playerId)> KnockedDown;
    std::function<bool(std::string_view playerId)> SeatedElsewhere;
    std::function<std::optional<Engine::Vec3>(std::string_view playerId)> PlayerPosition;
    // The local player's coupon claw stage (ClawCouponWiring sets them): may play a rewards machine now, needs a
    // coupon first, and the coupon panel on the retry. Unset: rewards machines stay closed.
    std::function<bool()> CouponPlayable;
    std::function<bool()> CouponNeeded;
    std::function<void()> OpenCoupons;

    // Host: whether the player may operate the machine now (see the top of this file).
    bool CanOperate(std::string_view playerId, std::string_view machineId) const;
    // Host: the claw machines are open on the store's day.
    bool ClawOpen(std::int32_t day) const;

    // The one road of every claw request: false without a ready client, with the personal session closed or when
    // the client refuses it. The request carries the local personal session; the frame that starts the local
    // play's rewarded grab is journalled in the personal file as operation 298 with the profile's next sequence
    // and revision (held back, false, while personal progress is busy).
    bool SendClaw(Features::Lottery::Shared::ClawRequest request);
    // The local player asks for the machine (its interaction); false when nothing was sent. Before the opening
    // day, or when the player may not play, the refusal is shown as a warning tip (LastWarning).
    bool EnterClaw(std::string_view machineId);
    // Stands the local player up from a claw seat: publishes the last frame, sends Leave for the machine the
    // player operates (again every 0.4 s until the host lets go) and ends the local play. Combat calls it when
    // the local player is knocked down, before the knock-down presentation.
    void LeaveClaw();
    // The local player is at a machine (seated or running a local play).
    bool IsPlayingClaw() const;
    // The stick for the coming frames (x right, y forward), from the claw controls.
    void SteerClaw(Engine::Vec2 stick) noexcept { _stick = stick; }
    void GrabClaw() { _loop.Grab(); }
    void RetryClaw() { _loop.Retry(); }
    // The result card's retry: offered on a free-play or development-unlimited machine and, on a rewards machine,
    // once the local player's coupon claw stage asks for a coupon; it waits (its button shows pending) while the
    // last Enter, Grab or Retry request waits or coupon work is busy (the grab's journalled start among it, until
    // the saved profile holds the host's receipt).
    bool RetryShown() const;
    bool RetryPending() const;
    // One frame of the play loop (see ClawPlayLoop::Tick); the scene binding calls it every presentation frame
    // with the time the engine's physics simulated since the last one.
    void TickClaws(double deltaSeconds, std::optional<double> simulatedSeconds = std::nullopt) {
        _loop.Tick(deltaSeconds, simulatedSeconds);
    }

    Features::Lottery::Server::ClawAuthority* Authority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Features::Lottery::Client::ClawReplica>& Replica() const noexcept { return _replica; }
    ClawPlayLoop& PlayLoop() noexcept { return _loop; }
    const ClawPlayLoop& PlayLoop() const noexcept { return _loop; }
    // The last warning shown to the local player (also given to the scene's UI root).
    const std::string& LastWarning() const noexcept { return _lastWarning; }
    // The scene's machines are bound (from BindScene to UnbindScene).
    bool SceneBound() const noexcept { return _sceneReady; }

private:
    // Empties the store's claw services (the wiring is disposed or destroyed).
    void ForgetServices();
    // The store runs what the machines' prizes are paid from (wardrobe rows, claw coupons, wardrobe, personal
    // progress).
    bool StoreRunsRewards() const;
    // The balance's stock rules while the machines pay prizes, else none.
    std::optional<Features::Lottery::Shared::ClawGameRules> StockRules() const;
    bool StageStart(Features::Lottery::Shared::ClawRequest request);
    class ClawWorld;

    void Completed(const Pellowick::Client::Entry::ClientCommandResultNotification& result);
    bool Ready() const;
    void Warn(std::string_view text);
    bool BeginSeat(ClawMachineSite& site);
    void EndSeat();
    std::pair<Engine::Vec3, Engine::Vec3> ViewAxes(ClawMachineSite& site);
    // The controls from the local play: grab and stick while aiming, the result card (the prize's model from the
    // scene's wardrobe art), its retry (free on a free-play or development-unlimited machine, bought with coupons
    // once the coupon claw stage asks for one).
    void PresentControls();
    // How the result card names a prize: the scene's wardrobe art's title (else the outfit id), and the outfit's
    // rarity in the wardrobe rows (0 without a row).
    std::pair<std::string, std::int32_t> PrizeShown(const std::string& outfitId) const;
    ClawPlayPorts Ports();
    // The gates with the replica's business day (1 before the first state) and the unlock day, when either changed.
    void PresentGates();

    StoreDayContext& _session;
    std::unique_ptr<ClawWorld> _world;
    Features::Lottery::Server::IClawRewards* _rewards = nullptr;
    std::unique_ptr<Features::Lottery::Server::ClawRewardAdapter> _storeRewards;
    std::shared_ptr<Features::Lottery::Client::ClawReplica> _replica;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::unique_ptr<Features::Lottery::Server::ClawAuthority> _authority;
    ClawPlayLoop _loop;
    Foundation::Subscription _tick;
    Foundation::Subscription _completed;
    PresentationFrames _presentation;
    double _simulatedAt = 0.0;  // the physics' simulated seconds at the last presentation frame
    std::vector<Engine::ObjectRef<ClawMachineSite>> _sites;
    std::vector<Engine::ObjectRef<Features::Tutorial::Client::ClawOpeningGate>> _gates;
    // The store-day state revision and the day and unlock day the gates show; none until they are presented.
    std::optional<std::uint32_t> _gateRevision;
    std::pair<std::int32_t, std::int32_t> _gateDays{0, 0};
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _players;
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    Engine::ObjectRef<Features::Personal::Client::WardrobeVisualCatalog> _wardrobeArt;
    bool _sceneReady = false;
    Engine::Vec2 _stick{0.0f};
    std::string _lastWarning;
    // Where the seated player stood, the view's local pose, and its look angles.
    struct Standing {
        Engine::Vec3 Position{0.0f};
        Engine::Quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Engine::Vec3 ViewPosition{0.0f};
        Engine::Quat ViewRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    std::optional<Standing> _standing;
    // The claw controls and the exclusive visibility of the seated play (hiding the HUD and panels).
    Engine::ObjectRef<Features::Lottery::UI::ClawControlsView> _controls;
    std::unique_ptr<Ui::UiVisibilitySession> _visibility;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
