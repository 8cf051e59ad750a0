// The input pilot's icons plan over a store chosen in the lobby: after the boss's call the player opens the tablet
// on its orders page and then its stock page and looks at the product rows' icons; then prepares, opens and serves
// the day as the sale plan does, serves on until the day is over and looks at the day summary's forecast card and,
// on its 商品销售 tab, at the sold products' rows. Each look reads the captured frame inside the icon's rectangle on the screen: an icon
// counts as drawn when most of its rectangle differs from the panel beside it and its glyph stands out of its fill
// (a bright and a dark part), which neither a hidden image nor a bare colour rectangle gives.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/inventory/ui/page/inventory_management_page_view.hpp"
#include "features/orders/ui/orders_management_page_view.hpp"
#include "features/store_day/client/summary/day_summary_view.hpp"
#include "pilots/game_input_pilot.hpp"
#include "pilots/game_pilot_buttons.hpp"
#include "tablet/game_tablet.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// An icon's rectangle counts as covered where a pixel differs from the panel beside it by more than this (the
// sum over red, green and blue, 0 to 765), and as drawn when this share of it is covered and its luma spans this.
constexpr int CoveredDifference = 60;
constexpr double DrawnShare = 0.5;
constexpr int GlyphSpread = 80;
// How many rows of the orders and the stock pages are looked at.
constexpr std::size_t OrderRowsLooked = 3;

// The index of the tablet's app whose page is a T; 0 before the tablet is made.
template <class T>
std::int32_t PageOf(const GamePilotStore& store) {
    auto* panel = store.Tablet() != nullptr ? store.Tablet()->Panel() : nullptr;
    return panel != nullptr ? panel->IndexOf<T>() : 0;
}

int IconLuma(const std::uint8_t* pixel) {
    return (pixel[0] * 299 + pixel[1] * 587 + pixel[2] * 114) / 1000;
}

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::IconsSteps() {
    auto steps = SaleSteps();
    // After the boss's first call: the orders page's icons.
    const auto after =
        std::find_if(steps.begin(), steps.end(), [](const Step& step) { return step.Name == "answer-the-phone"; });
    using Features::Inventory::Client::UI::InventoryManagementPageView;
    using Features::Orders::Client::UI::OrdersManagementPageView;
    steps.insert(after + 1,
                 {{"open-the-orders", 30.0,
                   [this] { return OpenTheTabletPage(PageOf<OrdersManagementPageView>(_store)); }},
                  {"see-the-order-icons", 20.0, [this] { return SeeTheOrderIcons(); }},
                  {"open-the-stock", 20.0,
                   [this] { return OpenTheTabletPage(PageOf<InventoryManagementPageView>(_store)); }},
                  {"see-the-stock-icons", 20.0, [this] { return SeeTheStockIcons(); }},
                  {"close-the-tablet", 10.0, [this] { return CloseTheTablet(); }}});
    steps.push_back({"serve-until-the-summary", 240.0, [this] {
                         auto* hud = _store.Hud();
                         return hud != nullptr && hud->SummaryOpen() ? Status::Done : Serve();
                     }});
    steps.push_back({"see-the-summary-icons", 60.0, [this] { return SeeTheSummaryIcons(); }});
    steps.push_back({"say-the-icons", 10.0, [this] {
                         Say("finished: icons drawn: " + _iconsSeen);
                         return Status::Done;
                     }});
    return steps;
}

GameInputPilot::Status GameInputPilot::OpenTheTabletPage(std::int32_t page) {
    auto* tablet = _store.Tablet();
    auto* panel = tablet->Panel();
    if (tablet->IsOpen() && panel != nullptr && panel->ActivePageIndex() == page) {
        return Status::Done;
    }
    // Another page open: back to the desktop (桌面), whose app buttons open each page.
    if (tablet->IsOpen() && panel != nullptr) {
        ClickWhenFree(
            NamedButton(*panel, panel->ActivePageIndex() < 0 ? "App " + std::to_string(page) : "Dock Home"));
        return Status::Running;
    }
    auto* target = _store.Hud()->View().ManagementGuidanceTarget();
    ClickWhenFree(target != nullptr ? target->Object().GetComponent<Engine::Button>() : nullptr);
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::SeeTheOrderIcons() {
    auto* panel = _store.Tablet()->Panel();
    if (panel == nullptr || !_store.Tablet()->IsOpen()) {
        return Status::Failed;
    }
    auto& page = panel->GetPage<Features::Orders::Client::UI::OrdersManagementPageView>();
    std::vector<std::pair<std::string, const Engine::Image*>> icons;
    for (const auto& row : page.Rows()) {
        auto* shown = row.Get();
        auto* icon =
            shown != nullptr && shown->Object().ActiveInHierarchy() ? shown->Object().FindChild("Icon") : nullptr;
        auto* image = icon != nullptr ? icon->GetComponent<Engine::Image>() : nullptr;
        if (image != nullptr && icons.size() < OrderRowsLooked) {
            icons.emplace_back("order row " + std::to_string(icons.size() + 1), image);
        }
    }
    if (icons.size() < OrderRowsLooked) {
        return Status::Running;
    }
    return LookAtIcons(icons, "orders");
}

GameInputPilot::Status GameInputPilot::SeeTheStockIcons() {
    auto* panel = _store.Tablet()->Panel();
    if (panel == nullptr || !_store.Tablet()->IsOpen()) {
        return Status::Failed;
    }
    std::vector<std::pair<std::string, const Engine::Image*>> icons;
    for (auto* row : panel->GetPage<Features::Inventory::Client::UI::InventoryManagementPageView>().Rows()) {
        auto* icon = row != nullptr && row->Object().ActiveInHierarchy() ? row->Object().FindChild("Icon") : nullptr;
        auto* image = icon != nullptr ? icon->GetComponent<Engine::Image>() : nullptr;
        if (image != nullptr && icons.size() < OrderRowsLooked) {
            icons.emplace_back("stock row " + std::to_string(icons.size() + 1), image);
        }
    }
    if (icons.size() < OrderRowsLooked) {
        return Status::Running;
    }
    return LookAtIcons(icons, "stock");
}

GameInputPilot::Status GameInputPilot::SeeTheSummaryIcons() {
    auto* hud = _store.Hud();
    auto* summary = hud != nullptr && hud->SummaryOpen() ? hud->Summary() : nullptr;
    if (summary == nullptr) {
        return Status::Running;
    }
    // Kept once it has faded in.
    if (const auto since = _timers.try_emplace("summary", Now()).first->second; Now() - since < 1.5) {
        return Status::Running;
    }
    const auto& refs = summary->Refs();
    if (_phase == 0) {
        if (refs.EventIcon == nullptr) {
            Say("the summary has no forecast icon");
            return Status::Failed;
        }
        const auto status = LookAtIcons({{"forecast card", refs.EventIcon}}, "summary-forecast");
        if (status != Status::Done) {
            return status;
        }
        _phase = 1;
    }
    // The 商品销售 tab, then its first row's icon.
    if (refs.ReportPages.size() < 3 || refs.TabButtons.size() < 3 || refs.ProductRowParent == nullptr) {
        Say("the summary has no products page");
        return Status::Failed;
    }
    if (!refs.ReportPages[2]->ActiveInHierarchy()) {
        if (Every("products-tab", 1.5)) {
            if (const auto at = _input.ScreenPointOf(*refs.TabButtons[2], nullptr)) {
                _input.Click(*at);
            }
        }
        return Status::Running;
    }
    const Engine::Image* rowIcon = nullptr;
    auto& rows = refs.ProductRowParent->Object();
    for (std::size_t i = 0; i < rows.ChildCount(); ++i) {
        auto& row = rows.Child(i);
        auto* icon = row.ActiveInHierarchy() ? row.FindChild("Icon") : nullptr;
        if (icon != nullptr && icon->ActiveInHierarchy()) {
            rowIcon = icon->GetComponent<Engine::Image>();
            break;
        }
    }
    if (rowIcon == nullptr) {
        if (Every("no-rows", 5.0)) {
            Say("the summary's products page shows no row with an icon");
        }
        return Status::Running;
    }
    return LookAtIcons({{"sold product row", rowIcon}}, "summary-products");
}

GameInputPilot::Status GameInputPilot::LookAtIcons(
    const std::vector<std::pair<std::string, const Engine::Image*>>& icons, const std::string& shot) {
    if (_iconFrame < 0) {
        // A screenshot being taken has its capture first; a look that found an icon not drawn is taken again
        // every 2 s until the step's time runs out.
        if (!_pendingShots.empty() || !Every("icon-look-" + shot, 2.0)) {
            return Status::Running;
        }
        _backend.CaptureNextFrame();
        _iconFrame = _backend.RenderedFrames() + 2;
        return Status::Running;
    }
    if (_backend.RenderedFrames() < _iconFrame) {
        return Status::Running;
    }
    _iconFrame = -1;
    const auto& frame = _backend.CapturedFrame();
    const int width = _engine.Screen().Width();
    const int height = _engine.Screen().Height();
    if (frame.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U) {
        Say("no frame was captured for the icons");
        return Status::Failed;
    }
    bool allDrawn = true;
    for (const auto& [name, image] : icons) {
        const auto look = LookAtIcon(*image, frame, width, height);
        Say(name + "'s icon" + look.Describe);
        if (!look.Drawn) {
            allDrawn = false;
        } else {
            _iconsSeen += (_iconsSeen.empty() ? "" : ", ") + name;
        }
    }
    if (!allDrawn) {
        return Status::Running;
    }
    Shoot(shot + "-icons");
    return Status::Done;
}

GameInputPilot::IconLook GameInputPilot::LookAtIcon(const Engine::Image& image, const std::vector<std::uint8_t>& frame,
                                                    int width, int height) const {
    IconLook look;
    const auto* rect = image.Object().GetComponent<Engine::RectTransform>();
    if (rect == nullptr || !image.IsActiveAndEnabled()) {
        look.Describe = " is not shown";
        return look;
    }
    // The rectangle's corners on the screen (y up), then as frame rows (top to bottom).
    const Engine::UiRectArea area = rect->Rect();
    const auto corner = [&](Engine::Vec2 local) {
        return Engine::Vec2(rect->LayoutLocalToWorldMatrix() * Engine::Vec4(local, 0.0F, 1.0F));
    };
    const Engine::Vec2 low = corner(area.Min());
    const Engine::Vec2 high = corner(area.Min() + area.Size());
    const int left = std::clamp(static_cast<int>(std::min(low.x, high.x)), 0, width - 1);
    const int right = std::clamp(static_cast<int>(std::max(low.x, high.x)), 0, width - 1);
    const int top = std::clamp(height - static_cast<int>(std::max(low.y, high.y)), 0, height - 1);
    const int bottom = std::clamp(height - static_cast<int>(std::min(low.y, high.y)), 0, height - 1);
    const int inset = std::max(1, (right - left) / 10);
    if (right - left < 8 || bottom - top < 8) {
        look.Describe = " is too small on the screen";
        return look;
    }
    const auto at = [&](int x, int y) { return frame.data() + (static_cast<std::size_t>(y) * width + x) * 4U; };
    // The panel beside it: the pixel a few pixels left of the rectangle's middle.
    const std::uint8_t* beside = at(std::max(0, left - 6), (top + bottom) / 2);
    int covered = 0;
    int counted = 0;
    int darkest = 255;
    int brightest = 0;
    for (int y = top + inset; y < bottom - inset; ++y) {
        for (int x = left + inset; x < right - inset; ++x) {
            const std::uint8_t* pixel = at(x, y);
            const int difference = std::abs(pixel[0] - beside[0]) + std::abs(pixel[1] - beside[1]) +
                                   std::abs(pixel[2] - beside[2]);
            covered += difference > CoveredDifference ? 1 : 0;
            ++counted;
            darkest = std::min(darkest, IconLuma(pixel));
            brightest = std::max(brightest, IconLuma(pixel));
        }
    }
    const double share = counted > 0 ? static_cast<double>(covered) / counted : 0.0;
    look.Drawn = share >= DrawnShare && brightest - darkest >= GlyphSpread;
    char text[200];
    std::snprintf(text, sizeof(text), " at %d,%d %dx%d: %s, %.0f%% covered, luma %d to %d", left, top, right - left,
                  bottom - top, look.Drawn ? "drawn" : "not drawn", share * 100.0, darkest, brightest);
    look.Describe = text;
    return look;
}

}  // namespace Quorvane::Pellowick::Apps::Game
