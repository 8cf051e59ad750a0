#pragma once

// Code-built layouts of the orders page and its rows (object names match the parts), and every text the page
// can show, for the font atlas.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object_template.hpp"
#include "features/orders/ui/orders_management_page_view.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI {

// A product card of the page's grid: "Select" (the card button, its graphic the card background), "Icon",
// "Automatic", "Name", "Description", "Pack" and "Add", top to bottom.
std::shared_ptr<const Engine::ObjectTemplate> OrderProductRowTemplate();
// "Icon", "Name", "Quantity", "Minus", "Plus", "Remove" and "MarketPrice".
std::shared_ptr<const Engine::ObjectTemplate> OrderCartRowTemplate();
// "Icon" and "Name".
std::shared_ptr<const Engine::ObjectTemplate> OrderShelfOptionTemplate();

// Builds the page under `parent` (1200 × 660): balance and summary lines, the product list on the left, the
// details in the middle, the cart on the right. The products are cards in a three-column OrderCardGrid, the
// content of the list's scroll view. `licenseFilter` (may be null) is moved into the row above the product list.
OrdersManagementPageView& BuildOrdersManagementPage(Engine::SceneObject& parent,
                                                   Licenses::Client::ProductLicenseFilter* licenseFilter);

// The fixed texts of the page and its rows (for baking the font).
const std::vector<std::string>& OrdersPageTexts();

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
