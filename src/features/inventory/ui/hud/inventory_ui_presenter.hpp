#pragma once

// A stock alert text view and a small presenter over the inventory page's
// summary line and that alert.

#include <memory>
#include <string_view>

#include "engine/core/object_ref.hpp"
#include "engine/ui/text_label.hpp"
#include "features/inventory/ui/page/inventory_management_page_view.hpp"
#include "presentation/ui/ui_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

class StockAlertView final : public Ui::UiView {
public:
    // Template
    void SetMessageText(Engine::TextLabel* text) noexcept { _message = text; }

    // Null as empty.
    void SetAlert(std::string_view message);

    static std::shared_ptr<const Ui::UiViewTemplate> Template();

private:
    Engine::ObjectRef<Engine::TextLabel> _message;
};

class InventoryUiPresenter final {
public:
    // Raises ArgumentNullError naming "page" or "alert".
    InventoryUiPresenter(InventoryManagementPageView* page, StockAlertView* alert);

    void PresentPage(std::string_view summary);
    void PresentAlert(std::string_view message);

private:
    Engine::ObjectRef<InventoryManagementPageView> _page;
    Engine::ObjectRef<StockAlertView> _alert;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
