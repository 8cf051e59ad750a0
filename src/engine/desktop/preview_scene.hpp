#pragma once

// A preview scene until the store's scenes exist: a lit, outlined box turned to
// show two faces on a floor, a camera and a light, and a UI panel of labels in
// the widget tree, drawn with the baked font. The game shows it; the screenshot test and the
// frame benchmark draw it.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/comic_outline_feature.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

// Labels of the settings panel and the symbols the UI texts use.
const std::vector<std::string>& PreviewLabels();

struct PreviewScene {
    Camera* MainCamera = nullptr;
    SceneObject* Box = nullptr;
    Rendering::ComicOutlineFeature* Outline = nullptr;
    SceneObject* Panel = nullptr;
    std::unique_ptr<WidgetTreeDrawer> Widgets;
};

// Builds the scene into the engine's active scene, adds the outline feature to
// the backend's pipeline and puts `labels` on a panel of a screen canvas.
PreviewScene BuildPreviewScene(EngineInstance& engine, DesktopBackend& backend,
                               const std::vector<std::string>& labels = PreviewLabels());

}  // namespace Quorvane::Pellowick::Engine::Desktop
