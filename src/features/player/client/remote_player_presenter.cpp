/*
 * Presents one player's body each frame: buffered poses, an anchor or the local player's motion
 * set what is shown, and one shared step then drives the animation and the pitch of held props.
 * Initialize or InitializeLocal has to run first, because they look up the child parts and build
 * the carry pivot. In remote mode PushPose fills the playback buffer and Tick reads it, and both
 * pass in the transforms as they stand on screen. An active anchor takes precedence over playback,
 * and external pose control stops both kinds of tick. Leaving either of the two restarts playback
 * from where the body was left.
 */
#include "features/player/client/remote_player_presenter.hpp"

#include "engine/animation/animator.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/text_label.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/player/client/character_animation_presenter.hpp"
#include "features/player/client/remote_carry_ik.hpp"
#include "features/player/shared/player_display_name.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"
#include "content/text_moderation/text_folding.hpp"
#include "content/text_moderation/utf16_text.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace Quorvane::Pellowick::Features::Player::Client {
namespace {

using Engine::Vec3;

// The name as shown on the label: at most 12 text elements, else the first 12 and an ellipsis.
std::string NameLabelText(const std::string& name) {
    // A name that cannot be converted is shown whole rather than cut at a guessed place.
    const auto units = TextModeration::ToUtf16(name);
    if (!units) {
        return name;
    }
    std::size_t end = 0;
    std::size_t elements = 0;
    // Steps over whole text elements, so the cut never lands inside one. An emoji of two UTF-16
    // units followed by 11 letters is 13 units but only 12 elements, and still fits.
    while (end < units->size() && elements < RemotePlayerPresenter::NameLabelMaximumTextElements) {
        end += TextModeration::TextElementLength(*units, end);
        ++elements;
    }
    // Reaching the end means nothing was cut, so no ellipsis is added. With 13 plain letters the
    // loop stops at 12, and the first 12 go out with the ellipsis.
    if (end >= units->size()) {
        return name;
    }
    return TextModeration::ToUtf8(std::u16string_view(*units).substr(0, end)) + "…";
}

// Walks depth first, parent before children. try_emplace keeps the first node found under a name,
// so later duplicates are ignored.
void CollectNodes(Engine::SceneObject& node, std::map<std::string, Engine::Transform*, std::less<>>& names) {
    names.try_emplace(node.Name(), &node.GetTransform());
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        CollectNodes(node.Child(i), names);
    }
}

}  // namespace

void RemotePlayerPresenter::SetAnimationPresenter(CharacterAnimationPresenter* presenter) {
    _animationPresenter = presenter;
}

void RemotePlayerPresenter::SetCarryIk(RemoteCarryIk* carryIk) { _carryIk = carryIk; }

void RemotePlayerPresenter::SetNameplate(Engine::Canvas* nameplate) { _nameplate = nameplate; }

void RemotePlayerPresenter::SetNameLabel(Engine::TextLabel* label) { _nameLabel = label; }

CharacterAnimationPresenter* RemotePlayerPresenter::AnimationPresenter() const noexcept {
    // The cast relies on the reference being filled only by the typed setter and the typed search
    // in PrepareSharedBody.
    return static_cast<CharacterAnimationPresenter*>(_animationPresenter.Get());
}

RemoteCarryIk* RemotePlayerPresenter::CarryIk() const noexcept { return static_cast<RemoteCarryIk*>(_carryIk.Get()); }

// The animator is taken from the object that carries the animation presenter, so without a
// presenter there is none.
Engine::Animation::Animator* RemotePlayerPresenter::BodyAnimator() const {
    const CharacterAnimationPresenter* presenter = AnimationPresenter();
    return presenter != nullptr ? presenter->Object().GetComponent<Engine::Animation::Animator>() : nullptr;
}

