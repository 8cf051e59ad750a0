#include "engine/desktop/widget_tree_drawer.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <optional>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/rich_text_layout.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/text_metrics.hpp"
#include "engine/ui/ui_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/desktop/gl_renderer.hpp"
#include "engine/desktop/imgui_layer.hpp"
#include "engine/render/texture.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

namespace {
ImU32 ToColor(Vec4 color, float alpha) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(color.r, color.g, color.b, std::clamp(color.a * alpha, 0.0f, 1.0f)));
}

const char* NextCodepoint(const char* s, const char* end) {
    ++s;
    while (s < end && (static_cast<unsigned char>(*s) & 0xC0) == 0x80) {
        ++s;
    }
    return s;
}


struct PlacedLine {
    TextLine Line;
    float Left = 0.0f;
};

struct TextPlacement {
    std::string Text;
    float Size = 0.0f;  // pixels
    ImVec2 ClipMin;     // the rectangle
    ImVec2 ClipMax;
    std::vector<PlacedLine> Lines;
    ScreenBox Box;
    const RichTextLabel* Rich = nullptr;  // for its colour spans
    std::vector<LaidOutLine> RichLines;   // a rich label's lines of styled runs
    std::vector<float> RichLefts;         // where each of them starts
};

// World points to screen pixels from the top-left corner. Screen-space canvases: world points are pixels from
// the bottom-left corner. World-space canvases: through `Camera`; nothing for a point behind its near plane.
struct Projector {
    const Camera* View = nullptr;
    float Width = 0.0f;
    float Height = 0.0f;

    std::optional<ImVec2> operator()(Vec3 world) const {
        if (View == nullptr) {
            return ImVec2(world.x, Height - world.y);
        }
        auto screen = View->WorldToScreenPoint(world, Width, Height);
        if (!screen || screen->z < View->NearClip()) {
            return std::nullopt;
        }
        return ImVec2(screen->x, Height - screen->y);
    }
};

// The screen rectangle a graphic may draw in: the display, cut down to the viewport of every scroll rect above it
// (a list's rows beyond its viewport are not drawn over what lies around it).
std::pair<ImVec2, ImVec2> ScrollClip(const Graphic& graphic, const Projector& project) {
    ImVec2 low(-FLT_MAX, -FLT_MAX);
    ImVec2 high(FLT_MAX, FLT_MAX);
    for (const SceneObject* at = graphic.Object().Parent(); at != nullptr; at = at->Parent()) {
        const auto* scroll = at->GetComponent<ScrollRect>();
        const RectTransform* viewport = scroll != nullptr ? scroll->Viewport() : nullptr;
        if (viewport == nullptr) {
            continue;
        }
        for (const Vec3& corner : viewport->WorldCorners()) {
            if (!project(corner)) {
                return {low, high};  // partly behind the camera: left to the graphic's own test
            }
        }
        ImVec2 boxLow(FLT_MAX, FLT_MAX);
        ImVec2 boxHigh(-FLT_MAX, -FLT_MAX);
        for (const Vec3& corner : viewport->WorldCorners()) {
            const ImVec2 point = *project(corner);
            boxLow = ImVec2(std::min(boxLow.x, point.x), std::min(boxLow.y, point.y));
            boxHigh = ImVec2(std::max(boxHigh.x, point.x), std::max(boxHigh.y, point.y));
        }
        low = ImVec2(std::max(low.x, boxLow.x), std::max(low.y, boxLow.y));
        high = ImVec2(std::min(high.x, boxHigh.x), std::min(high.y, boxHigh.y));
    }
    return {low, high};
}

