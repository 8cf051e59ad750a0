/*
 * Assembles the preview in one pass, with mesh shapes, colours and positions written out in code.
 * BuildPreviewScene first adds the outline feature to the backend's pipeline, then creates the
 * camera, light, floor, box and UI panel in the engine, with the two helpers giving a mesh object
 * its renderer and material. The result hands back plain pointers to the parts a caller may want
 * to move or adjust, and owns nothing but the widget drawer.
 */
#include "engine/desktop/preview_scene.hpp"

#include "engine/core/transform.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

// Built on the first call and kept until the program ends, so the returned reference stays valid
// and can serve as the default argument of BuildPreviewScene.
const std::vector<std::string>& PreviewLabels() {
    static const std::vector<std::string> labels = {"设置",        "画质",     "帧率",     "音量",     "恢复默认",
                                                    "关闭",        "继续游戏", "返回大厅", "退出登录", "视角 68°",
                                                    "灵敏度 ×1.5", "…",        "−",        "·",        "（完成）"};
    return labels;
}

namespace {
// Makes a new material on each call, so recolouring the box leaves the floor alone.
std::shared_ptr<Material> LitMaterial(RenderPipeline& pipeline, Vec4 color) {
    auto material = std::make_shared<Material>(pipeline.Shaders().Find("Pellowick/Lit"), "Lit");
    material->SetColor(Material::ColorProperty, color);
    return material;
}

MeshRenderer& AddRenderer(SceneObject& object, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material) {
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.SetSharedMesh(std::move(mesh));
    renderer.SetSharedMaterial(std::move(material));
    return renderer;
}
}  // namespace

PreviewScene BuildPreviewScene(EngineInstance& engine, DesktopBackend& backend,
                               const std::vector<std::string>& labels) {
    PreviewScene scene;
    RenderPipeline& pipeline = backend.Pipeline();
    // AddFeature takes ownership and hands the feature back under a more general type. The
    // downcast holds because the object made here is exactly a ComicOutlineFeature.
    scene.Outline = &static_cast<Rendering::ComicOutlineFeature&>(
        pipeline.AddFeature(std::make_unique<Rendering::ComicOutlineFeature>(
            pipeline.Shaders().Find(Rendering::ComicOutlineFeature::ShaderName))));

    SceneObject& cameraObject = engine.CreateObject("Main Camera");
    // Pitched 15 degrees down from 1.6 high and 4 back, the line of sight drops about 1.07 by z =
    // 0, to 0.53, close to the box's centre at 0.5.
    cameraObject.GetTransform().SetPosition({0.0f, 1.6f, -4.0f});
    cameraObject.GetTransform().SetLocalEulerAngles({15.0f, 0.0f, 0.0f});
    scene.MainCamera = &cameraObject.AddComponent<Camera>();
    scene.MainCamera->SetClearColor({0.85f, 0.87f, 0.9f, 1.0f});

    SceneObject& light = engine.CreateObject("Light");
    light.GetTransform().SetLocalEulerAngles({35.0f, 20.0f, 0.0f});
    light.AddComponent<DirectionalLight>();

    SceneObject& floor = engine.CreateObject("Floor");
    AddRenderer(floor, Mesh::Plane({20.0f, 20.0f}), LitMaterial(pipeline, {0.75f, 0.8f, 0.72f, 1.0f}));

    SceneObject& box = engine.CreateObject("Box");
    AddRenderer(box, Mesh::Box(), LitMaterial(pipeline, {1.0f, 0.72f, 0.35f, 1.0f}));
    box.GetTransform().SetPosition({0.0f, 0.5f, 0.0f});
    box.GetTransform().SetLocalEulerAngles({0.0f, 30.0f, 0.0f});
    scene.Box = &box;

    SceneObject& ui = engine.CreateObject("UI");
    UiBuild::Canvas(ui);
    Image& panel = UiBuild::Image(ui, "Settings Panel", {300.0f, 440.0f});
    panel.SetColor({0.97f, 0.96f, 0.93f, 0.95f});
    RectTransform& panelRect = *panel.Rect();
    // Both anchors are the same point, so the panel keeps its 300 x 440 size when the window is
    // resized.
    panelRect.SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});  // top-left corner
    panelRect.SetPivot({0.0f, 1.0f});
    panelRect.SetAnchoredPosition({40.0f, -40.0f});
    // Rows are 27 apart for labels 26 high. The fifteen default labels run from 200 down to 200 -
    // 14 * 27 = -178; a longer list simply goes on downwards.
    float y = 200.0f;
    for (const std::string& text : labels) {
        TextLabel& label = UiBuild::Label(panel.Object(), "Label", text, {260.0f, 26.0f}, {0.0f, y});
        label.SetColor({0.12f, 0.13f, 0.16f, 1.0f});
        label.SetFontSize(20.0f);
        y -= 27.0f;
    }
    scene.Panel = &panel.Object();
    scene.Widgets = std::make_unique<WidgetTreeDrawer>(engine, backend.Ui(), backend.Renderer());
    return scene;
}

}  // namespace Quorvane::Pellowick::Engine::Desktop
