// Real frames in a window: run under a virtual display (the engine_desktop.Screenshot
// test sets PWK_DISPLAY_TESTS); skipped in the ordinary headless run.

#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>

#include "engine/engine_fixture_for_tests.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "engine_desktop/preview_scene.hpp"
#include "render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {
namespace {

// Builds a real backend, engine and preview scene for each test and reads back the rendered
// pixels. Tests usually compare two frames, or count pixels of a certain colour, so that small
// differences between renderers don't matter. SetUp skips each test when the environment variable
// is missing.
class DesktopScreenshot : public ::testing::Test {
protected:
    // The X display stays open for the whole test program: Mesa's software
    // renderer can hang closing and reopening it many times in one process.
    static void SetUpTestSuite() {
        if (std::getenv("PWK_DISPLAY_TESTS") != nullptr) {
            // SDL counts the initialisations of a subsystem, so this extra one keeps video open
            // when a test's own use of it ends.
            SDL_InitSubSystem(SDL_INIT_VIDEO);  // never quit; the process exit closes it
        }
    }

    void SetUp() override {
        if (std::getenv("PWK_DISPLAY_TESTS") == nullptr) {
            GTEST_SKIP() << "needs a display; run through the engine_desktop.Screenshot test";
        }
        DesktopOptions options;
        options.Width = 960;
        options.Height = 540;
        options.VSync = false;
        options.Audio = false;
        // The fonts are given the preview's own labels, the same texts whose glyphs the label test
        // looks for.
        options.Fonts.Texts = PreviewLabels();
        auto created = DesktopBackend::Create(std::move(options));
        ASSERT_TRUE(created.Backend) << created.Error;
        // The plain pointer is taken before the backend is moved into the engine options, so the
        // tests can still reach it.
        _backend = created.Backend.get();
        auto engineOptions = Engine::Testing::TestOptions(_log);
        engineOptions.Backend = std::move(created.Backend);
        _engine = std::make_unique<EngineInstance>(std::move(engineOptions));
        _engine->Scenes().Register("Main", [](Scene) {});
        _engine->Start("Main");
        _scene = BuildPreviewScene(*_engine, *_backend);
        _engine->Step(1.0 / 60.0);  // a new UI window shows from its second frame
        _engine->Step(1.0 / 60.0);
    }

    // Renders one more frame and returns its pixels, four bytes each, rows from top to bottom. The
    // capture has to be requested before the step, as it applies to the next frame.
    std::vector<std::uint8_t> Frame() {
        _backend->CaptureNextFrame();
        _engine->Step(1.0 / 60.0);
        return _backend->CapturedFrame();
    }

    float Luminance(const std::vector<std::uint8_t>& pixels, int x, int y) const {
        // In a 960-pixel-wide frame, x = 2 and y = 1 give (1 * 960 + 2) * 4 = 3848, the red byte
        // of that pixel.
        const std::size_t at = (static_cast<std::size_t>(y) * _backend->Width() + x) * 4;
        // The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored.
        return (0.2126f * pixels[at] + 0.7152f * pixels[at + 1] + 0.0722f * pixels[at + 2]) / 255.0f;
    }

    // Writes to the folder named in the environment, or the current one, and creates it if needed.
    // A failed ASSERT in here ends this helper but not the test that called it.
    void SaveArtifact(const std::vector<std::uint8_t>& pixels, const std::string& name) const {
        const char* folder = std::getenv("PWK_ARTIFACTS_DIR");
        std::filesystem::path directory = folder != nullptr ? folder : ".";
        std::filesystem::create_directories(directory);
        const std::string path = (directory / name).string();
        ASSERT_NE(stbi_write_png(path.c_str(), _backend->Width(), _backend->Height(), 4, pixels.data(),
                                 _backend->Width() * 4),
                  0);
        std::printf("screenshot: %s\n", path.c_str());
    }

