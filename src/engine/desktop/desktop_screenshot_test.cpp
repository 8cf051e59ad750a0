// Real frames in a window: run under a virtual display (the engine_desktop.Screenshot
// test sets PWK_DISPLAY_TESTS); skipped in the ordinary headless run.

#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_object.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {
namespace {

// Starts each test from the preview scene in a window of 960 x 540. The preview texts are handed
// over with the window options because their glyphs are baked when the backend is made. Tests
// change the scene freely, since SetUp builds a new engine and window for each one.
class DesktopScreenshot : public Testing::DesktopScreenshotTest {
protected:
    void SetUp() override {
        auto options = WindowOptions(960, 540);
        options.Fonts.Texts = PreviewLabels();
        OpenWindow(std::move(options), "the engine_desktop.Screenshot test");
        // A skip or a failed assertion inside OpenWindow returns from OpenWindow alone. Without
        // this check SetUp would go on and dereference an engine that was never made.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        _scene = BuildPreviewScene(*_engine, *_backend);
        _engine->Step(1.0 / 60.0);  // a new UI window shows from its second frame
        _engine->Step(1.0 / 60.0);
    }

    // Weighs the stored bytes by how bright each channel looks and returns 0 to 1: white gives 1,
    // pure red 0.2126. The coordinates are not clamped, so callers must stay inside the frame.
    float Luminance(const std::vector<std::uint8_t>& pixels, int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * _backend->Width() + x) * 4;
        return (0.2126f * pixels[at] + 0.7152f * pixels[at + 1] + 0.0722f * pixels[at + 2]) / 255.0f;
    }

    PreviewScene _scene;
};

// Takes two frames that differ just in the outline's shader, so a pixel that is darker in the
// first one is ink.
TEST_F(DesktopScreenshot, OutlinedBoxShowsItsInkLines) {
    const auto outlined = Frame();
    ASSERT_FALSE(outlined.empty());
    Save(outlined, "desktop-screenshot.png");
    // Held here so the shader can be put back once the frame without ink is taken.
    auto shader = _scene.Outline->OutlineMaterial()->GetShader();
    _scene.Outline->SetShader(nullptr);
    const auto plain = Frame();
    _scene.Outline->SetShader(shader);

    // Ink darkens thin lines along the box's silhouette and edges, nothing else.
    const int width = _backend->Width();
    const int height = _backend->Height();
    auto centre = _scene.MainCamera->WorldToScreenPoint(_scene.Box->GetTransform().Position(), width, height);
    ASSERT_TRUE(centre);
    const int cx = static_cast<int>(centre->x);
    // Screen points count y from the bottom and frame rows from the top: at height 540, y 270
    // becomes row 269.
    const int cy = height - 1 - static_cast<int>(centre->y);  // rows top to bottom
    int darkened = 0;
    int darkenedOnCentreRow = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (Luminance(plain, x, y) - Luminance(outlined, x, y) > 0.15f) {
                ++darkened;
                darkenedOnCentreRow += y == cy ? 1 : 0;
            }
        }
    }
    // One dark pixel for each side of the silhouette is the least this row can show. The totals
    // below bound the ink from both ends: at 960 x 540 it must exceed 200 pixels but stay under
    // 25920, a twentieth of the window.
    EXPECT_GE(darkenedOnCentreRow, 2) << "the silhouette's left and right edges";
    EXPECT_GT(darkened, 200);
    EXPECT_LT(darkened, width * height / 20) << "lines, not a tint";
    EXPECT_NEAR(Luminance(plain, cx + 8, cy), Luminance(outlined, cx + 8, cy), 0.02f) << "inside a face: no ink";
}

// The ink is drawn during the copy to the window when it is the screen's last draw, and in its own pass over the
// camera's colour when another camera draws into the screen after it: both give the same picture.
TEST_F(DesktopScreenshot, InkIsTheSameInTheFinalCopyAndInItsOwnPass) {
    const auto copied = Frame();
    ASSERT_FALSE(copied.empty());
    SceneObject& after = _engine->CreateObject("Overlay Camera");
    Camera& overlay = after.AddComponent<Camera>();
    overlay.SetOverlay(true);
    overlay.SetCullingMask(0);  // draws nothing over the main camera's picture
    // The greater depth makes this camera draw after the main one, so the main camera is no longer
    // the screen's last draw and its ink needs a pass of its own.
    overlay.SetDepth(_scene.MainCamera->Depth() + 1.0f);
    const auto ownPass = Frame();
    after.Destroy();
    ASSERT_EQ(copied.size(), ownPass.size());
    int differing = 0;
    for (std::size_t at = 0; at < copied.size(); at += 4) {
        // Takes the largest difference among red, green and blue and leaves alpha out. Values of
        // 120 and 122 count as equal; 120 and 123 do not.
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            most = std::max(most, std::abs(copied[at + c] - ownPass[at + c]));
        }
        differing += most > 2 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "pixels differing by more than blending's rounding";
}

// Compares the box before and after extra materials are added to its renderer. The ring has to be
// new, thin and outside the box's face.
TEST_F(DesktopScreenshot, HighlightMaterialsDrawARingAroundTheObject) {
    RenderPipeline& pipeline = _backend->Pipeline();
    auto& renderer = *_scene.Box->GetComponent<MeshRenderer>();
    renderer.InstanceMaterial()->SetColor(Material::ColorProperty, {0.3f, 0.5f, 1.0f, 1.0f});  // this box alone
    // The highlight colour (1.0, 0.78, 0.18) is about (255, 199, 46) in bytes and passes. The
    // box's blue, about (77, 128, 255), fails on all three channels, so the frame before the
    // highlight should count 0.
    auto yellow = [&](const std::vector<std::uint8_t>& pixels, std::size_t at) {
        return pixels[at] > 200 && pixels[at + 1] > 150 && pixels[at + 2] < 100;
    };
    const auto before = Frame();

    auto mask = std::make_shared<Material>(pipeline.Shaders().Find("Quorvane/Pellowick/Highlight/Mask"));
    mask->SetInt("_ZTest", 8);
    auto interior = std::make_shared<Material>(pipeline.Shaders().Find("Quorvane/Pellowick/Highlight/Interior"));
    interior->SetColor("_InteriorColor", {1.0f, 0.78f, 0.18f, 0.12f});
    // This is a copy of the list, so the renderer sees the additions only when SetSharedMaterials
    // hands it back. The box's own material stays first and the highlight's materials follow it.
    auto materials = renderer.SharedMaterials();
    materials.push_back(mask);
    materials.push_back(interior);
    // Each fill material gets one direction, and the four together surround the object: left,
    // right, and both ways vertically.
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
    Save(highlighted, "desktop-highlight.png");

    int ringBefore = 0;
    int ring = 0;
    for (std::size_t at = 0; at < highlighted.size(); at += 4) {
        ringBefore += yellow(before, at) ? 1 : 0;
        ring += yellow(highlighted, at) ? 1 : 0;
    }
    EXPECT_EQ(ringBefore, 0);
    EXPECT_GT(ring, 300);
    EXPECT_LT(ring, _backend->Width() * _backend->Height() / 20) << "a ring, not a filled shape";
    auto centre = _scene.MainCamera->WorldToScreenPoint(_scene.Box->GetTransform().Position(), _backend->Width(),
                                                        _backend->Height());
    ASSERT_TRUE(centre);
    // Flips the point's y into a row from the top, then takes row times width plus column, times 4
    // bytes a pixel.
    const std::size_t at =
        (static_cast<std::size_t>(_backend->Height() - 1 - static_cast<int>(centre->y)) * _backend->Width() +
         static_cast<std::size_t>(centre->x)) *
        4;
    EXPECT_FALSE(yellow(highlighted, at)) << "the inside is only tinted";
    // The interior colour has an alpha of 0.12, so most of the blue remains: 255 mixed with 46 at
    // that alpha leaves about 230, before lighting.
    EXPECT_GT(highlighted[at + 2], 150) << "still the box's own blue";
}

// Follows a picture through two steps in a single frame: the side camera draws into the texture,
// then the UI image shows that texture in the window. Both the clear colour and the box must
// arrive.
TEST_F(DesktopScreenshot, ASecondCameraDrawsIntoATextureThatAUiImageShows) {
    auto texture = std::make_shared<RenderTexture>(128, 128);
    SceneObject& side = _engine->CreateObject("Side Camera");
    side.GetTransform().SetPosition({-2.2f, 0.5f, 0.0f});
    side.GetTransform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});  // looking along +X at the box
    Camera& camera = side.AddComponent<Camera>();
    camera.SetClearColor({0.9f, 0.1f, 0.1f, 1.0f});
    camera.SetTargetTexture(texture);
    // The texture has to be filled before the picture that shows it is complete, hence a depth
    // below the main camera's.
    camera.SetDepth(-1.0f);  // before the main camera
    SceneObject& canvas = _scene.Panel->GetTransform().Parent()->Object();
    Image& image = UiBuild::Image(canvas, "Preview", {128.0f, 128.0f}, {300.0f, 100.0f});
    image.SetColor({1, 1, 1, 1});
    _scene.Widgets->ShowTexture(image, texture);
    const auto frame = Frame();
    Save(frame, "desktop-camera-image.png");
    EXPECT_EQ(_backend->Renderer().LastFrame().Cameras, 2);

    // World corners have y up from the bottom of the window, and corner 1 is the top left.
    // Subtracting its y from the height gives the image's first row.
    const auto corners = image.Rect()->WorldCorners();
    const int left = static_cast<int>(corners[1].x);
    const int top = _backend->Height() - static_cast<int>(corners[1].y);
    int red = 0;
    int boxColoured = 0;
    // Leaves out two pixels at each side of the 128 x 128 image, so its border cannot affect the
    // counts. That leaves 124 x 124, or 15376 pixels.
    for (int y = top + 2; y < top + 126; ++y) {
        for (int x = left + 2; x < left + 126; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * _backend->Width() + x) * 4;
            red += frame[at] > 180 && frame[at + 1] < 60 && frame[at + 2] < 60 ? 1 : 0;
            // The clear colour, about (230, 26, 26), fails here twice: its green equals its blue
            // and is not above 40. No pixel of the plain background is therefore counted as the
            // box.
            boxColoured += frame[at] > frame[at + 1] && frame[at + 1] > frame[at + 2] && frame[at + 1] > 40 &&
                                   frame[at] - frame[at + 2] > 30
                               ? 1
                               : 0;  // the box's oranges and browns
        }
    }
    EXPECT_GT(red, 2000) << "the side camera's clear colour";
    EXPECT_GT(boxColoured, 200) << "the box seen from the side";
}

TEST_F(DesktopScreenshot, ADecodedPictureShowsUprightInAUiImage) {
    // A 2 x 2 PNG: red top row, blue bottom row.
    const std::vector<std::uint8_t> rgba{255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::vector<std::byte> png;
    // Adds to the end of the vector, so the PNG comes out whole even if the writer delivers it in
    // pieces.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::byte>*>(context);
        out->insert(out->end(), static_cast<std::byte*>(data), static_cast<std::byte*>(data) + size);
    };
    // The last argument is the length of a row in bytes: 2 pixels of 4 bytes make 8.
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
    auto pixel = [&](int x, int y) { return &frame[(static_cast<std::size_t>(y) * _backend->Width() + x) * 4]; };
    // Stretched to 64 rows, the two texels have their centres at rows 16 and 48, and filtering can
    // mix the colours between them. Rows 12 and 52 lie outside that stretch, so each shows one
    // colour. A picture drawn upside down would swap them and fail.
    const std::uint8_t* upper = pixel(left + 32, top + 12);
    const std::uint8_t* lower = pixel(left + 32, top + 52);
    EXPECT_GT(upper[0], 200);
    EXPECT_LT(upper[2], 60);
    EXPECT_GT(lower[2], 200);
    EXPECT_LT(lower[0], 60);
}

// What a scroll view holds beyond its viewport is not drawn over what lies around it.
TEST_F(DesktopScreenshot, AScrollViewDrawsItsContentOnlyInsideItsViewport) {
    SceneObject& canvas = _scene.Panel->GetTransform().Parent()->Object();
    auto& view = UiBuild::ScrollView(canvas, "List", {200.0f, 100.0f}, {-300.0f, 150.0f});
    // The image is 400 tall in a viewport 100 tall. Centred there, it would reach 200 units each
    // way from the middle if it were not clipped.
    Image& tall = UiBuild::Image(view.Object(), "Tall", {200.0f, 400.0f}, {0.0f, 0.0f});
    tall.SetColor(Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    const auto frame = Frame();
    const auto corners = view.Object().GetComponent<RectTransform>()->WorldCorners();
    const int middle = static_cast<int>((corners[0].x + corners[2].x) * 0.5f);
    const int bottom = _backend->Height() - static_cast<int>(corners[0].y);
    const auto red = [&](int y) {
        const std::uint8_t* pixel = Pixel(frame, middle, y);
        return pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60;
    };
    EXPECT_TRUE(red(bottom - 50)) << "inside the viewport";
    // This sample is 90 below the viewport's middle and the next one is 100 above it. Both lie
    // within the image's reach of 200, so without clipping both would be red.
    EXPECT_FALSE(red(bottom + 40)) << "below the viewport";
    EXPECT_FALSE(red(bottom - 150)) << "above the viewport";
}

TEST_F(DesktopScreenshot, ClipboardRoundTripsAndOnlyWebAddressesOpen) {
    // Text beyond ASCII shows that the encoding survives the trip. The checks then go both ways,
    // from the backend to the engine's device and back, which covers both functions that Attach
    // installs.
    ASSERT_TRUE(_backend->SetClipboardText("房间 4821"));
    EXPECT_EQ(_backend->ClipboardText(), "房间 4821");
    EXPECT_EQ(_engine->Device().ClipboardText(), "房间 4821");  // the engine's clipboard is the system's
    _engine->Device().SetClipboardText("pwk-analytics-42");
    EXPECT_EQ(_backend->ClipboardText(), "pwk-analytics-42");
    // Just a refused address is tried, since an accepted one would open a browser on the machine
    // running the test.
    EXPECT_FALSE(_backend->OpenUrl("file:///etc/passwd"));
}

TEST_F(DesktopScreenshot, ChineseLabelsAreDrawnAsGlyphsNotFallbackBoxes) {
    for (const std::string& label : PreviewLabels()) {
        EXPECT_TRUE(_backend->Ui().MissingGlyphs(label).empty()) << label;
    }
    EXPECT_FALSE(_backend->Ui().HasGlyph(0xE000));  // a private-use codepoint: the fallback

    // Each character of a label drawn alone in its own cell, beside the fallback glyph.
    const std::vector<std::string> cells = {"设", "置", "画", "质", "恢", "复", "默", "认", "\uE000"};
    const float size = 20.0f;
    // The callback runs while the UI is drawn and refers to cells and size in this scope. It stays
    // subscribed for as long as drawing holds the subscription.
    auto drawing = _backend->Ui().Drawing().Subscribe([&] {
        ImDrawList* list = ImGui::GetForegroundDrawList();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Cells are 28 pixels wide and start 30 apart, so neighbours never touch: cell 0 spans
            // 400 to 428 and cell 8 spans 640 to 668. Text starts 4 pixels inside and is 20 high,
            // which leaves 4 below it.
            list->AddRectFilled(ImVec2(400.0f + 30.0f * i, 400.0f), ImVec2(428.0f + 30.0f * i, 428.0f), IM_COL32_WHITE);
            list->AddText(_backend->Ui().Font(), size, ImVec2(404.0f + 30.0f * i, 404.0f), IM_COL32_BLACK,
                          cells[i].c_str());
        }
    });
    const auto frame = Frame();
    Save(frame, "desktop-labels.png");
    // Black text on a white cell makes half luminance a clear dividing line. The result is a list
    // of 28 x 28 flags in the same order for every cell, so two cells can be compared directly.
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
    for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
        const auto glyph = cell(i);
        EXPECT_GT(std::count(glyph.begin(), glyph.end(), true), 20) << cells[i] << " has ink";
        EXPECT_NE(glyph, fallback) << cells[i] << " is drawn as the fallback";
        // Compares each glyph with those before it, 28 pairs for 8 characters. A font that drew
        // one wrong shape for several characters would pass the fallback check but fail here.
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(glyph, cell(j)) << cells[i] << " looks like " << cells[j];
        }
    }
    // Ends the subscription, so the frames taken below no longer contain the cells.
    drawing = {};

    // The widget tree's own label: its pixels change when its text becomes fallback glyphs.
    TextLabel* label = _scene.Panel->GetComponentInChildren<TextLabel>();
    ASSERT_NE(label, nullptr);
    const auto text = _scene.Widgets->TextBounds(*label);  // where the drawer puts the text
    ASSERT_TRUE(text.has_value());
    // The bounds were read once, before the text changes, so both frames are compared over the
    // same 60 x 24 pixels. Any difference then comes from what is drawn there, not from where it
    // is looked for.
    auto region = [&](const std::vector<std::uint8_t>& pixels) {
        std::vector<bool> ink;
        const int top = static_cast<int>(text->Top);
        for (int y = top; y < top + 24; ++y) {
            for (int x = static_cast<int>(text->Left); x < static_cast<int>(text->Left) + 60; ++x) {
                ink.push_back(Luminance(pixels, x, y) < 0.5f);
            }
        }
        return ink;
    };
    const auto drawn = region(Frame());
    label->SetText("\uE000\uE000");
    const auto boxes = region(Frame());
    EXPECT_GT(std::count(drawn.begin(), drawn.end(), true), 40);
    EXPECT_NE(drawn, boxes);
}

