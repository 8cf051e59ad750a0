#pragma once

// The store expansion page, a page of the management tablet: a card per expansion step and the selected step's
// details with the purchase button, rendered from a StoreExpansionPageModel. `PurchaseRequested` carries the step
// to buy; refusals are tips (through the tablet's UI root).

#include <memory>
#include <optional>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/construction/ui/store_expansion_page_model.hpp"
#include "engine/core/scene_object.hpp"
#include "presentation/tablet/management_page_view.hpp"

namespace Quorvane::Pellowick::Construction::Ui {

class StoreExpansionPageView final : public Tablet::ManagementPageView {
public:
    // Builds one card per step; binding the same rules again does nothing.
    void Bind(const Shared::StoreExpansionRules& rules, StoreExpansionPageModel::RequiredLevel requiredLevel,
              std::optional<std::int64_t> dailyRentCents);
    void Present(const std::optional<Shared::StoreExpansionProgress>& progress, bool ready, bool pending,
                 const std::string& error, const std::string& purchaseBlockReason, std::int32_t currentLevel);
    void SelectStage(std::int32_t number);
    void RequestPurchase();

    std::int32_t SelectedNumber() const noexcept { return _model ? _model->SelectedNumber() : 0; }
    const StoreExpansionPageModel* Model() const noexcept { return _model.get(); }
    Engine::Button* PurchaseButton() const noexcept { return _purchase; }
    Foundation::Event<std::int32_t>& PurchaseRequested() noexcept { return _purchaseRequested; }

    struct Labels {
        Engine::TextLabel *Title = nullptr, *Location = nullptr, *Dimensions = nullptr, *Area = nullptr,
                          *RequiredLevel = nullptr, *Rent = nullptr, *Price = nullptr, *Status = nullptr,
                          *Progress = nullptr;
    };
    // The purchase button calls RequestPurchase.
    void SetParts(Labels labels, Engine::Button* purchase, Engine::SceneObject* cards);

private:
    struct Card {
        Engine::Button* Select = nullptr;
        Engine::TextLabel *Title = nullptr, *Price = nullptr, *Condition = nullptr, *Status = nullptr;
        Foundation::Subscription Click;
    };
    void Refresh();

    Labels _labels;
    Engine::Button* _purchase = nullptr;
    Engine::SceneObject* _cardsRoot = nullptr;
    const Shared::StoreExpansionRules* _rules = nullptr;
    std::unique_ptr<StoreExpansionPageModel> _model;
    std::vector<Card> _cards;
    Foundation::Event<std::int32_t> _purchaseRequested;
    Foundation::Subscription _purchaseClick;
};

// The page centred in `parent` (the tablet's app area): the cards on the left, the selected step on the right.
StoreExpansionPageView& BuildStoreExpansionPage(Engine::SceneObject& parent);

}  // namespace Quorvane::Pellowick::Construction::Ui
