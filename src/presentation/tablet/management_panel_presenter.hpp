#pragma once

// A thin presenter over one tablet: it reports every page the tablet opens (-1 for the desktop) as a page
// selection and forwards ShowPage and GetPage. Disposal (or destruction) stops the reports.

#include <cstdint>

#include "core/foundation/errors.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "presentation/tablet/management_panel_view.hpp"

namespace Quorvane::Pellowick::Tablet {

class ManagementPanelPresenter final {
public:
    // ArgumentNullError "view".
    explicit ManagementPanelPresenter(ManagementPanelView* view) : _view(view) {
        if (view == nullptr) {
            throw Foundation::ArgumentNullError("view");
        }
        _changed = view->PageChanged().Subscribe([this](std::int32_t index) { _selectionRequested.Raise(index); });
    }
    ManagementPanelPresenter(const ManagementPanelPresenter&) = delete;
    ManagementPanelPresenter& operator=(const ManagementPanelPresenter&) = delete;

    Foundation::Event<std::int32_t>& PageSelectionRequested() noexcept { return _selectionRequested; }
    // Nothing once the tablet is gone.
    void ShowPage(std::int32_t index) {
        if (auto* view = _view.Get()) {
            view->ShowPage(index);
        }
    }
    // The view's GetPage; InvalidOperationError once the tablet is gone.
    template <class T>
    T& GetPage() {
        auto* view = _view.Get();
        if (view == nullptr) {
            throw Foundation::InvalidOperationError("The management tablet is gone.");
        }
        return view->GetPage<T>();
    }
    void Dispose() noexcept { _changed.Reset(); }

private:
    Engine::ObjectRef<ManagementPanelView> _view;
    Foundation::Subscription _changed;
    Foundation::Event<std::int32_t> _selectionRequested;
};

}  // namespace Quorvane::Pellowick::Tablet
