#pragma once

// Code-built layouts of the store-management tablet pages, stretched over their parent (the tablet's app area).

#include "engine/core/scene_object.hpp"
#include "features/social/ui/edit_store_page.hpp"
#include "features/social/ui/loan_management_page.hpp"
#include "features/social/ui/management_preview_page.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI {

// "Loan Page": the offer list "Offers" on the left; "Details", "Balance", "Status" and the "Borrow" and "Repay"
// buttons on the right.
LoanManagementPage& BuildLoanManagementPage(Engine::SceneObject& parent);

// "Edit Store Page": the title input "Title", twelve swatches "Palette {i}" in the palettes' colours, each with
// its marker "Selected", and the "Save" button with its label.
EditStorePage& BuildEditStorePage(Engine::SceneObject& parent);

// "Preview Page": a column of entry buttons "Entry {i}" on the left, one per management app the tablet opens
// (its name on the button), and the detail area on the right: "Detail Title" and "Detail Description", what the
// chosen app is for.
ManagementPreviewPageView& BuildManagementPreviewPage(Engine::SceneObject& parent);

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI
