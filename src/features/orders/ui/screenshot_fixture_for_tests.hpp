#pragma once

// A real window for screenshot tests of the store's pages (they run only under the virtual display of their
// ctest entry, with PWK_DISPLAY_TESTS set): an engine on the desktop backend with the given texts baked into the
// font, a UI root on a screen canvas, frame capture, PNG output, and checks that every shown label is drawn with
// baked glyphs rather than fallback boxes.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/ui/text_label.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Testing {

class StorePageScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    // Skips without a display; otherwise opens a 1280 × 720 window baking `texts` beside the common set.
    void Open(std::vector<std::string> texts) {
        auto options = WindowOptions();
        options.Fonts.Texts = Engine::Desktop::PreviewLabels();
        options.Fonts.Texts.insert(options.Fonts.Texts.end(), texts.begin(), texts.end());
        OpenWindow(std::move(options), "the screenshot ctest entry");
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        _canvas = &_engine->CreateObject("UI");
        _root = &Ui::UiSceneBuilders::BuildRoot(*_canvas);
        _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
    }

    void TearDown() override { _widgets.reset(); }

    // Every active label under `root` is drawn with glyphs of the baked font; returns the texts shown and how
    // many Chinese characters they hold.
    std::set<std::string> ExpectBakedGlyphs(Engine::SceneObject& root, int& chinese) {
        std::set<std::string> shown;
        chinese = 0;
        const auto check = [&](const std::string& text, const std::string& name) {
            if (text.empty()) {
                return;
            }
            shown.insert(text);
            EXPECT_TRUE(_backend->Ui().MissingGlyphs(text).empty()) << name << ": " << text;
            for (char32_t c : Engine::Desktop::Codepoints(text)) {
                chinese += c >= 0x4E00 && c <= 0x9FFF ? 1 : 0;
            }
        };
        for (auto* label : root.GetComponentsInChildren<Engine::TextLabel>(false)) {
            check(label->Text(), label->Object().Name());
        }
        for (auto* label : root.GetComponentsInChildren<Engine::RichTextLabel>(false)) {
            check(label->Text(), label->Object().Name());
        }
        return shown;
    }

    // The pixels of the label's rectangle change when its text becomes fallback boxes: the glyphs are real.
    void ExpectNotFallbackBoxes(Engine::TextLabel& label) {
        const auto drawn = LabelRegion(Frame(), label);
        const std::string original = label.Text();
        label.SetText(FallbackBoxes(original));
        const auto fallback = LabelRegion(Frame(), label);
        label.SetText(original);
        EXPECT_FALSE(drawn.empty());
        EXPECT_NE(drawn, fallback) << label.Object().Name() << " '" << original << "' looks like fallback boxes";
    }

    Engine::SceneObject* _canvas = nullptr;
    Ui::InGameUiRoot* _root = nullptr;
    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> _widgets;
};

}  // namespace Quorvane::Pellowick::Features::Testing
