/*
 * Shows the stack of flyers in a player's hand and animates one sheet flying to a recipient. Bind
 * attaches the object to the body's carry socket, SetCount grows or hides the stack, and PlayGive
 * sends out a separate copy that StepGive moves on each tween update until it completes or Cancel
 * removes it. Scene objects are held through handles that are checked before use, since bodies,
 * sheets and recipients can be destroyed at any time. At most one give runs at once.
 */
#include "features/flyers/client/flyer_carry_presentation.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "features/player/client/remote_carry_pose.hpp"
#include "features/player/client/remote_player_presenter.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Client {

using Engine::Quat;
using Engine::Vec3;
using Player::Client::RemotePlayerPresenter;

void FlyerCarryPresentation::SetSheet(Engine::Transform* sheet,
                                      std::shared_ptr<const Engine::ObjectTemplate> sheetCopy) {
    // Keeps a handle to the object instead of the transform pointer, so a sheet destroyed later
    // reads as null.
    _sheet = sheet != nullptr ? &sheet->Object() : nullptr;
    _sheetCopy = std::move(sheetCopy);
}

Engine::Transform* FlyerCarryPresentation::Sheet() const noexcept {
    Engine::SceneObject* sheet = _sheet.Get();
    return sheet != nullptr ? &sheet->GetTransform() : nullptr;
}

RemotePlayerPresenter* FlyerCarryPresentation::Body() const noexcept {
    // The downcast is valid because Bind stores nothing but a RemotePlayerPresenter here.
    return static_cast<RemotePlayerPresenter*>(_body.Get());
}

void FlyerCarryPresentation::Bind(RemotePlayerPresenter* body) {
    Engine::SceneObject* socket = body != nullptr ? body->RemoteCarrySocket() : nullptr;
    // Binding again to the same body, while still attached to its socket, must not reach Cancel,
    // or repeated calls would cut off a running give.
    if (body != nullptr && body == Body() && socket != nullptr && Object().Parent() == socket) {
        return;
    }
    Cancel();
    _body = body;
    if (socket != nullptr) {
        Player::Client::RemoteCarryPose::Attach(Object(), &socket->GetTransform(), body->CarryIk());
    }
}

void FlyerCarryPresentation::SetCount(std::int32_t count) {
    _visibleCount = count;
    // The original sheet becomes the first of the stack, so copies are needed only from the second
    // on.
    if (_sheets.empty() && _sheet.IsAlive()) {
        _sheets.emplace_back(_sheet.Get());
    }
    // Destroyed sheets have to go before the size is compared; otherwise they would count as
    // present and the stack would come out short.
    std::erase_if(_sheets, [](const auto& sheet) { return !sheet.IsAlive(); });
    while (static_cast<std::int32_t>(_sheets.size()) < count && _sheetCopy != nullptr) {
        _sheets.emplace_back(&GetEngine().Instantiate(*_sheetCopy, GetTransform()));
    }
    for (std::size_t i = 0; i < _sheets.size(); ++i) {
        Engine::SceneObject& sheet = *_sheets[i].Get();
        const auto index = static_cast<float>(i);
        // Surplus sheets are hidden, not destroyed, and are reused when the count rises. A count
        // of zero hides them all.
        sheet.SetActive(static_cast<std::int32_t>(i) < count);
        // Each sheet is shifted and turned a little more than the one before: index 2 sits at
        // (0.008, 0.007, 0.003), turned by -1.3 degrees.
        sheet.GetTransform().SetLocalPositionAndRotation({0.004f * index, 0.0035f * index, 0.0015f * index},
                                                         Engine::AngleAxis(-0.65f * index, Engine::ForwardAxis()));
    }
}

std::vector<Engine::SceneObject*> FlyerCarryPresentation::Sheets() const {
    std::vector<Engine::SceneObject*> sheets;
    for (const auto& sheet : _sheets) {
        if (sheet.IsAlive()) {
            sheets.push_back(sheet.Get());
        }
    }
    return sheets;
}