    std::shared_ptr<CapturingLogSink> _log = std::make_shared<CapturingLogSink>();
    // Not owned: the engine holds the backend, so this is valid just as long as _engine is.
    DesktopBackend* _backend = nullptr;
    std::unique_ptr<EngineInstance> _engine;
    PreviewScene _scene;
};

// Takes the same view with and without the outline shader, so that any difference between the two
// frames is the ink itself.
TEST_F(DesktopScreenshot, OutlinedBoxShowsItsInkLines) {
    const auto outlined = Frame();
    ASSERT_FALSE(outlined.empty());
    SaveArtifact(outlined, "desktop-screenshot.png");
    auto shader = _scene.Outline->OutlineMaterial()->GetShader();
    // Without a shader the outline is not drawn. The shader is kept in a local so that it can be
    // put back after the plain frame.
    _scene.Outline->SetShader(nullptr);
    const auto plain = Frame();
    _scene.Outline->SetShader(shader);

    // Ink darkens thin lines along the box's silhouette and edges, nothing else.
    const int width = _backend->Width();
    const int height = _backend->Height();
    auto centre = _scene.MainCamera->WorldToScreenPoint(_scene.Box->GetTransform().Position(), width, height);
    ASSERT_TRUE(centre);
    const int cx = static_cast<int>(centre->x);
    // WorldToScreenPoint counts y from the bottom, while captured rows start at the top: in a
    // frame 540 high, y = 270 becomes row 269.
    const int cy = height - 1 - static_cast<int>(centre->y);  // rows top to bottom
    int darkened = 0;
    int darkenedOnCentreRow = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Counts pixels that the outline made clearly darker; the 0.15 margin ignores small
            // rendering noise.
            if (Luminance(plain, x, y) - Luminance(outlined, x, y) > 0.15f) {
                ++darkened;
                darkenedOnCentreRow += y == cy ? 1 : 0;
            }
        }
    }
    // A row through the middle of the box crosses its silhouette twice, so at least two dark
    // pixels are expected there.
    EXPECT_GE(darkenedOnCentreRow, 2) << "the silhouette's left and right edges";
    EXPECT_GT(darkened, 200);
    // One twentieth of a 960 x 540 frame is 25,920 pixels. A shader that darkened whole faces
    // could pass the lower bound, but should fail here or at the point inside the box below.
    EXPECT_LT(darkened, width * height / 20) << "lines, not a tint";
    EXPECT_NEAR(Luminance(plain, cx + 8, cy), Luminance(outlined, cx + 8, cy), 0.02f) << "inside a face: no ink";
}

