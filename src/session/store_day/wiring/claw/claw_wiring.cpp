/*
 * Joins the claw machines of a loaded scene to the session: the host's authority, the client's
 * replica and the local play loop. The loop reaches the session through the closures built in
 * Ports, and its requests go through SendClaw either as a plain client intent or, for the start of
 * a rewarded grab, as a staged personal intent; refusals come back through Completed. On the host,
 * ConfigureAuthority has to run before saves are registered or restored. BindScene fills the scene
 * references that seating, controls and gates rely on, and UnbindScene empties them again. Scene
 * objects are reached through references that can turn null, so their users test them first.
 */
#include "session/store_day/wiring/claw/claw_wiring.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/core/frame_loop.hpp"
#include "engine/core/transform.hpp"
#include "features/personal/client/wardrobe_replica.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/progression/guidance/client/boss_phone_speech.hpp"
#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/personal_session.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Mapping = Networking::Protocol::Mapping;
using Features::Lottery::Shared::ClawAction;
using Features::Lottery::Shared::ClawRequest;
using Features::Lottery::Shared::ClawSave;
using Features::Lottery::Shared::ClawState;
using Features::Lottery::Shared::ClawWire;

// The host's scene questions of the claw authority; reads the session and the bound machines at every call.
class ClawWiring::ClawWorld final : public Features::Lottery::Server::IClawWorld {
public:
    explicit ClawWorld(ClawWiring& wiring) : _w(wiring) {}

    // An empty id means that there is no router yet.
    std::string Simulator() const override {
        const auto& router = _w._session.Router();
        return router ? router->AuthorityPlayerId() : std::string();
    }

    // The machines' starting states come from the sites bound by BindScene, so the list is empty
    // before a scene is bound; references whose site is gone are skipped.
    std::vector<ClawState> InitialMachines() const override {
        std::vector<ClawState> machines;
        for (const auto& ref : _w._sites) {
            if (auto* site = ref.Get()) {
                machines.push_back(site->InitialState());
            }
        }
        return machines;
    }

    bool Available(std::string_view machineId) const override {
        const auto* site = _w._loop.Site(machineId);
        return site != nullptr && site->IsActiveAndEnabled();
    }

    bool CanOperate(std::string_view playerId, std::string_view machineId) const override {
        return _w.CanOperate(playerId, machineId);
    }

private:
    ClawWiring& _w;
};

namespace {

// A checkpoint without a claw section gives an empty optional, while a section that cannot be read
// throws, so a damaged save is not mistaken for a missing one.
std::optional<ClawSave> SavedClaws(const StoreCheckpointState& checkpoint) {
    const auto* section = checkpoint.FindOptional(StoreCheckpointSections::Claw);
    if (section == nullptr) {
        return std::nullopt;
    }
    ClawSave save;
    if (!Mapping::RecordJson::TryReadObject(section->Payload, save)) {
        throw Foundation::ArgumentError("Invalid claw save.", "checkpoint");
    }
    return save;
}

}  // namespace

// Ports gives the loop closures that capture this and read the members when they are called, so
// replica, authority and scene references may be filled or replaced later without rebuilding the
// loop.
ClawWiring::ClawWiring(StoreDayContext& session)
    : _session(session),
      _world(std::make_unique<ClawWorld>(*this)),
      _replica(Features::Lottery::Client::ClawReplica::Create()),
      _loop(Ports()) {
    auto& services = _session.Services();
    services.PlayingClawMachine = [this] { return IsPlayingClaw(); };
    services.LeaveClawMachine = [this] { LeaveClaw(); };
}

ClawWiring::~ClawWiring() { ForgetServices(); }

// The three service callbacks capture this object or its authority by raw pointer, so they must be
// emptied before either goes away. Dispose and the destructor both call this; a second call
// changes nothing.
void ClawWiring::ForgetServices() {
    auto& services = _session.Services();
    services.PlayingClawMachine = {};
    services.LeaveClawMachine = {};
    services.OperatesClawMachine = {};
}

