#pragma once

// A flyer stack on a player's hand: the sheets fanned out for the count held, and the give animation of one sheet
// flying from the hand to a passer-by. Sits on the hand-stack template; the sheet template is a child object
// shown as the first sheet, its copies are built from `SheetCopy`.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {
class RemotePlayerPresenter;
}

namespace Quorvane::Pellowick::Features::Flyers::Client {

class FlyerCarryPresentation final : public Engine::Component {
public:
    static constexpr double GiveSeconds = 0.45;

    // Scene set-up: the sheet in the stack and the template its copies are built from.
    void SetSheet(Engine::Transform* sheet, std::shared_ptr<const Engine::ObjectTemplate> sheetCopy);
    Engine::Transform* Sheet() const noexcept;
    const std::shared_ptr<const Engine::ObjectTemplate>& SheetCopy() const noexcept { return _sheetCopy; }

    // Attaches this object to the body's remote carry socket with its carry hand pose (nothing when already
    // there); a different body cancels any give.
    void Bind(Player::Client::RemotePlayerPresenter* body);
    Player::Client::RemotePlayerPresenter* Body() const noexcept;

    void SetCount(std::int32_t count);
    std::int32_t VisibleCount() const noexcept { return _visibleCount; }
    std::vector<Engine::SceneObject*> Sheets() const;

    // Flies one sheet to the recipient (0.6 m forward without one), then calls `received`; calls it at once
    // when this component is not active or has no body.
    void PlayGive(Engine::Transform* recipient, std::function<void()> received);
    bool IsGiving() const noexcept { return _give.IsValid() && _give.IsActive(); }
    Engine::SceneObject* Outgoing() const noexcept { return _outgoing.Get(); }
    // Stops the give without calling its callback and destroys the outgoing sheet.
    void Cancel();

protected:
    void OnDisable() override { Cancel(); }
    void OnDestroy() override { Cancel(); }

private:
    void StepGive(float t, Engine::Vec3 departure, Engine::Quat departureRotation);

    Engine::ObjectRef<Engine::SceneObject> _sheet;
    std::shared_ptr<const Engine::ObjectTemplate> _sheetCopy;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _sheets;
    Engine::ObjectRef<Engine::Component> _body;  // a RemotePlayerPresenter
    Engine::ObjectRef<Engine::SceneObject> _recipient;
    Engine::Tween _give;
    Engine::ObjectRef<Engine::SceneObject> _outgoing;
    std::int32_t _visibleCount = 0;
};

}  // namespace Quorvane::Pellowick::Features::Flyers::Client