// Appends highlight materials to the box and counts yellow pixels before and after. The box is
// first made blue, so its own colour can't be taken for the ring.
TEST_F(DesktopScreenshot, HighlightMaterialsDrawARingAroundTheObject) {
    RenderPipeline& pipeline = _backend->Pipeline();
    auto& renderer = *_scene.Box->GetComponent<MeshRenderer>();
    renderer.InstanceMaterial()->SetColor(Material::ColorProperty, {0.3f, 0.5f, 1.0f, 1.0f});  // this box alone
    auto yellow = [&](const std::vector<std::uint8_t>& pixels, std::size_t at) {
        // The ring colour 1.0, 0.78, 0.18 is about 255, 199, 46 in bytes and passes all three
        // limits. The blue box fails them, with little red and full blue.
        return pixels[at] > 200 && pixels[at + 1] > 150 && pixels[at + 2] < 100;
    };
    const auto before = Frame();

    auto mask = std::make_shared<Material>(pipeline.Shaders().Find("Quorvane/Pellowick/Highlight/Mask"));
    mask->SetInt("_ZTest", 8);
    auto interior = std::make_shared<Material>(pipeline.Shaders().Find("Quorvane/Pellowick/Highlight/Interior"));
    interior->SetColor("_InteriorColor", {1.0f, 0.78f, 0.18f, 0.12f});
    // A copy of the renderer's list, so nothing changes until SetSharedMaterials. The box's own
    // material stays in front, followed by the mask, the interior and the fills.
    auto materials = renderer.SharedMaterials();
    materials.push_back(mask);
    materials.push_back(interior);
    // One fill for each direction along both axes, so that the ring appears on all sides of the
    // box.
    for (Vec2 direction : {Vec2(-1, 0), Vec2(1, 0), Vec2(0, -1), Vec2(0, 1)}) {
        auto fill = std::make_shared<Material>(pipeline.Shaders().Find("Quorvane/Pellowick/Highlight/Fill"));
        fill->SetVector("_HighlightDirection", Vec4(direction, 0, 0));
        fill->SetColor("_HighlightColor", {1.0f, 0.78f, 0.18f, 1.0f});
        fill->SetFloat("_HighlightWidth", 3.0f);
        fill->SetInt("_ZTest", 4);
        materials.push_back(fill);
    }
    renderer.SetSharedMaterials(materials);
    const auto highlighted = Frame();
    SaveArtifact(highlighted, "desktop-highlight.png");

    int ringBefore = 0;
    int ring = 0;
    // Steps four bytes at a time, one pixel per round. Both frames have the same size, so one
    // offset serves both.
    for (std::size_t at = 0; at < highlighted.size(); at += 4) {
        ringBefore += yellow(before, at) ? 1 : 0;
        ring += yellow(highlighted, at) ? 1 : 0;
    }
    // Shows that the scene has no yellow of its own, so all the yellow counted in the second frame
    // comes from the highlight.
    EXPECT_EQ(ringBefore, 0);
    EXPECT_GT(ring, 300);
    EXPECT_LT(ring, _backend->Width() * _backend->Height() / 20) << "a ring, not a filled shape";
    auto centre = _scene.MainCamera->WorldToScreenPoint(_scene.Box->GetTransform().Position(), _backend->Width(),
                                                        _backend->Height());
    ASSERT_TRUE(centre);
    // The byte offset of the box's centre, with the row flipped because screen points count y from
    // the bottom.
    const std::size_t at =
        (static_cast<std::size_t>(_backend->Height() - 1 - static_cast<int>(centre->y)) * _backend->Width() +
         static_cast<std::size_t>(centre->x)) *
        4;
    // If the fills covered the box instead of surrounding it, the centre would be yellow; the blue
    // check after it confirms that the box still shows through.
    EXPECT_FALSE(yellow(highlighted, at)) << "the inside is only tinted";
    EXPECT_GT(highlighted[at + 2], 150) << "still the box's own blue";
}

// Renders the box from the side into a texture, shows that texture in a UI image and looks for
// both the camera's background and the box inside the image's rectangle.
TEST_F(DesktopScreenshot, ASecondCameraDrawsIntoATextureThatAUiImageShows) {
    auto texture = std::make_shared<RenderTexture>(128, 128);
    SceneObject& side = _engine->CreateObject("Side Camera");
    side.GetTransform().SetPosition({-2.2f, 0.5f, 0.0f});
    side.GetTransform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});  // looking along +X at the box
    Camera& camera = side.AddComponent<Camera>();
    camera.SetClearColor({0.9f, 0.1f, 0.1f, 1.0f});
    camera.SetTargetTexture(texture);
    camera.SetDepth(-1.0f);  // before the main camera
    // The panel's parent is the canvas, so the new image becomes a sibling of the panel.
    SceneObject& canvas = _scene.Panel->GetTransform().Parent()->Object();
    Image& image = UiBuild::Image(canvas, "Preview", {128.0f, 128.0f}, {300.0f, 100.0f});
    image.SetColor({1, 1, 1, 1});
    _scene.Widgets->ShowTexture(image, texture);
    const auto frame = Frame();
    SaveArtifact(frame, "desktop-camera-image.png");
    // Both the main and the side camera must have drawn in this frame.
    EXPECT_EQ(_backend->Renderer().LastFrame().Cameras, 2);

    const auto corners = image.Rect()->WorldCorners();
    const int left = static_cast<int>(corners[1].x);
    // corners[1] serves as the image's top-left corner. Its y counts from the bottom, so it is
    // taken from the height to get a row in the captured frame.
    const int top = _backend->Height() - static_cast<int>(corners[1].y);
    int red = 0;
    int boxColoured = 0;
    // A margin of 2 pixels on each side keeps blended borders out, which leaves 124 x 124 = 15,376
    // of the 128 x 128 pixels.
    for (int y = top + 2; y < top + 126; ++y) {
        for (int x = left + 2; x < left + 126; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * _backend->Width() + x) * 4;
            // The clear colour 0.9, 0.1, 0.1 is about 230, 26, 26 in bytes, well inside these
            // limits.
            red += frame[at] > 180 && frame[at + 1] < 60 && frame[at + 2] < 60 ? 1 : 0;
            // Asks for red above green above blue. The clear colour can't count here, since its
            // green and blue are equal and its green is below 40.
            boxColoured += frame[at] > frame[at + 1] && frame[at + 1] > frame[at + 2] && frame[at + 1] > 40 &&
                                   frame[at] - frame[at + 2] > 30
                               ? 1
                               : 0;  // the box's oranges and browns
        }
    }
    EXPECT_GT(red, 2000) << "the side camera's clear colour";
    EXPECT_GT(boxColoured, 200) << "the box seen from the side";
}

