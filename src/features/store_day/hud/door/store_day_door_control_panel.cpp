/*
 * Turns store-day notices into the pose of a sign and a lever and the light of two buttons, and
 * turns player interactions into open or close intents. Notices end in RefreshAs, which draws one
 * open-or-closed value on all the parts. The button and breaker actions hold no store state; they
 * ask the panel through CanRequest and TryRequest. A sent intent changes nothing on the panel by
 * itself, so its look moves only when the client's state does. Bind must come before any request
 * can succeed.
 */
#include "features/store_day/hud/door/store_day_door_control_panel.hpp"

#include <cmath>

#include "core/crypto/random.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

namespace {

using Shared::StoreDayPhase;

constexpr Engine::Vec3 LocalXAxis{1.0f, 0.0f, 0.0f};

// Out-back easing with a chosen overshoot.
float OutBack(float t, float overshoot) {
    const float u = t - 1.0f;
    // Gives 0 at t = 0 and 1 at t = 1, passing 1 on the way. With overshoot 0.65 the peak is about
    // 1.015 near t = 0.74, so a flip from 0 to 180 degrees swings to about 182.7 and settles back.
    return 1.0f + (overshoot + 1.0f) * u * u * u + overshoot * u * u;
}

// Into (-180, 180].
float SignedAngle(float degrees) {
    // fmod keeps the sign of its input and stays within 360 of zero, so one correction is enough:
    // 325 becomes -35, and -180 becomes 180.
    float angle = std::fmod(degrees, 360.0f);
    if (angle > 180.0f) {
        angle -= 360.0f;
    } else if (angle <= -180.0f) {
        angle += 360.0f;
    }
    return angle;
}

}  // namespace

// ---- StoreDayDoorControlPanel ----

void StoreDayDoorControlPanel::Configure(Engine::Renderer* openButtonRenderer, Engine::Renderer* closeButtonRenderer) {
    _openButtonRenderer = openButtonRenderer;
    _closeButtonRenderer = closeButtonRenderer;
    RefreshAs(false, false);
}

void StoreDayDoorControlPanel::ConfigureLever(Engine::Transform* lever) {
    // The running tween writes to whatever _lever holds, so it must stop before the lever is
    // swapped.
    _leverTween.Kill();
    _lever = lever == nullptr ? nullptr : &lever->Object();
    Refresh(false);
}

void StoreDayDoorControlPanel::ConfigureFlipSign(Engine::Transform* sign, Engine::MeshRenderer* board,
                                                 std::shared_ptr<Engine::Mesh> openMesh,
                                                 std::shared_ptr<Engine::Mesh> closedMesh) {
    _signTween.Kill();
    _sign = sign == nullptr ? nullptr : &sign->Object();
    _board = board;
    _openSignMesh = std::move(openMesh);
    _closedSignMesh = std::move(closedMesh);
    // Forgets what the previous sign showed; with a null sign it stays empty, as RefreshAs then
    // skips the sign.
    _displayedSignState.reset();
    Refresh(false);
}

void StoreDayDoorControlPanel::Bind(std::shared_ptr<IStoreDayClientSurface> client, bool canControlStore) {
    if (client == nullptr) {
        throw Foundation::ArgumentNullError("client");
    }
    // The by-value parameter keeps the client alive here, even when it is the one already bound.
    // Unbind also clears the control flag, so both fields are set after it.
    Unbind();
    _client = std::move(client);
    _canControlStore = canControlStore;
    _snapshotApplied = _client->SnapshotApplied().Subscribe([this] { Refresh(false); });
    _opened = _client->StoreDayOpened().Subscribe([this] { Refresh(true); });
    _closed = _client->StoreDayClosed().Subscribe([this] { Refresh(true); });
    Refresh(false);
}

// Drops the subscriptions before the client whose events they listen to. Nothing is redrawn: parts
// stay at the angle where their tween stopped until the next refresh.
void StoreDayDoorControlPanel::Unbind() {
    _signTween.Kill();
    _leverTween.Kill();
    _displayedSignState.reset();
    _snapshotApplied.Reset();
    _opened.Reset();
    _closed.Reset();
    _client.reset();
    _canControlStore = false;
}

// Enabling the component again does not restore the binding; Bind has to be called anew.
void StoreDayDoorControlPanel::OnDisable() { Unbind(); }

bool StoreDayDoorControlPanel::CanControlStore() const {
    return _canControlStore && _client != nullptr && _client->IsReady();
}

