/*
 * Looks up outfit art by id, lets a cabinet open the wardrobe through two callbacks, and builds
 * the panel's view template. The cabinet holds no wardrobe state: whoever binds it decides
 * readiness and what opening does. The template's builder creates the panel inside the screen and
 * hands it over, after which the screen's opening and closing drive the panel.
 */
#include "features/personal/ui/wardrobe_scene.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {

const WardrobeVisualEntry* WardrobeVisualCatalog::Find(std::string_view id) const {
    for (const auto& entry : Entries) {
        if (entry.Id == id) {
            return &entry;
        }
    }
    return nullptr;
}

void WardrobeCabinet::Bind(std::function<bool()> ready, std::function<bool()> open) {
    _ready = std::move(ready);
    _open = std::move(open);
}

void WardrobeCabinet::Unbind() {
    _ready = nullptr;
    _open = nullptr;
}

// The callbacks are tested before `_ready` is called, so an unbound cabinet refuses instead of
// calling an empty function.
bool WardrobeCabinet::CanInteract(Interaction::PlayerCarrySlot*) {
    return IsActiveAndEnabled() && _open && _ready && _ready();
}

// Readiness is asked again at the moment of use, and a true answer from `_open` is needed for
// success.
bool WardrobeCabinet::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    return CanInteract(carrySlot) && _open();
}

void WardrobePanelScreen::OnOpened() {
    // A screen that was given no panel opens and closes without effect here.
    if (_panel != nullptr) {
        _panel->Open();
    }
}

void WardrobePanelScreen::OnClosing() {
    if (_panel != nullptr) {
        _panel->Close();
    }
}

std::shared_ptr<const Ui::UiViewTemplate> WardrobePanelTemplate(const WardrobeVisualCatalog& catalog) {
    auto model = std::make_shared<const WardrobePanelModel>(catalog.Entries);
    auto controller = catalog.PreviewController;
    // The builder captures shared pointers, so every view built from this template shares one
    // model and one controller.
    return Ui::UiViewTemplate::Create<WardrobePanelScreen>(
        "WardrobePanel", Ui::UiLayer::Panel,
        [model, controller](Engine::SceneObject& root, WardrobePanelScreen& screen) {
            Ui::UiSceneBuilders::PrepareView(root, screen);
            screen.SetAnimateOpen(false);
            // The player picks an outfit with the mouse: the world waits while the panel is up.
            screen.SetBlocksGameplayInput(true);
            // The panel comes first because the close button is created under its object.
            auto& panel = BuildWardrobePanel(root, model, controller);
            screen.SetPanel(&panel);
            auto& close = Engine::UiBuild::Button(panel.Object(), "Close", "关闭", Engine::Vec2(120.0f, 44.0f),
                                                  Engine::Vec2(510.0f, 305.0f));
            close.TargetGraphic()->SetColor(WardrobeColors::Hex(0xDFEDDC));
            screen.SetCloseButton(&close);
        });
}

}  // namespace Quorvane::Pellowick::Features::Personal::Client