// A tall box skinned to two bones: the bottom face to the lower bone, the top face to the upper bone at mid-height.
class SkinnedBox {
public:
    // Builds the skeleton first, then the mesh bound to it. The lower bone stays at the origin
    // with the upper one 1 unit above it, so a turn of the upper bone carries the top face while
    // the bottom face stays put.
    SkinnedBox(EngineInstance& engine, RenderPipeline& pipeline) {
        SceneObject& object = engine.CreateObject("Skinned Box");
        SceneObject& lower = engine.CreateObject("Lower Bone");
        SceneObject& upper = engine.CreateObject("Upper Bone");
        upper.GetTransform().SetParent(&lower.GetTransform(), false);
        upper.GetTransform().SetLocalPosition({0.0f, 1.0f, 0.0f});
        Lower = &lower.GetTransform();
        Upper = &upper.GetTransform();
        auto mesh = Mesh::Box({0.3f, 2.0f, 0.3f});
        std::vector<Vec3> vertices = mesh->Vertices();
        std::vector<BoneWeight> weights;
        for (Vec3& vertex : vertices) {
            vertex.y += 1.0f;  // from 0 to 2
            BoneWeight weight;
            // Bone indices refer to the order given to SetBones: 0 is the lower bone and 1 the
            // upper. After the shift the bottom face is at y 0 and the top at y 2, so the test at
            // 1 separates them. One full weight per vertex means no blending between bones.
            weight.BoneIndex[0] = vertex.y > 1.0f ? 1 : 0;
            weight.Weight[0] = 1.0f;
            weights.push_back(weight);
        }
        // Copied out before SetVertices replaces the vertex data and set again after it, so the
        // faces do not depend on what SetVertices keeps.
        std::vector<std::uint32_t> triangles = mesh->GetTriangles(0);
        mesh->SetVertices(std::move(vertices), mesh->Normals(), mesh->Uvs());
        mesh->SetTriangles(0, std::move(triangles));
        mesh->SetBoneWeights(std::move(weights));
        // A bind pose undoes its bone's resting place. A top vertex at y 2 becomes y 1 relative to
        // the upper bone, and the bone, resting at 1, brings it back to 2. The unbent skin thus
        // looks like the plain mesh.
        mesh->SetBindPoses({Mat4(1.0f), glm::translate(Mat4(1.0f), Vec3(0.0f, -1.0f, 0.0f))});
        Renderer = &object.AddComponent<SkinnedMeshRenderer>();
        Renderer->SetSharedMesh(mesh);
        Renderer->SetBones({Lower, Upper});
        Renderer->SetRootBone(Lower);
        auto material = std::make_shared<Material>(pipeline.Shaders().Find("Pellowick/Lit"), "Skin");
        material->SetColor(Material::ColorProperty, {0.9f, 0.1f, 0.9f, 1.0f});
        Renderer->SetSharedMaterial(material);
    }

    // Halfway between the bottom face's centre and the top face's: inside the skin however the upper bone turns.
    Vec3 Middle() const { return 0.5f * (Lower->Position() + Upper->TransformPoint({0.0f, 1.0f, 0.0f})); }

    SkinnedMeshRenderer* Renderer = nullptr;
    Transform* Lower = nullptr;
    Transform* Upper = nullptr;
};

// Magenta pixels of the skin in a 9 x 9 square around a world point.
int SkinPixelsAt(const std::vector<std::uint8_t>& frame, const Camera& camera, int width, int height, Vec3 world) {
    auto screen = camera.WorldToScreenPoint(world, static_cast<float>(width), static_cast<float>(height));
    if (!screen) {
        return 0;
    }
    const int cx = static_cast<int>(screen->x);
    const int cy = height - 1 - static_cast<int>(screen->y);
    int count = 0;
    for (int y = std::max(cy - 4, 0); y <= std::min(cy + 4, height - 1); ++y) {
        for (int x = std::max(cx - 4, 0); x <= std::min(cx + 4, width - 1); ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
            // Compares channels with each other instead of with fixed levels, so shading does not
            // matter: (230, 26, 230) passes, and so does the same colour at half brightness, (115,
            // 13, 115).
            count += frame[at] > frame[at + 1] + 60 && frame[at + 2] > frame[at + 1] + 60 ? 1 : 0;
        }
    }
    return count;
}

TEST_F(DesktopScreenshot, ASkinnedBoxFollowsItsRotatedBone) {
    // The preview's box would otherwise stand in the same view and could cover the skin.
    _scene.Box->GetComponent<MeshRenderer>()->SetEnabled(false);
    SkinnedBox skin(*_engine, _backend->Pipeline());
    auto pixels = [&](const std::vector<std::uint8_t>& frame, Vec3 world) {
        return SkinPixelsAt(frame, *_scene.MainCamera, _backend->Width(), _backend->Height(), world);
    };
    const Vec3 straightMiddle = skin.Middle();
    // The bone is bent just long enough to work out where the middle will be, then straightened.
    // No frame is drawn in between, so the next one shows the straight pose.
    skin.Upper->SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
    const Vec3 bentMiddle = skin.Middle();
    skin.Upper->SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
    const auto straight = Frame();
    // Each pose is checked at both points: fully covered at its own and empty at the other. A skin
    // that ignored its bone would fail both checks of the bent frame.
    EXPECT_EQ(pixels(straight, straightMiddle), 81);
    EXPECT_EQ(pixels(straight, bentMiddle), 0);

    skin.Upper->SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
    const auto bent = Frame();
    Save(bent, "desktop-skinned.png");
    EXPECT_EQ(pixels(bent, bentMiddle), 81) << "the skin follows the bone";
    EXPECT_EQ(pixels(bent, straightMiddle), 0) << "and left its old place";
}

TEST_F(DesktopScreenshot, ASkinnedRendererTheCameraDoesNotDrawIsAbsent) {
    _scene.Box->GetComponent<MeshRenderer>()->SetEnabled(false);
    SkinnedBox skin(*_engine, _backend->Pipeline());
    auto pixels = [&](const std::vector<std::uint8_t>& frame, Vec3 world) {
        return SkinPixelsAt(frame, *_scene.MainCamera, _backend->Width(), _backend->Height(), world);
    };
    const Vec3 top = skin.Middle();
    struct Case {
        const char* Name;
        std::int32_t Layer;
        ShadowMode Shadows;
    };
    // The two cases reach the same result by different ways. Layer 5 is the one the culling mask
    // leaves out, while layer 0 passes the mask and the renderer is left out for its shadow mode.
    for (const Case& c : {Case{"culled layer", 5, ShadowMode::On}, Case{"shadows only", 0, ShadowMode::ShadowsOnly}}) {
        skin.Renderer->SetLayer(c.Layer);
        skin.Renderer->SetShadows(c.Shadows);
        _scene.MainCamera->SetCullingMask(~(1u << 5));
        EXPECT_EQ(pixels(Frame(), top), 0) << c.Name;
    }
    // The culling mask stays as it was, and the skin shows again. This proves that the zeros above
    // came from the layer and the shadow mode, not from a point where the skin never was.
    skin.Renderer->SetLayer(0);
    skin.Renderer->SetShadows(ShadowMode::On);
    EXPECT_EQ(pixels(Frame(), top), 81) << "drawn again on a drawn layer";
}

TEST_F(DesktopScreenshot, AWorldSpaceLabelIsDrawnWhereTheCameraSeesItsPoint) {
    // A 2 m x 0.5 m world-space canvas (200 x 50 units at 0.01 m a unit), 4 m in front of the main camera.
    Camera& camera = *_scene.MainCamera;
    Transform& view = camera.GetTransform();
    const Vec3 point = view.Position() + view.Forward() * 4.0f;
    SceneObject& plate = _engine->CreateObject("Nameplate");
    Canvas& canvas = UiBuild::Canvas(plate);
    canvas.SetRenderMode(CanvasRenderMode::WorldSpace);
    RectTransform& plateRect = *plate.GetComponent<RectTransform>();
    plateRect.SetSizeDelta({200.0f, 50.0f});
    plateRect.SetAnchoredPosition3D(point);  // the rectangle transform owns the position
    // Size 200 x 50 times 0.01 gives the 2 x 0.5 plate; the rotation taken from the camera turns
    // it flat to the view.
    plate.GetTransform().SetLocalScale(Vec3(0.01f));
    plate.GetTransform().SetRotation(view.Rotation());
    TextLabel& label = UiBuild::Label(plate, "Label", "设置", {200.0f, 50.0f}, {0.0f, 0.0f});
    label.SetColor({0.9f, 0.1f, 0.1f, 1.0f});
    label.SetFontSize(40.0f);

    const int width = _backend->Width();
    const int height = _backend->Height();
    // The centre of the pixels the label changes, in rows top to bottom.
    auto drawnCentre = [&]() -> std::optional<Vec2> {
        const auto shown = Frame();
        canvas.SetEnabled(false);
        const auto hidden = Frame();
        canvas.SetEnabled(true);
        Vec2 sum(0.0f);
        int count = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (std::abs(Luminance(shown, x, y) - Luminance(hidden, x, y)) > 0.1f) {
                    sum += Vec2(static_cast<float>(x), static_cast<float>(y));
                    ++count;
                }
            }
        }
        if (count == 0) {
            return std::nullopt;
        }
        EXPECT_GT(count, 100) << "glyphs, not a speck";
        return sum / static_cast<float>(count);
    };
    // Projects the point anew at each call, so after the camera moves it gives the new place. The
    // y is turned over to match the rows used by drawnCentre.
    auto expected = [&] {
        auto screen = camera.WorldToScreenPoint(point, static_cast<float>(width), static_cast<float>(height));
        EXPECT_TRUE(screen.has_value());
        return screen ? Vec2(screen->x, static_cast<float>(height) - screen->y) : Vec2(0.0f);
    };

    _engine->Step(1.0 / 60.0);
    auto before = drawnCentre();
    ASSERT_TRUE(before.has_value()) << "the label is drawn";
    // The ink's centre, not the text box's: a few pixels off for these glyphs.
    EXPECT_NEAR(before->x, expected().x, 10.0f);
    EXPECT_NEAR(before->y, expected().y, 10.0f);
    // Read before the camera moves, as the size to compare with later.
    const auto near = _scene.Widgets->TextBounds(label);
    ASSERT_TRUE(near.has_value());
    Save(Frame(), "desktop-world-label.png");

    // The camera steps back and aside: the text follows the point's projection and shrinks.
    view.SetPosition(view.Position() - view.Forward() * 4.0f + view.Right() * 1.0f);
    auto moved = drawnCentre();
    ASSERT_TRUE(moved.has_value());
    EXPECT_NEAR(moved->x, expected().x, 10.0f);
    EXPECT_NEAR(moved->y, expected().y, 10.0f);
    EXPECT_GT(before->x - moved->x, 30.0f) << "the point moved left on screen";
    const auto far = _scene.Widgets->TextBounds(label);
    ASSERT_TRUE(far.has_value());
    EXPECT_LT(far->Bottom - far->Top, (near->Bottom - near->Top) * 0.7f) << "twice as far: about half the size";

    // Turned around, the canvas is behind the camera and nothing of it is drawn.
    view.SetRotation(view.Rotation() * Euler(Vec3(0.0f, 180.0f, 0.0f)));
    EXPECT_FALSE(drawnCentre().has_value());
    EXPECT_FALSE(_scene.Widgets->TextBounds(label).has_value());
}

