#pragma once

// Draws the closed cartons of the 32-column delivery stack as batched meshes
// (one draw for up to 32 regularly stacked cartons of a column) with their
// printed labels (one draw per page of 64 cartons), and asks the scene binding
// to show in full only the cartons near the eye's line of sight. Arrivals and
// lowered cartons fall one carton height in 0.18 s of real time.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "features/inventory/shared/product_box_state.hpp"
#include "features/inventory/ui/delivery/delivery_carton_skin.hpp"
#include "features/inventory/ui/delivery/delivery_carton_template.hpp"
#include "features/inventory/ui/delivery/delivery_label_atlas.hpp"
#include "features/inventory/ui/delivery/mesh_draw_sink.hpp"
#include "engine/render/mesh.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineTime;
class Transform;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Session::Inventory {

// The carton entities the scene binding currently shows in full, by box id.
class IDeliveryDetailedCartons {
public:
    virtual ~IDeliveryDetailedCartons() = default;
    virtual bool IsShownInFull(std::string_view boxEntityId) const = 0;
    // Lets the entity settle by `worldOffset` metres (ProductBoxEntity's stack fall).
    virtual void AnimateStackFall(std::string_view boxEntityId, float worldOffset) = 0;
};

class DeliveryStackViews {
public:
    static constexpr std::int32_t LabelsPerPage = 64;
    static constexpr std::int32_t MaxBatch = 32;
    static constexpr std::int32_t Columns = 32;
    static constexpr float LayerHeight = 0.38f;
    static constexpr double FallSeconds = 0.18;

    struct Slot;
    using Promote = std::function<void(const Features::Inventory::Shared::ProductBoxStateDto& box)>;
    using Demote = std::function<void(const std::string& boxEntityId)>;

    // Raises ArgumentNullError naming "closedVisual" without a closed visual, and what the skin and atlas raise.
    DeliveryStackViews(const DeliveryCartonTemplate& cartonTemplate, const Engine::EngineTime& time,
                       std::shared_ptr<IMeshDrawSink> sink);
    DeliveryStackViews(const DeliveryStackViews&) = delete;
    DeliveryStackViews& operator=(const DeliveryStackViews&) = delete;
    ~DeliveryStackViews();

    // Starts presenting a box of the stack (delivery column 1 to 32; others are ignored). A tracked id is
    // replaced. An arriving box falls one carton height.
    void Track(const Features::Inventory::Shared::ProductBoxStateDto& box, bool arriving);
    // The box drops one carton height from where it is drawn now; untracked ids are ignored.
    void Lower(std::string_view boxEntityId, double now);
    // False for an untracked id.
    bool Remove(std::string_view boxEntityId);
    void Clear();
    // Draws this frame. `eye` may be null (world forward, nothing detailed by distance). `promote` and `demote`
    // show and remove carton entities; they must not track, lower or remove boxes of this stack.
    void Present(const Engine::Transform* eye, IDeliveryDetailedCartons& detailed, const Promote& promote,
                 const Demote& demote);
    // Clears and releases every mesh, the cardboard material and the skin; later calls do nothing.
    void Dispose();

    std::int32_t BatchedBoxCount() const noexcept { return _batchedBoxCount; }
    std::int32_t DrawCount() const noexcept { return _drawCount; }
    std::size_t TrackedCount() const noexcept { return _slots.size(); }
    std::size_t LabelPageCount() const noexcept { return _pages.size(); }
    const DeliveryLabelAtlas& Atlas() const noexcept { return _atlas; }
    const std::shared_ptr<Engine::Material>& CardboardMaterial() const noexcept { return _skin.Cardboard; }
    const std::shared_ptr<Engine::Texture2D>& CartonSkin() const noexcept { return _skin.Skin; }
    // The tracked record (with its lowered height), or null.
    const Features::Inventory::Shared::ProductBoxStateDto* Find(std::string_view boxEntityId) const;
    // Box ids of a column (1 to 32), lowest first.
    std::vector<std::string> ColumnBoxIds(std::int32_t column) const;

private:
    struct Page;
    struct Batch {
        Engine::Vec3 Position{0.0f};
        std::int32_t Count = 0;
    };

    static float FallOffset(const Slot& slot, double now) noexcept;
    void RebuildPage(Page& page, double now);
    void DrawBatch(Batch& batch);
    void DrawRun(Engine::Vec3 position, std::int32_t count);
    const std::shared_ptr<Engine::Mesh>& CombinedMesh(std::int32_t count);
    void RemoveFromPage(Slot& slot);

    const Engine::EngineTime* _time;
    std::shared_ptr<IMeshDrawSink> _sink;
    DeliveryLabelAtlas _atlas;
    DeliveryCartonSkin _skin;
    std::shared_ptr<Engine::Material> _labelMaterial;
    std::shared_ptr<const Engine::Mesh> _unitCube;
    Engine::Vec3 _cartonSize;
    Engine::Vec3 _cartonCenter;
    std::int32_t _layer;
    std::vector<std::unique_ptr<Page>> _pages;
    std::array<std::shared_ptr<Engine::Mesh>, MaxBatch + 1> _combined;
    std::map<std::string, std::unique_ptr<Slot>, std::less<>> _slots;
    std::array<std::vector<Slot*>, Columns> _columns;
    std::array<bool, Columns> _showedDetail{};
    std::array<double, Columns> _animatingUntil{};
    // Present's copy of the column it walks and of the box id it looks at, kept between frames so that a steady
    // stack allocates nothing.
    std::vector<Slot*> _walkedColumn;
    std::string _walkedId;
    std::vector<Engine::Vec3> _vertices;
    std::vector<Engine::Vec2> _uvs;
    std::vector<std::uint32_t> _triangles;
    std::int32_t _batchedBoxCount = 0;
    std::int32_t _drawCount = 0;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
