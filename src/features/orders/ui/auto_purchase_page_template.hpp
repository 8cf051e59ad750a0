#pragma once

// The code-built automatic purchasing panel (object names match the parts).

#include "features/orders/ui/auto_purchase_page_view.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI {

// Builds the panel on the inventory page's object, beside its list; `inventoryPage` may be null.
AutoPurchasePageView& BuildAutoPurchasePage(Engine::SceneObject& parent,
                                            Inventory::Client::UI::InventoryManagementPageView* inventoryPage);

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