TEST_F(DesktopScreenshot, AWorldLabelBehindAWallOrUnderAScreenPanelIsNotDrawn) {
    // A price tag 4 m in front of the camera, the screen's UI clear of it.
    Camera& camera = *_scene.MainCamera;
    Transform& view = camera.GetTransform();
    SceneObject& tag = _engine->CreateObject("PriceTag");
    UiBuild::Canvas(tag).SetRenderMode(CanvasRenderMode::WorldSpace);
    RectTransform& tagRect = *tag.GetComponent<RectTransform>();
    tagRect.SetSizeDelta({200.0f, 50.0f});
    tagRect.SetAnchoredPosition3D(view.Position() + view.Forward() * 4.0f);
    tag.GetTransform().SetLocalScale(Vec3(0.01f));
    tag.GetTransform().SetRotation(view.Rotation());
    TextLabel& label = UiBuild::Label(tag, "Price", "待定价", {200.0f, 50.0f}, {0.0f, 0.0f});
    label.SetColor({0.9f, 0.1f, 0.1f, 1.0f});
    label.SetFontSize(40.0f);
    _engine->Step(1.0 / 60.0);
    // How many pixels where its text goes the tag changes (drawn once with it, once without it).
    Canvas& canvas = *tag.GetComponent<Canvas>();
    // The bounds are read right after the frame with the tag, before the canvas is switched off.
    // They are expected in all four cases, including those where the tag is hidden, because they
    // tell where to look for it.
    const auto tagPixels = [&] {
        const auto shown = Frame();
        const auto box = _scene.Widgets->TextBounds(label);
        canvas.SetEnabled(false);
        const auto hidden = Frame();
        canvas.SetEnabled(true);
        EXPECT_TRUE(box.has_value());
        int changed = 0;
        // If there are no bounds the condition ends the loop at once, so the missing value is
        // never read and the count stays 0.
        for (int y = box ? static_cast<int>(box->Top) : 0; box && y < static_cast<int>(box->Bottom); ++y) {
            for (int x = static_cast<int>(box->Left); x < static_cast<int>(box->Right); ++x) {
                changed += std::abs(Pixel(shown, x, y)[0] - Pixel(hidden, x, y)[0]) > 20 ? 1 : 0;
            }
        }
        return changed;
    };
    // A panel hides the tag when it takes the pointer and leaves it visible when it does not. The
    // last two cases differ in that setting alone.
    const struct {
        const char* Case;
        bool Wall;
        bool Panel;
        bool PanelTakesPointer;
        bool Drawn;
    } cases[] = {{"in plain sight", false, false, false, true},
                 {"a wall 2 m in front of it", true, false, false, false},
                 {"under an open panel", false, true, true, false},
                 {"under a picture that lets the pointer through", false, true, false, true}};
    for (const auto& c : cases) {
        SceneObject* wall = nullptr;
        if (c.Wall) {
            wall = &_engine->CreateObject("Wall");
            wall->GetTransform().SetPosition(view.Position() + view.Forward() * 2.0f);
            wall->GetTransform().SetRotation(view.Rotation());
            // The wall has a collider and no renderer, so it adds nothing to the picture. If the
            // tag vanishes, it is because physics finds the wall between it and the camera.
            wall->AddComponent<Physics::BoxCollider>(Vec3(3.0f, 3.0f, 0.2f));
            // Passes the position and rotation just set to the physics world, so the wall is found
            // in its place by the next frame.
            _engine->Physics().SyncTransforms();
        }
        SceneObject* panel = nullptr;
        if (c.Panel) {
            panel = &_engine->CreateObject("Panel");
            UiBuild::Canvas(*panel);
            Image& image = UiBuild::Image(*panel, "Frame", {600.0f, 400.0f});
            image.SetColor({0.2f, 0.3f, 0.8f, 0.5f});  // translucent: the tag would show through it
            image.SetRaycastTarget(c.PanelTakesPointer);
        }
        EXPECT_EQ(tagPixels() > 50, c.Drawn) << c.Case;
        if (wall != nullptr) {
            wall->Destroy();
        }
        if (panel != nullptr) {
            panel->Destroy();
        }
        // Steps once with the wall or panel destroyed, so the next case begins without it.
        _engine->Step(1.0 / 60.0);
    }
    Save(Frame(), "desktop-world-label-shown.png");
}