ClawPlayPorts ClawWiring::Ports() {
    ClawPlayPorts ports;
    ports.Ready = [this] { return Ready(); };
    // The authority exists only after ConfigureAuthority, so its presence is what marks this side
    // as the host.
    ports.IsHost = [this] { return _authority != nullptr; };
    ports.LocalPlayer = [this] { return _session.LocalPlayerId(); };
    ports.Find = [this](std::string_view machineId) { return _replica->Find(machineId); };
    ports.Machine = [this](std::string_view machineId) { return _replica->Machine(machineId); };
    ports.Owned = [this] { return _replica->Owned(_session.LocalPlayerId()); };
    ports.Send = [this](const ClawRequest& request) { return SendClaw(request); };
    ports.KnockedDown = [this] {
        const auto* players = _players.Get();
        return players != nullptr && players->IsKnockedDown();
    };
    ports.BeginSeat = [this](ClawMachineSite& site) { return BeginSeat(site); };
    ports.EndSeat = [this] { EndSeat(); };
    ports.Stick = [this] {
        // With the controls view open, the view combines its own input with the stick; without it,
        // as when the view failed to open, the plain stick value still steers the claw.
        auto* controls = _controls.Get();
        return controls != nullptr ? controls->Move(_stick) : _stick;
    };
    ports.ViewAxes = [this](ClawMachineSite& site) { return ViewAxes(site); };
    // A rewards machine needs the local player's personal wardrobe (imported with the personal progress), and
    // waits while personal work is busy.
    ports.ProfileReady = [this] {
        if (_session.Services().Personal().PersonalBusy()) {
            return false;
        }
        const auto* wardrobe = _session.Services().WardrobeReplica;
        if (wardrobe == nullptr || !wardrobe->IsReady()) {
            return false;
        }
        const auto& profiles = wardrobe->Snapshot().Profiles;
        const auto local = _session.LocalPlayerId();
        // A ready replica is not enough: the local player's own profile must be among those it
        // holds, otherwise the machine still counts as syncing.
        return std::any_of(profiles.begin(), profiles.end(),
                           [&](const auto& profile) { return profile.PlayerId == local; });
    };
    ports.Warn = [this](std::string_view text) { Warn(text); };
    ports.ClosedNotice = [this] {
        const auto* replica = _session.Replica().get();
        // The day is at least 1, also before the replica exists. An empty notice means open: with
        // unlock day 3, day 2 returns the notice and day 3 returns an empty string. EnterClaw
        // relies on that meaning.
        const std::int32_t day = std::max(1, replica != nullptr ? replica->State().DayNumber : 1);
        const std::int32_t unlockDay = _session.StoreBalance().Claw.UnlockDay;
        return ClawOpen(day) ? std::string() : Features::Tutorial::Client::ClawOpeningNotice(day, unlockDay);
    };
    // The coupon hooks are optional; while one is unset its question is answered with false, and
    // opening the panel does nothing.
    ports.CouponPlayable = [this] { return CouponPlayable && CouponPlayable(); };
    ports.CouponNeeded = [this] { return CouponNeeded && CouponNeeded(); };
    ports.OpenCoupons = [this] {
        if (OpenCoupons) {
            OpenCoupons();
        }
    };
    return ports;
}

// The pointer is kept, not owned, so the rewards must outlive this object's use of them. Set it
// before ConfigureAuthority, which hands it to the authority and builds the store's own rewards
// when it is still null.
void ClawWiring::ConfigureRewards(Features::Lottery::Server::IClawRewards* rewards) { _rewards = rewards; }

// Paying prizes needs the wardrobe rows and all three features running; if one is missing and no
// rewards were set from outside, the machines get neither rewards nor stock rules.
bool ClawWiring::StoreRunsRewards() const {
    return _session.Rules().WardrobeRows.has_value() && _session.IsRunning(StoreDayFeature::ClawCoupons) &&
           _session.IsRunning(StoreDayFeature::Wardrobe) && _session.IsRunning(StoreDayFeature::PersonalProgress);
}

// Stock rules exist only together with rewards, so callers must settle _rewards first.
// ConfigureAuthority does so before it asks for them, and ValidateSavedState passes null rules on
// when there are none.
std::optional<Features::Lottery::Shared::ClawGameRules> ClawWiring::StockRules() const {
    if (_rewards == nullptr) {
        return std::nullopt;
    }
    const auto& claw = _session.StoreBalance().Claw;
    return Features::Lottery::Shared::ClawGameRules(claw.InitialStock, claw.MaximumStock, claw.DailyRestock,
                                                    claw.DailyRotation, claw.MinimumStockAgeDays);
}

void ClawWiring::ConfigureAuthority() {
    if (_rewards == nullptr && StoreRunsRewards()) {
        // The authorities it joins are configured after the claw's: the adapter asks for them at every call.
        auto& services = _session.Services();
        // Each entry is a callback, not a pointer taken now, because the coupon, wardrobe and
        // personal authorities may still be null at this point. The day falls back to 1 without a
        // day authority, and an empty career store key is turned into no key.
        Features::Lottery::Server::ClawRewardServices rewards{
            [&services] { return services.CouponAuthority; },
            [&services] { return services.WardrobeAuthority; },
            [&services] { return services.PersonalAuthority; },
            std::make_shared<const Features::Personal::Shared::WardrobeRules>(*_session.Rules().WardrobeRows),
            [this] {
                const auto* day = _session.StoreDayAuthority();
                return day != nullptr ? day->CaptureSnapshot().DayNumber : 1;
            },
            [&services] { return services.Level(); },
            [&services]() -> std::optional<std::string> {
                const auto& key = services.Personal().CareerStoreKey();
                return key.empty() ? std::nullopt : std::optional(key);
            },
            [this] { return _sceneReady; }};
        // _storeRewards owns the adapter and _rewards merely points at it, so the rest of the code
        // need not know whether the rewards came from outside or were built here.
        _storeRewards = std::make_unique<Features::Lottery::Server::ClawRewardAdapter>(std::move(rewards));
        _rewards = _storeRewards.get();
    }
    _authority = std::make_unique<Features::Lottery::Server::ClawAuthority>(*_session.AuthorityServer(), *_world,
                                                                           _rewards, StockRules());
    if (_rewards != nullptr) {
        // A prize is paid only to the personal session the host imported for the player.
        _authority->PersonalSessionMatches = [&services = _session.Services()](std::string_view player,
                                                                                std::string_view session) {
            auto* personal = services.PersonalAuthority;
            return personal != nullptr && personal->SessionMatches(std::string(player), std::string(session));
        };
    }
    // The callback holds the authority's raw pointer, which stays valid because ForgetServices
    // clears the callback before the members are destroyed.
    _session.Services().OperatesClawMachine = [authority = _authority.get()](std::string_view playerId) {
        return authority->IsOperating(playerId);
    };
    // The claw authority advances with the customers' simulation, by the milliseconds that
    // simulation reports. An exception is logged and ends just that claw step, so it does not
    // spread into the other work of the tick.
    _tick = _session.Customers()->SimulationTicked().Subscribe([this](std::int32_t milliseconds) {
        try {
            _authority->Tick(milliseconds);
        } catch (const std::exception& error) {
            _session.LogWarning(std::string("Claw step skipped: ") + error.what());
        }
    });
}

bool ClawWiring::ClawOpen(std::int32_t day) const { return day >= _session.StoreBalance().Claw.UnlockDay; }

// Decides on the host whether a player may work a machine: the claw is open that day, the machine
// is active, the player is neither knocked down nor seated elsewhere, holds nothing and stands
// close enough. Whatever cannot be established, such as an empty player id, an unknown machine or
// a missing position, counts as no.
bool ClawWiring::CanOperate(std::string_view playerId, std::string_view machineId) const {
    const auto* day = _session.StoreDayAuthority();
    if (playerId.empty() || !ClawOpen(std::max(1, day != nullptr ? day->CaptureSnapshot().DayNumber : 1))) {
        return false;
    }
    const auto* site = _loop.Site(machineId);
    if (site == nullptr || !site->IsActiveAndEnabled()) {
        return false;
    }
    if ((KnockedDown && KnockedDown(playerId)) || (SeatedElsewhere && SeatedElsewhere(playerId))) {
        return false;
    }
    if (const auto* inventory = _session.InventoryAuthority();
        inventory != nullptr && !inventory->GetCarry(playerId).HeldEntityId.empty()) {
        return false;
    }
    std::optional<Engine::Vec3> at;
    // When the PlayerPosition hook is set, its answer is final: an empty result refuses the player
    // and does not fall back to the router's last plausible pose.
    if (PlayerPosition) {
        at = PlayerPosition(playerId);
    } else if (const auto& router = _session.Router()) {
        Features::Player::Shared::PlayerPoseFrame pose;
        if (Features::Player::Replication::PlayerPoseAuthorityHandler::TryGetLastPlausiblePose(*router, playerId,
                                                                                               pose)) {
            at = Engine::Vec3(pose.PositionX, pose.PositionY, pose.PositionZ);
        }
    }
    if (!at) {
        return false;
    }
    const auto anchor = site->OperatorPosition();
    const float dx = at->x - anchor.x;
    const float dy = at->y - anchor.y;
    const float dz = at->z - anchor.z;
    // The distance is measured in three dimensions from the operator's place, so height counts
    // too, and the limit itself is still allowed. Offsets of 0.6, 0 and 0.8 give a distance of
    // exactly 1 metre.
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= OperateMeters;
}

// Needs the authority, so ConfigureAuthority must have run; the same holds for
// RestoreBeforeActivation.
void ClawWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _authority->RegisterSave(registry);
}

std::vector<std::uint16_t> ClawWiring::SaveSectionTypeIds() const { return {StoreCheckpointSections::Claw}; }

// Checks the save without touching the authority's state. A checkpoint without claws passes, and
// an unreadable section throws from SavedClaws. The rules and rewards used are those known at this
// moment, so _rewards should be settled beforehand.
void ClawWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    if (const auto save = SavedClaws(checkpoint)) {
        const auto rules = StockRules();
        Features::Lottery::Server::ClawSaveRules::Validate(*save, rules ? &*rules : nullptr, _rewards);
    }
}

// A missing section is handed on as an empty optional, leaving it to the authority how to start
// without a save.
void ClawWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    _authority->Restore(SavedClaws(checkpoint));
}

void ClawWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

void ClawWiring::Bind(const Runtime::RuntimeComposition& composition) {
    // The old subscription is dropped first, so binding again does not report a refusal twice, and
    // a composition without a client leaves no subscription to the previous one.
    _completed = {};
    if (const auto& client = composition.Client()) {
        _completed = client->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& result) { Completed(result); });
    }
}

bool ClawWiring::Ready() const {
    const auto* client = _session.Client();
    return client != nullptr && client->IsReady();
}

// Takes the request by value because the personal session id is stamped into this copy, not into
// the loop's own. False means nothing was handed over: the client is not ready, the personal
// session is closed, or the submit or staging was declined.
bool ClawWiring::SendClaw(ClawRequest request) {
    const auto* composition = _session.Composition();
    auto& personal = _session.Services().Personal();
    if (!Ready() || composition == nullptr || !composition->Client() || personal.SessionClosed()) {
        return false;
    }
    if (const auto& session = personal.SessionId()) {
        request.SessionId = *session;
    }
    const auto* simulation = _loop.Simulation();
    // Frames are normally plain intents. The one that starts a descent on a rewarded, not
    // unlimited machine takes the personal path instead, and only while the simulation of that
    // same machine is waiting for its start; later descending frames no longer match
    // AwaitingStart.
    if (request.Action == ClawAction::Frame && request.Phase == Features::Lottery::Shared::ClawPhase::Descending &&
        simulation != nullptr && simulation->AwaitingStart() && simulation->State().Id == request.Machine &&
        simulation->State().RewardsEnabled && !simulation->State().DevelopmentUnlimited) {
        return StageStart(std::move(request));
    }
    Pellowick::Client::Entry::ClientIntent intent;
    intent.TypeId = ClawWire::Command;
    intent.SchemaVersion = ClawWire::Schema;
    intent.Payload = Mapping::RecordJson::Write(request);
    return composition->Client()->TrySubmitIntent(intent);
}

// The start of a rewarded grab is tied to the player's personal progress. The sequence is the next
// one and the revision is the one currently seen: progress at sequence 7 and revision 12 sends 8
// and 12. Busy personal work or missing progress returns false before anything is staged.
bool ClawWiring::StageStart(ClawRequest request) {
    auto& personal = _session.Services().Personal();
    const auto profile = personal.PersonalBusy() ? std::nullopt : personal.LocalProgress();
    if (!profile) {
        return false;
    }
    // The id, sequence and revision must be in the request before it is serialized below, because
    // the same values are also passed beside the payload and the two have to agree.
    request.PersonalRequestId = Crypto::NewGuidHex();
    request.PersonalOperationSequence = profile->OperationSequence + 1;
    request.ExpectedPersonalRevision = profile->Revision;
    return personal.StagePersonalIntent(ClawWire::Command, *request.PersonalRequestId,
                                        request.PersonalOperationSequence, Mapping::RecordJson::Write(request));
}

// Of the finished commands, just refused claw commands matter here. The request is read back from
// the command's own payload, so the loop learns which action, machine and lease was refused; a
// payload that cannot be read is dropped.
void ClawWiring::Completed(const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
    if (result.Command.CommandTypeId != ClawWire::Command ||
        result.Completion != Pellowick::Client::Commands::ClientCommandCompletion::Rejected) {
        return;
    }
    ClawRequest request;
    if (!Mapping::RecordJson::TryReadObject(result.Command.Payload, request)) {
        return;
    }
    _loop.Rejected(request, result.Result.Reason);
}

// The text is remembered even when it is empty or there is no UI; the notification needs both a UI
// root and some text.
void ClawWiring::Warn(std::string_view text) {
    _lastWarning = std::string(text);
    if (auto* uiRoot = _uiRoot.Get(); uiRoot != nullptr && !text.empty()) {
        uiRoot->Notify(text, Ui::UiTipKind::Warning);
    }
}

bool ClawWiring::EnterClaw(std::string_view machineId) {
    auto* site = _loop.Site(machineId);
    // Before the opening day the machine's enter shows the notice naming that day (and asks the host nothing).
    if (site == nullptr || (_loop.ClosedNotice().empty() && !_loop.Available(machineId))) {
        return false;
    }
    return _loop.Enter(*site);
}

void ClawWiring::LeaveClaw() { _loop.Leave(); }

// Either sign is enough: a machine being played or a simulation still held by the loop.
bool ClawWiring::IsPlayingClaw() const { return _loop.Playing() != nullptr || _loop.Simulation() != nullptr; }

