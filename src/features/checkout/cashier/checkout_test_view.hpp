#pragma once

// The payment panel on screen: a UI view that draws a CheckoutPaymentPanel
// (status line, card terminal with its keypad, cash view with the counted
// change) and feeds it the player's clicks. The cashier mode opens it full
// screen; the UI root closing it, or its destruction, asks to leave cashier
// mode. Tips go to the UI root, sounds to the view's audio service.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/checkout/cashier/checkout_payment_panel.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Engine {
class Camera;
}

namespace Quorvane::Pellowick::Features::Customers::Client {

class CheckoutDeviceLayout;

class CheckoutTestView final : public Ui::UiView {
public:
    // Status colours.
    static constexpr Engine::Vec4 NeutralColor{0.39f, 0.46f, 0.42f, 1.0f};
    static constexpr Engine::Vec4 SuccessColor{0.13f, 0.38f, 0.29f, 1.0f};
    static constexpr Engine::Vec4 ErrorColor{0.65f, 0.2f, 0.13f, 1.0f};

    struct References {
        Engine::SceneObject* Frame = nullptr;  // shown while the panel is
        Engine::SceneObject* ModeBar = nullptr;
        Engine::Button* ExitButton = nullptr;
        Engine::Button* BackButton = nullptr;
        Engine::Button* CardModeButton = nullptr;
        Engine::Button* CashModeButton = nullptr;
        Engine::SceneObject* CardPanel = nullptr;
        Engine::TextLabel* CardDueText = nullptr;
        Engine::TextLabel* CardInputText = nullptr;
        Engine::TextLabel* CardStatusText = nullptr;
        std::vector<Engine::Button*> CardKeyButtons;
        std::vector<std::string> CardKeyValues;
        Engine::Button* CardConfirmButton = nullptr;
        Engine::SceneObject* CashPanel = nullptr;
        Engine::TextLabel* CashGivenText = nullptr;
        Engine::TextLabel* CashDueText = nullptr;
        Engine::TextLabel* CashCurrentText = nullptr;
        Engine::TextLabel* CashStatusText = nullptr;
        Engine::Button* CashConfirmButton = nullptr;
        Engine::Button* CashUndoButton = nullptr;
        Engine::Button* CashResetButton = nullptr;
        Engine::TextLabel* CashBillText = nullptr;   // optional
        Engine::TextLabel* ProgressText = nullptr;   // optional status line
        Engine::SceneObject* StatusBar = nullptr;    // optional, shown with the status line
    };

    CheckoutTestView();
    ~CheckoutTestView() override;

    // Scene construction.
    void Configure(References references);
    void SetDeviceLayout(CheckoutDeviceLayout* layout);
    CheckoutDeviceLayout* DeviceLayout() const;

    // Once: checks the references (InvalidOperationError "CheckoutTestView references are incomplete." or
    // "CheckoutTestView card keypad configuration is invalid."), binds the buttons and hides the panel.
    void InitializePanel();
    CheckoutPaymentPanel& Panel() noexcept { return _panel; }
    const CheckoutPaymentPanel& Panel() const noexcept { return _panel; }
    // The camera the device screens cast pointer events from; null on exit.
    void BindDeviceCamera(Engine::Camera* camera);

    // Tests and previews read the widgets.
    const References& Widgets() const noexcept { return _refs; }
    // How far down from the top edge of a screen `screenHeight` pixels high the status line and the exit button
    // reach (the world is not clicked under them); the layout's own figure while the view is not on the screen.
    float CoveredTopPixels(float screenHeight) const;

protected:
    void OnClosing() override { _panel.RequestExit(); }
    void OnDestroyed() override { _panel.RequestExit(); }
    void OnDisable() override;

private:
    void Render();
    // Fits the payment cards to the screen when its size changed since the last fit.
    void FitToScreen();
    void Tip(std::string_view message, PanelTipKind kind);
    void Sound(std::string_view cue, float volume);

    CheckoutPaymentPanel _panel;
    References _refs;  // all below the view, destroyed with it
    Engine::ObjectRef<Engine::Component> _deviceLayout;           // a CheckoutDeviceLayout
    bool _panelInitialized = false;
    Foundation::Subscription _changed;
    Foundation::Subscription _fit;
    int _fittedWidth = 0;
    int _fittedHeight = 0;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
