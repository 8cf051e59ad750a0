#pragma once

// Code-built layouts of the inventory page and its product row.

#include <memory>

#include "engine/core/object_template.hpp"
#include "features/inventory/ui/page/inventory_management_page_view.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

// Icon, select button ("Select", its graphic the row background), automatic-purchase icon, name, shelf, boxes
// and status texts.
std::shared_ptr<const Engine::ObjectTemplate> InventoryOverviewRowTemplate();

// Builds the page under `parent`: totals, summary, needs-stock switch with knob, empty-list text and a product
// scroll list whose content holds the rows. `licenseFilter` may be null (every product matches); given, it is moved
// into a row above the list, which gives it the room.
InventoryManagementPageView& BuildInventoryManagementPage(Engine::SceneObject& parent,
                                                          Licenses::Client::ProductLicenseFilter* licenseFilter);

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