// Encodes a tiny picture, decodes it again and checks that the red row is still on top once it is
// shown. A vertical flip anywhere on the way would swap the two colours.
TEST_F(DesktopScreenshot, ADecodedPictureShowsUprightInAUiImage) {
    // A 2 x 2 PNG: red top row, blue bottom row.
    const std::vector<std::uint8_t> rgba{255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::vector<std::byte> png;
    // Captures nothing, so it converts to the C callback that stb expects; the output vector
    // arrives through context. Adding at the end keeps the result right even if the data comes in
    // several pieces.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::byte>*>(context);
        out->insert(out->end(), static_cast<std::byte*>(data), static_cast<std::byte*>(data) + size);
    };
    // The last argument is the row length in bytes: 2 pixels of 4 bytes each.
    stbi_write_png_to_func(append, &png, 2, 2, 4, rgba.data(), 8);
    ImageDecodeResult decoded = DecodeImage(png);
    ASSERT_EQ(decoded.Error, ImageDecodeError::None);

    SceneObject& canvas = _scene.Panel->GetTransform().Parent()->Object();
    Image& image = UiBuild::Image(canvas, "Avatar", {64.0f, 64.0f}, {300.0f, -150.0f});
    _scene.Widgets->ShowTexture(image, decoded.Image);
    const auto frame = Frame();
    const auto corners = image.Rect()->WorldCorners();
    const int left = static_cast<int>(corners[1].x);
    const int top = _backend->Height() - static_cast<int>(corners[1].y);
    // Gives a pointer into frame, so it must not be used after frame is gone.
    auto pixel = [&](int x, int y) { return &frame[(static_cast<std::size_t>(y) * _backend->Width() + x) * 4]; };
    // Each source row covers 32 of the image's 64 pixels. Rows 12 and 52 both lie 12 pixels from
    // an edge and about 20 from the middle, clear of any blending where red meets blue.
    const std::uint8_t* upper = pixel(left + 32, top + 12);
    const std::uint8_t* lower = pixel(left + 32, top + 52);
    EXPECT_GT(upper[0], 200);
    EXPECT_LT(upper[2], 60);
    EXPECT_GT(lower[2], 200);
    EXPECT_LT(lower[0], 60);
}

TEST_F(DesktopScreenshot, ClipboardRoundTripsAndOnlyWebAddressesOpen) {
    // Non-ASCII text, so a clipboard that damaged UTF-8 would fail the comparison.
    ASSERT_TRUE(_backend->SetClipboardText("房间 4821"));
    EXPECT_EQ(_backend->ClipboardText(), "房间 4821");
    EXPECT_EQ(_engine->Device().ClipboardText(), "房间 4821");  // the engine's clipboard is the system's
    _engine->Device().SetClipboardText("pwk-analytics-42");
    // The opposite direction: what the engine's device writes must be readable through the
    // backend.
    EXPECT_EQ(_backend->ClipboardText(), "pwk-analytics-42");
    EXPECT_FALSE(_backend->OpenUrl("file:///etc/passwd"));
}

