// The seats at the begging stalls on this device: the local player kneeling (or dancing) at its stall with the
// orbiting view and the seat HUD, and the team-mates shown at theirs.

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/customers/scene/customer_render_visibility.hpp"
#include "features/events/ui/begging_pose_clips.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/input/input_system_player_input_source.hpp"
#include "presentation/ui/ui_layer.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/begging/begging_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Begging::Client::BeggingSeatPose;
using Features::Customers::Client::IsRenderingForcedOff;
using Features::Customers::Client::SetRenderingForcedOff;

namespace {

// These values apply to the local seat only. Angles are in degrees, and the pitch limits bound
// both the starting orbit and each later drag.
constexpr float SeatedFieldOfView = 55.0f;
constexpr float PrayingViewHeight = 0.9f;
constexpr float DancingViewHeight = 1.1f;
constexpr float MinimumPitch = -10.0f;
constexpr float MaximumPitch = 65.0f;

// Gives the stall's own transform when no operator anchor is set, so callers can use the result
// without a null check. Local and remote seats both go through here and so agree on where the body
// belongs.
Engine::Transform& SeatAnchor(Features::Begging::Client::BeggingStallView& view) {
    auto* anchor = view.Parts().OperatorAnchor;
    return anchor != nullptr ? *anchor : view.GetTransform();
}

// Null when the avatar has no view transform or no camera is found below it; each caller checks
// before touching the field of view.
Engine::Camera* SeatCamera(Features::Player::Client::LocalPlayerAvatar& avatar) {
    auto* view = avatar.ViewTransform();
    return view != nullptr ? view->Object().GetComponentInChildren<Engine::Camera>(true) : nullptr;
}

}  // namespace

// Builds the pose for the local body and for team-mates alike. The clap curve is passed only for
// dancing; a kneeling seat gets an empty one.
std::unique_ptr<BeggingSeatPose> BeggingWiring::MakeSeatPose(Engine::SceneObject& body, StallView& view,
                                                             bool dancing) {
    auto* animator = body.GetComponentInChildren<Engine::Animation::Animator>(true);
    try {
        return std::make_unique<BeggingSeatPose>(animator, view.AnimationFor(dancing), !dancing,
                                                 view.PerformanceGround(),
                                                 dancing ? view.Parts().ClapContact : BeggingSeatPose::ClapCurve{});
    } catch (const std::exception& error) {
        // A pose that cannot be built costs only the animation: the seat goes on with a null pose,
        // which is why the ticking and ending code tests the pointer first.
        _session.LogWarning(std::string("Begging seat pose unavailable: ") + error.what());
        return nullptr;
    }
}

