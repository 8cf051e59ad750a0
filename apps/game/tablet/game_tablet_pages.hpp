#pragma once

// The tablet pages the window lays out itself: the store page (the day, cash, sales, customers, shelves and the
// last settlement's report) and the page an app shows while its feature is not part of this store yet.

#include <string>
#include <string_view>

#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/text_label.hpp"
#include "features/store_day/hud/ui/store_management_page_view.hpp"
#include "presentation/tablet/management_page_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// A page that says its feature is not open in this store and why, so the app is a clear state rather than a blank
// area. The app takes the feature's own page once the store composes the feature.
class GameUnavailablePage final : public Tablet::ManagementPageView {
public:
    GameUnavailablePage() = default;

    // Template
    void SetTexts(Engine::TextLabel* headline, Engine::TextLabel* reason);

    // The texts shown (empty without their labels).
    std::string Headline() const;
    std::string Reason() const;

private:
    Engine::ObjectRef<Engine::TextLabel> _headline;
    Engine::ObjectRef<Engine::TextLabel> _reason;
};

// Stretched over `parent` (the tablet's app area): the headline over the reason, on a quiet panel.
GameUnavailablePage& BuildUnavailablePage(Engine::SceneObject& parent, std::string_view headline,
                                          std::string_view reason);

// The store page's layout, stretched over `parent`: the day's lines on the left ("State", "Balance", "Sales",
// "Customers", "Fixtures", "Guidance"), the settlement report on the right ("Report Status", the profit and
// charges captions and one named value per reported figure: "Report.Revenue", "Report.Profit", ...).
Features::Store::Client::UI::StoreManagementPageView& BuildStorePage(Engine::SceneObject& parent);

}  // namespace Quorvane::Pellowick::Apps::Game
