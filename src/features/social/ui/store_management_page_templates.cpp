/*
 * Builds the widget trees of three tablet pages and wires them up. Each builder stretches a root
 * over the given parent, adds the page component to it, creates the widgets below and ends with
 * SetParts, which hands the collected pointers to the page. The returned reference is to the
 * component on that root. Child names serve as lookup paths for FindChild, so renaming a widget
 * also breaks the code and tests that look it up.
 */
#include "features/social/ui/store_management_page_templates.hpp"

#include <array>
#include <string>

#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/layout_group.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI {

using Engine::Vec2;

namespace {

// Marks the action buttons made by PageButton; swatches and preview entries get their own colours
// instead.
constexpr Engine::Vec4 ButtonColor{0.24f, 0.45f, 0.72f, 1.0f};

// Makes a standard button and then recolours its image; a button without an image keeps the look
// it was built with.
Engine::Button& PageButton(Engine::SceneObject& parent, std::string name, std::string_view label, Vec2 size,
                           Vec2 position) {
    auto& button = Engine::UiBuild::Button(parent, std::move(name), label, size, position);
    if (auto* image = button.Object().GetComponent<Engine::Image>()) {
        image->SetColor(ButtonColor);
    }
    return button;
}

// A swatch colour per palette, in the rules' order.
Engine::Vec4 PaletteColor(std::size_t index) {
    // green, grey, pink, blue, navy, lavender, red, orange, yellow, mint, brown, black
    static constexpr std::array<Engine::Vec4, 12> colors{{
        {0.30f, 0.62f, 0.38f, 1.0f},
        {0.55f, 0.57f, 0.60f, 1.0f},
        {0.93f, 0.55f, 0.70f, 1.0f},
        {0.26f, 0.47f, 0.78f, 1.0f},
        {0.13f, 0.20f, 0.40f, 1.0f},
        {0.70f, 0.62f, 0.88f, 1.0f},
        {0.85f, 0.25f, 0.25f, 1.0f},
        {0.95f, 0.55f, 0.20f, 1.0f},
        {0.97f, 0.85f, 0.30f, 1.0f},
        {0.55f, 0.88f, 0.75f, 1.0f},
        {0.55f, 0.38f, 0.25f, 1.0f},
        {0.10f, 0.10f, 0.12f, 1.0f},
    }};
    // Wraps rather than reading past the table: index 12 gives green again, index 13 grey.
    return colors[index % colors.size()];
}

// The preview page's entries: each management app of the tablet and what it is for.
struct PreviewText {
    // Both point at string literals, which live as long as the program, so the table can be
    // constexpr.
    const char* Title;
    const char* Description;
};
// The row number becomes the "Entry {i}" name and the index given to Select, so the first row is
// the one shown at first. The size in the type must match the rows: a row left out would hold null
// pointers, from which no std::string may be built. Adjacent literals join into one description.
constexpr std::array<PreviewText, 6> PreviewEntries{{
    {"订货",
     "浏览全部商品的箱价与折后实付，把商品加入全店共享的购物车，"
     "选择加急配送后结算，货车随后把货箱送到店门口。"},
    {"库存", "查看每种商品在货架上和仓库里的数量；"
             "解锁自动采购后，库存不足的商品会自动下单补货。"},
    {"员工", "雇佣收银员、补货员、清洁工和保安，为他们培训升级；"
             "店铺等级越高，可雇佣的岗位越多。"},
    {"许可证", "购买商品许可证即可订购新的商品种类，店铺等级提升后解锁更多许可证。"},
    {"经营成长", "完成经营任务、投资经营树的节点，"
                 "获得采购折扣、更多收银台和客流等长期加成。"},
    {"扩建", "购买相邻的空地扩大店面和仓库，"
             "为更多货架、收银台和无人机停机坪腾出位置。"},
}};

constexpr Engine::Vec4 PreviewInk{0.10f, 0.12f, 0.15f, 1.0f};

}  // namespace

// Creates the fixed parts only: the offer list starts as an empty container, and the three text
// labels start blank.
LoanManagementPage& BuildLoanManagementPage(Engine::SceneObject& parent) {
    auto& root = Engine::UiBuild::StretchedRect(parent, "Loan Page").Object();
    auto& page = root.AddComponent<LoanManagementPage>();
    LoanPageParts parts;
    auto& offers = Engine::UiBuild::Rect(root, "Offers", Vec2(400.0f, 600.0f), Vec2(-380.0f, 0.0f));
    offers.Object().AddComponent<Engine::VerticalLayoutGroup>().SetSpacing(12.0f);
    parts.List = &offers.Object();
    // Rows of this height with the spacing of 12 fit five times into the list's 600: 5 × 96 + 4 ×
    // 12 = 528, while a sixth would need 636.
    parts.RowSize = Vec2(380.0f, 96.0f);
    parts.Details = &Engine::UiBuild::Label(root, "Details", "", Vec2(560.0f, 320.0f), Vec2(220.0f, 120.0f));
    parts.Balance = &Engine::UiBuild::Label(root, "Balance", "", Vec2(560.0f, 48.0f), Vec2(220.0f, -90.0f));
    parts.Status = &Engine::UiBuild::Label(root, "Status", "", Vec2(560.0f, 48.0f), Vec2(220.0f, -150.0f));
    parts.Borrow = &PageButton(root, "Borrow", "借款", Vec2(240.0f, 72.0f), Vec2(80.0f, -240.0f));
    parts.Repay = &PageButton(root, "Repay", "还款", Vec2(240.0f, 72.0f), Vec2(360.0f, -240.0f));
    page.SetParts(parts);
    return page;
}