// Compares the seat the replicated state calls for with the one in effect, and ends or begins a
// seat only when they differ. Placement, view, carried renderers and HUD are then refreshed on
// each tick while seated.
void BeggingWiring::TickBeggingSeat(float deltaSeconds) {
    // Runs first because the rest of this method returns early when the local player has no seat,
    // and team-mates must still be shown then.
    TickRemoteBeggingSeats(deltaSeconds);
    const auto& local = _session.LocalPlayerId();
    std::string wanted;
    std::string stallId;
    // Both ids stay empty unless the client is ready, the player is on its feet, and the owned
    // stall has a live view here. Losing any of these ends the seat below.
    if (ClientReady() && !LocalKnockedDown()) {
        stallId = OwnedStall(local);
        const auto found = _stalls.find(stallId);
        if (!stallId.empty() && found != _stalls.end() && found->second.View.Get() != nullptr) {
            wanted = local;
        }
    }
    if (wanted.empty()) {
        stallId.clear();
    }
    // The last test catches a player whose clown role changed while seated. The stall is the same,
    // but the pose and view height differ, so the seat is torn down and built again.
    if (wanted != _seatedOwner || stallId != _localStallId || (!wanted.empty() && IsClownPerformer(wanted) != _dancing)) {
        // A knock-down leaves the seat where the body falls; every other ending stands the player up again.
        EndBeggingSeat(!LocalKnockedDown());
        if (!wanted.empty()) {
            BeginBeggingSeat(wanted, stallId);
        }
    }
    // Also reached when beginning a seat was refused for lack of an avatar or view. The owner is
    // still empty then, so the next tick finds the same difference and tries again.
    if (_seatedOwner.empty()) {
        return;
    }
    // The lookup needs no end check: a seat that survives the comparison above has the stall id
    // that was found in the map during this same tick.
    auto* view = _stalls.find(_localStallId)->second.View.Get();
    auto* avatar = _player.Get() != nullptr ? _player.Get()->LocalPlayer() : nullptr;
    if (view != nullptr && avatar != nullptr) {
        auto& anchor = SeatAnchor(*view);
        // Placed again on each tick, so the body follows the anchor if that moves.
        avatar->GetTransform().SetPositionAndRotation(anchor.Position(), anchor.Rotation());
        if (_seatPose) {
            _seatPose->Tick(deltaSeconds);
        }
        TickSeatView(*view);
    }
    // The held entity stays hidden while seated, whatever enters the hand.
    if (auto* held = _carry.Get() != nullptr ? _carry.Get()->HeldEntity() : nullptr) {
        for (auto* renderer : held->Object().GetComponentsInChildren<Engine::Renderer>(true)) {
            const bool known = std::any_of(_carryVisibility.begin(), _carryVisibility.end(),
                                           [renderer](const auto& entry) { return entry.first.Get() == renderer; });
            if (!known) {
                // The earlier state is recorded only the first time a renderer is met. Recording
                // it again on the next tick would store the forced-off value set below, and ending
                // the seat would then leave the entity hidden.
                _carryVisibility.emplace_back(Engine::ObjectRef(renderer), IsRenderingForcedOff(*renderer));
            }
            SetRenderingForcedOff(*renderer, true);
        }
    }
    if (auto* hud = _seatHud.Get()) {
        // The HUD is unavailable during the pause after a request, and this per-tick call makes it
        // available again once the cooldown has run out.
        hud->SetAvailable(ClientReady() && _intentCooldown <= 0.0);
    }
}

// The HUD's drag turns the orbit (with the player's look preferences) while the view may turn and no sign is being
// written; the view looks at the kneeling (or dancing) player from the orbit's distance.
void BeggingWiring::TickSeatView(StallView& view) {
    auto* player = _player.Get();
    auto* avatar = player != nullptr ? player->LocalPlayer() : nullptr;
    auto* eye = avatar != nullptr ? avatar->ViewTransform() : nullptr;
    if (eye == nullptr) {
        return;
    }
    if (auto* hud = _seatHud.Get()) {
        Engine::Vec2 mouse{0.0f};
        Engine::Vec2 touch{0.0f};
        // Read before the test below, so the drag values of a tick in which turning is blocked are
        // discarded instead of being added to the orbit.
        hud->ConsumeLookDelta(mouse, touch);
        if (player->CanRotateSeatedView() && !hud->IsEditing()) {
            float mouseScale = 1.0f;
            float touchScale = 1.0f;
            bool invert = false;
            // Without an input source the scales stay at 1 and the vertical axis is not inverted.
            if (auto* input = avatar->InputSource()) {
                mouseScale = input->MouseSensitivity();
                touchScale = input->TouchSensitivity();
                invert = input->InvertY();
            }
            const Engine::Vec2 look = mouse * mouseScale + touch * touchScale;
            _orbitYaw = std::clamp(Engine::WrapDegrees(_orbitYaw + look.x + 360.0f), 0.0f, 360.0f);
            // A positive vertical look lowers the pitch, and inversion swaps that. At pitch 60 a
            // look of -10 gives 70, which is held at 65; with inversion it gives 50.
            _orbitPitch = std::clamp(_orbitPitch - (invert ? -look.y : look.y), MinimumPitch, MaximumPitch);
        }
    }
    const auto rotation = Engine::Euler(_orbitPitch, _orbitYaw, 0.0f);
    const Engine::Vec3 forward = rotation * Engine::ForwardAxis();
    const float height = _dancing ? DancingViewHeight : PrayingViewHeight;
    // Stepping back along the forward axis keeps the raised point above the anchor in the centre
    // of the view. At pitch 0 and distance 2 the eye is 2 units behind a point 0.9 above a
    // kneeling player's anchor.
    eye->SetPositionAndRotation(SeatAnchor(view).Position() + Engine::Vec3(0.0f, height, 0.0f) - forward * _orbitDistance,
                                rotation);
    if (auto* camera = SeatCamera(*avatar)) {
        camera->SetFieldOfView(SeatedFieldOfView);
    }
}

// Records the player's standing state, takes over the avatar, then opens the HUD. What is changed
// here has its counterpart in EndBeggingSeat, so a new change to the avatar needs an undo there.
// The caller must pass a stall id that is in the map.
void BeggingWiring::BeginBeggingSeat(const std::string& owner, const std::string& stallId) {
    auto* player = _player.Get();
    auto* avatar = player != nullptr ? player->LocalPlayer() : nullptr;
    auto* view = _stalls.find(stallId)->second.View.Get();
    if (avatar == nullptr || view == nullptr) {
        return;
    }
    _dancing = IsClownPerformer(owner);
    // Called before the position and view are recorded, so the records hold the state the player
    // is in after leaving its work modes.
    _session.Services().LeaveWorkModesNow();
    _standingPosition = avatar->GetTransform().Position();
    _standingRotation = avatar->GetTransform().Rotation();
    if (auto* eye = avatar->ViewTransform()) {
        auto* camera = SeatCamera(*avatar);
        // The local pose is kept, not the world pose, so it still fits under the avatar after the
        // avatar has been moved. The 60 is used when there is no camera to read at this moment.
        _standingView = StandingView{eye->LocalPosition(), eye->LocalRotation(),
                                     camera != nullptr ? camera->FieldOfView() : 60.0f};
    }
    // The orbit starts where the stall's seated camera looks from.
    const auto* seated = view->Parts().SeatedCamera;
    const auto& anchor = SeatAnchor(*view);
    // A stall without a seated camera leaves the orbit values as they were.
    if (seated != nullptr) {
        const auto angles = Engine::EulerAngles(seated->Rotation());
        _orbitYaw = angles.y;
        // Euler angles may come back as 0 to 360, while the limits are signed. An angle of 350
        // becomes -10 and is kept; 340 becomes -20 and is held at -10.
        _orbitPitch = std::clamp(angles.x > 180.0f ? angles.x - 360.0f : angles.x, MinimumPitch, MaximumPitch);
        // The floor of 0.5 keeps the eye from landing on the point it looks at when the seated
        // camera is very close to it.
        _orbitDistance = std::max(0.5f, glm::length(seated->Position() -
                                                    (anchor.Position() + Engine::Vec3(0.0f, PrayingViewHeight, 0.0f))));
    }
    if (auto* controller = avatar->Object().GetComponent<Engine::Physics::CharacterController>()) {
        // The earlier state is stored, not assumed to be on, so a controller that was already
        // disabled stays disabled after the seat ends.
        _controllerEnabled = controller->Enabled();
        controller->SetEnabled(false);
    }
    if (auto* socket = avatar->ViewHoldSocket()) {
        _socketActive = socket->ActiveSelf();
        socket->SetActive(false);
    }
    player->SetSeatedInputBlocked(true);
    avatar->GetTransform().SetPositionAndRotation(anchor.Position(), anchor.Rotation());
    // The callback can outlive the stall, so it holds an object reference and falls back to the
    // standing position once the anchor is gone. The fallback is captured by value and does not
    // follow later changes of the field.
    avatar->SetReplicatedPositionOverride([anchor = Engine::ObjectRef(&anchor.Object()), fallback = _standingPosition] {
        return anchor.Get() != nullptr ? anchor.Get()->GetTransform().Position() : fallback;
    });
    // The whole body kneels (or dances) in view of the orbiting camera.
    if (auto* body = avatar->Body()) {
        body->SetExternalPoseControl(true);
        avatar->SetFirstPersonBody(false);
        _seatPose = MakeSeatPose(body->Object(), *view, _dancing);
    }
    // A non-empty owner marks the seat as taken: EndBeggingSeat gives the avatar back only when it
    // is set.
    _seatedOwner = owner;
    _localStallId = stallId;
    // Opened after the stall id is stored, because the HUD's callbacks read that field.
    OpenSeatHud(*view);
}

// The stall's seat HUD over the HUD layer: leave stands the player up, the editor writes the sign as it is shown.
void BeggingWiring::OpenSeatHud(StallView& view) {
    auto* ui = _uiRoot.Get();
    const auto& hudTemplate = view.Parts().SeatHudTemplate;
    auto* layer = ui != nullptr && ui->IsInitialized() ? ui->LayerRoot(Ui::UiLayer::Hud) : nullptr;
    if (layer == nullptr || hudTemplate == nullptr) {
        return;
    }
    auto& object = layer->GetEngine().Instantiate(*hudTemplate, layer->GetTransform());
    auto* hud = object.GetComponentInChildren<Features::Begging::Client::BeggingSeatHud>(true);
    if (hud == nullptr) {
        // The copy already exists in the layer by now, so it has to be removed or it would stay
        // there with nothing referring to it.
        object.Destroy();
        return;
    }
    _seatHudObject = Engine::ObjectRef(&object);
    _seatHud = Engine::ObjectRef(hud);
    // The stall id is read when the callback runs, not when it is bound.
    hud->Bind([this] { SubmitBegging(_localStallId); });
    hud->BindSign(
        [this, stall = Engine::ObjectRef(&view)] {
            auto* shown = stall.Get();
            return shown != nullptr ? shown->DisplaySignText(_replica->CaptureStall(_localStallId).SignText)
                                    : std::string();
        },
        [this](const std::optional<std::string>& text, bool random) { return SubmitBeggingSign(text, random); });
    hud->SetAvailable(ClientReady() && _intentCooldown <= 0.0);
}

// Undoes BeginBeggingSeat and may be called with no seat in effect: the renderers, HUD and pose
// are cleaned up first, and the avatar is touched only if an owner was recorded.
void BeggingWiring::EndBeggingSeat(bool restorePosition) {
    for (auto& [renderer, before] : _carryVisibility) {
        if (auto* alive = renderer.Get()) {
            SetRenderingForcedOff(*alive, before);
        }
    }
    _carryVisibility.clear();
    if (auto* hud = _seatHud.Get()) {
        // The callbacks capture this object, so they are detached before the HUD's object is asked
        // to go.
        hud->Unbind();
    }
    if (auto* object = _seatHudObject.Get(); object != nullptr && !object->IsDestroyRequested()) {
        object->Destroy();
    }
    _seatHud = {};
    _seatHudObject = {};
    if (_seatPose) {
        // The pose lets go of the body before external pose control is switched off further down.
        _seatPose->Dispose();
        _seatPose.reset();
    }
    if (_seatedOwner.empty()) {
        return;
    }
    auto* player = _player.Get();
    auto* avatar = player != nullptr ? player->LocalPlayer() : nullptr;
    if (avatar != nullptr && _seatedOwner == _session.LocalPlayerId()) {
        if (auto* body = avatar->Body()) {
            body->SetExternalPoseControl(false);
        }
        avatar->SetFirstPersonBody(true);
        // An empty callback removes the override that tied the replicated position to the stall.
        avatar->SetReplicatedPositionOverride({});
        if (auto* eye = avatar->ViewTransform(); eye != nullptr && _standingView) {
            eye->SetLocalPositionAndRotation(_standingView->Position, _standingView->Rotation);
            if (auto* camera = SeatCamera(*avatar)) {
                camera->SetFieldOfView(_standingView->FieldOfView);
            }
        }
        if (auto* socket = avatar->ViewHoldSocket()) {
            socket->SetActive(_socketActive);
        }
        // When this is skipped the body stays where it is, but the view, hold socket, controller
        // and input are still given back.
        if (restorePosition) {
            avatar->GetTransform().SetRotation(_standingRotation);
            avatar->RestoreLocomotion(_standingPosition);
        }
        // The controller comes back after the move, so the player is put at its standing position
        // while the controller is still off.
        if (auto* controller = avatar->Object().GetComponent<Engine::Physics::CharacterController>()) {
            controller->SetEnabled(_controllerEnabled);
        }
    }
    _standingView.reset();
    // Outside the avatar test, so that input is unblocked even if the avatar vanished while
    // seated.
    if (player != nullptr) {
        player->SetSeatedInputBlocked(false);
    }
    _seatedOwner.clear();
    _localStallId.clear();
    _dancing = false;
}

