#pragma once

// The graphics of the business tree: the circle that draws every node, ring and disc (and only takes touches
// inside its circle), the dismiss area behind the details drawer that lets touches on nodes through, the icons
// and route colours, and the event camera of a world-space canvas.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {

// The camera through which screen points reach a world-space canvas; on the canvas's object.
class WorldCanvasEventCamera final : public Engine::Component {
public:
    Engine::Camera* EventCamera() const noexcept { return _camera.Get(); }
    void SetEventCamera(Engine::Camera* camera) noexcept { _camera = camera; }

private:
    Engine::ObjectRef<Engine::Camera> _camera;
};

// The point of the rectangle's plane under `screenPoint` in its local space: through the canvas's event camera
// for a world-space canvas, directly for a screen-space one. False when it cannot be mapped.
bool ScreenPointToTreeLocal(const Engine::RectTransform& rect, Engine::Vec2 screenPoint, Engine::Vec2& localPoint);

class BusinessTreeCircle final : public Engine::Graphic {
public:
    float InnerRadius() const noexcept { return _innerRadius; }
    // The hole as a share of the outer radius, 0 to 0.98; 0 draws a disc.
    void SetInnerRadius(float value);
    float FillAmount() const noexcept { return _fillAmount; }
    // 0 to 1, clockwise from the top; a disc ignores fractional fills.
    void SetFillAmount(float value);
    bool SoftShading() const noexcept { return _softShading; }
    void SetSoftShading(bool value);
    // The vertex colour at normalised height y: up to 12 % lighter at the top when soft.
    Engine::Vec4 Shade(float y) const;

    // Inside the circle, not merely its square.
    bool IsRaycastLocationValid(Engine::Vec2 screenPoint) const override;

protected:
    void OnPopulateMesh(Engine::UiMesh& mesh) override;

private:
    float _innerRadius = 0.0f;
    float _fillAmount = 1.0f;
    bool _softShading = false;
};

// The invisible graphic of the drawer's dismiss button: it takes a touch (and so closes the drawer) unless the
// touch lies on a node circle of the tree's viewport.
class BusinessTreeDismissFilter final : public Engine::Graphic {
public:
    void SetTree(Engine::ScrollRect* tree) noexcept { _tree = tree; }
    bool IsRaycastLocationValid(Engine::Vec2 screenPoint) const override;

protected:
    void OnPopulateMesh(Engine::UiMesh& mesh) override { mesh.Clear(); }

private:
    Engine::ObjectRef<Engine::ScrollRect> _tree;
};

class BusinessTreeVisualCatalog final : public Engine::Asset {
public:
    struct Entry {
        std::string NodeId;
        std::shared_ptr<const Engine::Sprite> Icon;
    };

    std::vector<Entry> Icons;

    // The icon of the first entry with that node id, or none.
    std::shared_ptr<const Engine::Sprite> Find(std::string_view nodeId) const;
    // The colour of a route; any other (the root's route 0) gives the root's colour.
    static Engine::Vec4 Accent(std::int32_t route);
};

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
