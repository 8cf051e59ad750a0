#pragma once

// The day summary's packaged layout, built in code: a blocking Panel-layer view
// with the summary block, growth block, forecast card, next-day vote button and
// a report with three tabs and pages (0 overview, 1 income and expense lines,
// 2 product sales with three sort buttons: gross profit, quantity, revenue).

#include <memory>

#include "engine/core/object_template.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client::DaySummaryViewTemplates {

// One product row: its root carries a ProductSalesRowView.
std::shared_ptr<const Engine::ObjectTemplate> ProductRow();
std::shared_ptr<const Ui::UiViewTemplate> DaySummary();

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client::DaySummaryViewTemplates
