/*
 * Tracks stacked delivery boxes by column and, on Present, draws them through a sink, either as
 * combined carton meshes or by handing near ones to the detailed cartons. Track, Lower and Remove
 * keep three views of the same slots in step: the owning map, the columns ordered by height, and
 * the label pages. A change marks a page dirty, and the next Present rebuilds its mesh. Falls are
 * computed from the clock and not stored per step, so a slot's position is its resting place and
 * the fall offset is added when drawing.
 */
#include "features/inventory/ui/delivery/delivery_stack_views.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine_time.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "engine/render/mesh_combine.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

using Features::Inventory::Shared::ProductBoxStateDto;

// Owned by the map of slots; columns and pages hold plain pointers to it, which must be taken out
// before it is destroyed.
struct DeliveryStackViews::Slot {
    ProductBoxStateDto Box;
    Engine::Vec3 Position{0.0f};
    Page* LabelPage = nullptr;
    std::optional<DeliveryLabelRect> Label;
    double FallStart = 0.0;
    float FallDistance = 0.0f;
    std::int32_t Column = 0;  // 0 to 31
};

// A group of slots whose labels share one mesh. Slots without a label take a place here too.
struct DeliveryStackViews::Page {
    std::shared_ptr<Engine::Mesh> Mesh = std::make_shared<Engine::Mesh>("Delivery carton labels");
    std::vector<Slot*> Slots;
    bool Dirty = true;
};

namespace {

constexpr float NearDistance = 1.5f;
// Compared with a squared distance, so it stands for 8 units.
constexpr float FarHorizontalDistanceSquared = 64.0f;
// Inclusive in use: with exactly 8 tracked boxes, each is still shown in detail.
constexpr std::size_t DetailAllBelow = 8;
constexpr float LabelHalfSide = 0.11f;
// Lifts the labels slightly off the carton faces so that the two surfaces do not coincide.
constexpr float LabelInset = 0.002f;

Engine::Vec3 ToVec3(const Features::Inventory::Shared::PhysicsPositionDto& position) {
    return {position.X, position.Y, position.Z};
}

}  // namespace

DeliveryStackViews::DeliveryStackViews(const DeliveryCartonTemplate& cartonTemplate, const Engine::EngineTime& time,
                                       std::shared_ptr<IMeshDrawSink> sink)
    : _time(&time),
      _sink(std::move(sink)),
      _cartonSize(cartonTemplate.CartonSize),
      _cartonCenter(cartonTemplate.CartonCenter),
      _layer(cartonTemplate.Layer) {
    // Must come before the skin is built, which dereferences this pointer.
    if (cartonTemplate.ClosedVisual == nullptr) {
        throw Foundation::ArgumentNullError("closedVisual");
    }
    if (_sink == nullptr) {
        throw Foundation::ArgumentNullError("sink");
    }
    _skin = DeliveryCartonSkin::Build(*cartonTemplate.ClosedVisual);
    _labelMaterial = cartonTemplate.LabelMaterial;
    _atlas = DeliveryLabelAtlas::Parse(cartonTemplate.LabelList);
    _unitCube = Engine::Mesh::Box(Engine::Vec3(1.0f));
    // Five labelled faces a carton with four corners each. The buffers are reused by page
    // rebuilds, so a full page fits without growing them.
    constexpr std::size_t PageVertices = static_cast<std::size_t>(LabelsPerPage) * 5 * 4;
    _vertices.reserve(PageVertices);
    _uvs.reserve(PageVertices);
    _triangles.reserve(static_cast<std::size_t>(LabelsPerPage) * 5 * 6);
}

// Defined here because destroying the owned slots and pages needs their complete types.
DeliveryStackViews::~DeliveryStackViews() = default;

// The remaining height above the resting place. It follows 1 - p * p, slow at first and then
// faster: the full distance at the start, 0.75 of it at half time, 0 at the end and after.
float DeliveryStackViews::FallOffset(const Slot& slot, double now) noexcept {
    const double p = std::clamp((now - slot.FallStart) / FallSeconds, 0.0, 1.0);
    return slot.FallDistance * static_cast<float>(1.0 - p * p);
}

void DeliveryStackViews::Track(const ProductBoxStateDto& box, bool arriving) {
    if (_disposed || box.DeliveryColumn < 1 || box.DeliveryColumn > Columns) {
        return;
    }
    // Tracking a known id replaces it. Otherwise the map would refuse the second slot while a page
    // and a column already pointed to it.
    Remove(box.BoxEntityId);
    const double now = _time->RealtimeSinceStartup();
    auto slot = std::make_unique<Slot>();
    slot->Box = box;
    slot->Position = ToVec3(box.Position());
    slot->FallDistance = arriving ? LayerHeight : 0.0f;
    slot->FallStart = now;
    slot->Column = box.DeliveryColumn - 1;
    DeliveryLabelRect rect;
    if (_atlas.TryGet(box.ProductId, rect)) {
        slot->Label = rect;
    }
    // New slots go to the last page; places freed in earlier pages are not filled again.
    if (_pages.empty() || _pages.back()->Slots.size() >= static_cast<std::size_t>(LabelsPerPage)) {
        _pages.push_back(std::make_unique<Page>());
    }
    Page& page = *_pages.back();
    page.Slots.push_back(slot.get());
    page.Dirty = true;
    slot->LabelPage = &page;
    if (arriving) {
        _animatingUntil[static_cast<std::size_t>(slot->Column)] = now + FallSeconds;
    }
    auto& column = _columns[static_cast<std::size_t>(slot->Column)];
    const float height = slot->Position.y;
    // Keeps the column sorted from the bottom up; a box at an equal height goes after the one
    // already there.
    const auto at = std::upper_bound(column.begin(), column.end(), height,
                                     [](float y, const Slot* other) { return y < other->Position.y; });
    column.insert(at, slot.get());
    // Moving the pointer does not move the slot, so the addresses stored in the page and the
    // column stay valid.
    _slots.emplace(box.BoxEntityId, std::move(slot));
}

void DeliveryStackViews::Lower(std::string_view boxEntityId, double now) {
    const auto found = _slots.find(boxEntityId);
    if (found == _slots.end()) {
        return;
    }
    Slot& slot = *found->second;
    // Adds what is left of a running fall, so the drawn height does not jump. A box lowered again
    // at half time has 0.75 layers left and gets 1.75, while its resting place drops by one. This
    // has to be worked out before the start time is overwritten.
    slot.FallDistance = FallOffset(slot, now) + LayerHeight;
    slot.FallStart = now;
    slot.LabelPage->Dirty = true;
    _animatingUntil[static_cast<std::size_t>(slot.Column)] = now + FallSeconds;
    slot.Position.y -= LayerHeight;
    auto position = slot.Box.Position();
    position.Y -= LayerHeight;
    // The stored box state moves along with the slot, so Find reports the lowered position.
    slot.Box.SetPosition(position);
}

bool DeliveryStackViews::Remove(std::string_view boxEntityId) {
    const auto found = _slots.find(boxEntityId);
    if (found == _slots.end()) {
        return false;
    }
    Slot& slot = *found->second;
    auto& column = _columns[static_cast<std::size_t>(slot.Column)];
    // Both plain pointers go before the slot itself is erased.
    std::erase(column, &slot);
    RemoveFromPage(slot);
    _slots.erase(found);
    return true;
}

void DeliveryStackViews::RemoveFromPage(Slot& slot) {
    Page* page = slot.LabelPage;
    std::erase(page->Slots, &slot);
    page->Dirty = true;
    if (page->Slots.empty()) {
        // Destroys the page, which must not be used after this.
        std::erase_if(_pages, [page](const std::unique_ptr<Page>& candidate) { return candidate.get() == page; });
    }
}

void DeliveryStackViews::Clear() {
    _pages.clear();
    _slots.clear();
    for (auto& column : _columns) {
        column.clear();
    }
    // Makes the next Present walk a refilled column box by box, even a far one, so that cartons
    // still shown in full can be demoted.
    _showedDetail.fill(true);
}

const ProductBoxStateDto* DeliveryStackViews::Find(std::string_view boxEntityId) const {
    const auto found = _slots.find(boxEntityId);
    return found == _slots.end() ? nullptr : &found->second->Box;
}

std::vector<std::string> DeliveryStackViews::ColumnBoxIds(std::int32_t column) const {
    std::vector<std::string> ids;
    // Columns are numbered from 1 for callers and from 0 in the arrays.
    if (column < 1 || column > Columns) {
        return ids;
    }
    for (const auto* slot : _columns[static_cast<std::size_t>(column - 1)]) {
        ids.push_back(slot->Box.BoxEntityId);
    }
    return ids;
}

// Draws the label pages first, then each column. Without an eye, no box counts as near, so detail
// is used just when the stack is small enough to show in full.
void DeliveryStackViews::Present(const Engine::Transform* eye, IDeliveryDetailedCartons& detailed,
                                 const Promote& promote, const Demote& demote) {
    // Reset ahead of the disposed check, so both counts are zero after Dispose.
    _batchedBoxCount = 0;
    _drawCount = 0;
    if (_disposed) {
        return;
    }
    const double now = _time->RealtimeSinceStartup();
    const Engine::Vec3 eyePosition = eye != nullptr ? eye->Position() : Engine::Vec3(0.0f);
    const Engine::Vec3 forward = eye != nullptr ? eye->Forward() : Engine::ForwardAxis();

    for (auto& page : _pages) {
        if (page->Dirty) {
            RebuildPage(*page, now);
        }
        if (_labelMaterial != nullptr) {
            _sink->DrawMesh(
                {page->Mesh, _labelMaterial, _layer, page->Mesh->Bounds(), false, true, Engine::Mat4(1.0f)});
            ++_drawCount;
        }
    }

    const bool detailEverything = _slots.size() <= DetailAllBelow;
    for (std::size_t c = 0; c < _columns.size(); ++c) {
        const auto& column = _columns[c];
        if (column.empty()) {
            continue;
        }
        const Engine::Vec3 lowest = column.front()->Position;
        const float dx = eyePosition.x - lowest.x;
        const float dz = eyePosition.z - lowest.z;
        const bool far = eye == nullptr || dx * dx + dz * dz > FarHorizontalDistanceSquared;
        // A far, resting column is drawn in runs without asking about single boxes. This needs the
        // last walk to have shown no detail, since this path demotes nothing, and no fall to be
        // running, since it ignores fall offsets.
        if (!detailEverything && !_showedDetail[c] && now >= _animatingUntil[c] && far) {
            for (std::size_t start = 0; start < column.size(); start += MaxBatch) {
                const auto count = std::min<std::size_t>(MaxBatch, column.size() - start);
                // Takes just the first box's position; the mesh places the others one layer apart
                // above it.
                DrawRun(column[start]->Position, static_cast<std::int32_t>(count));
            }
            continue;
        }
        _showedDetail[c] = false;
        Batch batch;
        // A promote or demote may change the stack; walk a copy of the column.
        _walkedColumn.assign(column.begin(), column.end());
        for (Slot* slot : _walkedColumn) {
            _walkedId.assign(slot->Box.BoxEntityId);
            const std::string& id = _walkedId;
            const bool shownInFull = detailed.IsShownInFull(id);
            bool isDetailed = detailEverything;
            if (!isDetailed && eye != nullptr) {
                // Tests the carton's centre against a cylinder along the view direction: the
                // squared distance from the axis is the squared length minus the squared part
                // along it. A box already in full gets a longer and wider cylinder (6.5 by 1.65
                // against 5.5 by 1.15), so one at the border does not flicker. At 6 units ahead it
                // stays detailed but would not be promoted.
                const Engine::Vec3 d = slot->Position + _cartonCenter - eyePosition;
                const float lengthSquared = glm::dot(d, d);
                const float along = glm::dot(d, forward);
                const float reach = shownInFull ? 6.5f : 5.5f;
                const float radiusSquared = shownInFull ? 2.7225f : 1.3225f;
                isDetailed = lengthSquared < NearDistance * NearDistance ||
                             (along > 0.0f && along < reach && lengthSquared - along * along <= radiusSquared);
            }
            if (isDetailed) {
                _showedDetail[c] = true;
                // A detailed box interrupts the run, so the boxes collected below it are drawn
                // now.
                DrawBatch(batch);
                if (!shownInFull) {
                    // Read before promote, which may change the stack.
                    const float offset = FallOffset(*slot, now);
                    if (promote) {
                        promote(slot->Box);
                    }
                    // Asked again because promote may be empty or may not have shown the box.
                    if (detailed.IsShownInFull(id)) {
                        detailed.AnimateStackFall(id, offset);
                    }
                }
                continue;
            }
            if (shownInFull && demote) {
                demote(id);
            }
            const Engine::Vec3 drawn = slot->Position + Engine::UpAxis() * FallOffset(*slot, now);
            // A box joins when it is drawn where the run's next layer would be: after two boxes,
            // two layers above the first. Boxes falling with equal offsets still join each other,
            // while one falling above a resting box starts a new run.
            const bool joins =
                batch.Count > 0 && batch.Count < MaxBatch &&
                std::abs(drawn.y - (batch.Position.y + LayerHeight * static_cast<float>(batch.Count))) <= 0.001f;
            if (joins) {
                ++batch.Count;
            } else {
                DrawBatch(batch);
                batch.Position = drawn;
                batch.Count = 1;
            }
        }
        // Draws the run still open at the top of the column.
        DrawBatch(batch);
    }
}

void DeliveryStackViews::DrawBatch(Batch& batch) {
    if (batch.Count > 0) {
        DrawRun(batch.Position, batch.Count);
    }
    batch.Count = 0;
}

void DeliveryStackViews::DrawRun(Engine::Vec3 position, std::int32_t count) {
    const auto& mesh = CombinedMesh(count);
    Engine::Bounds bounds = mesh->Bounds();
    // The mesh is built around the lowest carton's origin, so its bounds are shifted to the run's
    // place in the world.
    bounds.Center += position;
    _sink->DrawMesh(
        {mesh, _skin.Cardboard, _layer, bounds, false, false, glm::translate(Engine::Mat4(1.0f), position)});
    _batchedBoxCount += count;
    ++_drawCount;
}

const std::shared_ptr<Engine::Mesh>& DeliveryStackViews::CombinedMesh(std::int32_t count) {
    // Built once per count and then reused, with the count from 1 to MaxBatch.
    auto& cached = _combined[static_cast<std::size_t>(count)];
    if (cached != nullptr) {
        return cached;
    }
    std::vector<Engine::MeshCombineInstance> instances;
    instances.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const Engine::Vec3 centre = _cartonCenter + Engine::UpAxis() * (LayerHeight * static_cast<float>(i));
        // The unit cube is scaled first and then moved. The factor 0.985 leaves a thin gap between
        // neighbouring cartons.
        const Engine::Mat4 placed = glm::scale(glm::translate(Engine::Mat4(1.0f), centre), _cartonSize * 0.985f);
        instances.push_back({_unitCube, 0, placed});
    }
    cached = std::make_shared<Engine::Mesh>("Delivery cartons x" + std::to_string(count));
    Engine::CombineMeshes(*cached, instances);
    return cached;
}

void DeliveryStackViews::RebuildPage(Page& page, double now) {
    // Cleared first and set again below while a slot is still falling, so the page is rebuilt on
    // each Present until a rebuild finds every offset at 0.
    page.Dirty = false;
    _vertices.clear();
    _uvs.clear();
    _triangles.clear();
    const Engine::Vec3 half = _cartonSize * 0.5f + Engine::Vec3(LabelInset);
    const Engine::Vec3 x = Engine::RightAxis();
    const Engine::Vec3 y = Engine::UpAxis();
    const Engine::Vec3 z = Engine::ForwardAxis();
    for (const Slot* slot : page.Slots) {
        const float offset = FallOffset(*slot, now);
        if (offset > 0.0f) {
            page.Dirty = true;
        }
        if (!slot->Label.has_value()) {
            continue;
        }
        // Vertices are in world space, which is why Present draws the pages with an identity
        // matrix.
        const Engine::Vec3 base = slot->Position + _cartonCenter + y * offset;
        struct Face {
            Engine::Vec3 Centre, Right, Up;
        };
        // The bottom gets no label. Opposite sides use opposite right vectors, so neither shows
        // the label mirrored.
        const std::array<Face, 5> faces{{
            {base - z * half.z, x, y},   // back
            {base + z * half.z, -x, y},  // front
            {base + x * half.x, z, y},   // right
            {base - x * half.x, -z, y},  // left
            {base + y * half.y, x, z},   // top
        }};
        const DeliveryLabelRect& rect = *slot->Label;
        for (const auto& face : faces) {
            const auto first = static_cast<std::uint32_t>(_vertices.size());
            const Engine::Vec3 right = face.Right * LabelHalfSide;
            const Engine::Vec3 up = face.Up * LabelHalfSide;
            // Corners run bottom left, top left, top right, bottom right; the texture coordinates
            // below must keep this order.
            _vertices.push_back(face.Centre - right - up);
            _vertices.push_back(face.Centre - right + up);
            _vertices.push_back(face.Centre + right + up);
            _vertices.push_back(face.Centre + right - up);
            _uvs.emplace_back(rect.X, rect.Y);
            _uvs.emplace_back(rect.X, rect.Y + rect.Height);
            _uvs.emplace_back(rect.X + rect.Width, rect.Y + rect.Height);
            _uvs.emplace_back(rect.X + rect.Width, rect.Y);
            // Two triangles sharing the diagonal from corner 0 to corner 2, offset by the vertices
            // already in the page.
            for (const std::uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u}) {
                _triangles.push_back(first + index);
            }
        }
    }
    page.Mesh->SetSubMeshCount(1);
    // Emptied before the vertices change, because old indices could point past a shorter vertex
    // list.
    page.Mesh->SetTriangles(0, {});
    page.Mesh->SetVertices(_vertices, {}, _uvs);
    page.Mesh->SetTriangles(0, _triangles);
}

// Can be called repeatedly. Afterwards Track and Present return early, so the released meshes and
// materials are not used again.
void DeliveryStackViews::Dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    Clear();
    for (auto& mesh : _combined) {
        mesh.reset();
    }
    _skin = {};
    _labelMaterial.reset();
    _unitCube.reset();
}

}  // namespace Quorvane::Pellowick::Session::Inventory
