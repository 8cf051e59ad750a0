#pragma once

// The business tree as a blackboard in the store ("经营黑板"): a player interacts with it ("经营树"), the view
// camera glides in front of it until it fills the screen, and the tree page on its world-space canvas takes
// touches until the player leaves. The board is the interaction; the panel view moves the camera and puts it
// back when it closes, also in the middle of the glide.

#include <functional>
#include <memory>
#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/tween.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/selectable.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/progression/ui/business_growth_page.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {

class BusinessGrowthBoard final : public Engine::Component,
                                  public Interaction::IInteractionAction,
                                  public Interaction::IInteractionIconAction {
public:
    static constexpr std::string_view Name = "经营黑板";
    static constexpr std::string_view Action = "经营树";
    static constexpr std::string_view IconKey = "business";

    void SetParts(BusinessGrowthPage* tree, Engine::Canvas* canvas, Engine::CanvasGroup* input, Engine::Button* close);
    BusinessGrowthPage* Tree() const noexcept { return _tree.Get(); }
    Engine::Canvas* WorldCanvas() const noexcept { return _canvas.Get(); }

    // Unbinds, keeps both and leaves editing; the close button asks the attached view to close.
    void Bind(std::function<bool()> ready, std::function<void()> open);
    // Raises ExitRequested, leaves editing and forgets the readiness check and the open action.
    void Unbind();
    // The canvas takes input through `camera` only while editing; leaving ends the page's interaction.
    void SetEditing(bool editing, Engine::Camera* camera);
    bool IsEditing() const noexcept { return _editing; }
    void RequestExit() { _exitRequested.Raise(); }
    // The page's context refresh.
    void Present();
    Foundation::Event<>& ExitRequested() noexcept { return _exitRequested; }

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return std::string(Name); }
    std::string ActionText() const override { return std::string(Action); }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override { return std::string(IconKey); }

protected:
    void OnDisable() override { _exitRequested.Raise(); }

private:
    Engine::ObjectRef<BusinessGrowthPage> _tree;
    Engine::ObjectRef<Engine::Canvas> _canvas;
    Engine::ObjectRef<Engine::CanvasGroup> _input;
    Engine::ObjectRef<Engine::Button> _close;
    std::function<bool()> _ready;
    std::function<void()> _open;
    Foundation::Subscription _closeClicked;
    Foundation::Event<> _exitRequested;
    bool _editing = false;
};

class BusinessGrowthPanelView final : public Ui::UiView {
public:
    static constexpr float FieldOfView = 48.0f;
    static constexpr double GlideSeconds = 0.24;

    // How far in front of a 2.56 x 1.58 m board the camera stands to show it whole with a 12 % margin, for the
    // screen's width / height (at least 0.5).
    static float FocusDistance(float aspect);

    // Moves the camera in front of the board; closes the view instead when it is not open or either is missing.
    void Attach(BusinessGrowthBoard* board, Engine::Camera* camera);
    // Stops the glide, lets the board leave editing and puts the camera back where it was.
    void ReleaseBoard();
    BusinessGrowthPage* Tree() const;
    BusinessGrowthBoard* Board() const noexcept { return _board.Get(); }

protected:
    void OnOpened() override;
    void OnClosing() override { ReleaseBoard(); }
    void OnDestroyed() override { ReleaseBoard(); }

private:
    Engine::ObjectRef<BusinessGrowthBoard> _board;
    Engine::ObjectRef<Engine::Camera> _camera;
    Engine::ObjectRef<BusinessGrowthBoard> _lastBoard;
    Engine::ObjectRef<Engine::Camera> _lastCamera;
    Engine::Vec3 _cameraPosition{0.0f};
    Engine::Quat _cameraRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float _fov = 60.0f;
    Engine::Tween _focus;
    Foundation::Subscription _exit;
    bool _hasAttached = false;
};

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
