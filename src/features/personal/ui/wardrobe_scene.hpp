#pragma once

// The wardrobe as the store scene holds it: the art catalog of every outfit (titles, ability texts, categories,
// model templates, the preview's animation controller and the tycoon's gold aura), the wardrobe cabinet a player
// opens with the interaction, and the panel view the UI root shows (the wardrobe panel inside a closable view that
// holds the mouse while it is up). The store-day session binds the cabinet and presents the panel; these only show
// what they are given.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator_controller.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_template.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/personal/ui/wardrobe_panel_model.hpp"
#include "features/personal/ui/wardrobe_panel_view.hpp"
#include "presentation/ui/ui_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {

// The scene's outfit art: one entry per outfit row of the store's tables.
class WardrobeVisualCatalog final : public Engine::Component {
public:
    std::vector<WardrobeVisualEntry> Entries;
    std::shared_ptr<const Engine::Animation::AnimatorController> PreviewController;
    // Put on a body that wears "player-tycoon"; none: no aura.
    std::shared_ptr<const Engine::ObjectTemplate> TycoonAura;

    // The first entry with that id; null without one.
    const WardrobeVisualEntry* Find(std::string_view id) const;
};

// The wardrobe cabinet: its interaction opens the panel while the session says it can.
class WardrobeCabinet final : public Engine::Component, public Interaction::IInteractionAction {
public:
    static constexpr std::string_view Name = "衣柜";
    static constexpr std::string_view Action = "换装";

    void Bind(std::function<bool()> ready, std::function<bool()> open);
    void Unbind();
    bool Bound() const noexcept { return static_cast<bool>(_open); }

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return std::string(Name); }
    std::string ActionText() const override { return std::string(Action); }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }

private:
    std::function<bool()> _ready;
    std::function<bool()> _open;
};

// The UI root's view around the wardrobe panel: opening it opens the panel (the worn outfit selected), closing it
// releases the preview; its 关闭 button closes it.
class WardrobePanelScreen final : public Ui::UiView {
public:
    void SetPanel(WardrobePanelView* panel) noexcept { _panel = panel; }
    WardrobePanelView* Panel() const noexcept { return _panel; }

protected:
    void OnOpened() override;
    void OnClosing() override;

private:
    WardrobePanelView* _panel = nullptr;
};

// The view template of the wardrobe panel over `catalog`'s entries (its preview animated with the catalog's
// controller).
std::shared_ptr<const Ui::UiViewTemplate> WardrobePanelTemplate(const WardrobeVisualCatalog& catalog);

}  // namespace Quorvane::Pellowick::Features::Personal::Client