void FlyerCarryPresentation::PlayGive(Engine::Transform* recipient, std::function<void()> received) {
    RemotePlayerPresenter* body = Body();
    Engine::SceneObject* socket = body != nullptr ? body->RemoteCarrySocket() : nullptr;
    // When nothing can be shown, the receipt is reported at once, so a caller waiting for it still
    // goes on.
    if (!IsActiveAndEnabled() || socket == nullptr || _sheetCopy == nullptr || !_sheet.IsAlive()) {
        if (received) {
            received();
        }
        return;
    }
    Cancel();
    const Engine::Transform& sheet = _sheet.Get()->GetTransform();
    // The start pose is copied, because the held sheet moves with the body while the copy is in
    // flight.
    const Vec3 departure = sheet.Position();
    const Quat departureRotation = sheet.Rotation();
    Engine::SceneObject& outgoing =
        GetEngine().Instantiate(*_sheetCopy, departure, departureRotation, &socket->GetTransform());
    outgoing.SetName("OutgoingFlyer");
    outgoing.SetActive(true);
    _outgoing = &outgoing;
    _recipient = recipient != nullptr ? &recipient->Object() : nullptr;

    Engine::TweenSystem& tweens = GetEngine().Tweens();
    Engine::Tween move = tweens.FromTo(0.0f, 1.0f, GiveSeconds, [this, departure, departureRotation](float t) {
        StepGive(t, departure, departureRotation);
    });
    move.SetEase(Engine::Ease::OutSine);
    Engine::Sequence sequence = tweens.CreateSequence();
    sequence.Append(move);
    // Appended after the move, so the receipt is reported when the sheet arrives and not when it
    // leaves.
    sequence.AppendCallback([received = std::move(received)] {
        if (received) {
            received();
        }
    });
    // Unscaled time keeps the give running while the game's time scale is zero; disabling this
    // component kills it.
    sequence.SetUnscaled().SetLink(*this, Engine::LinkBehaviour::KillOnDisable);
    // Runs on completion only: a cancel clears _give first and destroys the sheet itself.
    sequence.OnComplete([this] {
        _give = {};
        if (Engine::SceneObject* sheetObject = _outgoing.Get()) {
            sheetObject->Destroy();
        }
        _outgoing = nullptr;
    });
    _give = sequence;
}

void FlyerCarryPresentation::StepGive(float t, Vec3 departure, Quat departureRotation) {
    Engine::SceneObject* outgoing = _outgoing.Get();
    if (outgoing == nullptr) {
        return;
    }
    Engine::SceneObject* recipient = _recipient.Get();
    // Worked out anew at each step, so the sheet follows a walking recipient. With none, or one
    // destroyed in flight, it heads 0.6 forward from the start.
    const Vec3 goal = recipient != nullptr ? recipient->GetTransform().Position() + Vec3{0.0f, 1.25f, 0.0f}
                                           : departure + GetTransform().Forward() * 0.6f;
    const float c = std::clamp(t, 0.0f, 1.0f);
    // The arc is zero at both ends and highest in the middle: at t 0.5 the sheet is 0.12 above the
    // straight line, turned by 6 and 9 degrees and scaled to 0.825.
    const float lift = 0.12f * std::sin(std::numbers::pi_v<float> * t);
    Engine::Transform& transform = outgoing->GetTransform();
    transform.SetPositionAndRotation(departure + (goal - departure) * c + Vec3{0.0f, lift, 0.0f},
                                     departureRotation * Engine::Euler(12.0f * t, 0.0f, 18.0f * t));
    const float scale = 1.0f - 0.35f * c;
    transform.SetLocalScale({scale, scale, scale});
}

void FlyerCarryPresentation::Cancel() {
    // The member is emptied before the kill, so no code run by it finds a give still in progress.
    // Calling this with nothing running does nothing.
    Engine::Tween give = std::exchange(_give, Engine::Tween{});
    if (give.IsValid()) {
        give.Kill(false);
    }
    if (Engine::SceneObject* outgoing = _outgoing.Get()) {
        outgoing->Destroy();
    }
    _outgoing = nullptr;
}

}  // namespace Quorvane::Pellowick::Features::Flyers::Client
