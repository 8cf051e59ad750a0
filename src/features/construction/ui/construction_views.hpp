#pragma once

// The screens of construction mode: the catalog panel (title, tabs, ground preview switch, exit, and up to eight
// entry cards with name, size and price or lock reason, in the model's order) and the HUD's build button.

#include <string>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/construction/mode/construction_catalog_model.hpp"
#include "presentation/ui/ui_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Construction::Ui {

struct ConstructionCatalogCard {
    Engine::Button* Button = nullptr;
    Engine::TextLabel* Name = nullptr;
    Engine::TextLabel* Size = nullptr;
    Engine::TextLabel* Price = nullptr;
};

class ConstructionCatalogView final : public Pellowick::Ui::UiView {
public:
    static constexpr std::size_t CardCount = 8;

    void SetParts(std::vector<ConstructionCatalogCard> cards, Engine::TextLabel* groundPreview, Engine::Button* exit);
    // The model's entries in order (hidden ones skipped) and the ground preview label.
    void Render(const Mode::ConstructionCatalogModel& model, bool groundPreviewVisible);
    // The definition ids of the shown cards, in order.
    const std::vector<std::string>& ShownIds() const noexcept { return _shown; }
    Foundation::Event<const std::string&>& BuildableSelected() noexcept { return _selected; }
    Foundation::Event<>& ExitRequested() noexcept { return _exit; }

private:
    std::vector<ConstructionCatalogCard> _cards;
    std::vector<Foundation::Subscription> _clicks;
    Engine::TextLabel* _groundPreview = nullptr;
    std::vector<std::string> _shown;
    Foundation::Event<const std::string&> _selected;
    Foundation::Event<> _exit;
};

class ConstructionHudView final : public Pellowick::Ui::UiView {
public:
    void SetBuildButton(Engine::Button* button);
    Foundation::Event<>& BuildRequested() noexcept { return _build; }

private:
    Foundation::Subscription _click;
    Foundation::Event<> _build;
};

std::shared_ptr<const Pellowick::Ui::UiViewTemplate> ConstructionCatalogTemplate();
std::shared_ptr<const Pellowick::Ui::UiViewTemplate> ConstructionHudTemplate();
// The fixed texts of both views, for the font atlas.
const std::vector<std::string>& ConstructionViewTexts();

}  // namespace Quorvane::Pellowick::Construction::Ui