StoreDayPhase StoreDayDoorControlPanel::Phase() const {
    return _client == nullptr ? StoreDayPhase::Preparation : _client->CaptureSnapshot().Phase;
}

bool StoreDayDoorControlPanel::AdmissionsPaused() const {
    return _client != nullptr && _client->CaptureSnapshot().AdmissionsPaused;
}

bool StoreDayDoorControlPanel::IsStoreOpen() const {
    if (_client == nullptr) {
        return false;
    }
    // One snapshot serves both tests, so phase and pause flag belong to the same state.
    const auto snapshot = _client->CaptureSnapshot();
    return snapshot.Phase == StoreDayPhase::Open && !snapshot.AdmissionsPaused;
}

bool StoreDayDoorControlPanel::CanRequest(bool open) const {
    if (!CanControlStore()) {
        return false;
    }
    // Opening and closing are never both allowed, and a phase other than Preparation or Open
    // refuses both.
    const auto snapshot = _client->CaptureSnapshot();
    if (open) {
        return snapshot.Phase == StoreDayPhase::Preparation ||
               (snapshot.Phase == StoreDayPhase::Open && snapshot.AdmissionsPaused);
    }
    return snapshot.Phase == StoreDayPhase::Open && !snapshot.AdmissionsPaused;
}

bool StoreDayDoorControlPanel::TryRequest(bool open) {
    if (!CanRequest(open)) {
        return false;
    }
    // Each attempt gets its own id, so a repeated press counts as a new request.
    const std::string requestId = Crypto::NewRandomHexId128();
    return open ? _client->TryOpenStoreDay(requestId) : _client->TryCloseStoreDay(requestId);
}

void StoreDayDoorControlPanel::Refresh(bool animate) { RefreshAs(IsStoreOpen(), animate); }

void StoreDayDoorControlPanel::RefreshAs(bool open, bool animate) {
    const bool playing = GetEngine().App().IsPlaying();
    // An animated refresh to the state already shown leaves the sign alone, so a flip under way is
    // not restarted. A refresh without animation goes through and snaps the sign, ending any flip.
    if (_sign && !(animate && _displayedSignState == open)) {
        _signTween.Kill();
        const float target = open ? OpenSignAngle : ClosedSignAngle;
        if (animate && playing && IsActiveAndEnabled() && _displayedSignState.has_value()) {
            // Starts from the current angle, which may lie mid-flip, so a reversal does not jump.
            const float from = _signAngle;
            // The tween supplies plain linear progress because OutBack does the easing; a second
            // ease would distort the overshoot.
            _signTween = GetEngine()
                             .Tweens()
                             .FromTo(0.0f, 1.0f, SignFlipSeconds,
                                     [this, from, target](float t) {
                                         SetSign(from + (target - from) * OutBack(t, SignOvershoot));
                                     })
                             .SetEase(Engine::Ease::Linear)
                             .SetLink(*this);
        } else {
            SetSign(target);
        }
        // Records the state aimed for, set while the flip may still be running.
        _displayedSignState = open;
    }

    if (auto* lever = _lever.Get()) {
        _leverTween.Kill();
        const float target = open ? OpenLeverAngle : ClosedLeverAngle;
        if (playing) {
            // An angle read back as 325 must count as -35; otherwise the way to 35 would be 290
            // degrees instead of 70.
            const float from = SignedAngle(lever->GetTransform().LocalEulerAngles().x);
            _leverTween = GetEngine()
                              .Tweens()
                              .FromTo(from, target, LeverSeconds, [this](float angle) { SetLever(angle); })
                              .SetEase(Engine::Ease::OutCubic)
                              .SetLink(*this);
        } else {
            SetLever(target);
        }
    }

    // Exactly one button is lit, and the lights switch at once without waiting for the flip.
    Light(_openButtonRenderer.Get(), _style.OpenColor, open);
    Light(_closeButtonRenderer.Get(), _style.CloseColor, !open);
}

void StoreDayDoorControlPanel::SetSign(float angle) {
    _signAngle = angle;
    if (auto* sign = _sign.Get()) {
        sign->GetTransform().SetLocalRotation(Engine::AngleAxis(angle, LocalXAxis));
    }
    ApplyFaces();
}

void StoreDayDoorControlPanel::ApplyFaces() {
    auto* board = _board.Get();
    if (board == nullptr) {
        return;
    }
    // At 90 degrees the sign has turned halfway, so the face changes there; exactly 90 already
    // shows the closed one. The mesh is assigned only when it differs, since this runs on every
    // tween step.
    const auto& mesh = _signAngle < 90.0f ? _openSignMesh : _closedSignMesh;
    if (mesh != nullptr && mesh != board->SharedMesh()) {
        board->SetSharedMesh(mesh);
    }
}

