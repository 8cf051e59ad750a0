#pragma once

// The base of every page of the management tablet. The tablet shows and hides pages; a page shows tips through
// the callback the UI root (or its feature) binds, the typed one when bound, else the plain one.

#include <string_view>

#include "engine/core/component.hpp"
#include "presentation/ui/ui_tips.hpp"

namespace Quorvane::Pellowick::Tablet {

class ManagementPageView : public Engine::Component, public Ui::IUiTipReceiver, public Ui::IUiTypedTipReceiver {
public:
    // Keeps the plain callback and drops the typed one.
    void BindTips(Ui::UiTipCallback callback) override;
    // Keeps the typed callback and drops the plain one.
    void BindTypedTips(Ui::UiTypedTipCallback callback) override;
    // A blank message is ignored; otherwise the typed callback with its kind when bound, else the plain one.
    void ShowTip(std::string_view message, Ui::UiTipKind kind);

    // The page's own object is active.
    bool IsVisible() const;
    void SetVisible(bool visible);

protected:
    ManagementPageView() = default;

private:
    Ui::UiTipCallback _tips;
    Ui::UiTypedTipCallback _typedTips;
};

}  // namespace Quorvane::Pellowick::Tablet