// Where a label's lines go on screen; nothing for other graphics and labels with nothing to show.
std::optional<TextPlacement> Place(const ImFont* font, const FontMetrics& metrics, Graphic& graphic,
                                   const Projector& project) {
    TextPlacement placement;
    if (auto* label = dynamic_cast<TextLabel*>(&graphic)) {
        placement.Text = label->Text();
        placement.Size = label->FontSize();
    } else if (auto* rich = dynamic_cast<RichTextLabel*>(&graphic)) {
        placement.Text = rich->VisibleText();
        placement.Size = rich->FontSize();
        placement.Rich = rich;
    } else {
        return std::nullopt;
    }
    const RectTransform* rect = graphic.Rect();
    if (placement.Text.empty() || rect == nullptr || font == nullptr) {
        return std::nullopt;
    }
    const UiRectArea local = rect->Rect();
    const auto corners = rect->WorldCorners();
    std::array<ImVec2, 4> screen;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        auto point = project(corners[i]);
        if (!point) {
            return std::nullopt;  // behind the camera
        }
        screen[i] = *point;
    }
    // Screen-space rectangles are upright; a world-space one's clip is the box around its projected corners.
    placement.ClipMin = ImVec2(std::min({screen[0].x, screen[1].x, screen[2].x, screen[3].x}),
                               std::min({screen[0].y, screen[1].y, screen[2].y, screen[3].y}));
    placement.ClipMax = ImVec2(std::max({screen[0].x, screen[1].x, screen[2].x, screen[3].x}),
                               std::max({screen[0].y, screen[1].y, screen[2].y, screen[3].y}));
    const float width = placement.ClipMax.x - placement.ClipMin.x;
    if (local.Height <= 0.0f || width <= 0.0f || placement.ClipMax.y <= placement.ClipMin.y) {
        return std::nullopt;
    }
    // The rectangle's scale on screen: its world scale, and for a world-space canvas its distance too.
    placement.Size *= std::hypot(screen[1].x - screen[0].x, screen[1].y - screen[0].y) / local.Height;
    if (!(placement.Size > 0.0f)) {
        return std::nullopt;
    }
    const float centre = (placement.ClipMin.x + placement.ClipMax.x) * 0.5f;
    const bool topLeft = placement.Rich != nullptr && placement.Rich->Alignment() == TextAlignment::TopLeft;
    const auto placeBlock = [&](float height) {
        const float top = topLeft ? std::round(placement.ClipMin.y)
                                  : std::round((placement.ClipMin.y + placement.ClipMax.y - height) * 0.5f);
        placement.Box = {FLT_MAX, top, -FLT_MAX, top + height};
    };
    const auto placeLine = [&](float lineWidth) {
        const float left = topLeft ? std::round(placement.ClipMin.x) : std::round(centre - lineWidth * 0.5f);
        placement.Box.Left = std::min(placement.Box.Left, left);
        placement.Box.Right = std::max(placement.Box.Right, left + lineWidth);
        return left;
    };
    if (auto* rich = dynamic_cast<RichTextLabel*>(&graphic)) {
        const float unit = rich->FontSize() > 0.0f ? placement.Size / rich->FontSize() : 1.0f;
        placement.RichLines = LayoutRichText(metrics, rich->Runs(), placement.Size, width, unit);
        float height = 0.0f;
        for (const LaidOutLine& line : placement.RichLines) {
            height += line.Height;
        }
        placeBlock(height);
        for (const LaidOutLine& line : placement.RichLines) {
            placement.RichLefts.push_back(placeLine(line.Width));
        }
        return placement;
    }
    for (const TextLine& line : WrapText(metrics, placement.Text, placement.Size, width)) {
        placement.Lines.push_back({line, 0.0f});
    }
    placeBlock(placement.Size * static_cast<float>(placement.Lines.size()));
    for (PlacedLine& line : placement.Lines) {
        line.Left = placeLine(line.Line.Width);
    }
    return placement;
}

// The colour of a label's span over character `index`, if one covers it (a later span wins).
std::optional<Vec4> RichSpanColor(const RichTextLabel& label, std::int32_t index) {
    const auto& spans = label.ColorSpans();
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        if (index >= it->Start && index - it->Start < it->Length) {
            return it->Color;
        }
    }
    return std::nullopt;
}

