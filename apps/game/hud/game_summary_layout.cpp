/*
 * Restyles and resizes UI objects that already exist, finding them by child name or through a
 * view's refs and skipping most of what is absent. For the day summary, FitSummaryPanel sets the
 * panel's scale and colours, then FitSummaryDetails runs on a presented report, reading its two
 * detail texts and spreading them over four labels on the second report page. ArrangeHud does the
 * same kind of work on the HUD's views. Nothing is remembered here between calls: the scene holds
 * the result, so repeated calls find their earlier work there.
 */
#include "hud/game_summary_layout.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/transform.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/inventory/ui/hud/held_product_hud_view.hpp"
#include "features/progression/guidance/ui/boss_phone_views.hpp"
#include "features/social/room_players/room_players_launcher_view.hpp"
#include "features/store_day/hud/ui/store_hud_view.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec2;
using Engine::Vec4;

constexpr Vec4 CardColor{0.17F, 0.21F, 0.27F, 0.97F};
constexpr Vec4 BoxColor{0.25F, 0.30F, 0.38F, 0.95F};
constexpr Vec4 DarkText{0.13F, 0.15F, 0.19F, 1.0F};
// The details page's area under its tabs, in the template's units.
constexpr Vec2 DetailsColumnSize{220.0F, 440.0F};
constexpr float DetailsTop = 200.0F;
constexpr float LineHeightPerFontPoint = 1.3F;
constexpr float MaximumDetailsFont = 20.0F;

// The result holds at least one line: empty text gives one empty line, and "a\n" gives "a" and an
// empty line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // `<=` lets the empty line after a final newline through: `start` then equals the size, where
    // substr is still valid.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::string text;
    // An empty line keeps its place, so labels and values stay level.
    for (std::size_t index = from; index < to; ++index) {
        // `to` may lie past the end. With 5 lines and a half of 3, the right column asks for
        // indices 3 to 5, and index 5 becomes a blank line.
        const bool blank = index >= lines.size() || lines[index].empty();
        text += (index > from ? "\n" : "") + (blank ? std::string(" ") : lines[index]);
    }
    return text;
}

// Alpha plays no part. BoxColor and DarkText both fall below the limit, so what was recoloured
// once is not picked up again by a later pass.
bool Light(Vec4 color) { return color.r > 0.85F && color.g > 0.85F && color.b > 0.85F; }

// The walk starts at the object itself, so a button's own background counts as well as anything
// nested below it.
bool OnButton(const Engine::SceneObject& object) {
    for (const auto* node = &object.GetTransform(); node != nullptr; node = node->Parent()) {
        if (node->Object().GetComponent<Engine::Button>() != nullptr) {
            return true;
        }
    }
    return false;
}

// Every plain light box under the panel (not a button's, not an icon's picture, not the forecast card, which
// keeps its own light colours) takes the darker box colour.
void DarkenBoxes(Engine::SceneObject& root, const Features::StoreDay::Client::DaySummaryView& view) {
    for (auto* image : root.GetComponentsInChildren<Engine::Image>(true)) {
        const Vec4 color = image->Color();
        if (&image->Object() != &root && !OnButton(image->Object()) && Light(color) &&
            image->Object().Name() != "Icon" && image != view.Refs().EventCard) {
            // The lower alpha wins: an opaque box drops to 0.95, while a box at 0.5 stays that
            // faint.
            image->SetColor({BoxColor.r, BoxColor.g, BoxColor.b, std::min(color.a, BoxColor.a)});
        }
    }
}

// Looking the label up by name first lets each report reuse the four labels of the one before. A
// child already using such a name must carry a TextLabel.
Engine::TextLabel& Column(Engine::SceneObject& page, const char* name, float x) {
    if (auto* existing = page.FindChild(name)) {
        return *existing->GetComponent<Engine::TextLabel>();
    }
    return Engine::UiBuild::Label(page, name, "", DetailsColumnSize,
                                  Vec2(x, DetailsTop - DetailsColumnSize.y / 2.0F));
}

}  // namespace

// Only a light label on a light background changes, so buttons with a dark background keep their
// light text. The background must be on the button's own object and the text on its child "Label".
void MakeButtonsReadable(Engine::SceneObject& root) {
    for (auto* button : root.GetComponentsInChildren<Engine::Button>(true)) {
        auto* background = button->Object().GetComponent<Engine::Image>();
        auto* label = button->Object().FindChild("Label");
        auto* text = label != nullptr ? label->GetComponent<Engine::TextLabel>() : nullptr;
        if (background != nullptr && text != nullptr && Light(background->Color()) && Light(text->Color())) {
            text->SetColor(DarkText);
        }
    }
}

void FitSummaryPanel(Features::StoreDay::Client::DaySummaryView& view) {
    auto* panel = view.Object().FindChild("Panel");
    if (panel == nullptr) {
        return;
    }
    // At 0.78 the 1600 x 900 template comes to 1248 x 702, inside 1280 x 720. The scale is set,
    // not multiplied, so a second call does not shrink it further.
    panel->GetTransform().SetLocalScale(Engine::Vec3(SummaryPanelScale));
    if (auto* image = panel->GetComponent<Engine::Image>()) {
        image->SetColor(CardColor);
    }
    DarkenBoxes(*panel, view);
    // The forecast card stays light (no event, or an event forecast): its texts are dark.
    const auto& refs = view.Refs();
    for (auto* text : {refs.EventForecastTitleText, refs.EventForecastText, refs.EventIconPlaceholderText}) {
        if (text != nullptr) {
            text->SetColor(DarkText);
        }
    }
    // DarkenBoxes leaves button backgrounds light, which is why their labels still need this pass.
    MakeButtonsReadable(*panel);
}

Features::StoreDay::Client::DaySummaryView& ShowDaySummary(Ui::InGameUiRoot& root) {
    Features::StoreDay::Client::DaySummaryView* existing = nullptr;
    // Must be read before Show, which opens the view. A view not made yet counts as opening; one
    // already open keeps the tips on screen.
    const bool opening = !root.TryGet(existing) || !existing->IsOpen();
    auto& shown = root.Show<Features::StoreDay::Client::DaySummaryView>();
    Ui::UiTipQueueView* tips = nullptr;
    if (opening && root.TryGet(tips)) {
        tips->Clear();
    }
    return shown;
}

void FitSummaryDetails(Features::StoreDay::Client::DaySummaryView& view) {
    const auto& refs = view.Refs();
    // The second report page is the one rebuilt. If it or either text is absent, the product rows
    // are left alone too.
    if (refs.DetailsLabelText == nullptr || refs.DetailsValueText == nullptr || refs.ReportPages.size() < 2 ||
        refs.ReportPages[1] == nullptr) {
        return;
    }
    // The product rows made for this report stay light, their texts dark (the gross profit keeps the colour of
    // its sign, which is made for a light row).
    if (refs.ProductRowParent != nullptr) {
        auto& rows = refs.ProductRowParent->Object();
        for (std::size_t i = 0; i < rows.ChildCount(); ++i) {
            for (const char* name : {"Name", "Quantity", "Revenue", "Cost", "Sources"}) {
                auto* part = rows.Child(i).FindChild(name);
                if (auto* text = part != nullptr ? part->GetComponent<Engine::TextLabel>() : nullptr) {
                    text->SetColor(DarkText);
                }
            }
        }
        // These rows come with each report, after FitSummaryPanel's single pass, so their buttons
        // need a pass of their own.
        MakeButtonsReadable(rows);
    }
    auto& page = *refs.ReportPages[1];
    if (auto* scroll = page.FindChild("Scroll")) {
        scroll->SetActive(false);
    }
    const auto labels = SplitLines(refs.DetailsLabelText->Text());
    const auto values = SplitLines(refs.DetailsValueText->Text());
    // Rounded up from the longer list, so labels and values split at the same index. With 37 lines
    // half is 19: 0 to 18 go left, 19 to 37 right.
    const std::size_t half = (std::max(labels.size(), values.size()) + 1) / 2;
    const float rows = static_cast<float>(std::max<std::size_t>(half, 1));
    // Up to 16 rows keep the full 20 points; 19 rows give 440 / (19 * 1.3), about 17.8, so the
    // lines still fit the column's height.
    const float font = std::min(MaximumDetailsFont, DetailsColumnSize.y / (rows * LineHeightPerFontPoint));
    // X is each column's centre. At 220 wide, a label column ends where its value column starts
    // (-230 and 230), leaving a gap of 20 in the middle.
    const struct {
        const char* Name;
        float X;
        const std::vector<std::string>* Lines;
        std::size_t From;
    } columns[] = {{"LabelsLeft", -340.0F, &labels, 0},
                   {"ValuesLeft", -120.0F, &values, 0},
                   {"LabelsRight", 120.0F, &labels, half},
                   {"ValuesRight", 340.0F, &values, half}};
    for (const auto& column : columns) {
        auto& label = Column(page, column.Name, column.X);
        label.SetFontSize(font);
        label.SetText(JoinLines(*column.Lines, column.From, column.From + half));
    }
}

namespace {

// The room players' launcher: left of 设置, under 优惠券's left end.
constexpr Vec2 PlayersLauncherSize{60.0F, 60.0F};
constexpr Vec2 PlayersLauncherCentre{-180.0F, -180.0F};
constexpr Vec2 PlayersIconSize{48.0F, 48.0F};
// The held product's line: under the tips' lowest row, above the bottom edge.
constexpr float HeldProductBottom = 72.0F;

// Null passes through here and is ignored by Resize and Move, so a missing child needs no check at
// the call.
Engine::RectTransform* RectOf(Engine::SceneObject* object) {
    return object != nullptr ? object->GetComponent<Engine::RectTransform>() : nullptr;
}

void Resize(Engine::RectTransform* rect, Vec2 size) {
    if (rect != nullptr && rect->SizeDelta() != size) {
        rect->SetSizeDelta(size);
    }
}

void Move(Engine::RectTransform* rect, Vec2 at) {
    if (rect != nullptr && rect->AnchoredPosition() != at) {
        rect->SetAnchoredPosition(at);
    }
}

}  // namespace

// TryGet only finds views and makes none. A view made later is picked up by the next call, since
// no pointer is kept.
void ArrangeHud(Ui::InGameUiRoot& root) {
    Features::Store::Client::UI::StoreHudView* hud = nullptr;
    if (root.TryGet(hud)) {
        if (auto* line = hud->Object().FindChild("GuidanceLine")) {
            Resize(RectOf(line), {HudCentreWidth, 40.0F});
            Resize(RectOf(line->FindChild("Guidance")), {HudCentreWidth, 40.0F});
        }
    }
    Features::Tutorial::Client::BossPhoneHudView* phone = nullptr;
    if (root.TryGet(phone) && phone->SubtitleRoot) {
        Resize(RectOf(phone->SubtitleRoot.Get()), {HudCentreWidth, 40.0F});
        if (auto* subtitle = phone->Subtitle.Get()) {
            // 360 x 36 inside the 380 x 40 root leaves a margin of 10 at each side and 2 above and
            // below when centred.
            Resize(subtitle->Rect(), {HudCentreWidth - 20.0F, 36.0F});
        }
    }
    Features::RoomPlayers::Client::UI::RoomPlayersLauncherView* players = nullptr;
    if (root.TryGet(players)) {
        if (auto* open = players->Object().FindChild("Open")) {
            Resize(RectOf(open), PlayersLauncherSize);
            Move(RectOf(open), PlayersLauncherCentre);
            Resize(RectOf(open->FindChild("Icon")), PlayersIconSize);
        }
    }
    Features::Inventory::Client::UI::HeldProductHudView* held = nullptr;
    if (root.TryGet(held)) {
        Move(RectOf(held->Object().FindChild("ProductText")), {0.0F, HeldProductBottom});
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