// Puts the local player at the machine and remembers how they stood, for EndSeat to undo. Without
// an avatar it returns false before changing anything. The UI is optional: without it, or when the
// controls fail to open, the player is still seated and the result is true.
bool ClawWiring::BeginSeat(ClawMachineSite& site) {
    auto* players = _players.Get();
    auto* avatar = players != nullptr ? players->LocalPlayer() : nullptr;
    if (avatar == nullptr) {
        return false;
    }
    auto& body = avatar->GetTransform();
    Standing standing;
    standing.Position = body.Position();
    standing.Rotation = body.Rotation();
    if (auto* view = avatar->ViewTransform()) {
        standing.ViewPosition = view->LocalPosition();
        standing.ViewRotation = view->LocalRotation();
    }
    // The pose has to be stored before the body is moved below, otherwise EndSeat would put the
    // player back at the machine.
    _standing = standing;
    players->SetSeatedInputBlocked(true);
    body.SetPositionAndRotation(site.OperatorPosition(), site.OperatorRotation());
    Engine::ObjectRef<ClawMachineSite> seat(&site);
    // The replicated position follows the machine's operator place. If the machine object
    // disappears while the player is seated, the place captured here is used instead of a dangling
    // pointer.
    avatar->SetReplicatedPositionOverride([seat, at = site.OperatorPosition()] {
        const auto* machine = seat.Get();
        return machine != nullptr ? machine->OperatorPosition() : at;
    });
    if (auto* uiRoot = _uiRoot.Get(); uiRoot != nullptr && uiRoot->IsInitialized()) {
        uiRoot->CloseAllTransientViews();
        // This handle must be kept while the player is seated; EndSeat disposes of it to end the
        // exclusive visibility.
        _visibility = uiRoot->BeginExclusiveVisibility();
        try {
            auto& controls = uiRoot->Show<Features::Lottery::UI::ClawControlsView>();
            controls.Bind([this] { GrabClaw(); }, [this] { LeaveClaw(); }, [this] { RetryClaw(); });
            _controls = &controls;
        } catch (const std::exception& error) {
            _session.LogWarning(std::string("Claw controls unavailable: ") + error.what());
        }
    }
    return true;
}

// Undoes BeginSeat piece by piece, testing each piece by itself, so it also works after a seat
// without controls, after the avatar has gone, or when nobody is seated.
void ClawWiring::EndSeat() {
    if (auto* controls = _controls.Get()) {
        controls->Unbind();
        if (auto* uiRoot = _uiRoot.Get()) {
            uiRoot->Close<Features::Lottery::UI::ClawControlsView>();
        }
    }
    _controls.Reset();
    if (_visibility) {
        _visibility->Dispose();
        _visibility.reset();
    }
    auto* players = _players.Get();
    auto* avatar = players != nullptr ? players->LocalPlayer() : nullptr;
    if (avatar != nullptr && _standing) {
        // The override is cleared before the old position is restored, so the machine's place no
        // longer stands in for the player's own.
        avatar->SetReplicatedPositionOverride({});
        if (auto* view = avatar->ViewTransform()) {
            view->SetLocalPositionAndRotation(_standing->ViewPosition, _standing->ViewRotation);
        }
        avatar->GetTransform().SetRotation(_standing->Rotation);
        avatar->RestoreLocomotion(_standing->Position);
    }
    // Input is unblocked even when the avatar no longer exists; inside the block above it would
    // stay blocked in that case.
    if (players != nullptr) {
        players->SetSeatedInputBlocked(false);
    }
    // Forgetting the pose keeps a second EndSeat from moving the player again, and stops ViewAxes
    // from driving the player's view.
    _standing.reset();
}

// Returns the right and forward directions of the view in the machine's local space, which lets
// the stick be read relative to what the player sees. It also has an effect: while the player is
// seated it moves their view onto the machine's camera anchor. Without a seated view the anchor
// itself supplies the directions.
std::pair<Engine::Vec3, Engine::Vec3> ClawWiring::ViewAxes(ClawMachineSite& site) {
    auto& camera = site.CameraAnchor();
    Engine::Transform* view = nullptr;
    if (auto* players = _players.Get(); players != nullptr && _standing) {
        if (auto* avatar = players->LocalPlayer()) {
            view = avatar->ViewTransform();
        }
    }
    if (view != nullptr) {
        view->SetPositionAndRotation(camera.Position(), camera.Rotation());
    }
    const auto& looking = view != nullptr ? *view : camera;
    const auto& machine = site.GetTransform();
    return {machine.InverseTransformDirection(looking.Right()), machine.InverseTransformDirection(looking.Forward())};
}