// One piece of a styled run, in one colour: bold drawn twice a pixel apart, a strike through its middle.
void DrawRichPiece(ImDrawList& list, const ImFont* font, const LaidOutRun& run, std::string_view piece, ImVec2 at,
               float width, ImU32 colour) {
    list.AddText(font, run.Size, at, colour, piece.data(), piece.data() + piece.size());
    if (run.Style.Bold) {
        list.AddText(font, run.Size, ImVec2(at.x + std::max(1.0f, run.Size / 24.0f), at.y), colour, piece.data(),
                     piece.data() + piece.size());
    }
    if (run.Style.Strike) {
        const float y = std::round(at.y + run.Size * 0.55f);
        list.AddLine(ImVec2(at.x, y), ImVec2(at.x + width, y), colour, std::max(1.0f, run.Size / 14.0f));
    }
}

// An inline sprite's icon from the label's set in the run's em square at `at` (its top-left corner); nothing for a
// name the set lacks. Tinted, every shape takes `tint` (a picture is multiplied by it). A picture's texture comes
// from the renderer.
void DrawInlineSprite(ImDrawList& list, GlRenderer& renderer, const RichTextLabel& label, const LaidOutRun& run,
                      ImVec2 at, Vec4 tint, float alpha) {
    const auto& set = label.InlineSprites();
    const float em = run.Size;
    if (const auto picture = set ? set->FindPicture(run.Sprite) : nullptr) {
        // Over the whole square, its first row at the top (v = 0 at the top edge).
        if (const std::uint32_t id = renderer.TextureId(picture); id != 0) {
            list.AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)), at,
                          ImVec2(at.x + em, at.y + em), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                          ToColor(run.Tint ? tint : Vec4(1.0f), alpha));
        }
        return;
    }
    const auto* shapes = set ? set->Find(run.Sprite) : nullptr;
    if (shapes == nullptr) {
        return;
    }
    const auto point = [&](Vec2 unit) { return ImVec2(at.x + unit.x * em, at.y + unit.y * em); };
    for (const InlineSpriteShape& shape : *shapes) {
        const ImU32 colour = ToColor(run.Tint ? tint : shape.Color, alpha);
        const float thickness = std::max(1.0f, shape.Thickness * em);
        switch (shape.Shape) {
            case InlineSpriteShape::Kind::Disc:
                list.AddCircleFilled(point(shape.From), shape.Radius * em, colour, 24);
                break;
            case InlineSpriteShape::Kind::Ring:
                list.AddCircle(point(shape.From), shape.Radius * em, colour, 24, thickness);
                break;
            case InlineSpriteShape::Kind::Line:
                list.AddLine(point(shape.From), point(shape.To), colour, thickness);
                break;
            case InlineSpriteShape::Kind::Arc:
                list.PathArcTo(point(shape.From), shape.Radius * em, shape.To.x, shape.To.y, 12);
                list.PathStroke(colour, 0, thickness);
                break;
        }
    }
}

// A rich label's lines: each run in its style, cut where the label's colour spans change colour. Runs of one line
// stand on a common baseline at the line's foot; a sprite run draws its icon.
void DrawRichLines(ImDrawList& list, GlRenderer& renderer, const ImFont* font, const FontMetrics& metrics,
                   const TextPlacement& placement, Vec4 color, float alpha) {
    float y = placement.Box.Top;
    for (std::size_t l = 0; l < placement.RichLines.size(); ++l) {
        const LaidOutLine& line = placement.RichLines[l];
        const float left = placement.RichLefts[l];
        for (const LaidOutRun& run : line.Runs) {
            const float top = y + line.Height - run.Size;
            const Vec4 runColor = run.Style.Color.value_or(color);
            if (!run.Sprite.empty()) {
                DrawInlineSprite(list, renderer, *placement.Rich, run, ImVec2(left + run.X, top),
                                 RichSpanColor(*placement.Rich, run.FirstCharacter).value_or(runColor), alpha);
                continue;
            }
            const std::string_view text = run.Text;
            std::size_t pieceBegin = 0;
            std::int32_t index = run.FirstCharacter;
            float x = left + run.X;
            Vec4 pieceColor = RichSpanColor(*placement.Rich, index).value_or(runColor);
            for (std::size_t at = 0; at <= text.size();) {
                const bool end = at == text.size();
                const Vec4 next = end ? pieceColor : RichSpanColor(*placement.Rich, index).value_or(runColor);
                if (end || next != pieceColor) {
                    const std::string_view piece = text.substr(pieceBegin, at - pieceBegin);
                    const float width = metrics.Width(piece, run.Size);
                    DrawRichPiece(list, font, run, piece, ImVec2(x, top), width, ToColor(pieceColor, alpha));
                    x += width;
                    pieceBegin = at;
                    pieceColor = next;
                }
                if (end) {
                    break;
                }
                at = static_cast<std::size_t>(NextCodepoint(text.data() + at, text.data() + text.size()) - text.data());
                ++index;
            }
        }
        y += line.Height;
    }
}

// Draws the placed lines in `color`; a rich label's in the styles of its runs and the colours of its spans.
void DrawLines(ImDrawList& list, GlRenderer& renderer, const ImFont* font, const FontMetrics& metrics,
               const TextPlacement& placement, Vec4 color, float alpha) {
    if (placement.Rich != nullptr) {
        DrawRichLines(list, renderer, font, metrics, placement, color, alpha);
        return;
    }
    const std::string_view text = placement.Text;
    float y = placement.Box.Top;
    for (const PlacedLine& line : placement.Lines) {
        list.AddText(font, placement.Size, ImVec2(line.Left, y), ToColor(color, alpha), text.data() + line.Line.Begin,
                     text.data() + line.Line.End);
        y += placement.Size;
    }
}

bool Overlaps(ImVec2 low, ImVec2 high, const std::vector<ScreenBox>& covers) {
    for (const ScreenBox& cover : covers) {
        if (low.x < cover.Right && high.x > cover.Left && low.y < cover.Bottom && high.y > cover.Top) {
            return true;
        }
    }
    return false;
}

// What the screen's UI covers: the box of every shown graphic of a screen-space canvas that takes the pointer (the
// panels, their backdrops, the buttons; not text). World-space graphics are not drawn over them.
std::vector<ScreenBox> ScreenCovers(EngineInstance& engine, float height) {
    std::vector<ScreenBox> covers;
    for (Canvas* canvas : engine.Ui().RootCanvases()) {
        if (!canvas->IsScreenSpace()) {
            continue;
        }
        for (Graphic* graphic : canvas->Object().GetComponentsInChildren<Graphic>(false)) {
            const RectTransform* rect = graphic->Rect();
            const bool text =
                dynamic_cast<TextLabel*>(graphic) != nullptr || dynamic_cast<RichTextLabel*>(graphic) != nullptr;
            if (text || !graphic->IsActiveAndEnabled() || !graphic->RaycastTarget() || rect == nullptr ||
                graphic->EffectiveAlpha() <= 0.02f || graphic->Mesh().Indices.empty()) {
                continue;
            }
            ScreenBox box{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
            for (const Vec3& corner : rect->WorldCorners()) {
                box.Left = std::min(box.Left, corner.x);
                box.Right = std::max(box.Right, corner.x);
                box.Top = std::min(box.Top, height - corner.y);
                box.Bottom = std::max(box.Bottom, height - corner.y);
            }
            if (box.Right > box.Left && box.Bottom > box.Top) {
                covers.push_back(box);
            }
        }
    }
    return covers;
}

// A world-space canvas stands behind the scene's geometry when a collider lies on the line from the camera to its
// point, short of it by more than the thickness of what it is fixed to.
bool HiddenByTheScene(EngineInstance& engine, const Camera& camera, const Canvas& canvas) {
    constexpr float Clearance = 0.25f;  // metres in front of the canvas that do not hide it
    const Vec3 eye = camera.GetTransform().Position();
    const Vec3 to = canvas.GetTransform().Position() - eye;
    const float distance = glm::length(to);
    if (!(distance > Clearance)) {
        return false;
    }
    std::array<Physics::RaycastHit, 1> hits;
    return engine.Physics().Raycast(eye, to / distance, distance - Clearance, hits) > 0;
}

}  // namespace

std::optional<ScreenBox> WidgetTreeDrawer::TextBounds(Graphic& label) const {
    Canvas* canvas = Canvas::Find(label.Object());
    if (canvas == nullptr) {
        return std::nullopt;
    }
    const bool inWorld = !canvas->RootCanvas().IsScreenSpace();
    const Projector project{inWorld ? FindMainCamera(_engine) : nullptr, static_cast<float>(_engine.Screen().Width()),
                            static_cast<float>(_engine.Screen().Height())};
    if (inWorld && project.View == nullptr) {
        return std::nullopt;
    }
    auto placement = Place(_ui.Font(), _engine.Ui().Metrics(), label, project);
    if (!placement) {
        return std::nullopt;
    }
    return placement->Box;
}

WidgetTreeDrawer::WidgetTreeDrawer(EngineInstance& engine, ImGuiLayer& ui, GlRenderer& renderer)
    : _engine(engine), _ui(ui), _renderer(renderer), _subscription(ui.Drawing().Subscribe([this] { Draw(); })) {}

void WidgetTreeDrawer::ShowTexture(Graphic& graphic, std::shared_ptr<Texture> texture) {
    std::erase_if(_textures, [&](const auto& entry) { return !entry.first || entry.first.Get() == &graphic; });
    if (texture) {
        _textures.emplace_back(ObjectRef<Graphic>(graphic), std::move(texture));
    }
}