// Ends whichever seat this owner has on the device, local or remote; an owner without one is left
// alone. The position choice matters only for the local seat.
void BeggingWiring::EndBeggingSeatFor(std::string_view owner, bool restorePosition) {
    if (!owner.empty() && owner == _seatedOwner) {
        EndBeggingSeat(restorePosition);
    }
    if (_remoteSeats.contains(owner)) {
        EndRemoteBeggingSeat(std::string(owner));
    }
}

// ---- team-mates' seats --------------------------------------------------------------------------------------------

void BeggingWiring::TickRemoteBeggingSeats(float deltaSeconds) {
    auto* player = _player.Get();
    if (!ClientReady() || player == nullptr) {
        // Each call erases the entry it is given, which is what makes the loop end.
        while (!_remoteSeats.empty()) {
            EndRemoteBeggingSeat(_remoteSeats.begin()->first);
        }
        return;
    }
    const auto& local = _session.LocalPlayerId();
    std::set<std::string, std::less<>> handled;
    for (const auto& stall : _replica->Capture().Stalls) {
        const auto found = _stalls.find(stall.StallId);
        auto* view = found != _stalls.end() ? found->second.View.Get() : nullptr;
        if (stall.Owner.empty() || stall.Owner == local || view == nullptr || _session.Services().KnockedDown(stall.Owner)) {
            continue;
        }
        const bool dancing = IsClownPerformer(stall.Owner);
        auto seat = _remoteSeats.find(stall.Owner);
        // A seat is rebuilt when its owner changed stalls, its presenter was replaced or its role
        // changed, since pose and socket belong to the old combination.
        if (seat != _remoteSeats.end() && (seat->second.StallId != stall.StallId ||
                                           seat->second.Presenter.Get() == nullptr || seat->second.Dancing != dancing)) {
            EndRemoteBeggingSeat(stall.Owner);
            seat = _remoteSeats.end();
        }
        if (seat == _remoteSeats.end()) {
            Features::Player::Client::RemotePlayerPresenter* presenter = nullptr;
            if (!player->TryGetRemotePlayer(stall.Owner, presenter) || presenter == nullptr) {
                // The team-mate may not be present on this device yet. Nothing has been changed at
                // this point, so the next tick can simply try again.
                continue;
            }
            RemoteSeat made;
            made.StallId = stall.StallId;
            made.Presenter = Engine::ObjectRef(presenter);
            made.Dancing = dancing;
            presenter->SetExternalPoseControl(true);
            if (auto* socket = presenter->RemoteCarrySocket()) {
                made.Socket = Engine::ObjectRef(socket);
                made.SocketActive = socket->ActiveSelf();
                socket->SetActive(false);
            }
            made.Pose = MakeSeatPose(presenter->Object(), *view, dancing);
            seat = _remoteSeats.emplace(stall.Owner, std::move(made)).first;
        }
        handled.insert(stall.Owner);
        auto& anchor = SeatAnchor(*view);
        // The presenter is known to be alive: an old seat with a dead one was ended above, and a
        // new seat has just received one.
        seat->second.Presenter.Get()->GetTransform().SetPositionAndRotation(anchor.Position(), anchor.Rotation());
        if (seat->second.Pose) {
            seat->second.Pose->Tick(deltaSeconds);
        }
    }
    for (auto it = _remoteSeats.begin(); it != _remoteSeats.end();) {
        // Taken before the call, because erasing the entry invalidates its own iterator.
        const auto next = std::next(it);
        if (!handled.contains(it->first)) {
            EndRemoteBeggingSeat(it->first);
        }
        it = next;
    }
}

// The name may be a reference to the map's own key, as in the loops above, so it must not be read
// after the erase.
void BeggingWiring::EndRemoteBeggingSeat(const std::string& owner) {
    const auto found = _remoteSeats.find(owner);
    if (found == _remoteSeats.end()) {
        return;
    }
    auto& seat = found->second;
    if (seat.Pose) {
        seat.Pose->Dispose();
    }
    // The presenter or socket may have been destroyed since the seat was made; each is restored
    // only if it still exists.
    if (auto* presenter = seat.Presenter.Get()) {
        presenter->SetExternalPoseControl(false);
    }
    if (auto* socket = seat.Socket.Get()) {
        socket->SetActive(seat.SocketActive);
    }
    _remoteSeats.erase(found);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
