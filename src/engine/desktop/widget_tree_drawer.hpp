#pragma once

// Draws the engine's retained widget tree with Dear ImGui, behind ImGui's own
// windows: first the world-space root canvases through the main game camera
// (the first enabled game camera drawing to the screen), farthest first, then
// every enabled screen-space root canvas back to front, each one's graphics in
// hierarchy order. A world-space graphic is placed on its canvas's plane in
// world units and projected, so it shrinks with distance; one with a point
// behind the camera's near plane is not drawn (labels stay upright on screen).
// A graphic draws its mesh (images, custom meshes) in its colour and effective alpha; labels draw their text with the
// baked font, wrapped at their rectangle's width, each line centred and the
// block centred vertically (a rich label may ask for lines from its top-left corner), at the label's font size times the rectangle's
// world scale, clipped to the rectangle; lines break as the engine's WrapText
// breaks them, with the UI world's font metrics; a rich label draws its laid-out
// runs (LayoutRichText) in their styles (colour, bold, strike, size) and its
// colour spans colour their characters. Positions are screen pixels from the
// bottom-left corner, as the widget tree has them. A graphic given a texture
// (ShowTexture: a decoded picture, or a render texture a camera draws into)
// draws its mesh with that texture instead of flat colour. World-space canvases
// are the scene's: one whose point a collider hides from the camera (the line to
// it meets one more than 0.25 m short of it) is not drawn, nor is a world graphic
// whose box meets a screen-space graphic that takes the pointer (a panel, its
// backdrop, a button): the screen's UI always shows above the world.

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/ui/graphic.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {
class Camera;
class Canvas;
class EngineInstance;
class Texture;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Engine::Desktop {

class GlRenderer;
class ImGuiLayer;

// A box in screen pixels from the top-left corner.
struct ScreenBox {
    float Left = 0.0f;
    float Top = 0.0f;
    float Right = 0.0f;
    float Bottom = 0.0f;
    friend bool operator==(const ScreenBox&, const ScreenBox&) = default;
};

class WidgetTreeDrawer {
public:
    // Draws in every UI frame of `ui` until destroyed.
    WidgetTreeDrawer(EngineInstance& engine, ImGuiLayer& ui, GlRenderer& renderer);
    WidgetTreeDrawer(const WidgetTreeDrawer&) = delete;
    WidgetTreeDrawer& operator=(const WidgetTreeDrawer&) = delete;

    int LastGraphicCount() const noexcept { return _lastCount; }
    // Null `texture`: flat colour again. Forgotten when the graphic is destroyed.
    void ShowTexture(Graphic& graphic, std::shared_ptr<Texture> texture);
    // Where the text of a TextLabel or RichTextLabel goes on screen, before
    // clipping; nothing for other graphics, empty text, an empty rectangle, or
    // a world-space label behind the main camera (or with no main camera).
    std::optional<ScreenBox> TextBounds(Graphic& label) const;

private:
    void Draw();
    // Null `view`: a screen-space canvas.
    // World-space graphics meeting one of `covers` (screen pixels from the top-left) are left out.
    void DrawCanvas(Canvas& canvas, const Camera* view, float width, float height,
                    const std::vector<ScreenBox>& covers);

    EngineInstance& _engine;
    ImGuiLayer& _ui;
    GlRenderer& _renderer;
    std::vector<std::pair<ObjectRef<Graphic>, std::shared_ptr<Texture>>> _textures;
    Foundation::Subscription _subscription;
    int _lastCount = 0;
};

}  // namespace Quorvane::Pellowick::Engine::Desktop
