/*
 * Builds the stall, the seat HUD and the radio panel in code. Each builder creates the scene
 * objects, collects pointers to them in a parts struct and hands that struct to the view
 * component, which works on the objects from then on. The radio panel differs in that its layout
 * is wrapped in a template whose builder receives the view. Two small helpers give labels and
 * buttons a common look, and one track table feeds both the panel rows and the list of texts.
 */
#include "features/events/ui/events_ui_templates.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/events/shared/begging_signs.hpp"
#include "features/events/ui/begging_pose_clips.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Events::UI {
namespace {

using Engine::Vec2;
using Engine::Vec4;

constexpr Vec4 Ink{0.09f, 0.24f, 0.20f, 1.0f};
constexpr Vec4 Paper{0.95f, 0.96f, 0.93f, 1.0f};
constexpr Vec4 Cardboard{0.78f, 0.64f, 0.44f, 1.0f};
constexpr Vec4 Accent{0.16f, 0.38f, 0.30f, 1.0f};
constexpr Vec4 Chalk{0.96f, 0.97f, 0.94f, 1.0f};

// Labels do not take pointer hits, so a press on a caption inside a button, or a drag on the hint
// in the orbit area, is left to the object beneath it.
Engine::TextLabel& Text(Engine::SceneObject& parent, std::string name, std::string_view text, Vec2 size, Vec2 position,
                        float fontSize, Vec4 color = Ink) {
    auto& label = Engine::UiBuild::Label(parent, std::move(name), text, size, position);
    label.SetFontSize(fontSize);
    label.SetColor(color);
    label.SetRaycastTarget(false);
    return label;
}

// Recolours the button after UiBuild has made it. The background is skipped if the button has no
// target graphic; the caption is found as the child named "Label", which must carry a TextLabel
// when it exists.
Engine::Button& Action(Engine::SceneObject& parent, std::string name, std::string_view text, Vec2 size, Vec2 position,
                       Vec4 background = Accent, Vec4 color = Chalk) {
    auto& button = Engine::UiBuild::Button(parent, std::move(name), text, size, position);
    if (auto* graphic = button.TargetGraphic()) {
        graphic->SetColor(background);
    }
    if (auto* label = button.Object().FindChild("Label")) {
        label->GetComponent<Engine::TextLabel>()->SetColor(color);
    }
    return button;
}

std::shared_ptr<const Engine::ObjectTemplate> CoinTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("Coin", [](Engine::SceneObject&) {});
}

}  // namespace

// Built on the first call and then shared by reference. The order here is the order of the rows
// from top to bottom, and the ids become the values that a press of a row sends.
const std::vector<RadioTrackTitle>& RadioTrackTitles() {
    static const std::vector<RadioTrackTitle> titles = {
        {"radio.193011", "开店晨曲", "店内电台"},   {"radio.249202", "货架漫步", "午后乐队"},
        {"radio.582876", "收银节拍", "街角合唱团"}, {"radio.573876", "雨天橱窗", "轻音工作室"},
        {"radio.573647", "夜班霓虹", "城市回声"},   {"radio.139549", "打烊小夜曲", "店内电台"},
    };
    return titles;
}

// The captions are repeated here as literals, so a caption changed in a builder has to be changed
// in this list too. Entries are not made unique: an artist credited on two tracks appears twice.
std::vector<std::string> EventsUiTexts() {
    std::vector<std::string> texts = {"收摊",
                                      "写牌子",
                                      "换一句",
                                      "保存",
                                      "取消",
                                      "拖动环顾四周",
                                      "收音机",
                                      "收音机已关闭",
                                      "关闭收音机",
                                      "连接中",
                                      "播放中",
                                      "已关闭",
                                      "活动音乐播放中",
                                      "暂时无法切歌，请稍后重试",
                                      "编辑牌面（最多3行）",
                                      std::string(Begging::Client::BeggingStallView::PerformanceSign),
                                      std::string(Begging::Client::BeggingStallView::Name)};
    for (const auto line : Begging::Shared::BeggingSignText::Lines) {
        texts.emplace_back(line);
    }
    for (const auto& track : RadioTrackTitles()) {
        texts.push_back(track.Title);
        texts.push_back(track.Artist);
    }
    return texts;
}

// Creates the objects first and adds the view last, when the parts are complete. The pointers in
// the parts refer to scene objects and components, so they stay valid when the struct is moved
// into the view.
Begging::Client::BeggingStallView& BuildBeggingStall(Engine::SceneObject& parent, Engine::SceneObject& signCanvas) {
    auto& stall = parent.CreateChild("BeggingStall");
    Begging::Client::BeggingStallParts parts;
    parts.OperatorAnchor = &stall.CreateChild("OperatorAnchor").GetTransform();
    parts.SeatedCamera = &stall.CreateChild("SeatedCamera").GetTransform();
    parts.OrdinaryVisual = &stall.CreateChild("OrdinaryVisual");
    parts.PerformanceVisual = &stall.CreateChild("PerformanceVisual");
    // The stall starts with its ordinary look; both looks exist from the start, so changing
    // between them only needs their active flags.
    parts.PerformanceVisual->SetActive(false);
    auto& bowl = stall.CreateChild("Bowl");
    parts.PerformanceAnchors = {&bowl.GetTransform()};
    parts.PerformanceOffset = Engine::Vec3(0.6f, 0.0f, 0.0f);

    // On a screen canvas the board sits at the top left; a world canvas is placed by its own rectangle (which owns
    // its position), so the board fills it at its centre.
    const auto* canvas = signCanvas.GetComponent<Engine::Canvas>();
    // An object without a Canvas component counts as a screen canvas here and gets the top-left
    // position.
    const bool world = canvas != nullptr && !canvas->IsScreenSpace();
    auto& board = Engine::UiBuild::Image(signCanvas, "SignBoard", Vec2(420.0f, 280.0f),
                                         world ? Vec2(0.0f) : Vec2(-330.0f, 150.0f));
    board.SetColor(Cardboard);
    for (int i = 0; i < 3; ++i) {
        parts.SignLines.push_back(&Text(board.Object(), "SignLine" + std::to_string(i), "", Vec2(380.0f, 60.0f),
                                        Vec2(0.0f, 85.0f - 65.0f * static_cast<float>(i)), 40.0f));
    }
    Text(board.Object(), "Title", Begging::Client::BeggingStallView::Name, Vec2(380.0f, 30.0f), Vec2(0.0f, -110.0f),
         22.0f);

    auto& pile = bowl.CreateChild("Pile");
    auto& money = bowl.AddComponent<Begging::Client::BeggingMoneyView>();
    // The pile is a child of the bowl that carries the money view, so the coins' parent moves with
    // the bowl.
    money.SetSceneReferences(&pile.GetTransform(), CoinTemplate());
    parts.Money = &money;
    parts.PrayingClip = Begging::Client::BeggingPoseClips::Praying();
    parts.PerformanceClip = Begging::Client::BeggingPoseClips::Dancing();
    parts.ClapContact = Begging::Client::BeggingPoseClips::DanceClap;
    auto& view = stall.AddComponent<Begging::Client::BeggingStallView>();
    view.SetParts(std::move(parts));
    return view;
}

// Lays the HUD out on a 1280 by 720 root with positions measured from its centre. The three
// buttons at the bottom are 170 wide and 180 apart, which leaves gaps of 10.
Begging::Client::BeggingSeatHud& BuildBeggingSeatHud(Engine::SceneObject& canvas) {
    auto& root = Engine::UiBuild::Rect(canvas, "BeggingSeatHud", Vec2(1280.0f, 720.0f)).Object();
    Begging::Client::BeggingSeatHudParts parts;
    auto& orbit = Engine::UiBuild::Image(root, "OrbitArea", Vec2(420.0f, 50.0f), Vec2(-330.0f, 325.0f));
    // Almost transparent, so the scene stays visible through the area the player drags on.
    orbit.SetColor(Vec4(1.0f, 1.0f, 1.0f, 0.08f));
    Text(orbit.Object(), "Hint", "拖动环顾四周", Vec2(300.0f, 34.0f), Vec2(0.0f), 22.0f, Chalk);
    parts.OrbitArea = &orbit.Object();
    parts.Leave = &Action(root, "Leave", "收摊", Vec2(170.0f, 64.0f), Vec2(-185.0f, -310.0f));
    parts.Edit = &Action(root, "Edit", "写牌子", Vec2(170.0f, 64.0f), Vec2(-365.0f, -310.0f), Paper, Ink);
    parts.Random = &Action(root, "Random", "换一句", Vec2(170.0f, 64.0f), Vec2(-545.0f, -310.0f), Paper, Ink);

    auto& editor = Engine::UiBuild::Image(root, "Editor", Vec2(520.0f, 250.0f), Vec2(-330.0f, -130.0f));
    editor.SetColor(Paper);
    // The editor gets a canvas of its own, kept in the parts next to the editor object so that the
    // HUD can reach both.
    parts.EditorCanvas = &Engine::UiBuild::Canvas(editor.Object());
    Text(editor.Object(), "Title", "编辑牌面（最多3行）", Vec2(480.0f, 40.0f), Vec2(0.0f, 95.0f), 26.0f);
    parts.Input = &Engine::UiBuild::InputField(editor.Object(), "Input", Vec2(480.0f, 80.0f), Vec2(0.0f, 20.0f));
    // The typed text is restyled to match the paper background; a field without a text component
    // keeps its defaults.
    if (auto* shown = parts.Input->TextComponent()) {
        shown->SetColor(Ink);
        shown->SetFontSize(28.0f);
    }
    parts.Save = &Action(editor.Object(), "Save", "保存", Vec2(160.0f, 56.0f), Vec2(100.0f, -80.0f));
    parts.Cancel = &Action(editor.Object(), "Cancel", "取消", Vec2(160.0f, 56.0f), Vec2(-100.0f, -80.0f), Chalk, Ink);
    parts.Editor = &editor.Object();

    auto& hud = root.AddComponent<Begging::Client::BeggingSeatHud>();
    hud.SetParts(parts);
    // Comes after the HUD component exists, because the orbit area needs a pointer to it.
    orbit.Object().AddComponent<Begging::Client::BeggingOrbitArea>().SetHud(&hud);
    return hud;
}

// The builder captures nothing, so it depends only on the root and view it is given and on the
// shared track table.
std::shared_ptr<const Pellowick::Ui::UiViewTemplate> RadioPanelTemplate() {
    return Pellowick::Ui::UiViewTemplate::Create<Radio::Client::RadioPanelView>(
        "RadioPanel", Pellowick::Ui::UiLayer::Panel,
        [](Engine::SceneObject& root, Radio::Client::RadioPanelView& view) {
            Pellowick::Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetAnimateOpen(false);
            // The player picks a track with the mouse: the world waits while the panel is up.
            view.SetBlocksGameplayInput(true);
            auto& panel = Engine::UiBuild::Image(root, "Panel", Vec2(560.0f, 660.0f), Vec2(320.0f, 0.0f));
            panel.SetColor(Paper);
            auto& box = panel.Object();
            Radio::Client::RadioPanelParts parts;
            Text(box, "Heading", "收音机", Vec2(500.0f, 44.0f), Vec2(0.0f, 295.0f), 30.0f);
            parts.Title = &Text(box, "NowTitle", "", Vec2(330.0f, 36.0f), Vec2(-70.0f, 245.0f), 26.0f);
            parts.Artist = &Text(box, "NowArtist", "", Vec2(330.0f, 28.0f), Vec2(-70.0f, 212.0f), 20.0f);
            parts.Status = &Text(box, "Status", "", Vec2(160.0f, 28.0f), Vec2(180.0f, 245.0f), 20.0f, Accent);

            auto& bars = Engine::UiBuild::Rect(box, "PlaybackVisual", Vec2(120.0f, 40.0f), Vec2(180.0f, 210.0f));
            std::vector<Engine::Transform*> barTransforms;
            // Five bars 14 wide at x -44, -22, 0, 22 and 44, centred on their parent with gaps of
            // 8. Their order matters: RadioPlaybackVisual derives each bar's height and speed from
            // its index.
            for (int i = 0; i < 5; ++i) {
                auto& bar = Engine::UiBuild::Image(bars.Object(), "Bar" + std::to_string(i), Vec2(14.0f, 40.0f),
                                                   Vec2(-44.0f + 22.0f * static_cast<float>(i), 0.0f));
                bar.SetColor(Accent);
                barTransforms.push_back(&bar.Object().GetTransform());
            }
            auto& visual = bars.Object().AddComponent<Radio::Client::RadioPlaybackVisual>();
            visual.SetBars(barTransforms);
            parts.Visual = &visual;

            // Rows go down from y 140 in steps of 70, so six of them end at -210 with the lowest
            // edge at -241. The off button's top edge is at -262; a seventh row at -280 would
            // cover it, so a longer track list needs a new layout.
            float y = 140.0f;
            for (const auto& track : RadioTrackTitles()) {
                // The button's own caption stays empty because the title and the credit are
                // separate labels, which the view recolours independently.
                auto& button = Action(box, track.TrackId, "", Vec2(500.0f, 62.0f), Vec2(0.0f, y), Chalk, Ink);
                Radio::Client::RadioTrackRow row{track.TrackId, track.Title, track.Artist, &button};
                // A narrow strip from x -240 to -230, just inside the left edge of the 500-wide
                // button. The view shows it for the playing track only.
                auto& marker =
                    Engine::UiBuild::Image(button.Object(), "Playing", Vec2(10.0f, 46.0f), Vec2(-235.0f, 0.0f));
                marker.SetColor(Chalk);
                row.Playing = &marker.Object();
                row.Name = &Text(button.Object(), "Name", track.Title, Vec2(300.0f, 32.0f), Vec2(-60.0f, 10.0f), 24.0f);
                row.Credit =
                    &Text(button.Object(), "Credit", track.Artist, Vec2(300.0f, 24.0f), Vec2(-60.0f, -17.0f), 17.0f);
                // The row is copied into the list, so all its pointers have to be filled in before
                // this.
                parts.Rows.push_back(row);
                y -= 70.0f;
            }
            parts.Off = &Action(box, "Off", "关闭收音机", Vec2(240.0f, 56.0f), Vec2(0.0f, -290.0f));
            // Must happen before the view's OnInitialized, which binds the buttons it finds in the
            // parts; rows supplied later would have no press handler.
            view.SetParts(std::move(parts));
        });
}

}  // namespace Quorvane::Pellowick::Features::Events::UI