void StoreDayDoorControlPanel::SetLever(float angle) {
    if (auto* lever = _lever.Get()) {
        auto& transform = lever->GetTransform();
        // Reads the angles first so that y and z keep their values.
        Engine::Vec3 euler = transform.LocalEulerAngles();
        euler.x = angle;
        transform.SetLocalEulerAngles(euler);
    }
}

void StoreDayDoorControlPanel::Light(Engine::Renderer* renderer, Engine::Vec4 color, bool lit) const {
    if (renderer == nullptr) {
        return;
    }
    auto material = renderer->InstanceMaterial();
    if (material == nullptr) {
        return;
    }
    // Unlit green (0.08, 0.9, 0.16) times 0.18 gives (0.0144, 0.162, 0.0288) with alpha held at 1;
    // lit, its green emission is 0.9 * 4 = 3.6.
    const Engine::Vec4 base = lit ? Engine::Vec4(color.x, color.y, color.z, 1.0f)
                                  : Engine::Vec4(Engine::Vec3(color) * _style.InactiveBrightness, 1.0f);
    const Engine::Vec4 emission = lit ? color * _style.ActiveEmission : Engine::Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    material->SetColor(BaseColorProperty, base);
    material->SetColor(ColorProperty, base);
    material->SetColor(EmissionColorProperty, emission);
}

// ---- StoreDayDoorButtonAction ----

void StoreDayDoorButtonAction::Configure(StoreDayDoorControlPanel* panel, bool opensStore) {
    _panel = panel;
    _opensStore = opensStore;
}

// What the player carries plays no part. TryInteract does not rely on this answer, as TryRequest
// checks the state again.
bool StoreDayDoorButtonAction::CanInteract(Interaction::PlayerCarrySlot*) {
    auto* panel = _panel.Get();
    return panel != nullptr && panel->CanRequest(_opensStore);
}

bool StoreDayDoorButtonAction::TryInteract(Interaction::PlayerCarrySlot*) {
    auto* panel = _panel.Get();
    return panel != nullptr && panel->TryRequest(_opensStore);
}

std::string StoreDayDoorButtonAction::DisplayName() const {
    return std::string(_opensStore ? OpenDisplayName : CloseDisplayName);
}

std::string StoreDayDoorButtonAction::ActionText() const {
    if (!_opensStore) {
        return std::string(PauseStoreActionText);
    }
    // Without a panel the open button falls back to the plain opening text.
    const auto* panel = _panel.Get();
    return std::string(panel != nullptr && panel->AdmissionsPaused() ? ResumeStoreActionText : OpenStoreActionText);
}

std::string StoreDayDoorButtonAction::ActionIconKey() const { return _opensStore ? "interact" : "pause"; }

// ---- StoreDayBreakerAction ----

double StoreDayBreakerAction::Now() const { return GetEngine().Time().RealtimeSinceStartup(); }

bool StoreDayBreakerAction::Opens() const {
    const auto* panel = _panel.Get();
    return panel != nullptr && !panel->IsStoreOpen();
}

bool StoreDayBreakerAction::CanInteract(Interaction::PlayerCarrySlot*) {
    auto* panel = _panel.Get();
    // After a success at 10.0 s the next use is allowed from 11.0 s on, that moment included.
    return panel != nullptr && Now() >= _nextAllowedUse && panel->CanRequest(Opens());
}

bool StoreDayBreakerAction::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    // CanInteract has already ruled out a null panel, so _panel can be dereferenced here.
    if (!CanInteract(carrySlot) || !_panel->TryRequest(Opens())) {
        return false;
    }
    // Reached only after a submitted request, so a refused one costs no waiting time. Until the
    // mirrored state changes, Opens() keeps its answer and a quick second press would send the
    // same intent again.
    _nextAllowedUse = Now() + CooldownSeconds;
    return true;
}

std::string StoreDayBreakerAction::ActionText() const {
    if (!Opens()) {
        return std::string(PauseStoreActionText);
    }
    const auto* panel = _panel.Get();
    return std::string(panel != nullptr && panel->AdmissionsPaused() ? ResumeStoreActionText : OpenStoreActionText);
}

// Follows Opens() like the text, so without a panel both show the pause form.
std::string StoreDayBreakerAction::ActionIconKey() const { return Opens() ? "interact" : "pause"; }

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
