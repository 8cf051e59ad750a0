#pragma once

// The code-built templates of the boss phone's two views: the HUD line (Hud layer, a dark strip under the top
// edge's guidance line, hidden while it has nothing to say) and the call panel (Hud layer, so it never closes a
// panel the player has open: a dark card above the bottom edge with the boss's figure, the typed-out speech and
// the offer's two buttons with the coupon mark). Both stay up during full screen.

#include <memory>

#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {

struct BossPhoneViewTemplates {
    // The catalog's name.
    static constexpr const char* CatalogName = "BossPhone";

    static std::shared_ptr<const Ui::UiViewTemplate> HudLine();
    static std::shared_ptr<const Ui::UiViewTemplate> Panel();
    // Both views, none opening when the root initialises.
    static std::shared_ptr<const Ui::UiViewCatalog> Catalog();
};

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
