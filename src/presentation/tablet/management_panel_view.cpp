/*
 * Runs the tablet's navigation between a paged desktop and one app page at a time. SetParts must
 * come before OnInitialized, which checks the parts, wires the buttons and shows the desktop. From
 * then on presses lead to ShowDesktop, ShowPage or ChangeDesktopPage. The first two switch the
 * objects and only then report through SetActivePage, so listeners find the new state in place.
 * The desktop's own page index is separate from the active app page and survives opening an app.
 */
#include "presentation/tablet/management_panel_view.hpp"

#include <algorithm>
#include <string>

namespace Quorvane::Pellowick::Tablet {

void ManagementPanelView::SetParts(ManagementPanelParts parts) {
    _pages.clear();
    for (auto& slot : parts.Pages) {
        _pages.push_back({slot.TabButton, slot.Page, std::move(slot.Title), std::move(slot.ActionId)});
    }
    _desktop = parts.Desktop;
    _backButton = parts.BackButton;
    _appTitle = parts.AppTitle;
    _desktopPages.assign(parts.DesktopPages.begin(), parts.DesktopPages.end());
    _previousDesktopButton = parts.PreviousDesktopButton;
    _nextDesktopButton = parts.NextDesktopButton;
    _desktopPageLabel = parts.DesktopPageLabel;
    _homeButton = parts.HomeButton;
    _dockHomeButton = parts.DockHomeButton;
    _dockButtons.assign(parts.DockButtons.begin(), parts.DockButtons.end());
    _dockPageIndices = std::move(parts.DockPageIndices);
    _appHeader = parts.AppHeader;
}

void ManagementPanelView::OnInitialized() {
    if (_pages.empty()) {
        throw Foundation::InvalidOperationError("Management panel requires at least one page.");
    }
    if (!_desktop || !_backButton || !_appTitle) {
        throw Foundation::InvalidOperationError("Tablet desktop and navigation are not configured.");
    }
    for (std::size_t i = 0; i < _pages.size(); ++i) {
        if (!_pages[i].TabButton) {
            throw Foundation::InvalidOperationError("Management page slot " + std::to_string(i) +
                                                    " is missing its tab button.");
        }
        BindButton(_pages[i].TabButton.Get(), [this, i] { ShowPage(static_cast<std::int32_t>(i)); });
    }
    BindButton(_backButton.Get(), [this] { ShowDesktop(); });
    // The home buttons are optional and skipped when absent, unlike the back button, which was
    // required above.
    for (auto* home : {_homeButton.Get(), _dockHomeButton.Get()}) {
        if (home != nullptr) {
            BindButton(home, [this] { ShowDesktop(); });
        }
    }
    if (_dockButtons.size() != _dockPageIndices.size()) {
        throw Foundation::InvalidOperationError("Tablet dock entries and page indices must match.");
    }
    for (std::size_t j = 0; j < _dockButtons.size(); ++j) {
        // The two dock lists run in parallel: if _dockPageIndices[0] is 2, the first dock button
        // opens page slot 2.
        const auto index = _dockPageIndices[j];
        if (index < 0 || index >= AppCount() || !_dockButtons[j]) {
            throw Foundation::InvalidOperationError("Tablet dock target is not configured.");
        }
        // A disabled app disables its dock shortcut too.
        BindButton(_dockButtons[j].Get(), [this, index] {
            auto* tab = _pages[static_cast<std::size_t>(index)].TabButton.Get();
            if (tab != nullptr && tab->IsInteractable()) {
                ShowPage(index);
            }
        });
    }
    if (auto* previous = _previousDesktopButton.Get()) {
        BindButton(previous, [this] { ChangeDesktopPage(-1); });
    }
    if (auto* next = _nextDesktopButton.Get()) {
        BindButton(next, [this] { ChangeDesktopPage(1); });
    }
    ShowDesktop();
}

void ManagementPanelView::OnOpened() {
    // Set before ShowDesktop, because that call shows the desktop page this index names. Every
    // opening thus starts on the first page, while going home from an app keeps the page last
    // used.
    _desktopPageIndex = 0;
    ShowDesktop();
}

void ManagementPanelView::OnClosing() { ResetPageMotion(); }

void ManagementPanelView::OnDisable() {
    if (IsInitialized()) {
        ResetPageMotion();
    }
}

void ManagementPanelView::ShowDesktop() {
    ResetPageMotion();
    for (auto& slot : _pages) {
        if (auto* page = slot.Page.Get()) {
            page->SetVisible(false);
        }
    }
    if (auto* desktop = _desktop.Get()) {
        desktop->SetActive(true);
    }
    if (auto* back = _backButton.Get()) {
        back->Object().SetActive(false);
    }
    if (auto* header = _appHeader.Get()) {
        header->SetActive(false);
    }
    if (auto* title = _appTitle.Get()) {
        title->SetText("");
    }
    // -1 stands for the desktop. Showing it again while it is already active raises no event.
    SetActivePage(-1);
}

void ManagementPanelView::ShowPage(std::int32_t pageIndex) {
    if (pageIndex < 0 || pageIndex >= AppCount()) {
        throw Foundation::ArgumentOutOfRangeError("pageIndex", pageIndex, "Management page index is out of range.");
    }
    const auto& chosen = _pages[static_cast<std::size_t>(pageIndex)];
    if (!chosen.ActionId.empty()) {
        // chosen refers into _pages, so the id is copied before listeners run: one that called
        // SetParts would clear that vector.
        const std::string actionId = chosen.ActionId;
        _actionRequested.Raise(actionId);
        // An action slot opens no page, so the desktop or the current app stays as it is.
        return;
    }
    ResetPageMotion();
    for (std::size_t i = 0; i < _pages.size(); ++i) {
        auto& slot = _pages[i];
        // A slot may lack a page only if it has an action id. The check covers the other slots
        // too, not just the chosen one.
        if (!slot.Page && slot.ActionId.empty()) {
            throw Foundation::InvalidOperationError("Management page slot " + std::to_string(i) + " is incomplete.");
        }
        if (auto* page = slot.Page.Get()) {
            page->SetVisible(static_cast<std::int32_t>(i) == pageIndex);
        }
    }
    if (auto* desktop = _desktop.Get()) {
        desktop->SetActive(false);
    }
    if (auto* back = _backButton.Get()) {
        back->Object().SetActive(true);
    }
    if (auto* header = _appHeader.Get()) {
        header->SetActive(true);
    }
    if (auto* title = _appTitle.Get()) {
        title->SetText(chosen.Title);
    }
    SetActivePage(pageIndex);
}

void ManagementPanelView::ChangeDesktopPage(std::int32_t direction) {
    if (direction == 0 || !IsDesktopVisible() || DesktopPageCount() < 2) {
        return;
    }
    // Only the sign of direction counts. On the last of three pages, index 2, a step forward gives
    // 3, is clamped back to 2 and ends in the return below.
    const auto target = std::clamp(_desktopPageIndex + (direction > 0 ? 1 : -1), 0, DesktopPageCount() - 1);
    if (target == _desktopPageIndex) {
        return;
    }
    _desktopPageIndex = target;
    ResetPageMotion();
}

Engine::Button* ManagementPanelView::ActionGuidanceTarget(std::string_view actionId) const {
    for (const auto& slot : _pages) {
        // The emptiness test keeps an empty actionId from matching the ordinary page slots, which
        // have no action id.
        if (!slot.ActionId.empty() && slot.ActionId == actionId) {
            return slot.TabButton.Get();
        }
    }
    return nullptr;
}

bool ManagementPanelView::IsDesktopVisible() const {
    const auto* desktop = _desktop.Get();
    return desktop != nullptr && desktop->ActiveSelf();
}

// Brings the desktop pages to their resting state: all at position zero and only the one at
// _desktopPageIndex active. Whoever changes the index must call this afterwards, since it also
// updates the arrows and the label.
void ManagementPanelView::ResetPageMotion() {
    for (std::size_t i = 0; i < _desktopPages.size(); ++i) {
        if (auto* page = _desktopPages[i].Get()) {
            page->SetAnchoredPosition(Engine::Vec2(0.0f));
            page->Object().SetActive(static_cast<std::int32_t>(i) == _desktopPageIndex);
        }
    }
    RefreshDesktopNavigation();
}

void ManagementPanelView::RefreshDesktopNavigation() {
    if (auto* previous = _previousDesktopButton.Get()) {
        previous->SetInteractable(_desktopPageIndex > 0);
    }
    if (auto* next = _nextDesktopButton.Get()) {
        // On the first of three pages, previous is off, next is on and the label reads "1 / 3".
        next->SetInteractable(_desktopPageIndex + 1 < DesktopPageCount());
    }
    if (auto* label = _desktopPageLabel.Get()) {
        label->SetText(std::to_string(_desktopPageIndex + 1) + " / " + std::to_string(DesktopPageCount()));
    }
}

void ManagementPanelView::SetActivePage(std::int32_t index) {
    if (index == _activePageIndex) {
        return;
    }
    // Stored before the event is raised, so a listener that navigates again is compared with the
    // new index.
    _activePageIndex = index;
    _pageChanged.Raise(index);
}

}  // namespace Quorvane::Pellowick::Tablet
