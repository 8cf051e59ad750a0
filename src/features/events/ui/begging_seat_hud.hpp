#pragma once

// The seated player's controls: stand up, write a sign or draw a random one, and drag on the orbit area to look
// around the stall. A sign request is pending until the host answers (CompleteSignRequest); the buttons wait
// for it. The store-day session creates it from the stall's HUD template while the local player sits.
// The engine's input field is single-line, so a typed sign has one line.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/event_handlers.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/selectable.hpp"

namespace Quorvane::Pellowick::Features::Begging::Client {

struct BeggingSeatHudParts {
    Engine::Button* Leave = nullptr;
    Engine::Button* Edit = nullptr;
    Engine::Button* Random = nullptr;
    Engine::Button* Save = nullptr;
    Engine::Button* Cancel = nullptr;
    Engine::SceneObject* OrbitArea = nullptr;
    Engine::SceneObject* Editor = nullptr;
    Engine::Canvas* EditorCanvas = nullptr;
    Engine::InputField* Input = nullptr;
};

class BeggingSeatHud final : public Engine::Component {
public:
    using ReadSign = std::function<std::string()>;
    using SubmitSign = std::function<bool(const std::optional<std::string>& text, bool random)>;

    void SetParts(BeggingSeatHudParts parts);
    const BeggingSeatHudParts& Parts() const noexcept { return _parts; }

    void Bind(std::function<void()> leaveRequest);
    void Unbind();
    void SetAvailable(bool available);
    void BindSign(ReadSign read, SubmitSign submit);
    void CompleteSignRequest(bool accepted);
    bool IsEditing() const;
    bool IsPending() const noexcept { return _pending; }

    // Orbit drag on the orbit area: `touch` is the pointer's kind when known, else a pointer id of 0 or more
    // counts as touch.
    void PointerDown(std::int32_t pointerId, bool primary);
    void PointerUp(std::int32_t pointerId);
    void Drag(std::int32_t pointerId, Engine::Vec2 delta, float screenHeight, std::optional<bool> touch = std::nullopt);
    void ConsumeLookDelta(Engine::Vec2& mouse, Engine::Vec2& touch);

    void OpenEditor();
    void SubmitTyped();
    void SubmitRandom();
    void CloseEditor();

    // "\r\n" and lone "\r" become "\n"; then trimmed.
    static std::string NormalizeSign(std::string_view text);

protected:
    void OnDisable() override { ResetDrag(); }
    void OnDestroy() override { Unbind(); }

private:
    void Submit(const std::optional<std::string>& text, bool random);
    void Refresh();
    void ResetDrag();

    BeggingSeatHudParts _parts;
    std::function<void()> _leave;
    ReadSign _read;
    SubmitSign _submit;
    bool _pending = false;
    bool _available = false;
    std::optional<std::int32_t> _pointer;
    Engine::Vec2 _mouse{0.0f};
    Engine::Vec2 _touch{0.0f};
    std::vector<Foundation::Subscription> _listeners;
};

// On the orbit area: hands its pointer's presses, releases and drags to the HUD above it.
class BeggingOrbitArea final : public Engine::Component,
                               public Engine::IPointerDownHandler,
                               public Engine::IPointerUpHandler,
                               public Engine::IDragHandler {
public:
    void SetHud(BeggingSeatHud* hud) { _hud = Engine::ObjectRef(hud); }
    void OnPointerDown(Engine::PointerEventData& data) override;
    void OnPointerUp(Engine::PointerEventData& data) override;
    void OnDrag(Engine::PointerEventData& data) override;

private:
    Engine::ObjectRef<BeggingSeatHud> _hud;
};

}  // namespace Quorvane::Pellowick::Features::Begging::Client
