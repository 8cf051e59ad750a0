#pragma once

// A card with an icon, the target's name, the action and a hold-progress bar,
// shown next to an anchor: placed in the world and turned towards the camera
// (WorldOccluded), or drawn over the screen at the anchor's projected point
// (ScreenOverlay). Holding it with the pointer, or by an external input, for the
// hold duration raises InteractionRequested with the target id once per showing.
// The owner calls Tick every frame with the unscaled frame time.
//
// Expected template (on the button's root: Canvas, CanvasGroup, this component):
// "ActionCard" (RectTransform) with "Icon" (Image), "TextBlock/TargetLabel"
// (TextLabel), another TextLabel below the button for the action, and
// "HoldProgress/Fill" (Image).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/easing.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/event_handlers.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "core/foundation/event.hpp"
#include "engine/render/camera.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

enum class InteractionWorldButtonRenderMode : std::uint8_t { WorldOccluded = 0, ScreenOverlay = 1 };

class InteractionWorldButton final : public Engine::Component,
                                     public Engine::IPointerDownHandler,
                                     public Engine::IPointerUpHandler,
                                     public Engine::IPointerExitHandler {
public:
    enum class HoldSource : std::uint8_t { None = 0, Pointer = 1, External = 2 };

    // Scene-set references; unset ones are looked up at Initialize.
    struct References {
        Engine::Canvas* Canvas = nullptr;
        Engine::CanvasGroup* CanvasGroup = nullptr;
        Engine::RectTransform* CardRect = nullptr;
        Engine::Image* IconImage = nullptr;
        Engine::TextLabel* TargetText = nullptr;
        Engine::TextLabel* ActionText = nullptr;
        Engine::Image* ProgressFill = nullptr;
    };

    struct Settings {
        float DefaultHoldDuration = 0.75f;
        float HeldScale = 1.06f;
        float ScaleTweenDuration = 0.12f;
        Engine::Ease ScaleTweenEase = Engine::Ease::OutBack;
        Engine::Vec3 AnchorOffset{0.0f, 0.55f, 0.0f};
        InteractionWorldButtonRenderMode RenderMode = InteractionWorldButtonRenderMode::WorldOccluded;
        std::int32_t WorldSortingOrder = 30;
        std::int32_t ScreenOverlaySortingOrder = 110;
    };

    static constexpr float MinimumHoldDuration = 0.1f;
    static constexpr Engine::Vec2 ScreenOverlayCardSize{280.0f, 96.0f};

    InteractionWorldButton() = default;

    // Before Initialize.
    void SetReferences(const References& references);
    void SetSettings(const Settings& settings) { _settings = settings; }
    const Settings& CurrentSettings() const noexcept { return _settings; }

    // Once; later calls only take a given camera. Raises InvalidOperationError
    // ("InteractionWorldButton requires ...") for a missing part of the template.
    void Initialize(Engine::Camera* camera);
    // Raises InvalidOperationError before Initialize, ArgumentError for a blank
    // target id ("targetId"), name ("targetName") or action ("action"), and
    // ArgumentNullError for a missing anchor.
    void Show(std::string_view targetId, Engine::Transform* anchor, std::string_view targetName,
              std::string_view action, std::shared_ptr<const Engine::Sprite> icon, float holdDuration);
    void Hide();
    void Tick(float unscaledDeltaTime);
    void Shutdown();
    // True starts an external hold; false cancels only an external one.
    void SetExternalHold(bool held);

    void OnPointerDown(Engine::PointerEventData& data) override;
    void OnPointerUp(Engine::PointerEventData& data) override;
    void OnPointerExit(Engine::PointerEventData& data) override;

    const std::string& TargetId() const noexcept { return _targetId; }
    // Shown by Show until Hide; the card itself may be invisible for a frame.
    bool IsVisible() const noexcept { return _isVisible; }
    bool IsInitialized() const noexcept { return _initialized; }
    bool IsCardVisible() const noexcept { return _cardVisible; }
    bool IsHolding() const noexcept { return _holding; }
    bool IsCompleted() const noexcept { return _completed; }
    float HoldDuration() const noexcept { return _holdDuration; }
    float HoldElapsed() const noexcept { return _holdElapsed; }
    Engine::Camera* CurrentCamera() const noexcept { return _camera.Get(); }
    Foundation::Event<const std::string&>& InteractionRequested() noexcept { return _interactionRequested; }

    void SetCamera(Engine::Camera* camera);
    void BeginHold(HoldSource source);
    void CancelHold();

protected:
    void OnDestroy() override;

private:
    void ResolveReferences();
    void ApplyRenderMode();
    void SetCardVisible(bool visible);
    void RefreshProgress();
    void ResetHold();  // no hold, progress and card scale at rest
    void AnimateCardScale(bool held);
    void ResetCardScale();
    void StopScaleTween();
    bool Place(Engine::Camera& camera, Engine::Vec3 point, Engine::Vec3 toPoint);

    References _references;
    Settings _settings;
    Engine::ObjectRef<Engine::Canvas> _canvas;
    Engine::ObjectRef<Engine::CanvasGroup> _canvasGroup;
    Engine::ObjectRef<Engine::RectTransform> _cardRect;
    Engine::ObjectRef<Engine::Image> _iconImage;
    Engine::ObjectRef<Engine::TextLabel> _targetText;
    Engine::ObjectRef<Engine::TextLabel> _actionText;
    Engine::ObjectRef<Engine::Image> _progressFill;

    Engine::ObjectRef<Engine::Camera> _camera;
    Engine::ObjectRef<Engine::SceneObject> _anchor;
    std::string _targetId;
    float _holdDuration = 0.75f;
    float _holdElapsed = 0.0f;
    bool _holding = false;
    bool _completed = false;
    HoldSource _holdSource = HoldSource::None;
    Engine::Vec3 _worldScale{1.0f};
    Engine::Vec3 _cardRestScale{1.0f};
    Engine::Tween _scaleTween;
    bool _initialized = false;
    bool _isVisible = false;
    bool _cardVisible = false;
    Foundation::Event<const std::string&> _interactionRequested;
};

}  // namespace Quorvane::Pellowick::Features::Interaction