// Copies the simulation's state to the open controls view and does nothing unless both exist. It
// runs on each presentation frame while the view is open, so what it shows follows the state
// without separate change events.
void ClawWiring::PresentControls() {
    auto* controls = _controls.Get();
    const auto* simulation = _loop.Simulation();
    if (controls == nullptr || simulation == nullptr) {
        return;
    }
    const auto& state = simulation->State();
    const bool aiming = state.Phase == Features::Lottery::Shared::ClawPhase::Aiming;
    // Both controls are offered during aiming alone; in the other phases the claw is no longer
    // steered.
    controls->SetAvailable(aiming, aiming);
    const auto prize = PrizeShown(state.ResultOutfit);
    // The card turns the won outfit's model in the wardrobe's preview pose.
    std::shared_ptr<const Engine::ObjectTemplate> model;
    std::shared_ptr<const Engine::Animation::AnimatorController> animation;
    if (const auto* art = _wardrobeArt.Get(); art != nullptr && !state.ResultOutfit.empty()) {
        if (const auto* entry = art->Find(state.ResultOutfit)) {
            model = entry->Model;
            animation = art->PreviewController;
        }
    }
    controls->PresentResult(state, prize.first, prize.second, _loop.RequestWait() > 0.0, std::move(model),
                            std::move(animation));
    // The card's retry: free on a free-play or development-unlimited machine; bought with the coupon rules' retry
    // cost once the local player's coupon claw stage asks for a coupon (the button opens the coupon panel).
    const bool free = !state.RewardsEnabled || state.DevelopmentUnlimited;
    const auto* rules = _session.Services().CouponRules;
    // Without coupon rules the shown cost falls back to 1.
    const std::int32_t cost = rules != nullptr ? rules->Data().ClawRetryCost : 1;
    controls->SetCouponRetry(RetryShown(), free, cost, RetryPending());
}

// On a rewarded machine without the unlimited flag, the retry appears only when the CouponNeeded
// hook is set and says yes; free-play and unlimited machines show it regardless of coupons.
bool ClawWiring::RetryShown() const {
    const auto* simulation = _loop.Simulation();
    if (simulation == nullptr) {
        return false;
    }
    const auto& state = simulation->State();
    return !state.RewardsEnabled || state.DevelopmentUnlimited || (CouponNeeded && CouponNeeded());
}

// A retry waits on two things: the loop's own outstanding request and coupon work under way.
bool ClawWiring::RetryPending() const {
    return _loop.RequestWait() > 0.0 || _session.Services().CouponsBusy();
}

// Falls back in steps: without a catalog entry or title the outfit's id is shown, and without a
// matching row the rarity is 0. Title and rarity come from different sources, so one can be found
// without the other.
std::pair<std::string, std::int32_t> ClawWiring::PrizeShown(const std::string& outfitId) const {
    std::pair<std::string, std::int32_t> shown{outfitId, 0};
    if (const auto* art = _wardrobeArt.Get()) {
        if (const auto* entry = art->Find(outfitId); entry != nullptr && !entry->Title.empty()) {
            shown.first = entry->Title;
        }
    }
    if (const auto& rows = _session.Rules().WardrobeRows) {
        for (const auto& row : *rows) {
            if (row.Id == outfitId) {
                shown.second = row.Rarity;
                break;
            }
        }
    }
    return shown;
}

// Runs on each presentation frame, so it avoids work in two steps. An unchanged replica revision
// and unlock day return before the state is captured; a new revision with the same days returns
// before the gates are touched. With unlock day 3, going from revision 10 to 11 on day 2 costs one
// capture, and the gates are presented again when day 3 arrives.
void ClawWiring::PresentGates() {
    if (_gates.empty()) {
        return;
    }
    const auto* replica = _session.Replica().get();
    const std::uint32_t revision = replica != nullptr ? replica->StateRevision() : 0U;
    const std::int32_t unlockDay = _session.StoreBalance().Claw.UnlockDay;
    if (_gateRevision == revision && _gateDays.second == unlockDay) {
        return;
    }
    const std::int32_t day = replica != nullptr ? replica->Capture().DayNumber : 1;
    // The revision is stored before the days are compared, so a change that leaves the day alone
    // is not captured again on the next frame.
    _gateRevision = revision;
    if (_gateDays == std::pair{day, unlockDay}) {
        return;
    }
    _gateDays = {day, unlockDay};
    for (const auto& gate : _gates) {
        if (auto* shown = gate.Get()) {
            shown->Present(day, unlockDay);
        }
    }
}

// Unbinds first, so binding again does not add the new scene's sites and gates to the old ones.
void ClawWiring::BindScene(StoreDaySceneContext& context) {
    UnbindScene();
    auto scene = context.GameplayScene();
    const auto sites = scene.FindComponents<ClawMachineSite>();
    _wardrobeArt = scene.FindLastComponent<Features::Personal::Client::WardrobeVisualCatalog>();
    _players = scene.FindLastComponent<Features::Player::Client::PlayerFeatureRoot>();
    _uiRoot = scene.FindLastComponent<Ui::InGameUiRoot>();
    _loop.Bind(sites);
    for (auto* site : sites) {
        _sites.emplace_back(site);
    }
    for (auto* gate : scene.FindComponents<Features::Tutorial::Client::ClawOpeningGate>()) {
        _gates.emplace_back(gate);
    }
    // Clearing the remembered revision and days makes the call below present the new gates instead
    // of taking them for up to date.
    _gateRevision.reset();
    _gateDays = {0, 0};
    PresentGates();
    // The machines follow the local player's presentation tick where the scene has a player root; a device without
    // one (headless) follows the engine's presentation frame. The claws move by the time the physics simulated.
    auto& physics = context.EngineInstance().Physics();
    // The starting point is taken now, so physics time from before the binding does not reach the
    // claws in the first frame.
    _simulatedAt = physics.SimulatedSeconds();
    _presentation.Present(_players.Get(), context.EngineInstance(), [this, &physics](float seconds) {
        if (auto* controls = _controls.Get()) {
            controls->Tick(seconds);
        }
        // The view is looked up again after its own tick, so one that was closed in the meantime
        // is not presented.
        if (_controls.Get() != nullptr) {
            PresentControls();
        }
        const double simulated = physics.SimulatedSeconds();
        // Passes both the frame's time and the physics time since the last call. If the physics
        // went from 12.00 to 12.04 s during a 0.5 s frame, the claws get 0.5 and 0.04; a frame
        // without a physics step passes 0.
        TickClaws(seconds, simulated - _simulatedAt);
        _simulatedAt = simulated;
        PresentGates();
    });
    // Set last, once sites, loop and presentation are in place, because the reward adapter asks
    // for this flag.
    _sceneReady = true;
}

// Readiness is withdrawn and the presentation stopped before the loop and the references are
// cleared, so no frame runs on a half-cleared scene. The loop is unbound while the player and UI
// references are still set, which EndSeat needs if it is called at that point.
void ClawWiring::UnbindScene() {
    _sceneReady = false;
    _presentation.Reset();
    _loop.Unbind();
    _sites.clear();
    _gates.clear();
    _gateRevision.reset();
    _gateDays = {0, 0};
    _wardrobeArt.Reset();
    _players.Reset();
    _uiRoot.Reset();
}

// The host tick and the command results are cut off first, so neither calls in while the scene and
// the service callbacks are taken down.
void ClawWiring::Dispose() {
    _tick = {};
    _completed = {};
    UnbindScene();
    ForgetServices();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