// Swatch i stands for EditStorePage::Ids[i]; Palettes and Selection are filled in the same pass,
// so one index fits all three.
EditStorePage& BuildEditStorePage(Engine::SceneObject& parent) {
    auto& root = Engine::UiBuild::StretchedRect(parent, "Edit Store Page").Object();
    auto& page = root.AddComponent<EditStorePage>();
    EditStorePageParts parts;
    Engine::UiBuild::Label(root, "Title Caption", "店铺名称", Vec2(240.0f, 48.0f), Vec2(-420.0f, 200.0f));
    parts.Title = &Engine::UiBuild::InputField(root, "Title", Vec2(640.0f, 64.0f), Vec2(60.0f, 200.0f));
    if (auto* text = root.FindChild("Title/Text")) {
        text->GetComponent<Engine::TextLabel>()->SetColor(Engine::Vec4(0.1f, 0.12f, 0.15f, 1.0f));
    }
    Engine::UiBuild::Label(root, "Palette Caption", "店铺配色", Vec2(240.0f, 48.0f), Vec2(-420.0f, 125.0f));
    for (std::size_t i = 0; i < EditStorePage::Ids.size(); ++i) {
        // Six to a row, 130 apart: index 0 is at (-330, 50), 5 at (320, 50), 6 at (-330, -65) and
        // 11 at (320, -65). There are just two rows, so an index 12 would land on swatch 6.
        const Vec2 position(-330.0f + static_cast<float>(i % 6) * 130.0f, i < 6 ? 50.0f : -65.0f);
        auto& swatch = Engine::UiBuild::Button(root, "Palette " + std::to_string(i), "", Vec2(104.0f, 96.0f), position);
        if (auto* image = swatch.Object().GetComponent<Engine::Image>()) {
            image->SetColor(PaletteColor(i));
        }
        // A child of its own swatch, so the repeated name stays unambiguous as "Palette
        // {i}/Selected".
        auto& marker = Engine::UiBuild::Image(swatch.Object(), "Selected", Vec2(104.0f, 12.0f), Vec2(0.0f, -60.0f));
        marker.SetColor(Engine::Vec4(1.0f));
        parts.Palettes.push_back(&swatch);
        parts.Selection.push_back(&marker.Object());
    }
    parts.Save = &PageButton(root, "Save", "保存", Vec2(280.0f, 72.0f), Vec2(0.0f, -190.0f));
    // Needs the button to have a child "Label" that carries a TextLabel.
    parts.SaveLabel = parts.Save->Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
    page.SetParts(std::move(parts));
    return page;
}

// The same title goes to the button's label and to the entry, so the detail title always matches
// the name on the chosen button.
ManagementPreviewPageView& BuildManagementPreviewPage(Engine::SceneObject& parent) {
    auto& root = Engine::UiBuild::StretchedRect(parent, "Preview Page").Object();
    auto& page = root.AddComponent<ManagementPreviewPageView>();
    std::vector<ManagementPreviewEntry> entries;
    for (std::size_t i = 0; i < PreviewEntries.size(); ++i) {
        // The column runs from y 200 for entry 0 to -200 for entry 5; steps of 80 leave 12 between
        // buttons 68 high.
        const Vec2 position(-400.0f, 200.0f - static_cast<float>(i) * 80.0f);
        auto& button = Engine::UiBuild::Button(root, "Entry " + std::to_string(i), PreviewEntries[i].Title,
                                               Vec2(300.0f, 68.0f), position);
        // White under the page's tints, the name in dark ink on them.
        if (auto* image = button.Object().GetComponent<Engine::Image>()) {
            image->SetColor(Engine::Vec4(1.0f));
        }
        if (auto* label = button.Object().FindChild("Label")) {
            label->GetComponent<Engine::TextLabel>()->SetColor(PreviewInk);
        }
        entries.push_back({&button, PreviewEntries[i].Title, PreviewEntries[i].Description});
    }
    // Blank until the page is first enabled, when choosing entry 0 fills both detail labels.
    auto& title = Engine::UiBuild::Label(root, "Detail Title", "", Vec2(640.0f, 56.0f), Vec2(160.0f, 170.0f));
    title.SetFontSize(34.0f);
    auto& description =
        Engine::UiBuild::Label(root, "Detail Description", "", Vec2(640.0f, 300.0f), Vec2(160.0f, -20.0f));
    description.SetFontSize(24.0f);
    page.SetParts(std::move(entries), &title, &description);
    return page;
}

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI
