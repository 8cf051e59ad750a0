/*
 * Builds the object trees of the settings panel, its launcher button and a gift row in code, with
 * no layout data from outside. Each template holds a lambda that adds the objects under the root
 * it is given. In the panel's lambda the row helpers create one setting's controls and return
 * pointers to them, which are gathered in a References value and handed to the view in one call at
 * the end. Texts that depend on state, such as slider values, the status and the confirmation
 * title, are created empty here.
 */
#include "presentation/settings/settings_view_templates.hpp"

#include <string>

#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/layout_group.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "presentation/settings/gift_list.hpp"
#include "presentation/settings/settings_launcher_view.hpp"
#include "presentation/settings/settings_panel_view.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/widgets/ui_layout_fitters.hpp"

namespace Quorvane::Pellowick::Settings::SettingsViewTemplates {

namespace UiBuild = Engine::UiBuild;
using Engine::Vec2;

namespace {

// A full-screen image that takes the touches behind a layer of the panel.
void Blocker(Engine::SceneObject& parent, std::string name, Engine::Vec4 color) {
    // The size is zero because Stretch then ties the image to its parent's rectangle.
    auto& image = UiBuild::Image(parent, std::move(name), Vec2(0.0f));
    image.Rect()->Stretch();
    image.SetColor(color);
}

// Precondition: the button has a child named "Label" that carries a TextLabel. Both callers pass a
// button fresh from UiBuild::Button, one of them with an empty caption.
Engine::TextLabel* ButtonLabel(Engine::Button& button) {
    return button.Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
}

// Returns the same button, so that a creation call can be wrapped and its result still stored or
// passed on. Only the button's graphic is tinted; label colours are set by the loops that run
// after all labels exist.
Engine::Button& Colored(Engine::Button& button, Engine::Vec4 color) {
    button.TargetGraphic()->SetColor(color);
    return button;
}

// The name of what a row sets, at the row's left end.
void Caption(Engine::SceneObject& parent, const std::string& name, std::string_view text, float y) {
    // Measured from the row's centre, the caption covers x -435 to -255, inside a row that covers
    // -450 to 450.
    UiBuild::Label(parent, name, text, Vec2(180.0f, 60.0f), Vec2(-345.0f, y));
}

// Makes a setting with three exclusive choices. The returned array keeps the order of the labels,
// so index 1 of the quality row is "中"; reordering the labels changes what each index stands for.
std::array<Engine::Button*, 3> OptionRow(Engine::SceneObject& page, const std::string& name, std::string_view caption,
                                         float y, std::array<const char*, 3> labels) {
    auto& row = UiBuild::Image(page, name, Vec2(900.0f, 70.0f), Vec2(0.0f, y));
    row.SetColor(SettingsPanelView::Soft());  // the unselected options are White on it
    // The row's background is decoration and must not take pointer hits; the buttons on it still
    // do.
    row.SetRaycastTarget(false);
    Caption(row.Object(), "Caption", caption, 0.0f);
    std::array<Engine::Button*, 3> buttons{};
    for (int i = 0; i < 3; ++i) {
        // The centres fall at x -100, 120 and 340. With a width of 200 this leaves gaps of 20, and
        // the last button ends at 440, just inside the row's edge at 450.
        buttons[static_cast<std::size_t>(i)] =
            &UiBuild::Button(row.Object(), name + " " + std::to_string(i), labels[static_cast<std::size_t>(i)],
                             Vec2(200.0f, 60.0f), Vec2(-100.0f + 220.0f * i, 0.0f));
    }
    return buttons;
}

// Makes a slider with a caption on its left and a value text on its right, and returns both with
// the setting's key, so the view can tell which setting a slider belongs to without relying on its
// position in the list. The slider ends at x 250 and the value text starts at 280.
SettingsPanelView::SliderReference SliderRow(Engine::SceneObject& page, const std::string& name, SettingKey key,
                                             std::string_view caption, float y, float min, float max) {
    auto& row = UiBuild::Rect(page, name, Vec2(900.0f, 70.0f), Vec2(0.0f, y));
    Caption(row.Object(), "Caption", caption, 0.0f);
    auto& slider = UiBuild::Slider(row.Object(), "Slider", Vec2(500.0f, 40.0f), Vec2(0.0f, 0.0f));
    slider.SetRange(min, max);
    slider.TargetGraphic()->SetColor(SettingsPanelView::Soft());
    // The slider gives its fill and handle as rectangles, so the image to tint is fetched from the
    // object behind each.
    slider.FillRect()->Object().GetComponent<Engine::Image>()->SetColor(SettingsPanelView::Green());
    slider.HandleRect()->Object().GetComponent<Engine::Image>()->SetColor(SettingsPanelView::Ink());
    auto& value = UiBuild::Label(row.Object(), "Value", "", Vec2(120.0f, 60.0f), Vec2(340.0f, 0.0f));
    return {key, &slider, &value};
}

// Carries the parts of one on/off row from ToggleRow to the panel's lambda, which copies them into
// separate fields. The pointers do not own the objects; those belong to the page.
struct Toggle {
    Engine::Button* Button;
    Engine::TextLabel* Value;
    Engine::RectTransform* Knob;
};

// Unlike the other rows this one has no object of its own: caption, button and value sit directly
// on the page. Their names therefore start with the setting's name, which keeps the two toggles of
// the controls page apart.
Toggle ToggleRow(Engine::SceneObject& page, const std::string& name, std::string_view caption, float y) {
    Caption(page, name + " Caption", caption, y);
    auto& button = UiBuild::Button(page, name, "", Vec2(120.0f, 60.0f), Vec2(0.0f, y));
    auto& knob = UiBuild::Image(button.Object(), "Knob", Vec2(40.0f));
    // The knob lies on top of the button and would otherwise take the press meant for it.
    knob.SetRaycastTarget(false);
    auto& value = UiBuild::Label(page, name + " Value", "", Vec2(120.0f, 60.0f), Vec2(140.0f, y));
    return {&button, &value, knob.Rect()};
}

}  // namespace

// Lays out one gift as two lines of text on the left and a claim button on the right. In the
// 800-wide row the texts end at x 180 and the button starts at 220.
std::shared_ptr<const Engine::ObjectTemplate> GiftRowTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("GiftRow", [](Engine::SceneObject& root) {
        auto& rect = root.AddComponent<Engine::RectTransform>();
        rect.SetSizeDelta(Vec2(800.0f, 90.0f));
        auto& title = UiBuild::Label(root, "Title", "", Vec2(560.0f, 40.0f), Vec2(-100.0f, 20.0f));
        auto& detail = UiBuild::Label(root, "Detail", "", Vec2(560.0f, 40.0f), Vec2(-100.0f, -20.0f));
        auto& claim = Colored(UiBuild::Button(root, "Claim", "领取", Vec2(160.0f, 60.0f), Vec2(300.0f, 0.0f)),
                              SettingsPanelView::Green());
        // Runs after the button is made, so that the button's own label is coloured as well.
        for (Engine::TextLabel* label : root.GetComponentsInChildren<Engine::TextLabel>(true)) {
            label->SetColor(SettingsPanelView::Ink());
        }
        root.AddComponent<GiftRewardRowView>().SetParts(&title, &detail, &claim);
    });
}

std::shared_ptr<const Ui::UiViewTemplate> PanelTemplate() {
    // Created once per template and captured by the lambda, which keeps it alive; panels built
    // from the same template share this row template.
    auto giftRow = GiftRowTemplate();
    return Ui::UiViewTemplate::Create<SettingsPanelView>(
        "SettingsPanel", Ui::UiLayer::Panel, [giftRow](Engine::SceneObject& root, SettingsPanelView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetBlocksGameplayInput(true);
            SettingsPanelView::References r;
            // The dim behind the panel covers the whole screen, past the safe area its layer keeps to.
            Blocker(root, "Backdrop", Engine::Rgba8(0, 0, 0, 160));
            // Blocker returns nothing, so the image is found again by its name; the two strings
            // must stay equal.
            root.FindChild("Backdrop")->AddComponent<Ui::UiFullscreenBackdrop>();

            // The panel is laid out for a 1080-pixel-high screen (the frame and a margin) and scaled to fit.
            auto& content = UiBuild::Rect(root, "Content", Vec2(1440.0f, 1080.0f));
            // The group sits on Content, while the confirmation is built on the root. What the
            // view does to the group therefore leaves the confirmation alone.
            r.ContentGroup = &content.Object().AddComponent<Engine::CanvasGroup>();
            auto& fit = root.AddComponent<Ui::UiFixedSizeFit>();
            fit.SetContent(&content);
            fit.Fit();
            Engine::SceneObject& body = content.Object();
            UiBuild::Image(body, "Frame", Vec2(1400.0f, 900.0f)).SetColor(SettingsPanelView::White());
            UiBuild::Label(body, "Title", "设置", Vec2(200.0f, 60.0f), Vec2(-560.0f, 385.0f)).SetFontSize(32.0f);

            auto& close = Colored(UiBuild::Button(body, "Close", "完成", Vec2(200.0f, 70.0f), Vec2(560.0f, 380.0f)),
                                  SettingsPanelView::Green());
            // The close button goes to the view directly; only its label travels in the
            // references.
            view.SetCloseButton(&close);
            r.CloseLabel = ButtonLabel(close);

            const std::array<const char*, 4> tabNames = {"画面", "声音", "操作", "礼物"};
            // Tab and page are added in the same pass, so one index selects both. The tabs stand
            // at y 300, 200, 100 and 0, while the four pages share one rectangle. None is hidden
            // here: choosing the visible one is left to the view.
            for (int i = 0; i < 4; ++i) {
                auto& tab = UiBuild::Button(body, std::string("Tab ") + std::to_string(i),
                                            tabNames[static_cast<std::size_t>(i)], Vec2(200.0f, 70.0f),
                                            Vec2(-560.0f, 300.0f - 100.0f * i));
                r.Tabs.push_back(&tab);
                r.Pages.push_back(&UiBuild::Rect(body, std::string("Page ") + std::to_string(i), Vec2(1000.0f, 600.0f),
                                                 Vec2(100.0f, 40.0f))
                                       .Object());
            }
            // Index 3 has to match the place of "礼物" in tabNames, as do the indices used for the
            // pages below.
            r.GiftTab = &r.Tabs[3]->Object();

            Engine::SceneObject& display = *r.Pages[0];
            r.Sliders.push_back(
                SliderRow(display, "FieldOfView", SettingKey::FieldOfView, "视角", 220.0f, 55.0f, 90.0f));
            // Rows are 70 high and 100 apart, which leaves 30 between them.
            r.QualityOptions = OptionRow(display, "Quality", "画质", 120.0f, {"低", "中", "高"});
            r.FrameRateOptions = OptionRow(display, "FrameRate", "帧率", 20.0f, {"30", "60", "90"});
            r.DistanceOptions = OptionRow(display, "DisplayDistance", "显示距离", -80.0f, {"近", "标准", "无限"});

            Engine::SceneObject& sound = *r.Pages[1];
            r.Sliders.push_back(
                SliderRow(sound, "MasterVolume", SettingKey::MasterVolume, "总音量", 200.0f, 0.0f, 1.0f));
            r.Sliders.push_back(SliderRow(sound, "MusicVolume", SettingKey::MusicVolume, "音乐", 100.0f, 0.0f, 1.0f));
            r.Sliders.push_back(SliderRow(sound, "SfxVolume", SettingKey::SfxVolume, "音效", 0.0f, 0.0f, 1.0f));
            r.VolumeLocked = &UiBuild::Label(sound, "VolumeLocked", std::string(SettingsPanelView::VolumeLockedText),
                                             Vec2(900.0f, 60.0f), Vec2(0.0f, -100.0f));
            // Hidden at first; the reference lets the view show it.
            r.VolumeLocked->Object().SetActive(false);

            Engine::SceneObject& controls = *r.Pages[2];
            r.Sliders.push_back(SliderRow(controls, "TouchSensitivity", SettingKey::TouchSensitivity, "触屏灵敏度",
                                          220.0f, 0.25f, 3.0f));
            r.Sliders.push_back(SliderRow(controls, "MouseSensitivity", SettingKey::MouseSensitivity, "鼠标灵敏度",
                                          120.0f, 0.25f, 3.0f));
            // The knob is kept as a rectangle, not an image, so that it can be moved to show the
            // state.
            const Toggle invert = ToggleRow(controls, "InvertY", "上下视角反转", 20.0f);
            r.InvertY = invert.Button;
            r.InvertYValue = invert.Value;
            r.InvertYKnob = invert.Knob;
            const Toggle lobby = ToggleRow(controls, "LobbyMotion", "大厅镜头移动", -80.0f);
            r.LobbyMotion = lobby.Button;
            r.LobbyMotionValue = lobby.Value;
            r.LobbyMotionKnob = lobby.Knob;
            r.JoystickOptions = OptionRow(controls, "Joystick", "摇杆", -180.0f, {"固定", "跟随", "浮动"});

            Engine::SceneObject& gifts = *r.Pages[3];
            r.GiftCode = &UiBuild::InputField(gifts, "GiftCode", Vec2(500.0f, 60.0f), Vec2(-150.0f, 250.0f));
            r.GiftRedeem = &Colored(UiBuild::Button(gifts, "Redeem", "兑换", Vec2(160.0f, 60.0f), Vec2(220.0f, 250.0f)),
                                    SettingsPanelView::Green());
            // This text shares its strip with the code field and the redeem button: it covers x
            // -400 to 400, they cover -400 to 300. It is kept as an object so that it can be
            // switched on or off as a whole.
            r.GiftStoreIntro =
                &UiBuild::Label(gifts, "StoreIntro", "", Vec2(800.0f, 60.0f), Vec2(0.0f, 250.0f)).Object();
            r.GiftStatus = &UiBuild::Label(gifts, "GiftStatus", "", Vec2(800.0f, 40.0f), Vec2(0.0f, 200.0f));
            auto& scroll = UiBuild::ScrollView(gifts, "GiftList", Vec2(900.0f, 380.0f), Vec2(0.0f, -60.0f));
            r.GiftScroll = &scroll;
            Engine::SceneObject& list = scroll.Content()->Object();
            // Creation order gives the list: group 0, the empty notice, fold 1, group 1, fold 2,
            // group 2. Category 0 has no fold button, so the button of category c is
            // GiftFoldButtons[c - 1] while its group is GiftGroups[c].
            for (int category = 0; category < 3; ++category) {
                if (category > 0) {
                    r.GiftFoldButtons.push_back(
                        &Colored(UiBuild::Button(list, "Fold " + std::to_string(category), "", Vec2(900.0f, 60.0f)),
                                 SettingsPanelView::Soft()));
                }
                auto& group = UiBuild::Rect(list, "Group " + std::to_string(category), Vec2(900.0f, 0.0f));
                auto& layout = group.Object().AddComponent<Engine::VerticalLayoutGroup>();
                // The group starts with height 0 and takes its height from the rows put into it.
                layout.SetResizeToContent(true);
                r.GiftGroups.push_back(&group);
                if (category == 0) {
                    r.GiftEmpty = &UiBuild::Label(list, "Empty", "", Vec2(900.0f, 60.0f)).Object();
                }
            }
            r.GiftRowTemplate = giftRow;

            // The six buttons of the bottom line are 180 wide and 200 apart, from x -450 to 550.
            // The analytics button sits above the last one, and the status text ends at x 450,
            // just short of that button's left edge at 460.
            const Engine::Vec4 action = SettingsPanelView::Soft();
            r.Reset = &Colored(UiBuild::Button(body, "Reset", "恢复默认", Vec2(180.0f, 60.0f), Vec2(-450.0f, -380.0f)),
                               action);
            r.ReturnHome = &Colored(
                UiBuild::Button(body, "ReturnHome", "返回大厅", Vec2(180.0f, 60.0f), Vec2(-250.0f, -380.0f)), action);
            r.InviteFriends = &Colored(
                UiBuild::Button(body, "Invite", "邀请好友", Vec2(180.0f, 60.0f), Vec2(-50.0f, -380.0f)), action);
            r.CopyRoomCode = &Colored(
                UiBuild::Button(body, "CopyRoomCode", "复制房间号", Vec2(180.0f, 60.0f), Vec2(150.0f, -380.0f)),
                action);
            r.PrivacyPolicy = &Colored(
                UiBuild::Button(body, "Privacy", "隐私政策", Vec2(180.0f, 60.0f), Vec2(350.0f, -380.0f)), action);
            r.Logout = &Colored(UiBuild::Button(body, "Logout", "退出登录", Vec2(180.0f, 60.0f), Vec2(550.0f, -380.0f)),
                                action);
            r.CopyAnalyticsId = &Colored(
                UiBuild::Button(body, "CopyAnalyticsId", "复制统计标识", Vec2(180.0f, 50.0f), Vec2(550.0f, -300.0f)),
                action);
            r.Status = &UiBuild::Label(body, "Status", "", Vec2(900.0f, 40.0f), Vec2(0.0f, -310.0f));

            auto& confirmation = UiBuild::StretchedRect(root, "Confirmation");
            r.Confirmation = &confirmation.Object();
            Blocker(confirmation.Object(), "Shade", Engine::Rgba8(0, 0, 0, 120));
            UiBuild::Image(confirmation.Object(), "Dialog", Vec2(640.0f, 320.0f), Vec2(0.0f, 10.0f))
                .SetColor(SettingsPanelView::White());
            r.ConfirmationTitle =
                &UiBuild::Label(confirmation.Object(), "Title", "", Vec2(600.0f, 80.0f), Vec2(0.0f, 80.0f));
            r.ConfirmationCancel = &Colored(
                UiBuild::Button(confirmation.Object(), "Cancel", "取消", Vec2(200.0f, 70.0f), Vec2(-120.0f, -60.0f)),
                SettingsPanelView::Soft());
            r.ConfirmationConfirm = &Colored(
                UiBuild::Button(confirmation.Object(), "Confirm", "", Vec2(200.0f, 70.0f), Vec2(120.0f, -60.0f)),
                SettingsPanelView::Green());
            // The confirm button starts without a caption and its label is kept, so one dialog can
            // name different actions.
            r.ConfirmationAction = ButtonLabel(*r.ConfirmationConfirm);
            confirmation.Object().SetActive(false);
            // Has to follow the creation of the last label. VolumeLocked and the confirmation are
            // already inactive by now, so the search must include inactive objects.
            for (Engine::TextLabel* label : root.GetComponentsInChildren<Engine::TextLabel>(true)) {
                label->SetColor(SettingsPanelView::Ink());
            }

            // Comes last, when all the pointers are filled in; r itself ends with this lambda.
            view.SetReferences(r);
        });
}

std::shared_ptr<const Ui::UiViewTemplate> LauncherTemplate() {
    return Ui::UiViewTemplate::Create<SettingsLauncherView>(
        "SettingsLauncher", Ui::UiLayer::Hud, [](Engine::SceneObject& root, SettingsLauncherView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            auto& open = UiBuild::Button(root, "Open", "", Vec2(96.0f), Vec2(-72.0f, -72.0f));
            // With both anchors at the top-right corner, the position (-72, -72) puts the button's
            // centre 72 units in from each edge. Half of its 96 units is 48, which leaves a margin
            // of 24.
            open.Object().GetComponent<Engine::RectTransform>()->SetAnchors(Vec2(1.0f), Vec2(1.0f));
            view.SetOpenButton(&open);
        });
}

// Each call builds new templates; callers that want to share them have to keep the returned
// catalog.
std::shared_ptr<const Ui::UiViewCatalog> Catalog() {
    return std::make_shared<const Ui::UiViewCatalog>(
        "Settings", std::vector<Ui::UiViewCatalog::Entry>{{PanelTemplate()}, {LauncherTemplate()}});
}

}  // namespace Quorvane::Pellowick::Settings::SettingsViewTemplates
