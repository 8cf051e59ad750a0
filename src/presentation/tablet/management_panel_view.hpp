#pragma once

// The management tablet: a home screen of app icons over one or more desktop pages, a dock of shortcuts and an
// app area showing one page at a time under a title bar with a back button. Each app is a slot: a page of
// another feature (a ManagementPageView) or an action id standing for a feature outside the tablet
// ("construction", "coupons", "wardrobe", "leaderboard"), raised through ActionRequested.
//
// The panel is either on the desktop (ActivePageIndex -1, every page hidden) or on exactly one page (desktop
// hidden). Configuration faults raise InvalidOperationError at initialisation; optional parts (arrows, page
// label, home buttons, title bar) are skipped when absent. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "presentation/tablet/management_page_view.hpp"
#include "presentation/ui/type_names.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Tablet {

// One app of the tablet: its icon, and either a page or an action id.
struct ManagementPageSlot {
    Engine::Button* TabButton = nullptr;
    ManagementPageView* Page = nullptr;
    std::string Title;
    std::string ActionId;
};

// The panel's parts, set by its template before initialisation.
struct ManagementPanelParts {
    std::vector<ManagementPageSlot> Pages;
    Engine::SceneObject* Desktop = nullptr;
    Engine::Button* BackButton = nullptr;
    Engine::TextLabel* AppTitle = nullptr;
    std::vector<Engine::RectTransform*> DesktopPages;
    Engine::Button* PreviousDesktopButton = nullptr;
    Engine::Button* NextDesktopButton = nullptr;
    Engine::TextLabel* DesktopPageLabel = nullptr;
    Engine::Button* HomeButton = nullptr;
    Engine::Button* DockHomeButton = nullptr;
    std::vector<Engine::Button*> DockButtons;
    std::vector<std::int32_t> DockPageIndices;  // the slot each dock button opens; as many as DockButtons
    Engine::SceneObject* AppHeader = nullptr;
};

class ManagementPanelView final : public Ui::UiView {
public:
    ManagementPanelView() = default;

    // Template
    void SetParts(ManagementPanelParts parts);

    // Back to the home screen: every page hidden, no title; PageChanged(-1) when a page was open.
    void ShowDesktop();
    // An action slot raises ActionRequested and changes nothing else; a page slot is shown alone under its
    // title, with PageChanged when it was not the open one. ArgumentOutOfRangeError "pageIndex";
    // InvalidOperationError "Management page slot {i} is incomplete." for a slot with neither page nor action.
    void ShowPage(std::int32_t pageIndex);
    // The first slot whose page is a T; KeyNotFoundError "Management page is not configured: " + short name.
    template <class T>
    void ShowPage() {
        const auto index = IndexOf<T>();
        if (index < 0) {
            throw Foundation::KeyNotFoundError("Management page is not configured: " + Ui::ShortTypeName(typeid(T)));
        }
        ShowPage(index);
    }
    // The page of the first slot whose page is a T; KeyNotFoundError "Management page '" + full name + "' is
    // not configured.".
    template <class T>
    T& GetPage() {
        const auto index = IndexOf<T>();
        if (index < 0) {
            throw Foundation::KeyNotFoundError("Management page '" + Ui::FullTypeName(typeid(T)) +
                                               "' is not configured.");
        }
        return dynamic_cast<T&>(*_pages[static_cast<std::size_t>(index)].Page.Get());
    }
    // The first slot whose page is a T, or -1.
    template <class T>
    std::int32_t IndexOf() const {
        for (std::size_t i = 0; i < _pages.size(); ++i) {
            if (dynamic_cast<T*>(_pages[i].Page.Get()) != nullptr) {
                return static_cast<std::int32_t>(i);
            }
        }
        return -1;
    }
    // The tab button of the first slot whose page is a T (for the tutorial pointer), or null.
    template <class T>
    Engine::Button* PageGuidanceTarget() const {
        const auto index = IndexOf<T>();
        return index < 0 ? nullptr : _pages[static_cast<std::size_t>(index)].TabButton.Get();
    }
    // The tab button of the first slot with this action id (ordinal), or null.
    Engine::Button* ActionGuidanceTarget(std::string_view actionId) const;
    // One desktop page in the sign of `direction`, clamped; nothing off the desktop or with one page.
    void ChangeDesktopPage(std::int32_t direction);

    // The desktop exists and is itself active.
    bool IsDesktopVisible() const;
    std::int32_t AppCount() const noexcept { return static_cast<std::int32_t>(_pages.size()); }
    std::int32_t DesktopPageCount() const noexcept { return static_cast<std::int32_t>(_desktopPages.size()); }
    std::int32_t DesktopPageIndex() const noexcept { return _desktopPageIndex; }
    // The open slot; -1 on the desktop.
    std::int32_t ActivePageIndex() const noexcept { return _activePageIndex; }

    // The open slot's index each time it changes (-1 for the desktop).
    Foundation::Event<std::int32_t>& PageChanged() noexcept { return _pageChanged; }
    // The action id of an action slot chosen.
    Foundation::Event<std::string_view>& ActionRequested() noexcept { return _actionRequested; }

protected:
    void OnInitialized() override;
    void OnOpened() override;
    void OnClosing() override;
    void OnDisable() override;

private:
    struct Slot {
        Engine::ObjectRef<Engine::Button> TabButton;
        Engine::ObjectRef<ManagementPageView> Page;
        std::string Title;
        std::string ActionId;
    };

    void ResetPageMotion();
    void RefreshDesktopNavigation();
    void SetActivePage(std::int32_t index);

    std::vector<Slot> _pages;
    Engine::ObjectRef<Engine::SceneObject> _desktop;
    Engine::ObjectRef<Engine::Button> _backButton;
    Engine::ObjectRef<Engine::TextLabel> _appTitle;
    std::vector<Engine::ObjectRef<Engine::RectTransform>> _desktopPages;
    Engine::ObjectRef<Engine::Button> _previousDesktopButton;
    Engine::ObjectRef<Engine::Button> _nextDesktopButton;
    Engine::ObjectRef<Engine::TextLabel> _desktopPageLabel;
    Engine::ObjectRef<Engine::Button> _homeButton;
    Engine::ObjectRef<Engine::Button> _dockHomeButton;
    std::vector<Engine::ObjectRef<Engine::Button>> _dockButtons;
    std::vector<std::int32_t> _dockPageIndices;
    Engine::ObjectRef<Engine::SceneObject> _appHeader;
    std::int32_t _desktopPageIndex = 0;
    std::int32_t _activePageIndex = -1;
    Foundation::Event<std::int32_t> _pageChanged;
    Foundation::Event<std::string_view> _actionRequested;
};

}  // namespace Quorvane::Pellowick::Tablet
