/*
 * Turns a choice of entry into label texts and button tints. SetParts has to come before the
 * enabling that is to bind the buttons, because OnEnable reads the stored entries. Clicks and the
 * first choice both go through Select, so _selected, the labels and the tints change together.
 */
#include "features/social/ui/management_preview_page.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI {

void ManagementPreviewPageView::SetParts(std::vector<ManagementPreviewEntry> entries, Engine::TextLabel* title,
                                         Engine::TextLabel* description) {
    _entries.clear();
    for (auto& entry : entries) {
        _entries.push_back({entry.Button, std::move(entry.Title), std::move(entry.Description)});
    }
    _title = title;
    _description = description;
}

void ManagementPreviewPageView::OnEnable() {
    // Existing bindings mean an earlier showing: returning here keeps the user's choice and adds
    // no second handler per button.
    if (!_bindings.empty() || _entries.empty()) {
        return;
    }
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        // The captured index is the place in _entries, not in _bindings, so a missing button
        // shifts nothing.
        if (auto* button = _entries[i].Button.Get()) {
            _bindings.push_back(Ui::UiButtonBinding::Bind(
                button, [this, i] { Select(static_cast<std::int32_t>(i)); }, true));
        }
    }
    Select(0);
}

void ManagementPreviewPageView::Select(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(_entries.size())) {
        return;
    }
    _selected = index;
    const auto& chosen = _entries[static_cast<std::size_t>(index)];
    if (auto* title = _title.Get()) {
        title->SetText(chosen.Title);
    }
    if (auto* description = _description.Get()) {
        description->SetText(chosen.Description);
    }
    // Repaints the whole list, which also clears the previous choice's tint.
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        if (auto* button = _entries[i].Button.Get()) {
            auto colors = button->Colors();
            const auto tint = static_cast<std::int32_t>(i) == index ? ChosenColor : OtherColor;
            colors.NormalColor = tint;
            colors.SelectedColor = tint;
            button->SetColors(colors);
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI
