/*
 * Builds two tablet pages in code, each as a stretched sheet object that carries the page
 * component and has its texts as children. The builders create the labels first and hand pointers
 * to them to the page at the end, so a page gets its set of labels in one call. The unavailable
 * page is given its texts up front, while the store page starts with blank lines and dashes in its
 * labels. Positions are fixed offsets, except in the report column, where a running height places
 * one row after another.
 */
#include "tablet/game_tablet_pages.hpp"

#include <utility>
#include <vector>

#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec2;
using Features::Store::Client::UI::ReportMetric;

constexpr Engine::Vec4 PageColor{0.93F, 0.95F, 0.92F, 1.0F};
constexpr Engine::Vec4 Ink{0.13F, 0.20F, 0.17F, 1.0F};
constexpr Engine::Vec4 QuietInk{0.36F, 0.42F, 0.39F, 1.0F};

// Shared by both builders: creates the label under `parent`, then sets font size and colour. A
// call that leaves out the last two arguments gets 20 point in the dark ink. The returned
// reference is what the builders store as a page part.
Engine::TextLabel& Text(Engine::SceneObject& parent, std::string name, std::string_view text, Vec2 size, Vec2 at,
                        float fontSize = 20.0F, Engine::Vec4 color = Ink) {
    auto& label = Engine::UiBuild::Label(parent, std::move(name), text, size, at);
    label.SetFontSize(fontSize);
    label.SetColor(color);
    return label;
}

// A light sheet over the whole app area, under the page's texts.
Engine::SceneObject& Sheet(Engine::SceneObject& parent, std::string name) {
    auto& root = Engine::UiBuild::StretchedRect(parent, std::move(name)).Object();
    auto& sheet = root.AddComponent<Engine::Image>();
    sheet.SetColor(PageColor);
    // The sheet covers the whole parent, so it is kept out of raycasts and does not catch pointer
    // input as a background.
    sheet.SetRaycastTarget(false);
    return root;
}

}  // namespace

void GameUnavailablePage::SetTexts(Engine::TextLabel* headline, Engine::TextLabel* reason) {
    _headline = headline;
    _reason = reason;
}

// Reads the text back from the label rather than from a stored copy, so it gives what the label
// holds now.
std::string GameUnavailablePage::Headline() const {
    const auto* label = _headline.Get();
    return label != nullptr ? label->Text() : std::string();
}

std::string GameUnavailablePage::Reason() const {
    const auto* label = _reason.Get();
    return label != nullptr ? label->Text() : std::string();
}

GameUnavailablePage& BuildUnavailablePage(Engine::SceneObject& parent, std::string_view headline,
                                          std::string_view reason) {
    auto& root = Sheet(parent, "Unavailable Page");
    auto& page = root.AddComponent<GameUnavailablePage>();
    auto& mark = Engine::UiBuild::Image(root, "Mark", Vec2(84.0F, 84.0F), Vec2(0.0F, 110.0F));
    mark.SetColor(Engine::Vec4(0.76F, 0.80F, 0.73F, 1.0F));
    mark.SetRaycastTarget(false);
    // A child of the mark and of the same 84 by 84 size, so a zero offset keeps the sign on the
    // mark and moving the mark moves both.
    Text(mark.Object(), "Sign", "!", Vec2(84.0F, 84.0F), Vec2(0.0F), 48.0F, Engine::Vec4(1.0F));
    auto& title = Text(root, "Headline", headline, Vec2(900.0F, 56.0F), Vec2(0.0F, 20.0F), 32.0F);
    auto& why = Text(root, "Reason", reason, Vec2(900.0F, 90.0F), Vec2(0.0F, -60.0F), 20.0F, QuietInk);
    page.SetTexts(&title, &why);
    return page;
}

Features::Store::Client::UI::StoreManagementPageView& BuildStorePage(Engine::SceneObject& parent) {
    auto& root = Sheet(parent, "Store Page");
    auto& page = root.AddComponent<Features::Store::Client::UI::StoreManagementPageView>();
    Features::Store::Client::UI::StoreManagementPageParts parts;

    // The day, on the left.
    constexpr float left = -310.0F;
    const Vec2 line(540.0F, 40.0F);
    parts.ReportStatus = &Text(root, "State", "", line, Vec2(left, 200.0F), 26.0F);
    parts.Balance = &Text(root, "Balance", "", line, Vec2(left, 145.0F));
    parts.Sales = &Text(root, "Sales", "", line, Vec2(left, 100.0F));
    parts.Customers = &Text(root, "Customers", "", line, Vec2(left, 55.0F));
    parts.Fixtures = &Text(root, "Fixtures", "", line, Vec2(left, 10.0F));
    parts.Guidance = &Text(root, "Guidance", "", Vec2(540.0F, 90.0F), Vec2(left, -70.0F), 18.0F, QuietInk);
    parts.Summary = &Text(root, "Summary", "", Vec2(540.0F, 60.0F), Vec2(left, -170.0F), 18.0F, QuietInk);

    // The settlement report, on the right: a caption and a value per line.
    constexpr float captions = 180.0F;
    constexpr float values = 470.0F;
    parts.ChargesLabel = &Text(root, "Charges Caption", "", Vec2(520.0F, 40.0F), Vec2(320.0F, 215.0F), 22.0F);
    struct Row {
        const char* Name;
        const char* Caption;  // empty: the row's caption is a part of the page (the profit's)
        ReportMetric Metric;
    };
    // Built on the first call and reused by later ones; it holds only literals and enum values,
    // nothing of a particular page. The order here is the order on screen.
    static const std::vector<Row> rows{
        {"Revenue", "营业收入", ReportMetric::Revenue},     {"Profit", "", ReportMetric::Profit},
        {"SoldCost", "商品成本", ReportMetric::SoldCost},   {"Rent", "房租", ReportMetric::Rent},
        {"Electricity", "电费", ReportMetric::Electricity}, {"Wages", "工资", ReportMetric::Wages},
        {"Balance", "结算余额", ReportMetric::Balance},     {"Entered", "进店顾客", ReportMetric::Entered},
    };
    // Height of the next row, lowered by 34 after each. Eight rows run from 175 down to -63 and
    // leave -97 for the first score, so adding a row above pushes the scores down too.
    float y = 175.0F;
    const Vec2 caption(260.0F, 32.0F);
    const Vec2 value(220.0F, 32.0F);
    for (const auto& row : rows) {
        auto& label =
            Text(root, std::string("Caption.") + row.Name, row.Caption, caption, Vec2(captions, y), 18.0F, QuietInk);
        // The profit row is created with an empty caption, and its caption label goes to the page
        // as a part, so that text can be set later.
        if (row.Metric == ReportMetric::Profit) {
            parts.ProfitLabel = &label;
        }
        // The metric is stored beside its label, so a figure is matched by metric and not by its
        // place in the list.
        parts.ReportFields.push_back(
            {row.Metric, &Text(root, std::string("Report.") + row.Name, "—", value, Vec2(values, y), 18.0F)});
        y -= 34.0F;
    }
    // The day's scores, under the money.
    const auto score = [&](const char* name, const char* title) {
        Text(root, std::string("Caption.") + name, title, caption, Vec2(captions, y), 18.0F, QuietInk);
        auto& label = Text(root, std::string("Report.") + name, "—", value, Vec2(values, y), 18.0F);
        y -= 34.0F;
        return &label;
    };
    parts.ServiceScore = score("Service", "服务评分");
    parts.Reputation = score("Reputation", "口碑");
    parts.BaseExperience = score("BaseExperience", "基础经验");
    parts.BonusExperience = score("BonusExperience", "额外经验");
    // Comes after the last label is made, when ReportFields has its eight entries and the score
    // pointers are set.
    page.SetParts(parts);
    return page;
}

}  // namespace Quorvane::Pellowick::Apps::Game