TEST_F(DesktopScreenshot, WorldSpaceCanvasesDrawFarthestFirst) {
    // Two plates on the view's axis, the nearer one made first: it must still cover the farther one.
    Camera& camera = *_scene.MainCamera;
    Transform& view = camera.GetTransform();
    auto plate = [&](const char* name, float distance, Vec4 color) {
        SceneObject& object = _engine->CreateObject(name);
        UiBuild::Canvas(object).SetRenderMode(CanvasRenderMode::WorldSpace);
        RectTransform& rect = *object.GetComponent<RectTransform>();
        // Both plates are 1 x 1 in the world. At 3 units the near one looks twice as large as the
        // far one at 6, so at the middle of the view it should cover it completely.
        rect.SetSizeDelta({100.0f, 100.0f});
        rect.SetAnchoredPosition3D(view.Position() + view.Forward() * distance);
        object.GetTransform().SetLocalScale(Vec3(0.01f));
        object.GetTransform().SetRotation(view.Rotation());
        UiBuild::Image(object, "Fill", {100.0f, 100.0f}).SetColor(color);
    };
    // Made first on purpose: if canvases were drawn in the order they were made, the red one would
    // end up on top and the middle pixel would be red.
    plate("Near", 3.0f, {0.1f, 0.2f, 0.9f, 1.0f});
    plate("Far", 6.0f, {0.9f, 0.1f, 0.1f, 1.0f});
    _engine->Step(1.0 / 60.0);
    const auto frame = Frame();
    const std::size_t at = (static_cast<std::size_t>(_backend->Height() / 2) * _backend->Width() +
                            static_cast<std::size_t>(_backend->Width() / 2)) *
                           4;
    EXPECT_GT(frame[at + 2], 180) << "blue: the nearer plate";
    EXPECT_LT(frame[at], 80);
}

// Takes four frames of one floor point, changing the settings step by step. Changes add up: the
// night keeps the sun's new angle, and the fog is laid over the night.
TEST_F(DesktopScreenshot, TheRenderSunAmbientAndFogChangeTheDrawnScene) {
    const int width = _backend->Width();
    const int height = _backend->Height();
    auto pixel = [&](const std::vector<std::uint8_t>& pixels, Vec3 world) {
        auto point = _scene.MainCamera->WorldToScreenPoint(world, static_cast<float>(width), static_cast<float>(height));
        EXPECT_TRUE(point);
        const std::size_t at = (static_cast<std::size_t>(height - 1 - static_cast<int>(point->y)) * width +
                                static_cast<std::size_t>(point->x)) *
                               4;
        return Vec3(pixels[at], pixels[at + 1], pixels[at + 2]) / 255.0f;
    };
    const Vec3 floorPoint{2.0f, 0.0f, 1.0f};
    const auto before = Frame();

    DirectionalLight* sun = _engine->FindFirstComponent<DirectionalLight>();
    ASSERT_NE(sun, nullptr);
    RenderSettings& settings = EnsureRenderSettings(*_engine);
    settings.SetSun(sun);
    sun->SetColor({1.0f, 0.5f, 0.3f});  // a warm evening sun
    sun->GetTransform().SetEulerAngles({60.0f, 270.0f, 0.0f});
    const auto evening = Frame();
    sun->SetIntensity(0.0f);  // night: ambient only, a blue one
    settings.SetAmbientMode(AmbientMode::Trilight);
    settings.SetAmbientSkyColor({0.1f, 0.13f, 0.5f, 1.0f});
    settings.SetAmbientEquatorColor({0.05f, 0.06f, 0.2f, 1.0f});
    settings.SetAmbientGroundColor({0.02f, 0.02f, 0.05f, 1.0f});
    const auto night = Frame();
    Save(night, "desktop-night.png");
    settings.SetFogEnabled(true);
    settings.SetFogColor({0.9f, 0.1f, 0.1f, 1.0f});
    settings.SetFogDensity(0.5f);
    const auto fogged = Frame();

    const Vec3 day = pixel(before, floorPoint);
    const Vec3 warm = pixel(evening, floorPoint);
    const Vec3 dark = pixel(night, floorPoint);
    // Compares red minus blue, not red alone, so a floor that just got brighter in all channels
    // equally would not pass.
    EXPECT_GT(warm.r - warm.b, day.r - day.b + 0.1f) << "the warm sun tints the floor";
    EXPECT_LT(dark.r + dark.g + dark.b, (day.r + day.g + day.b) * 0.5f) << "no sun: darker";
    // The sky colour has 0.5 blue against 0.1 red, and a surface facing up takes its ambient light
    // from the sky. The equator and ground colours are dimmer, so they would be easy to tell
    // apart.
    EXPECT_GT(dark.b, dark.r + 0.1f) << "lit by the blue sky ambient (the floor faces up)";
    const Vec3 red = pixel(fogged, floorPoint);
    EXPECT_GT(red.r, 0.6f) << "dense red fog";
    EXPECT_LT(red.b, 0.3f);
}

// A ghost material of `colour` at `opacity` (tint white, full colour, no rim).
std::shared_ptr<Material> GhostOf(RenderPipeline& pipeline, Vec4 colour, float opacity) {
    auto material = std::make_shared<Material>(pipeline.Shaders().Find("Pellowick/Ghost"), "Ghost");
    material->SetColor("_BaseColor", colour);
    material->SetFloat("_Opacity", opacity);
    material->SetColor("_Tint", Vec4(1.0f));
    material->SetFloat("_ColorRetention", 1.0f);
    material->SetFloat("_RimStrength", 0.0f);
    material->SetRenderQueue(3000);
    return material;
}