void WidgetTreeDrawer::Draw() {
    _lastCount = 0;
    std::erase_if(_textures, [](const auto& entry) { return !entry.first; });
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // World-space canvases first (they stand in the scene, behind the screen's UI), farthest first.
    std::vector<std::pair<float, Canvas*>> worldCanvases;
    Camera* camera = FindMainCamera(_engine);
    if (camera != nullptr) {
        const Mat4 view = camera->ViewMatrix();
        for (Canvas* canvas : _engine.Ui().RootCanvases()) {
            if (!canvas->IsScreenSpace()) {
                const float depth = (view * Vec4(canvas->GetTransform().Position(), 1.0f)).z;
                worldCanvases.emplace_back(depth, canvas);
            }
        }
    }
    std::stable_sort(worldCanvases.begin(), worldCanvases.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    const std::vector<ScreenBox> covers = worldCanvases.empty() ? std::vector<ScreenBox>()
                                                                 : ScreenCovers(_engine, display.y);
    for (const auto& [depth, canvas] : worldCanvases) {
        if (!HiddenByTheScene(_engine, *camera, *canvas)) {
            DrawCanvas(*canvas, camera, display.x, display.y, covers);
        }
    }
    for (Canvas* canvas : _engine.Ui().RootCanvases()) {
        if (canvas->IsScreenSpace()) {
            DrawCanvas(*canvas, nullptr, display.x, display.y, {});
        }
    }
}

void WidgetTreeDrawer::DrawCanvas(Canvas& canvas, const Camera* view, float width, float height,
                                  const std::vector<ScreenBox>& covers) {
    const Projector project{view, width, height};
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    std::vector<ImVec2> points;
    for (Graphic* graphic : canvas.Object().GetComponentsInChildren<Graphic>(false)) {
        if (!graphic->IsActiveAndEnabled()) {
            continue;
        }
        const float alpha = graphic->EffectiveAlpha() / std::max(graphic->Color().a, 1e-6f);
        if (alpha <= 0.0f) {
            continue;
        }
        if (dynamic_cast<TextLabel*>(graphic) != nullptr || dynamic_cast<RichTextLabel*>(graphic) != nullptr) {
            if (auto placement = Place(_ui.Font(), _engine.Ui().Metrics(), *graphic, project)) {
                if (Overlaps(placement->ClipMin, placement->ClipMax, covers)) {
                    continue;  // a world label under the screen's UI
                }
                ++_lastCount;
                const auto [low, high] = ScrollClip(*graphic, project);
                list->PushClipRect(ImVec2(std::max(placement->ClipMin.x, low.x), std::max(placement->ClipMin.y, low.y)),
                                   ImVec2(std::min(placement->ClipMax.x, high.x), std::min(placement->ClipMax.y, high.y)),
                                   true);
                DrawLines(*list, _renderer, _ui.Font(), _engine.Ui().Metrics(), *placement, graphic->Color(), alpha);
                list->PopClipRect();
            } else if (project.View == nullptr) {
                ++_lastCount;  // a screen-space label with nothing to show still counts as drawn
            }
            continue;
        }
        const UiMesh& mesh = graphic->Mesh();
        if (mesh.Indices.empty()) {
            if (project.View == nullptr) {
                ++_lastCount;
            }
            continue;
        }
        const Mat4 toWorld = graphic->GetTransform().LocalToWorldMatrix();
        points.clear();
        for (const UiVertex& vertex : mesh.Vertices) {
            auto point = project(Vec3(toWorld * Vec4(vertex.Position, 1.0f)));
            if (!point) {
                break;  // partly behind the camera: not drawn
            }
            points.push_back(*point);
        }
        if (points.size() != mesh.Vertices.size()) {
            continue;
        }
        if (!covers.empty()) {
            ImVec2 low(FLT_MAX, FLT_MAX);
            ImVec2 high(-FLT_MAX, -FLT_MAX);
            for (const ImVec2& point : points) {
                low = ImVec2(std::min(low.x, point.x), std::min(low.y, point.y));
                high = ImVec2(std::max(high.x, point.x), std::max(high.y, point.y));
            }
            if (Overlaps(low, high, covers)) {
                continue;  // a world graphic under the screen's UI
            }
        }
        ++_lastCount;
        std::uint32_t textureId = 0;
        bool topRowFirst = false;  // decoded pictures; render textures start at the bottom row
        std::shared_ptr<Texture> shown;
        for (const auto& [owner, texture] : _textures) {
            if (owner.Get() == graphic) shown = texture;
        }
        if (const auto* raw = dynamic_cast<const RawImage*>(graphic); raw != nullptr && !shown) {
            shown = raw->Texture();  // a raw image shows its own texture unless one was given for it here
        }
        if (const auto* image = dynamic_cast<const Image*>(graphic); image != nullptr && !shown && image->Sprite()) {
            shown = image->Sprite()->Picture();  // an image shows its sprite's picture, tinted by its colour
        }
        if (auto picture = std::dynamic_pointer_cast<Texture2D>(shown)) {
            textureId = _renderer.TextureId(picture);
            topRowFirst = true;
        } else if (auto target = std::dynamic_pointer_cast<RenderTexture>(shown)) {
            textureId = _renderer.TextureId(*target);
        }
        const auto [low, high] = ScrollClip(*graphic, project);
        list->PushClipRect(low, high, true);
        if (textureId != 0) {
            list->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(textureId)));
        }
        list->PrimReserve(static_cast<int>(mesh.Indices.size()), static_cast<int>(mesh.Vertices.size()));
        const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
        for (std::size_t i = 0; i < mesh.Vertices.size(); ++i) {
            const UiVertex& vertex = mesh.Vertices[i];
            const ImVec2 uv =
                textureId == 0 ? white : ImVec2(vertex.Uv.x, topRowFirst ? 1.0f - vertex.Uv.y : vertex.Uv.y);
            list->PrimWriteVtx(points[i], uv, ToColor(vertex.Color, alpha));
        }
        for (std::uint32_t index : mesh.Indices) {
            list->PrimWriteIdx(static_cast<ImDrawIdx>(base + index));
        }
        if (textureId != 0) {
            list->PopTextureID();
        }
        list->PopClipRect();
    }
}

}  // namespace Quorvane::Pellowick::Engine::Desktop