void RemotePlayerPresenter::Initialize(std::string_view playerId, const Shared::PlayerPoseFrame& initialPose) {
    // Both arguments are checked before any member changes, so a throw leaves the presenter as it
    // was.
    if (Foundation::Text::IsNullOrWhiteSpace(playerId)) {
        throw Foundation::ArgumentError("A remote presenter requires a player ID.", "playerId");
    }
    if (!initialPose.IsFinite()) {
        throw Foundation::ArgumentError("The initial remote pose must be finite.", "initialPose");
    }
    _playerId = std::string(playerId);
    // Has to come before PlaceAt, which writes the carry rotation to a socket that may only be
    // created here.
    PrepareSharedBody();
    // A missing name skips the same-name shortcut, so an earlier player's name is replaced by the
    // fallback.
    SetDisplayName(std::nullopt);
    if (auto* nameplate = static_cast<Engine::Canvas*>(_nameplate.Get())) {
        nameplate->SetEnabled(false);
    }
    const TimedPose first = _playback.Initialize(initialPose);
    PlaceAt(first);
    _presentationVelocity = Vec3(0.0f);
    _animationState = Shared::CharacterAnimationState::Idle();
    if (CharacterAnimationPresenter* presenter = AnimationPresenter()) {
        presenter->Initialize();
    }
}

void RemotePlayerPresenter::InitializeLocal(std::string_view playerId) {
    _playerId = std::string(playerId);
    if (auto* nameplate = static_cast<Engine::Canvas*>(_nameplate.Get())) {
        // Deactivates the whole object. TickNameplate only switches the canvas's enabled flag, so
        // it does not undo this.
        nameplate->Object().SetActive(false);
    }
    // Has to come before BodyAnimator, which depends on the animation presenter that may only be
    // found here.
    PrepareSharedBody();
    if (Engine::Animation::Animator* animator = BodyAnimator()) {
        animator->SetCullingMode(Engine::Animation::AnimatorCullingMode::AlwaysAnimate);
    }
}

// Can run again on the same body: parts already set are kept, and the pivot is built only once.
void RemotePlayerPresenter::PrepareSharedBody() {
    if (!_animationPresenter) {
        _animationPresenter = Object().GetComponentInChildren<CharacterAnimationPresenter>(true);
    }
    if (CharacterAnimationPresenter* presenter = AnimationPresenter()) {
        presenter->Initialize();
    }
    if (!_carryIk) {
        _carryIk = Object().GetComponentInChildren<RemoteCarryIk>(true);
    }
    if (RemoteCarryIk* carryIk = CarryIk()) {
        carryIk->SetPresenter(this);
    }
    // Builds body, CarryLookPivot, CarryAction, socket as a chain. The pivot takes the view pitch
    // and the action node the pose's own carry rotation, so the two add up instead of overwriting
    // each other.
    if (!_carryActionSocket && _remoteCarrySocket) {
        Engine::SceneObject& pivot = Object().CreateChild("CarryLookPivot");
        pivot.GetTransform().SetLocalPosition(Vec3(0.0f, CarryLookPivotHeight, 0.0f));
        Engine::SceneObject& action = pivot.CreateChild("CarryAction");
        _remoteCarrySocket->GetTransform().SetParent(&action.GetTransform(), true);
        _carryLookPivot = &pivot;
        _carryActionSocket = &action;
    }
}

bool RemotePlayerPresenter::PushPose(const Shared::PlayerPoseFrame& pose) {
    return _playback.PushPose(pose, Presented());
}

PresentedBody RemotePlayerPresenter::Presented() const {
    PresentedBody body;
    body.Position = GetTransform().Position();
    body.Rotation = GetTransform().Rotation();
    if (_lookPivot) {
        body.LookLocalRotation = _lookPivot->GetTransform().LocalRotation();
    }
    return body;
}

// An anchor that is set but inactive in the hierarchy does not hold the body; it takes over again
// once active.
bool RemotePlayerPresenter::AnchorActive() const {
    const Engine::SceneObject* anchor = _interactionAnchor.Get();
    return anchor != nullptr && anchor->ActiveInHierarchy();
}

// Call only while AnchorActive is true, since the anchor is used without a null check. Zero
// velocity and pitch make the body stand still with its props level.
void RemotePlayerPresenter::FollowAnchor(float dt) {
    const Engine::Transform& anchor = _interactionAnchor->GetTransform();
    GetTransform().SetPositionAndRotation(anchor.Position(), anchor.Rotation());
    _presentationVelocity = Vec3(0.0f);
    TickSharedBody(dt, Vec3(0.0f), false, 0.0f);
}

void RemotePlayerPresenter::PlaceAt(const TimedPose& pose) {
    GetTransform().SetPositionAndRotation(pose.Position, pose.Rotation);
    if (_lookPivot) {
        _lookPivot->GetTransform().SetLocalRotation(pose.LookRotation);
    }
    if (_carryActionSocket) {
        _carryActionSocket->GetTransform().SetLocalRotation(pose.CarryRotation);
    }
}