// Checks glyphs in two ways: the font must claim to have them, and the drawn pixels must differ
// from the fallback glyph and from each other. The second part catches characters that are present
// by name but drawn wrongly.
TEST_F(DesktopScreenshot, ChineseLabelsAreDrawnAsGlyphsNotFallbackBoxes) {
    for (const std::string& label : PreviewLabels()) {
        EXPECT_TRUE(_backend->Ui().MissingGlyphs(label).empty()) << label;
    }
    EXPECT_FALSE(_backend->Ui().HasGlyph(0xE000));  // a private-use codepoint: the fallback

    // Each character of a label drawn alone in its own cell, beside the fallback glyph.
    const std::vector<std::string> cells = {"设", "置", "画", "质", "恢", "复", "默", "认", "\uE000"};
    const float size = 20.0f;
    auto drawing = _backend->Ui().Drawing().Subscribe([&] {
        ImDrawList* list = ImGui::GetForegroundDrawList();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Cells are 28 pixels wide and start every 30, so cell 3 covers x from 490 to 518. The
            // text starts 4 pixels in at size 20, which keeps it inside its own white square.
            list->AddRectFilled(ImVec2(400.0f + 30.0f * i, 400.0f), ImVec2(428.0f + 30.0f * i, 428.0f), IM_COL32_WHITE);
            list->AddText(_backend->Ui().Font(), size, ImVec2(404.0f + 30.0f * i, 404.0f), IM_COL32_BLACK,
                          cells[i].c_str());
        }
    });
    const auto frame = Frame();
    SaveArtifact(frame, "desktop-labels.png");
    // Reads the same 28 x 28 square back as 784 flags, true where black text covers the white.
    // Since positions are relative to the cell, two results can be compared directly.
    auto cell = [&](std::size_t i) {
        std::vector<bool> ink;
        for (int y = 400; y < 428; ++y) {
            for (int x = 400 + 30 * static_cast<int>(i); x < 428 + 30 * static_cast<int>(i); ++x) {
                ink.push_back(Luminance(frame, x, y) < 0.5f);
            }
        }
        return ink;
    };
    const auto fallback = cell(cells.size() - 1);
    // Stops before the last cell, which is the fallback itself.
    for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
        const auto glyph = cell(i);
        EXPECT_GT(std::count(glyph.begin(), glyph.end(), true), 20) << cells[i] << " has ink";
        EXPECT_NE(glyph, fallback) << cells[i] << " is drawn as the fallback";
        // Compares with earlier cells, so each pair of the eight characters is checked once, 28 in
        // all.
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(glyph, cell(j)) << cells[i] << " looks like " << cells[j];
        }
    }
    // Ends the subscription so that the cells aren't painted over the frames captured below.
    drawing = {};

    // The widget tree's own label: its pixels change when its text becomes fallback glyphs.
    TextLabel* label = _scene.Panel->GetComponentInChildren<TextLabel>();
    ASSERT_NE(label, nullptr);
    // Taken once, before the text changes, so both frames are read at the same place.
    const auto text = _scene.Widgets->TextBounds(*label);  // where the drawer puts the text
    ASSERT_TRUE(text.has_value());
    auto region = [&](const std::vector<std::uint8_t>& pixels) {
        std::vector<bool> ink;
        const int top = static_cast<int>(text->Top);
        // A window of 60 x 24 pixels from the top left of the text, giving 1440 flags in the same
        // order each time.
        for (int y = top; y < top + 24; ++y) {
            for (int x = static_cast<int>(text->Left); x < static_cast<int>(text->Left) + 60; ++x) {
                ink.push_back(Luminance(pixels, x, y) < 0.5f);
            }
        }
        return ink;
    };
    // Captured before SetText, as this frame has to show the original label.
    const auto drawn = region(Frame());
    label->SetText("\uE000\uE000");
    const auto boxes = region(Frame());
    // Makes sure the window really contains drawn text; an empty one would also differ from the
    // fallback boxes and let the last check pass.
    EXPECT_GT(std::count(drawn.begin(), drawn.end(), true), 40);
    EXPECT_NE(drawn, boxes);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Desktop
