#pragma once

// The store's door control panel: a green open button, a red close button, a
// breaker lever and a flip sign, all showing whether the store is open (Open
// phase and admissions not paused). Requests go out as the store-day client's
// open and close intents; the host decides, and the panel follows the
// replica's next snapshot or commit. Snapshots refresh it at once, opened and
// closed commits with animation (first refresh after binding or sign set-up:
// at once).
//
// Button lights are set on each renderer's own material copy ("_BaseColor",
// "_Color", "_EmissionColor"), so no other renderer changes.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "core/foundation/event.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/renderer.hpp"
#include "features/store_day/hud/door/store_day_client_surface.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

struct StoreDayDoorPanelStyle {
    Engine::Vec4 OpenColor{0.08f, 0.9f, 0.16f, 1.0f};
    Engine::Vec4 CloseColor{0.95f, 0.08f, 0.05f, 1.0f};
    float ActiveEmission = 4.0f;
    float InactiveBrightness = 0.18f;
};

class StoreDayDoorControlPanel final : public Engine::Component {
public:
    static constexpr std::string_view BaseColorProperty = "_BaseColor";
    static constexpr std::string_view ColorProperty = "_Color";
    static constexpr std::string_view EmissionColorProperty = "_EmissionColor";
    static constexpr float OpenSignAngle = 0.0f;
    static constexpr float ClosedSignAngle = 180.0f;
    static constexpr float SignFlipSeconds = 0.55f;
    static constexpr float SignOvershoot = 0.65f;
    static constexpr float OpenLeverAngle = -35.0f;
    static constexpr float ClosedLeverAngle = 35.0f;
    static constexpr float LeverSeconds = 0.22f;

    StoreDayDoorControlPanel() = default;

    void SetStyle(const StoreDayDoorPanelStyle& style) { _style = style; }
    const StoreDayDoorPanelStyle& Style() const noexcept { return _style; }

    // Scene set-up; each refreshes without animation.
    void Configure(Engine::Renderer* openButtonRenderer, Engine::Renderer* closeButtonRenderer);
    void ConfigureLever(Engine::Transform* lever);
    void ConfigureFlipSign(Engine::Transform* sign, Engine::MeshRenderer* board, std::shared_ptr<Engine::Mesh> openMesh,
                           std::shared_ptr<Engine::Mesh> closedMesh);

    // Raises ArgumentNullError naming "client". Unbinds first, subscribes to the
    // replica's notices and refreshes without animation.
    void Bind(std::shared_ptr<IStoreDayClientSurface> client, bool canControlStore);
    // Also when the component is disabled.
    void Unbind();
    void SetCanControlStore(bool value) noexcept { _canControlStore = value; }
    // The flag, a bound client and a ready client.
    bool CanControlStore() const;
    const std::shared_ptr<IStoreDayClientSurface>& BoundClient() const noexcept { return _client; }

    // Preparation and false without a client.
    Shared::StoreDayPhase Phase() const;
    bool AdmissionsPaused() const;
    // Open phase and admissions not paused.
    bool IsStoreOpen() const;

    // Open: in Preparation, or in Open while paused. Close: in Open while not paused.
    bool CanRequest(bool open) const;
    // A fresh request id to the open or close intent; false unless CanRequest.
    bool TryRequest(bool open);

    // Presentation state for tests and tools.
    float SignAngle() const noexcept { return _signAngle; }
    std::optional<bool> DisplayedSignState() const noexcept { return _displayedSignState; }
    bool IsSignAnimating() const noexcept { return _signTween.IsActive(); }
    bool IsLeverAnimating() const noexcept { return _leverTween.IsActive(); }

protected:
    void OnDisable() override;

private:
    void Refresh(bool animate);
    void RefreshAs(bool open, bool animate);
    void SetSign(float angle);
    void ApplyFaces();
    void SetLever(float angle);
    void Light(Engine::Renderer* renderer, Engine::Vec4 color, bool lit) const;

    StoreDayDoorPanelStyle _style;
    Engine::ObjectRef<Engine::Renderer> _openButtonRenderer;
    Engine::ObjectRef<Engine::Renderer> _closeButtonRenderer;
    std::shared_ptr<IStoreDayClientSurface> _client;
    bool _canControlStore = false;
    Engine::ObjectRef<Engine::SceneObject> _lever;
    Engine::ObjectRef<Engine::SceneObject> _sign;
    Engine::ObjectRef<Engine::MeshRenderer> _board;
    std::shared_ptr<Engine::Mesh> _openSignMesh;
    std::shared_ptr<Engine::Mesh> _closedSignMesh;
    Engine::Tween _signTween;
    Engine::Tween _leverTween;
    float _signAngle = 0.0f;
    std::optional<bool> _displayedSignState;
    Foundation::Subscription _snapshotApplied;
    Foundation::Subscription _opened;
    Foundation::Subscription _closed;
};

// The open or the close button: Component + interaction action on the button's target.
class StoreDayDoorButtonAction final : public Engine::Component,
                                       public Interaction::IInteractionAction,
                                       public Interaction::IInteractionIconAction {
public:
    static constexpr std::string_view OpenDisplayName = "绿色开店按钮";
    static constexpr std::string_view CloseDisplayName = "红色关店按钮";

    StoreDayDoorButtonAction() = default;

    void Configure(StoreDayDoorControlPanel* panel, bool opensStore);
    bool OpensStore() const noexcept { return _opensStore; }

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override;
    std::string ActionText() const override;
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override;

private:
    Engine::ObjectRef<StoreDayDoorControlPanel> _panel;
    bool _opensStore = false;
};

// The breaker: toggles the store, at most one successful request per second of real time.
class StoreDayBreakerAction final : public Engine::Component,
                                    public Interaction::IInteractionAction,
                                    public Interaction::IInteractionIconAction {
public:
    static constexpr std::string_view BreakerDisplayName = "营业招牌";
    static constexpr double CooldownSeconds = 1.0;

    StoreDayBreakerAction() = default;

    void Configure(StoreDayDoorControlPanel* panel) { _panel = panel; }
    // False without a panel, else true unless the store is open.
    bool Opens() const;

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return std::string(BreakerDisplayName); }
    std::string ActionText() const override;
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override;

private:
    double Now() const;

    Engine::ObjectRef<StoreDayDoorControlPanel> _panel;
    double _nextAllowedUse = 0.0;
};

// The action texts shared by the buttons and the breaker.
inline constexpr std::string_view OpenStoreActionText = "开店";
inline constexpr std::string_view ResumeStoreActionText = "恢复营业";
inline constexpr std::string_view PauseStoreActionText = "暂停营业";

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
