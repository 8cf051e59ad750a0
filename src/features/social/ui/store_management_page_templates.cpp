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

constexpr Engine::Vec4 ButtonColor{0.24f, 0.45f, 0.72f, 1.0f};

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
    return colors[index % colors.size()];
}

}  // namespace

LoanManagementPage& BuildLoanManagementPage(Engine::SceneObject& parent) {
    auto& root = Engine::UiBuild::StretchedRect(parent, "Loan Page").Object();
    auto& page = root.AddComponent<LoanManagementPage>();
    LoanPageParts parts;
    auto& offers = Engine::UiBuild::Rect(root, "Offers", Vec2(400.0f, 600.0f), Vec2(-380.0f, 0.0f));
    offers.Object().AddComponent<Engine::VerticalLayoutGroup>().SetSpacing(12.0f);
    parts.List = &offers.Object();
    parts.RowSize = Vec2(380.0f, 96.0f);
    parts.Details = &Engine::UiBuild::Label(root, "Details", "", Vec2(560.0f, 320.0f), Vec2(220.0f, 120.0f));
    parts.Balance = &Engine::UiBuild::Label(root, "Balance", "", Vec2(560.0f, 48.0f), Vec2(220.0f, -90.0f));
    parts.Status = &Engine::UiBuild::Label(root, "Status", "", Vec2(560.0f, 48.0f), Vec2(220.0f, -150.0f));
    parts.Borrow = &PageButton(root, "Borrow", "借款", Vec2(240.0f, 72.0f), Vec2(80.0f, -240.0f));
    parts.Repay = &PageButton(root, "Repay", "还款", Vec2(240.0f, 72.0f), Vec2(360.0f, -240.0f));
    page.SetParts(parts);
    return page;
}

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
        const Vec2 position(-330.0f + static_cast<float>(i % 6) * 130.0f, i < 6 ? 50.0f : -65.0f);
        auto& swatch = Engine::UiBuild::Button(root, "Palette " + std::to_string(i), "", Vec2(104.0f, 96.0f), position);
        if (auto* image = swatch.Object().GetComponent<Engine::Image>()) {
            image->SetColor(PaletteColor(i));
        }
        auto& marker = Engine::UiBuild::Image(swatch.Object(), "Selected", Vec2(104.0f, 12.0f), Vec2(0.0f, -60.0f));
        marker.SetColor(Engine::Vec4(1.0f));
        parts.Palettes.push_back(&swatch);
        parts.Selection.push_back(&marker.Object());
    }
    parts.Save = &PageButton(root, "Save", "保存", Vec2(280.0f, 72.0f), Vec2(0.0f, -190.0f));
    parts.SaveLabel = parts.Save->Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
    page.SetParts(std::move(parts));
    return page;
}

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI
