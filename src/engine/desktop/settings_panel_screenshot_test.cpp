// The game's settings panel in a real window (see desktop_screenshot_test.cpp
// for when these run): every label of the panel is drawn with glyphs of the
// baked font, none as fallback boxes; every page is laid out on screen with
// readable labels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "presentation/audio/audio_manager.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "presentation/settings/engine_settings_output.hpp"
#include "presentation/settings/gift_list.hpp"
#include "presentation/settings/local_settings_service.hpp"
#include "presentation/settings/settings_panel_view.hpp"
#include "presentation/settings/settings_presenter.hpp"
#include "presentation/settings/settings_view_templates.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {
namespace {

// Relative luminance of an sRGB pixel.
float Luminance(const std::uint8_t* pixel) {
    // Undoes the sRGB curve for one channel. A value of 10 is 0.039 and takes the straight part,
    // 11 is 0.043 and takes the power.
    auto linear = [](std::uint8_t channel) {
        const float c = static_cast<float>(channel) / 255.0f;
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(pixel[0]) + 0.7152f * linear(pixel[1]) + 0.0722f * linear(pixel[2]);
}

float Contrast(const std::uint8_t* a, const std::uint8_t* b) {
    const float x = Luminance(a);
    const float y = Luminance(b);
    return (std::max(x, y) + 0.05f) / (std::min(x, y) + 0.05f);
}

bool Inside(const ScreenBox& inner, const ScreenBox& outer) {
    constexpr float slack = 1.0f;  // rounding of the text position
    // In these boxes y grows downwards, so Bottom is the larger value. An edge may stick out by
    // the slack and still count as inside.
    return inner.Left >= outer.Left - slack && inner.Top >= outer.Top - slack && inner.Right <= outer.Right + slack &&
           inner.Bottom <= outer.Bottom + slack;
}

std::string Describe(const ScreenBox& box) {
    return "(" + std::to_string(static_cast<int>(box.Left)) + "," + std::to_string(static_cast<int>(box.Top)) + ")-(" +
           std::to_string(static_cast<int>(box.Right)) + "," + std::to_string(static_cast<int>(box.Bottom)) + ")";
}

class SettingsPanelScreenshot : public Testing::DesktopScreenshotTest {
protected:
    void SetUp() override {
        // As the game bakes them: its texts beside the common set, here the panel's.
        auto options = WindowOptions();
        // The texts have to be in the options before the window opens, because `options` is moved
        // into OpenWindow. A label text missing from this list can fail the MissingGlyphs checks.
        options.Fonts.Texts = PreviewLabels();
        options.Fonts.Texts.insert(options.Fonts.Texts.end(), {"触屏灵敏度", "兑换", "已到账",
                                                                std::string(Settings::SettingsPanelView::VolumeLockedText)});
        OpenWindow(std::move(options), "the engine_desktop.Screenshot test");
        // A skip or a fatal failure inside OpenWindow ends that function alone, so it is tested
        // here before the code below uses `_engine`.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }

        SceneObject& canvas = _engine->CreateObject("UI");
        _root = &Ui::UiSceneBuilders::BuildRoot(canvas);
        _input = std::make_unique<Ui::UiInputService>(&canvas);
        _audio = std::make_unique<Audio::AudioManager>(nullptr, &_engine->CreateObject("Audio"), 24);
        auto& binding = canvas.AddComponent<Ui::InGameUiSceneBinding>();
        binding.SetCatalogs({Settings::SettingsViewTemplates::Catalog()});
        binding.Bind(_audio.get());
        _storage = std::make_unique<Settings::KeyValueSettingsStorage>(_engine->KeyValues());
        _output = std::make_unique<Settings::EngineSettingsOutput>(_engine->Graphics(), _audio.get());
        // The service hands settings to the output through this lambda, which reads `_output` when
        // it runs. The output is therefore created first and must live as long as the service can
        // call it.
        _service = std::make_unique<Settings::LocalSettingsService>(
            _storage.get(), [this](const Settings::LocalSettingsData& data) { _output->Apply(data); }, &_engine->Log());
        _presenter = std::make_unique<Settings::SettingsPresenter>(_root, _service.get(), false,
                                                                   Settings::SettingsPresenterCallbacks{});
        _widgets = std::make_unique<WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
    }

    void TearDown() override {
        // Users go before what they use: the drawer before the engine it draws, the presenter
        // before the service it points to, the service before the storage and the output, which
        // are left to the destructor. Resetting an empty pointer does nothing, so this also works
        // after a SetUp that returned early.
        _widgets.reset();
        _presenter.reset();
        _service.reset();
        _input.reset();
        _audio.reset();
    }

    void OpenPanel() {
        _presenter->Open();
        // Sixty steps of 1/60 make one second of engine time. The tests measure positions and
        // colours, so they need the panel at rest and not part of the way through its opening.
        for (int i = 0; i < 60; ++i) {
            _engine->Step(1.0 / 60.0);  // the opening animation runs on real time
        }
    }

    ScreenBox OnScreen(const RectTransform& rect) const {
        const auto corners = rect.WorldCorners();
        const auto height = static_cast<float>(_backend->Height());
        // Corner 1 is the top left and corner 3 the bottom right, with y counted from the bottom.
        // In a window 600 high, (100, 500) and (300, 400) become the box (100,100)-(300,200). Two
        // corners are enough because the panel's rectangles are upright.
        return {corners[1].x, height - corners[1].y, corners[3].x, height - corners[3].y};
    }

    // The strongest contrast of a pixel of `box` against the box's most common colour (the background).
    float TextContrast(const std::vector<std::uint8_t>& frame, const ScreenBox& box) const {
        // Widened to whole pixels, then cut to the frame, so Pixel is not asked for anything
        // outside it. A box wholly off screen leaves no pixels, and the result is then 1, which
        // fails the check for 3.
        const int x0 = std::max(0, static_cast<int>(std::floor(box.Left)));
        const int x1 = std::min(_backend->Width(), static_cast<int>(std::ceil(box.Right)));
        const int y0 = std::max(0, static_cast<int>(std::floor(box.Top)));
        const int y1 = std::min(_backend->Height(), static_cast<int>(std::ceil(box.Bottom)));
        std::unordered_map<std::uint32_t, int> counts;
        std::uint32_t background = 0;
        int most = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* p = Pixel(frame, x, y);
                // Packs red, green and blue into one number to count by; a fourth byte would play
                // no part.
                const std::uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16);
                // Keeps the leader while counting, so no second pass over the map is needed. On a
                // tie the colour that reached the count first stays. Smoothed glyph edges spread
                // over many shades, which helps a flat background win.
                if (++counts[key] > most) {
                    most = counts[key];
                    background = key;
                }
            }
        }
        const std::uint8_t back[3] = {static_cast<std::uint8_t>(background), static_cast<std::uint8_t>(background >> 8),
                                      static_cast<std::uint8_t>(background >> 16)};
        // 1 is the lowest ratio there is. Taking the maximum measures the core of the strokes, so
        // the paler smoothed edges do not pull the result down.
        float best = 1.0f;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                best = std::max(best, Contrast(Pixel(frame, x, y), back));
            }
        }
        return best;
    }

    // Checks every shown label and control of the panel in `frame`: labels have baked glyphs and
    // their text is centred in their rectangle and lies inside it (nothing clipped), inside every
    // rectangle above them, inside the panel's frame (or the confirmation's dialog) and so on
    // screen, and stands out from what is behind it; controls lie inside the frame too and slider
    // handles stand out. Returns the texts shown.
    std::set<std::string> ExpectReadable(const std::vector<std::uint8_t>& frame, const std::string& where) {
        SceneObject& panel = _presenter->Panel()->Object();
        const ScreenBox screen{0.0f, 0.0f, static_cast<float>(_backend->Width()),
                               static_cast<float>(_backend->Height())};
        SceneObject* frameObject = panel.FindChild("Content/Frame");
        SceneObject* dialogObject = panel.FindChild("Confirmation/Dialog");
        EXPECT_NE(frameObject, nullptr);
        // The assertion macros that return need a void function, so this one records the failure
        // and returns by hand before the pointer is used.
        if (frameObject == nullptr) {
            return {};
        }
        const ScreenBox body = OnScreen(*frameObject->GetComponent<RectTransform>());
        const ScreenBox dialog =
            dialogObject != nullptr ? OnScreen(*dialogObject->GetComponent<RectTransform>()) : screen;
        EXPECT_TRUE(Inside(body, screen)) << where << ": the panel's frame " << Describe(body);
        SceneObject* confirmation = panel.FindChild("Confirmation");
        // Walks up from the object itself, so the confirmation and whatever lies under it count as
        // confirming. This decides which rectangle an object has to stay inside.
        auto confirming = [&](const SceneObject& object) {
            for (const SceneObject* up = &object; up != nullptr; up = up->Parent()) {
                if (up == confirmation) {
                    return true;
                }
            }
            return false;
        };
        auto container = [&](const SceneObject& object) { return confirming(object) ? dialog : body; };
        const bool shaded = confirmation->ActiveSelf();  // the content behind the confirmation need not be read
        std::set<std::string> shown;
        for (TextLabel* label : panel.GetComponentsInChildren<TextLabel>(false)) {
            // TextBounds uses the same placement as the drawing, but gives the full extent of the
            // text, not cut to the label's rectangle. Text that would be clipped on screen
            // therefore shows up here as a box that is too large.
            const auto box = _widgets->TextBounds(*label);
            if (!box.has_value()) {
                continue;  // no text
            }
            const std::string name =
                where + ": " + label->Object().Name() + " '" + label->Text() + "' at " + Describe(*box);
            shown.insert(label->Text());
            EXPECT_TRUE(_backend->Ui().MissingGlyphs(label->Text()).empty()) << name;
            EXPECT_TRUE(Inside(*box, container(label->Object()))) << name << " leaves the panel";
            const ScreenBox own = OnScreen(*label->Rect());
            // Left + Right is twice the centre, so 3 allows the text to be 1.5 pixels off. Some
            // play is needed because lines start on whole pixels: text 61 wide in a rectangle from
            // 100 to 200 runs from 120 to 181, a sum of 301 against 300.
            EXPECT_NEAR(box->Left + box->Right, own.Left + own.Right, 3.0f) << name << " is not centred across";
            EXPECT_NEAR(box->Top + box->Bottom, own.Top + own.Bottom, 3.0f) << name << " is not centred down";
            // Starts with the label's own rectangle and stops short of the panel. The objects in
            // between must have a RectTransform, since it is used without a test.
            for (const SceneObject* up = &label->Object(); up != &panel; up = up->Parent()) {
                const ScreenBox rect = OnScreen(*up->GetComponent<RectTransform>());
                EXPECT_TRUE(Inside(*box, rect)) << name << " does not fit " << up->Name() << " " << Describe(rect);
            }
            if (!shaded || confirming(label->Object())) {
                EXPECT_GE(TextContrast(frame, *box), 3.0f) << name << " does not stand out from its background";
            }
        }
        for (Selectable* control : panel.GetComponentsInChildren<Selectable>(false)) {
            const ScreenBox rect = OnScreen(*control->Object().GetComponent<RectTransform>());
            EXPECT_TRUE(Inside(rect, container(control->Object())))
                << where << ": " << control->Object().Name() << " " << Describe(rect) << " leaves the panel";
        }
        for (Slider* slider : panel.GetComponentsInChildren<Slider>(false)) {
            const ScreenBox handle = OnScreen(*slider->HandleRect());
            const int x = static_cast<int>((handle.Left + handle.Right) * 0.5f);
            const std::uint8_t* centre = Pixel(frame, x, static_cast<int>((handle.Top + handle.Bottom) * 0.5f));
            // Four pixels above the handle's top edge, in the same column, to read what the handle
            // stands on and not the handle itself.
            const std::uint8_t* above = Pixel(frame, x, static_cast<int>(handle.Top) - 4);
            EXPECT_GE(Contrast(centre, above), 3.0f)
                << where << ": the handle of " << slider->Object().Parent()->Name();
        }
        return shown;
    }

    // Points to what BuildRoot returned and is not owned here, unlike the members below.
    Ui::InGameUiRoot* _root = nullptr;
    std::unique_ptr<Ui::UiInputService> _input;
    std::unique_ptr<Audio::AudioManager> _audio;
    std::unique_ptr<Settings::KeyValueSettingsStorage> _storage;
    std::unique_ptr<Settings::EngineSettingsOutput> _output;
    // Declared after the storage and the output and before the presenter: members are destroyed in
    // reverse order, so this order agrees with TearDown.
    std::unique_ptr<Settings::LocalSettingsService> _service;
    std::unique_ptr<Settings::SettingsPresenter> _presenter;
    std::unique_ptr<WidgetTreeDrawer> _widgets;
};

TEST_F(SettingsPanelScreenshot, EveryLabelOfThePanelIsDrawnWithGlyphs) {
    OpenPanel();
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "settings-panel.png");

    std::vector<TextLabel*> labels = _presenter->Panel()->Object().GetComponentsInChildren<TextLabel>(false);
    int chinese = 0;
    for (TextLabel* label : labels) {
        EXPECT_TRUE(_backend->Ui().MissingGlyphs(label->Text()).empty())
            << label->Object().Name() << ": " << label->Text();
        for (char32_t c : Codepoints(label->Text())) {
            // Counts the main block of Chinese characters. Digits, Latin letters and full-width
            // punctuation such as U+FF1F fall outside it.
            chinese += c >= 0x4E00 && c <= 0x9FFF ? 1 : 0;
        }
    }
    EXPECT_GT(chinese, 10) << "the panel shows Chinese labels";

    // A visible Chinese label's pixels change when its text becomes fallback glyphs.
    TextLabel* sample = nullptr;
    for (TextLabel* label : labels) {
        const auto cps = Codepoints(label->Text());
        const auto box = label->Rect()->WorldCorners();
        const Vec4 color = label->Color();
        // A rough brightness taken straight from the label's colour, without undoing the sRGB
        // curve; it serves to choose a dark label, not to measure contrast.
        const bool dark = 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b < 0.5f;
        // World corners count y from the bottom, so the top edge is compared with the height and
        // the bottom edge with 0, without turning them around.
        const bool onScreen = box[1].x >= 0.0f && box[3].x <= static_cast<float>(_backend->Width()) &&
                              box[3].y >= 0.0f && box[1].y <= static_cast<float>(_backend->Height());
        if (label->IsActiveAndEnabled() && dark && onScreen && !cps.empty() && cps.front() >= 0x4E00 &&
            cps.front() <= 0x9FFF) {
            sample = label;
            break;
        }
    }
    ASSERT_NE(sample, nullptr);
    const auto drawn = LabelRegion(frame, *sample);
    // Copied before SetText replaces it, for the boxes and for the failure message. The pixels in
    // `drawn` come from the frame taken before the change, while the fallback needs a new one.
    const std::string original = sample->Text();
    sample->SetText(FallbackBoxes(original));
    const auto fallback = LabelRegion(Frame(), *sample);
    // An empty region would differ from a filled one and let the next check pass without comparing
    // any glyphs.
    EXPECT_FALSE(drawn.empty());
    EXPECT_NE(drawn, fallback) << sample->Object().Name() << " '" << original << "' looks like fallback boxes";
}

// Without an audio output the sound page says why its sliders do not move, readably, under them.
TEST_F(SettingsPanelScreenshot, LockedVolumeSlidersSayWhyOnTheSoundPage) {
    // SetUp has already bound an audio manager, so it is taken away before the panel opens.
    _root->BindAudio(nullptr);
    OpenPanel();
    Settings::SettingsPanelView& view = *_presenter->Panel();
    view.SelectTab(1);
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "settings-panel-volume-locked.png");
    const std::set<std::string> shown = ExpectReadable(frame, "locked volumes");
    EXPECT_TRUE(shown.contains(std::string(Settings::SettingsPanelView::VolumeLockedText)));
    EXPECT_TRUE(shown.contains("总音量"));
}

TEST_F(SettingsPanelScreenshot, EveryPageIsLaidOutOnScreenWithReadableLabels) {
    Settings::SettingsPresenterCallbacks callbacks;  // every action available, so every button shows
    callbacks.ReturnHome = [] { return Foundation::Threading::CompletedTask(); };
    callbacks.OpenPrivacy = [] {};
    callbacks.Logout = [] { return Foundation::Threading::CompletedTask(); };
    callbacks.AnalyticsIdentity = [] { return std::string("pwk-analytics-42"); };
    // Destroyed before its successor is built. Assigning alone would construct the new presenter
    // while the old one was still attached to the same root.
    _presenter.reset();
    _presenter = std::make_unique<Settings::SettingsPresenter>(_root, _service.get(), false, std::move(callbacks));
    OpenPanel();
    Settings::SettingsPanelView& view = *_presenter->Panel();
    view.PresentGift(true, false, "");
    view.PresentGiftList({{"starter", "新手礼包", "金币 ×100", "领取新手礼包？", 0, true},
                          {"weekend", "周末礼包", "已发放", "", 1, false},
                          {"refund", "补偿", "请联系客服", "", 2, false}},
                         true);

    // One row per tab, in tab order. Texts beyond these do not fail the test, as the loop below
    // just looks for the ones listed.
    const std::vector<std::vector<std::string>> captions = {
        {"设置", "画面", "视角", "画质", "帧率", "显示距离", "完成", "恢复默认", "返回大厅", "隐私政策", "退出登录",
         "复制统计标识"},
        {"声音", "总音量", "音乐", "音效"},
        {"操作", "触屏灵敏度", "鼠标灵敏度", "上下视角反转", "大厅镜头移动", "摇杆"},
        {"礼物", "兑换", "新手礼包", "领取"},
    };
    for (int tab = 0; tab < 4; ++tab) {
        view.SelectTab(tab);
        // Makes sure that the page being measured is the one whose captions are looked up by this
        // index.
        ASSERT_EQ(view.SelectedTab(), tab);
        const auto frame = Frame();
        ASSERT_FALSE(frame.empty());
        Save(frame, "settings-panel-tab-" + std::to_string(tab) + ".png");
        const std::string where = "tab " + std::to_string(tab);
        const std::set<std::string> shown = ExpectReadable(frame, where);
        for (const std::string& caption : captions[static_cast<std::size_t>(tab)]) {
            EXPECT_TRUE(shown.contains(caption)) << where << " does not show '" << caption << "'";
        }
    }

    // The press asks first: the reset is left pending and the confirmation is what gets drawn
    // next.
    view.Object().FindChild("Content/Reset")->GetComponent<Button>()->Press();
    ASSERT_EQ(view.Pending(), Settings::SettingsPanelView::PendingAction::Reset);
    const auto frame = Frame();
    Save(frame, "settings-panel-confirmation.png");
    // With the confirmation showing, its labels are held to the dialog's rectangle and checked for
    // contrast; the content behind it keeps its layout checks but not the contrast one.
    const std::set<std::string> shown = ExpectReadable(frame, "confirmation");
    for (const char* text : {"恢复默认设置？", "取消"}) {
        EXPECT_TRUE(shown.contains(text)) << "the confirmation does not show '" << text << "'";
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Desktop