void RemotePlayerPresenter::Tick(double unscaledDeltaTime) {
    const double dt = unscaledDeltaTime;
    // Written as a negated comparison so that NaN is rejected along with zero and negative steps;
    // isfinite then rejects infinity.
    if (_externalPoseControl || !(dt > 0.0) || !std::isfinite(dt) || !_playback.HasPose()) {
        return;
    }
    // The clock runs on while anchored, so playback time does not fall behind the poses that keep
    // arriving.
    _playback.AdvanceClock(dt);
    if (AnchorActive()) {
        FollowAnchor(static_cast<float>(dt));
        return;
    }
    const RemotePoseFrameOutput out = _playback.Step(dt, Presented());
    GetTransform().SetPositionAndRotation(out.Position, out.Rotation);
    if (_lookPivot) {
        _lookPivot->GetTransform().SetLocalRotation(out.LookRotation);
    }
    _presentationVelocity = out.Velocity;
    // Runs after the new rotation is set, because the shared step converts the world velocity into
    // the body's local space.
    TickSharedBody(static_cast<float>(dt), out.Velocity, out.Teleported, out.Pitch);
    if (_carryActionSocket) {
        _carryActionSocket->GetTransform().SetLocalRotation(out.CarryRotation);
    }
}

// Does not need a buffered pose and does not move the root itself, except to follow an anchor.
void RemotePlayerPresenter::TickLocal(float dt, Vec3 velocity, float pitch) {
    if (_externalPoseControl) {
        return;
    }
    if (AnchorActive()) {
        FollowAnchor(dt);
        return;
    }
    _presentationVelocity = velocity;
    TickSharedBody(dt, velocity, false, pitch);
}

void RemotePlayerPresenter::TickSharedBody(float dt, Vec3 velocity, bool teleported, float pitch) {
    const Vec3 local = GetTransform().InverseTransformDirection(velocity);
    Shared::CharacterMotionSample motion;
    motion.LocalVelocityX = local.x;
    motion.LocalVelocityForward = local.z;
    // Vertical motion is left out, so falling does not count as walking. A velocity of (3, 5, 4)
    // gives a speed of 5.
    motion.Speed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    motion.WasTeleported = teleported;
    if (CharacterAnimationPresenter* presenter = AnimationPresenter()) {
        presenter->Tick(dt, _animationState.WithMovementSpeed(motion.Speed), motion);
    }
    if (_carryLookPivot) {
        // The limits apply to the view pitch before scaling: 60 degrees becomes 45 and then 29.25,
        // and -50 becomes -35 and then -22.75.
        const float carryPitch = CarryPitchFactor * std::clamp(pitch, CarryPitchMinimum, CarryPitchMaximum);
        _carryLookPivot->GetTransform().SetLocalRotation(Engine::AngleAxis(carryPitch, Engine::RightAxis()));
    }
}

void RemotePlayerPresenter::TickNameplate(const Engine::Transform* view) {
    auto* nameplate = static_cast<Engine::Canvas*>(_nameplate.Get());
    if (nameplate == nullptr) {
        return;
    }
    // Also guards the block below, which reads the view.
    bool visible = _playback.HasPose() && view != nullptr;
    if (visible) {
        const Vec3 offset = nameplate->GetTransform().Position() - view->Position();
        // Range is measured from the plate, not from the body's root. A positive dot product means
        // the plate is ahead of the view; one exactly level with it sideways stays hidden.
        visible = glm::length(offset) <= _nameplateMaxDistance && glm::dot(offset, view->Forward()) > 0.0f;
    }
    nameplate->SetEnabled(visible);
    if (visible) {
        // Copies the view's rotation instead of aiming at its position, so the text stays parallel
        // to the screen.
        nameplate->GetTransform().SetRotation(view->Rotation());
    }
}

void RemotePlayerPresenter::SetDisplayName(std::optional<std::string_view> displayName) {
    // Compares the raw names as given, so repeating the same name costs no normalising or label
    // work.
    if (displayName && _lastDisplayName && *displayName == *_lastDisplayName) {
        return;
    }
    _lastDisplayName = displayName ? std::optional<std::string>(std::string(*displayName)) : std::nullopt;
    const std::string normalized = Shared::PlayerDisplayName::Normalize(displayName.value_or(std::string_view()));
    _displayName = normalized.empty() ? std::string(Shared::PlayerDisplayName::Fallback) : normalized;
    if (auto* label = static_cast<Engine::TextLabel*>(_nameLabel.Get())) {
        const std::string text = NameLabelText(_displayName);
        // Different raw names can end in the same text, such as "Ann" with and without spaces
        // around it; the label is then left alone.
        if (label->Text() != text) {
            label->SetText(text);
        }
    }
}

