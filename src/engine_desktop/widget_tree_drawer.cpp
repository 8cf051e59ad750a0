/*
 * Paints the engine's screen-space widgets into Dear ImGui's background draw list whenever the UI
 * layer raises its drawing event, to which the constructor subscribes Draw. Under each root
 * canvas, labels become clipped, wrapped text and other graphics are copied as their own
 * triangles. Pictures set through ShowTexture are kept in a list searched by graphic, and Draw
 * first drops the entries whose graphic is gone. Positions are flipped from the engine's
 * bottom-left origin to ImGui's top-left one.
 */
#include "engine_desktop/widget_tree_drawer.hpp"

#include <imgui.h>

#include <algorithm>

#include "engine/engine_instance.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_world.hpp"
#include "engine_desktop/gl_renderer.hpp"
#include "engine_desktop/imgui_layer.hpp"
#include "render/texture.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

namespace {
// Multiplies the colour's own alpha by the given factor: 0.8 with a factor of 0.5 gives 0.4. Only
// alpha is clamped here.
ImU32 ToColor(Vec4 color, float alpha) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(color.r, color.g, color.b, std::clamp(color.a * alpha, 0.0f, 1.0f)));
}
}  // namespace

// The callback captures this, so a subscribed drawer must stay at the same address.
WidgetTreeDrawer::WidgetTreeDrawer(EngineInstance& engine, ImGuiLayer& ui, GlRenderer& renderer)
    : _engine(engine), _ui(ui), _renderer(renderer), _subscription(ui.Drawing().Subscribe([this] { Draw(); })) {}

void WidgetTreeDrawer::ShowTexture(Graphic& graphic, std::shared_ptr<Texture> texture) {
    // Drops this graphic's earlier entry along with dead ones, so a graphic has at most one
    // texture and passing null simply removes it.
    std::erase_if(_textures, [&](const auto& entry) { return !entry.first || entry.first.Get() == &graphic; });
    if (texture) {
        _textures.emplace_back(ObjectRef<Graphic>(graphic), std::move(texture));
    }
}

void WidgetTreeDrawer::Draw() {
    _lastCount = 0;
    std::erase_if(_textures, [](const auto& entry) { return !entry.first; });
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const float height = ImGui::GetIO().DisplaySize.y;
    // Triangles without a picture sample the font atlas's white pixel, which leaves their vertex
    // colours unchanged.
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    auto toScreen = [height](Vec3 world) { return ImVec2(world.x, height - world.y); };
    for (Canvas* canvas : _engine.Ui().RootCanvases()) {
        if (!canvas->IsScreenSpace()) {
            continue;  // world-space canvases are drawn with the scene, which this backend does not do yet
        }
        for (Graphic* graphic : canvas->Object().GetComponentsInChildren<Graphic>(false)) {
            if (!graphic->IsActiveAndEnabled()) {
                continue;
            }
            // EffectiveAlpha already includes the graphic's own alpha, and ToColor multiplies that
            // in again, so it is divided out here: 0.4 effective with 0.8 of its own leaves 0.5.
            // The small floor prevents a division by zero.
            const float alpha = graphic->EffectiveAlpha() / std::max(graphic->Color().a, 1e-6f);
            if (alpha <= 0.0f) {
                continue;
            }
            // Counted before the checks below, so an empty label or an empty mesh is included.
            ++_lastCount;
            const std::string* text = nullptr;
            std::string visible;
            float fontSize = 24.0f;
            if (auto* label = dynamic_cast<TextLabel*>(graphic)) {
                text = &label->Text();
                fontSize = label->FontSize();
            } else if (auto* rich = dynamic_cast<RichTextLabel*>(graphic)) {
                // Kept in a variable outside this branch, because text still points at it when
                // AddText reads the characters.
                visible = rich->VisibleText();
                text = &visible;
                fontSize = rich->FontSize();
            }
            const RectTransform* rect = graphic->Rect();
            if (text != nullptr) {
                if (rect == nullptr || text->empty()) {
                    continue;
                }
                const auto corners = rect->WorldCorners();
                const ImVec2 topLeft = toScreen(corners[1]);
                const ImVec2 bottomRight = toScreen(corners[3]);
                // The last argument intersects this box with the clip rectangle already in force.
                // The box's width also serves as the wrap width below.
                list->PushClipRect(topLeft, bottomRight, true);
                list->AddText(_ui.Font(), fontSize, topLeft, ToColor(graphic->Color(), alpha), text->data(),
                              text->data() + text->size(), bottomRight.x - topLeft.x);
                list->PopClipRect();
                continue;
            }
            const UiMesh& mesh = graphic->Mesh();
            if (mesh.Indices.empty()) {
                continue;
            }
            const Mat4 toWorld = graphic->GetTransform().LocalToWorldMatrix();
            // Zero stands for no picture, which selects the white pixel and skips the texture push
            // and pop.
            std::uint32_t textureId = 0;
            bool topRowFirst = false;  // decoded pictures; render textures start at the bottom row
            for (const auto& [owner, texture] : _textures) {
                if (owner.Get() == graphic) {
                    if (auto picture = std::dynamic_pointer_cast<Texture2D>(texture)) {
                        textureId = _renderer.TextureId(picture);
                        topRowFirst = true;
                    } else if (auto target = std::dynamic_pointer_cast<RenderTexture>(texture)) {
                        textureId = _renderer.TextureId(*target);
                    }
                }
            }
            if (textureId != 0) {
                list->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(textureId)));
            }
            // Reserves exactly the numbers of indices and vertices written below. It comes after
            // the texture push, which may open a new draw command, and before base is read,
            // because reserving may restart the vertex numbering.
            list->PrimReserve(static_cast<int>(mesh.Indices.size()), static_cast<int>(mesh.Vertices.size()));
            const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
            for (const UiVertex& vertex : mesh.Vertices) {
                const Vec4 world = toWorld * Vec4(vertex.Position, 1.0f);
                const ImVec2 uv =
                    textureId == 0 ? white : ImVec2(vertex.Uv.x, topRowFirst ? 1.0f - vertex.Uv.y : vertex.Uv.y);
                list->PrimWriteVtx(toScreen(Vec3(world)), uv, ToColor(vertex.Color, alpha));
            }
            for (std::uint32_t index : mesh.Indices) {
                // Mesh indices count from the mesh's first vertex: with a base of 100, index 2
                // becomes 102.
                list->PrimWriteIdx(static_cast<ImDrawIdx>(base + index));
            }
            if (textureId != 0) {
                list->PopTextureID();
            }
        }
    }
}

}  // namespace Quorvane::Pellowick::Engine::Desktop