TEST_F(DesktopScreenshot, GhostsDrawTranslucentOverTheOpaqueSceneFarthestFirst) {
    // Removes the preview's box and panel from the view, leaving the middle free for the wall and
    // the ghosts.
    _scene.Box->GetComponent<MeshRenderer>()->SetEnabled(false);
    _scene.Panel->SetActive(false);
    auto& pipeline = _backend->Pipeline();
    const auto& eye = _scene.MainCamera->GetTransform();
    const auto ahead = [&](float metres) { return eye.Position() + eye.Forward() * metres; };
    // Puts a box on the camera's axis, turned to face it, so its faces stand square to the view
    // and simple proportions tell what covers what. The renderer is returned so the test can
    // switch it on and off.
    const auto place = [&](const char* name, float metres, Vec3 size, std::shared_ptr<Material> material) {
        SceneObject& object = _engine->CreateObject(name);
        object.GetTransform().SetPosition(ahead(metres));
        object.GetTransform().SetRotation(eye.Rotation());
        auto& renderer = object.AddComponent<MeshRenderer>();
        renderer.SetSharedMesh(Mesh::Box(size));
        renderer.SetSharedMaterial(std::move(material));
        return &renderer;
    };
    auto wallColour = std::make_shared<Material>(pipeline.Shaders().Find("Pellowick/Lit"), "Wall");
    wallColour->SetColor(Material::ColorProperty, {0.9f, 0.1f, 0.1f, 1.0f});
    place("Wall", 6.0f, {3.0f, 3.0f, 0.1f}, wallColour);
    // Met first but nearer: drawn after the blue one behind it all the same.
    auto* green = place("Green Ghost", 3.0f, {0.4f, 0.4f, 0.05f}, GhostOf(pipeline, {0.1f, 1.0f, 0.1f, 1.0f}, 0.5f));
    auto* blue = place("Blue Ghost", 4.0f, {1.0f, 1.0f, 0.05f}, GhostOf(pipeline, {0.1f, 0.1f, 1.0f, 1.0f}, 0.5f));
    const int width = _backend->Width();
    const int height = _backend->Height();
    // A pixel of the blue ghost's upper part (only it lies over the wall there), the middle of the view (the green
    // one lies over both) and a pixel of the wall just above the middle.
    const auto colourAt = [&](const std::vector<std::uint8_t>& frame, Vec3 world) {
        const auto point =
            _scene.MainCamera->WorldToScreenPoint(world, static_cast<float>(width), static_cast<float>(height));
        EXPECT_TRUE(point);
        const std::size_t at = (static_cast<std::size_t>(height - 1 - static_cast<int>(point->y)) * width +
                                static_cast<std::size_t>(point->x)) * 4;
        return Vec3(frame[at], frame[at + 1], frame[at + 2]) / 255.0f;
    };
    // Seen from the eye, this point 0.35 up at distance 4 passes 0.26 up at distance 3, above the
    // green ghost's edge at 0.2. It is within the blue ghost's half height of 0.5, and at distance
    // 6 it is 0.53 up, still on the wall.
    const Vec3 blueOnly = ahead(4.0f) + eye.Up() * 0.35f;
    const Vec3 middle = ahead(6.0f);
    // This line of sight meets the wall 0.15 up, well within its half height of 1.5, and goes on
    // to where the blue ghost is placed at the end of the test.
    const Vec3 onTheWall = ahead(8.0f) + eye.Up() * 0.2f;

    green->SetEnabled(false);
    blue->SetEnabled(false);
    const auto bare = Frame();
    const Vec3 wall = colourAt(bare, blueOnly);
    const Vec3 wallAbove = colourAt(bare, onTheWall);
    blue->SetEnabled(true);
    const auto overWall = Frame();
    EXPECT_EQ(_backend->Renderer().LastFrame().Translucent, 1);
    const Vec3 blended = colourAt(overWall, blueOnly);
    // The blue ghost is drawn once at full opacity as a reference. Its material is then set back
    // to 0.5, which the frames further down rely on.
    blue->SharedMaterials()[0]->SetFloat("_Opacity", 1.0f);
    const Vec3 opaque = colourAt(Frame(), blueOnly);
    blue->SharedMaterials()[0]->SetFloat("_Opacity", 0.5f);
    EXPECT_GT(wall.r, wall.b + 0.3f) << "the red wall";
    EXPECT_GT(opaque.b, opaque.r + 0.3f) << "the ghost at full opacity hides it";
    // The blend must lie between two known ends: bluer than the bare wall and redder than the
    // opaque ghost. A ghost left out fails the first check and an opaque one fails the second.
    EXPECT_GT(blended.b, wall.b + 0.15f) << "the ghost is drawn over the wall";
    EXPECT_GT(blended.r, opaque.r + 0.15f) << "and the wall shows through it";

    green->SetEnabled(true);
    const auto both = Frame();
    Save(both, "desktop-ghosts.png");
    EXPECT_EQ(_backend->Renderer().LastFrame().Translucent, 2);
    const Vec3 layered = colourAt(both, middle);
    // Unlit, half blue over the wall gives (0.5, 0.1, 0.55), and half green over that gives (0.3,
    // 0.55, 0.325), so green leads. Blended the other way round the result would be (0.3, 0.325,
    // 0.55), with blue in the lead.
    EXPECT_GT(layered.g, layered.b + 0.05f) << "the nearer ghost is blended last, over the farther one";
    EXPECT_GT(layered.b, blended.b * 0.3f) << "the farther one shows through the nearer";

    // Behind the wall a ghost is hidden by it (the depth test holds in the translucent pass).
    green->SetEnabled(false);
    // Now 2 units behind the wall, the ghost must leave the pixel as it was in the frame without
    // ghosts, in both channels and within 0.02.
    blue->GetTransform().SetPosition(ahead(8.0f));
    const Vec3 hidden = colourAt(Frame(), onTheWall);
    EXPECT_NEAR(hidden.b, wallAbove.b, 0.02f);
    EXPECT_NEAR(hidden.r, wallAbove.r, 0.02f);
    EXPECT_GT(wallAbove.r, wallAbove.b + 0.3f) << "the point is on the wall";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Desktop