void RemotePlayerPresenter::ResetInterpolation() {
    if (!_playback.HasPose()) {
        return;
    }
    // Hands over the body's present place as the starting point, so the restart need not jump to
    // the newest pose.
    _playback.ResetInterpolation(Presented());
    _presentationVelocity = Vec3(0.0f);
}

void RemotePlayerPresenter::SetInteractionAnchor(Engine::SceneObject* anchor) {
    _interactionAnchor = anchor;
    // Moves the body at once instead of at the next tick. Under external control the anchor is
    // only stored.
    if (anchor != nullptr && !_externalPoseControl) {
        const Engine::Transform& pose = anchor->GetTransform();
        GetTransform().SetPositionAndRotation(pose.Position(), pose.Rotation());
    }
}

void RemotePlayerPresenter::ClearInteractionAnchor(Engine::SceneObject* anchor) {
    // Only the current anchor can be cleared, so a late call for an earlier one does not free a
    // body that has since been anchored elsewhere.
    if (anchor == nullptr || anchor != _interactionAnchor.Get()) {
        return;
    }
    _interactionAnchor.Reset();
    ResetInterpolation();
}

void RemotePlayerPresenter::SetExternalPoseControl(bool enabled) {
    // Read before the flag is overwritten. Only a change from true to false restarts playback, so
    // repeated false calls leave the buffer alone.
    const bool released = _externalPoseControl && !enabled;
    _externalPoseControl = enabled;
    if (RemoteCarryIk* carryIk = CarryIk()) {
        // Comes after the flag is set, so anything that asks for ExternalPoseControl during the
        // refresh gets the new value.
        carryIk->RefreshGrip();
    }
    if (released) {
        ResetInterpolation();
    }
}

bool RemotePlayerPresenter::ApplyAnimationState(const Shared::CharacterAnimationState& state) {
    if (!state.IsValid()) {
        return false;
    }
    _animationState = state;
    return true;
}

// Works in three passes: compare counts, map every bone, then write. Each throw here comes before
// the first write, which is what keeps the old outfit whole on failure.
void RemotePlayerPresenter::ReplaceOutfit(const Engine::SceneObject& outfit) {
    using Engine::SkinnedMeshRenderer;
    const std::vector<SkinnedMeshRenderer*> sources = outfit.GetComponentsInChildren<SkinnedMeshRenderer>(true);
    Engine::Animation::Animator* animator = BodyAnimator();
    const std::vector<SkinnedMeshRenderer*> targets =
        animator != nullptr ? animator->Object().GetComponentsInChildren<SkinnedMeshRenderer>(true)
                            : std::vector<SkinnedMeshRenderer*>{};
    // Sources and targets are paired by index, so both hierarchies must list their renderers in
    // the same order. Without an animator there are no targets, and any outfit with a renderer
    // fails here.
    if (sources.size() != targets.size()) {
        throw Foundation::InvalidOperationError("Outfit renderer layout does not match player rig.");
    }
    std::map<std::string, Engine::Transform*, std::less<>> rig;
    if (animator != nullptr) {
        CollectNodes(animator->Object(), rig);
    }
    // Keeps each renderer's bones in the outfit's order, because a mesh's skin weights refer to
    // bones by index.
    std::vector<std::vector<Engine::Transform*>> mapped(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        for (const Engine::Transform* bone : sources[i]->Bones()) {
            if (bone == nullptr) {
                throw Foundation::InvalidOperationError("Outfit bone mapping is incomplete.");
            }
            const auto found = rig.find(bone->Object().Name());
            if (found == rig.end()) {
                throw Foundation::InvalidOperationError("Outfit bone mapping is incomplete.");
            }
            // Stores the rig's transform instead of the outfit's own, so the new mesh moves with
            // the animated body.
            mapped[i].push_back(found->second);
        }
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        targets[i]->SetSharedMesh(sources[i]->SharedMesh());
        targets[i]->SetSharedMaterials(sources[i]->SharedMaterials());
        targets[i]->SetBones(mapped[i]);
        targets[i]->SetLocalBounds(sources[i]->LocalBounds());
    }
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
