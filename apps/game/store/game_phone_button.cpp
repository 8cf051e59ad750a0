/*
 * Shows a hold-to-answer button over the store's phone while a call waits. The constructor hangs
 * an overlay under the scene's UI canvas and routes its request to the session's boss phone. Each
 * Tick then reads the replicated phone state and shows or hides the button to match, so answering
 * does not hide it directly: it goes once the state says that nothing rings.
 */
#include "store/game_phone_button.hpp"

#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/interaction/world_button/interaction_world_button.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec2;
using Features::Interaction::InteractionWorldButton;

// Names the target when the button is shown; the request handler ignores the id it receives, as
// this overlay has only the one target.
constexpr const char* PhoneTargetId = "store.boss-phone.button";

}  // namespace

// The template builds the card in code: an icon at the left, two lines of text beside it and a
// progress bar below. Icon and text block have centres 134 units apart and half widths of 22 and
// 95, which leaves a gap of 17 between them.
std::shared_ptr<const Engine::ObjectTemplate> GamePhoneButton::ButtonTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("PhoneWorldButton", [](Engine::SceneObject& root) {
        root.AddComponent<Engine::RectTransform>().SetSizeDelta(InteractionWorldButton::ScreenOverlayCardSize);
        root.AddComponent<Engine::Canvas>();
        root.AddComponent<Engine::CanvasGroup>();
        auto& card = Engine::UiBuild::Image(root, "ActionCard", InteractionWorldButton::ScreenOverlayCardSize);
        card.SetColor({0.1F, 0.12F, 0.16F, 0.82F});
        auto& cardObject = card.Object();
        auto& icon = Engine::UiBuild::Image(cardObject, "Icon", Vec2(44.0F), Vec2(-104.0F, 6.0F));
        // Keeps the icon from taking pointer hits in place of the card behind it; the progress
        // fill is set the same way.
        icon.SetRaycastTarget(false);
        auto& block = Engine::UiBuild::Rect(cardObject, "TextBlock", Vec2(190.0F, 70.0F), Vec2(30.0F, 6.0F)).Object();
        auto& target = Engine::UiBuild::Label(block, "TargetLabel", "", Vec2(190.0F, 32.0F), Vec2(0.0F, 16.0F));
        target.SetFontSize(24.0F);
        target.SetColor({1.0F, 1.0F, 1.0F, 1.0F});
        auto& action = Engine::UiBuild::Label(block, "ActionLabel", "", Vec2(190.0F, 28.0F), Vec2(0.0F, -16.0F));
        action.SetFontSize(20.0F);
        action.SetColor({1.0F, 0.85F, 0.35F, 1.0F});
        auto& progress =
            Engine::UiBuild::Rect(cardObject, "HoldProgress", Vec2(260.0F, 6.0F), Vec2(0.0F, -40.0F)).Object();
        auto& fill = Engine::UiBuild::Image(progress, "Fill", Vec2(260.0F, 6.0F));
        fill.SetColor({1.0F, 0.85F, 0.35F, 1.0F});
        fill.SetRaycastTarget(false);
        InteractionWorldButton::Settings settings;
        settings.RenderMode = Features::Interaction::InteractionWorldButtonRenderMode::ScreenOverlay;
        settings.DefaultHoldDuration = HoldSeconds;
        settings.AnchorOffset = {0.0F, 0.35F, 0.0F};
        root.AddComponent<InteractionWorldButton>().SetSettings(settings);
    });
}

GamePhoneButton::GamePhoneButton(Session::StoreScene::StoreScene& scene,
                                 Session::StoreDay::StoreDayRuntimeSession& session,
                                 Session::StoreRoom::StoreRoomPlayers& players)
    : _scene(scene), _session(session), _players(players) {
    // Without a UI canvas no overlay is made, and Tick then returns early on the empty handle.
    if (_scene.UiCanvas == nullptr) return;
    auto& overlay = _scene.UiCanvas->CreateChild("PhoneWorldButton")
                        .AddComponent<Features::Interaction::InteractionWorldOverlay>();
    overlay.SetButtonTemplate(ButtonTemplate());
    _overlay = &overlay;
    _requested = overlay.InteractionRequested().Subscribe([this](const std::string&) { _session.BossPhone().Answer(); });
}

GamePhoneButton::~GamePhoneButton() {
    // The handler captures this, so it is dropped before the overlay is shut down and no request
    // can reach a half-destroyed object.
    _requested = {};
    // The handle may be empty, either because there was no canvas or because the overlay is
    // already gone.
    if (auto* overlay = _overlay.Get()) {
        overlay->Shutdown();
        overlay->Object().Destroy();
    }
}

bool GamePhoneButton::Rings() const {
    const auto& replica = _session.BossPhone().Replica();
    if (!replica) return false;
    const auto state = replica->Capture();
    // A waiting call rings even while another is in progress. With nothing pending, an active call
    // rings only until it has started, so an answered one falls silent.
    return !state.Pending.empty() || (state.Active && !state.Active->Started);
}

void GamePhoneButton::Tick(float unscaledDeltaTime) {
    auto* overlay = _overlay.Get();
    auto* camera = _players.LocalCamera();
    // The button is anchored to the handset, or to the phone's root when the scene has no separate
    // handset.
    auto* handset = _scene.BossPhone.Handset != nullptr ? _scene.BossPhone.Handset : _scene.BossPhone.Root;
    if (overlay == nullptr || camera == nullptr || handset == nullptr) return;
    // Done here and not in the constructor because it needs the local player's camera; until there
    // is one, Tick returns above.
    if (!overlay->IsInitialized()) overlay->Initialize(camera);
    const bool rings = Rings();
    // Show and Hide are called only when the ringing state and the visibility differ, so a button
    // already up is not shown afresh each frame during a hold.
    if (rings && !overlay->IsVisible()) {
        overlay->Show(PhoneTargetId, &handset->GetTransform(), TargetName, ActionText, nullptr, HoldSeconds);
    } else if (!rings && overlay->IsVisible()) {
        overlay->Hide();
    }
    overlay->Tick(unscaledDeltaTime);
}

}  // namespace Quorvane::Pellowick::Apps::Game
