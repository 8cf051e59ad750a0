// The main geometry of the store shell: floor, rooms, lamps, walls, storefront and the closed envelope.

#include "features/construction/world/store_room_shell.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/navigation/navigation_markers.hpp"
#include "engine/render/mesh_combine.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/render_settings.hpp"

namespace Quorvane::Pellowick::Construction::World {
namespace {

using Foundation::InvalidOperationError;
using Shared::StoreExpansionData;

// Serves three purposes: the shortest wall worth building, the slack when matching a wall to the
// storefront line, and the step past a cell edge when probing for a neighbouring room.
constexpr float Tolerance = 0.001F;
// Longest stretch a single wall piece may cover. SegmentLength below is the length at which the
// wall template has scale 1, so a piece may be stretched to at most twice that.
constexpr float MaximumSegment = 10.0F;
constexpr float SegmentLength = 5.0F;
constexpr float WingClearance = 0.42F;
constexpr float LampArea = 45.0F;
constexpr Engine::Vec3 LightColor{1.0F, 0.985F, 0.96F};

// Row bounds are inclusive indices of half-metre cells centred on multiples of 0.5, so each edge
// lies a quarter metre beyond the outer cell centre. MinX 0 and MaxX 9 give -0.25 to 4.75, a width
// of 5. A neighbour starting at MinX 10 gets exactly 4.75 as its west edge; BuildEnvelope relies
// on that equality.
float West(const StoreExpansionData& row) { return 0.5F * static_cast<float>(row.MinX) - 0.25F; }
float East(const StoreExpansionData& row) { return 0.5F * static_cast<float>(row.MaxX) + 0.25F; }
float Front(const StoreExpansionData& row) { return 0.5F * static_cast<float>(row.MinZ) - 0.25F; }
float Rear(const StoreExpansionData& row) { return 0.5F * static_cast<float>(row.MaxZ) + 0.25F; }

// to_chars writes the shortest text that reads back as the same float, ignores the locale and adds
// no terminator, so the string must end at result.ptr.
std::string FloatText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Pads to two digits, so 7 becomes "07"; 100 stays "100".
std::string TwoDigits(std::int32_t number) { return (number < 10 ? "0" : "") + std::to_string(number); }

// One cube mesh is created on first use and shared by all boxes and floor pieces. Size comes from
// each transform, so changing this mesh would change all of them.
const std::shared_ptr<Engine::Mesh>& UnitCube() {
    static const auto cube = Engine::Mesh::Box(Engine::Vec3(1.0F));
    return cube;
}

// The strict form leaves out the edges, so a point on the border between two rows belongs to
// neither; the other form counts it in both.
bool InsideRow(const StoreExpansionData& row, float x, float z, bool strict) {
    return strict ? x > West(row) && x < East(row) && z > Front(row) && z < Rear(row)
                  : x >= West(row) && x <= East(row) && z >= Front(row) && z <= Rear(row);
}

}  // namespace

Engine::SceneObject& StoreRoomShell::Group(Engine::SceneObject& parent, std::string name) {
    return parent.CreateChild(std::move(name));
}

// Size is applied as local scale on a unit cube, and the collider is also one unit so that the
// same scale fits it to the visible box. Children added to the result would inherit that scale.
// Without a material, the renderer is left with whatever it starts with.
Engine::SceneObject& StoreRoomShell::Box(Engine::SceneObject& parent, std::string name, Engine::Vec3 position,
                                         Engine::Vec3 size, const std::shared_ptr<Engine::Material>& material,
                                         bool collision, bool walkable) {
    auto& box = parent.CreateChild(std::move(name));
    box.GetTransform().SetLocalPosition(position);
    box.GetTransform().SetLocalScale(size);
    auto& renderer = box.AddComponent<Engine::MeshRenderer>();
    renderer.SetSharedMesh(UnitCube());
    if (material) {
        renderer.SetSharedMaterial(material);
    }
    if (collision) {
        box.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(1.0F));
    }
    if (walkable) {
        box.AddComponent<Engine::Navigation::NavigationModifier>(Engine::Navigation::WalkableArea, false);
    }
    return box;
}

void StoreRoomShell::DestroyOwned(Engine::SceneObject& object) {
    if (object.GetEngine().App().IsPlaying()) {
        object.Destroy();
    } else {
        object.DestroyImmediate();
    }
}

// Builds a straight run from equal stretched copies of the wall template. The wall's Line is one
// face, not the middle: the thickness grows from it towards Normal. A length of 23 gives ceil(2.3)
// = 3 pieces of about 7.67, each scaled by about 1.53 along its length.
void StoreRoomShell::WallLine(Engine::SceneObject& parent, const Shared::StoreRoomLayout::Wall& wall, float start,
                              float end, float thickness) {
    const float length = end - start;
    // Also catches negative lengths, which Generate produces when a front wall lies wholly on one
    // side of the entrance. It keeps count at 1 or more for the division below.
    if (length < Tolerance) {
        return;
    }
    const int count = static_cast<int>(std::ceil(length / MaximumSegment));
    const float segment = length / static_cast<float>(count);
    const float q = wall.Line + static_cast<float>(wall.Normal) * thickness / 2.0F;
    for (int i = 0; i < count; ++i) {
        const float along = start + segment * (static_cast<float>(i) + 0.5F);
        auto& piece = GetEngine().Instantiate(*_settings.WallSegmentTemplate, parent.GetTransform());
        piece.SetName("WallSegment");
        auto& transform = piece.GetTransform();
        // Pieces are modelled along x; walls running along z swap the coordinates and turn 90
        // degrees about the vertical axis.
        transform.SetLocalPosition(wall.Horizontal ? Engine::Vec3(along, 0.0F, q) : Engine::Vec3(q, 0.0F, along));
        transform.SetLocalRotation(wall.Horizontal ? Engine::IdentityRotation()
                                                   : Engine::AngleAxis(90.0F, Engine::Vec3(0, 1, 0)));
        transform.SetLocalScale({segment / SegmentLength, 1.0F, thickness / WallThickness});
    }
}

// Replaces the lists that Present works from, without building or destroying anything.
void StoreRoomShell::Configure(std::vector<Room> rooms, std::vector<Connection> connections) {
    _rooms = std::move(rooms);
    _connections = std::move(connections);
}

// Either accepts the baked layout and refreshes only navigation, or rebuilds the whole shell from
// the expansion rows. Resource, room and entrance checks come before the old geometry is touched,
// so a failure there leaves the previous shell standing.
void StoreRoomShell::Generate(const Shared::StoreExpansionRules& rules, bool rebuildNavigation) {
    if (HasBakedLayout()) {
        // Baked geometry is used only while its stored signature equals the one computed over all
        // rows; otherwise rooms and walls could disagree with the table.
        if (!_generatedRoot || _settings.BakedGeometrySignature != rules.GeometrySignature(rules.Count())) {
            throw InvalidOperationError(
                "Baked store layout differs from expansion geometry. Regenerate and rebake StorePrototype.");
        }
        RebuildRoomNavigation(rules, rebuildNavigation);
        return;
    }
    if (!_settings.WallSegmentTemplate || !_settings.LampTemplate || !_settings.FloorMaterial ||
        !_settings.CeilingMaterial || !_settings.JointMaterial) {
        throw InvalidOperationError("Room generation resource bindings are incomplete.");
    }
    ValidateUtilityRoom(rules);
    ValidateServicePassage(rules);
    // The first row is the base room that carries the storefront, so the rules must hold at least
    // one row. The entrance span has to fit inside it because lintel, roof bridge and threshold
    // are all placed on its front edge.
    const auto& base = rules.Rows().front();
    if (West(base) > _settings.EntranceMinX || East(base) < _settings.EntranceMaxX) {
        throw InvalidOperationError("Base room must contain the existing storefront span (" +
                                    FloatText(_settings.EntranceMinX) + ".." + FloatText(_settings.EntranceMaxX) +
                                    "m).");
    }

    for (const auto& authored : _settings.AuthoredRoots) {
        if (auto* root = authored.Get()) {
            root->SetActive(false);
        }
    }
    if (auto* previous = _generatedRoot.Get()) {
        // Deactivated first, so the old shell is switched off whichever way DestroyOwned removes
        // it.
        previous->SetActive(false);
        DestroyOwned(*previous);
    }
    _floorMesh.reset();
    _serviceDoors.clear();
    auto& root = Group(Object(), "GeneratedFromExpansionTable");
    _generatedRoot = &root;

    // One floor mesh for all rows; one box collider per row carries the walkable marking.
    auto& floor = Group(root, "SharedFloor");
    std::vector<Engine::MeshCombineInstance> pieces;
    std::int32_t deepest = INT32_MIN;
    for (const auto& row : rules.Rows()) {
        // The quarter-metre margins cancel out in the centre and show up as the +1 in the size.
        // MinX 0 and MaxX 9 give centre 2.25 and width 5, matching West and East. Vertically the
        // slab runs from -0.06 to 0.02.
        const Engine::Vec3 center{0.25F * static_cast<float>(row.MinX + row.MaxX), -0.02F,
                                  0.25F * static_cast<float>(row.MinZ + row.MaxZ)};
        const Engine::Vec3 size{0.5F * static_cast<float>(row.MaxX - row.MinX + 1), 0.08F,
                                0.5F * static_cast<float>(row.MaxZ - row.MinZ + 1)};
        pieces.push_back({UnitCube(), 0, glm::scale(glm::translate(Engine::Mat4(1.0F), center), size)});
        auto& collider = Group(floor, "FloorCollider" + TwoDigits(row.Number));
        collider.GetTransform().SetLocalPosition(center);
        collider.GetTransform().SetLocalScale(size);
        collider.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(1.0F));
        collider.AddComponent<Engine::Navigation::NavigationModifier>(Engine::Navigation::WalkableArea, false);
        deepest = std::max(deepest, row.MaxZ);
    }
    _floorMesh = std::make_shared<Engine::Mesh>("StoreSharedFloor");
    Engine::CombineMeshes(*_floorMesh, pieces);
    auto& floorRenderer = floor.AddComponent<Engine::MeshRenderer>();
    floorRenderer.SetSharedMesh(_floorMesh);
    floorRenderer.SetSharedMaterial(_settings.TileFloorMaterial ? _settings.TileFloorMaterial
                                                                : _settings.FloorMaterial);

    // Ground is extended only when the deepest row plus 4 metres passes z = 50. MaxZ 100 gives 54,
    // so a strip 4 deep is centred at 52. Its top is at -0.01, below the floor's 0.02, so room
    // floors stay on top where they overlap.
    const float rearGround = 0.5F * static_cast<float>(deepest) + 4.0F;
    if (rearGround > 50.0F) {
        Box(root, "RearGroundExtension", {0.0F, -0.06F, (rearGround + 50.0F) / 2.0F}, {60.0F, 0.1F, rearGround - 50.0F},
            _settings.JointMaterial, true, true);
    }

    std::vector<Room> rooms;
    for (const auto& row : rules.Rows()) {
        // Each room is split into groups that Present switches separately. Decorations hang under
        // the ceiling group, while lights go under the interior and so stay on when the ceiling is
        // hidden for construction.
        auto& group = Group(root, "Room" + TwoDigits(row.Number));
        auto& interior = Group(group, "Interior");
        auto& ceiling = Group(group, "CeilingAndDecorations");
        auto& decorations = Group(ceiling, "Decorations");
        const float width = East(row) - West(row);
        const float depth = Rear(row) - Front(row);
        Box(ceiling, "OpaqueCeiling", {(West(row) + East(row)) / 2.0F, CeilingCenter, (Front(row) + Rear(row)) / 2.0F},
            {width, CeilingThickness, depth}, _settings.CeilingMaterial, false, false);
        Room room{row.Number, &ceiling, &interior, &decorations};
        AddLamps(room, West(row), Front(row), width, depth);
        rooms.push_back(room);
    }

    std::vector<Connection> connections;
    auto& outerWalls = Group(root, "OuterWalls");
    for (const auto& wall :
         Shared::StoreRoomLayout::WithButtJoints(Shared::StoreRoomLayout::Walls(rules), WallThickness)) {
        Engine::SceneObject* parent = &outerWalls;
        // A wall that opens with an expansion gets its own group, so that Present can remove it
        // without touching the permanent walls.
        if (wall.OpensAt > 0) {
            parent = &Group(root, "Connection" + std::to_string(wall.OpensAt));
            connections.push_back(Connection{wall.OpensAt, parent});
        }
        // Permanent walls on the base room's front line are cut around the entrance and use the
        // deeper front thickness. A wall from -10 to 10 with an entrance from -3 to 3 becomes -10
        // to -3 and 3 to 10. If the wall ended at -5, the second piece would run from 3 to -5 and
        // WallLine would drop it.
        if (wall.OpensAt == 0 && wall.Horizontal && wall.Normal == -1 &&
            std::abs(wall.Line - Front(base)) <= Tolerance) {
            WallLine(*parent, wall, wall.Start, std::min(wall.End, _settings.EntranceMinX), _settings.FrontWallDepth);
            WallLine(*parent, wall, std::max(wall.Start, _settings.EntranceMaxX), wall.End, _settings.FrontWallDepth);
        } else if (!TryUtilityDoor(*parent, wall) && !TryStaffDoor(*parent, wall)) {
            WallLine(*parent, wall, wall.Start, wall.End, WallThickness);
        }
    }

    // Rooms keep row order, so front() is the base room when the storefront parts are attached to
    // it below.
    _rooms = std::move(rooms);
    GenerateUtilityRoom(root);
    GenerateServiceDoors(root, rules);
    _connections = std::move(connections);
    AdaptPerimeter(rules);

    const auto& site = rules.Site();
    std::int32_t eastmost = INT32_MIN;
    for (const auto& row : rules.Rows()) {
        eastmost = std::max(eastmost, row.MaxX);
    }
    const float minX = site ? 0.5F * static_cast<float>(site->MinX) - 0.25F : West(base);
    // Trimming to the rooms takes priority over the site bound, and the base room is the last
    // resort. These limits also drive the fascia width and the decor cut-off, so they are computed
    // even without a site.
    const float maxX = 0.5F * static_cast<float>(_settings.TrimEastEnvelopeToRooms ? eastmost
                                                 : site                            ? site->MaxX
                                                                                   : base.MaxX) +
                       0.25F;
    if (site) {
        BuildEnvelope(root, rules, minX, maxX);
    }

    const float f = Front(base);
    const float d = _settings.FrontWallDepth;
    const float a = _settings.EntranceMinX;
    const float b = _settings.EntranceMaxX;
    // Closes the wall above the entrance, from the storefront height up to the ceiling. Like the
    // front walls, it extends from the base front edge towards lower z, hence f - d / 2.
    Box(outerWalls, "StorefrontLintel",
        {(a + b) / 2.0F, (_settings.StorefrontHeight + CeilingBottom) / 2.0F, f - d / 2.0F},
        {b - a, CeilingBottom - _settings.StorefrontHeight, d}, _settings.FloorMaterial, true, false);
    // The base ceiling stops at the room's front edge; this strip carries it across the wall
    // depth. As part of the ceiling group it disappears with it in construction mode.
    Box(*_rooms.front().CeilingAndDecorations.Get(), "StorefrontRoofBridge",
        {(a + b) / 2.0F, CeilingCenter, f - d / 2.0F}, {b - a, CeilingThickness, d}, _settings.CeilingMaterial, false,
        false);
    // Uses the same height and thickness as the room floors, so the walkable surface continues
    // level through the entrance.
    Box(*_rooms.front().Interior.Get(), "EntranceThreshold", {(a + b) / 2.0F, -0.02F, f - d / 2.0F}, {b - a, 0.08F, d},
        _settings.FloorMaterial, true, true);

    for (const auto& fascia : _settings.Fascia) {
        if (auto* object = fascia.Get()) {
            auto& transform = object->GetTransform();
            // The transform has to be captured before the two writes below change it.
            CaptureTransform(transform);
            const Engine::Vec3 position = transform.Position();
            transform.SetPosition({(minX + maxX) / 2.0F, position.y, position.z});
            const Engine::Vec3 scale = transform.LocalScale();
            transform.SetLocalScale({maxX - minX + 1.0F, scale.y, scale.z});
        }
    }
    for (const auto& decor : _settings.FrontDecor) {
        if (auto* object = decor.Get()) {
            const bool wasActive = object->ActiveSelf();
            Engine::ObjectRef<Engine::SceneObject> target = object;
            // Records the earlier active state before it is overwritten. The stored reference is
            // looked up again on restore, so an object that has gone by then is skipped.
            _restoreScene.push_back([target, wasActive] {
                if (auto* restored = target.Get()) {
                    restored->SetActive(wasActive);
                }
            });
            const float x = object->GetTransform().Position().x;
            // Decor stays visible only at least 1.25 metres inside both ends of the building; this
            // also activates pieces in range that were inactive.
            object->SetActive(x >= minX + 1.25F && x <= maxX - 1.25F);
        }
    }
    // Comes last, once floors, walls, doors and threshold exist.
    RebuildRoomNavigation(rules, rebuildNavigation);
}

// Aims for one lamp per 45 square metres, at least one, in a grid shaped like the room. For 10 by
// 10, ceil(100 / 45) = 3 lamps; sqrt(3) rounds to 2 columns and 3 lamps need 2 lines. The full
// grid is filled, so 4 lamps are placed, at 2.5 and 7.5 along each side.
void StoreRoomShell::AddLamps(const Room& room, float west, float front, float width, float depth) {
    const int count = std::max(1, static_cast<int>(std::ceil(width * depth / LampArea)));
    const int columns =
        std::clamp(static_cast<int>(std::nearbyint(std::sqrt(width * static_cast<float>(count) / depth))), 1, count);
    const int lines = (count + columns - 1) / columns;
    for (int i = 0; i < lines; ++i) {
        for (int j = 0; j < columns; ++j) {
            const Engine::Vec3 point{west + (width / static_cast<float>(columns)) * (static_cast<float>(j) + 0.5F),
                                     4.18F,
                                     front + (depth / static_cast<float>(lines)) * (static_cast<float>(i) + 0.5F)};
            auto& lamp = GetEngine().Instantiate(*_settings.LampTemplate, room.Decorations.Get()->GetTransform());
            lamp.SetName("CeilingLamp");
            // The point is in world space, unlike the local positions used by Box.
            lamp.GetTransform().SetPosition(point);
            lamp.GetTransform().SetLocalScale(Engine::Vec3(1.0F));
            AddLightPair(*room.Interior.Get(), point, 6.0F, 7.5F, 1.8F);
        }
    }
}

// Lamps hang at 4.18, which puts the panel light at 4.0 and the weaker fill at 2.3. Both share one
// range, and both belong to the interior so that they go dark with a locked room.
void StoreRoomShell::AddLightPair(Engine::SceneObject& interior, Engine::Vec3 point, float intensity, float range,
                                  float fill) {
    // The engine's lights are point lights; the panel light keeps the downward turn of a spot.
    auto& panel = Group(interior, "InteriorPanelLight");
    panel.GetTransform().SetPosition(point - Engine::Vec3(0.0F, 0.18F, 0.0F));
    panel.GetTransform().SetLocalRotation(Engine::AngleAxis(90.0F, Engine::Vec3(1, 0, 0)));
    auto& spot = panel.AddComponent<Engine::PointLight>();
    spot.SetColor(LightColor);
    spot.SetIntensity(intensity);
    spot.SetRange(range);
    auto& bounce = Group(interior, "InteriorBounceFill");
    bounce.GetTransform().SetPosition(point - Engine::Vec3(0.0F, 1.88F, 0.0F));
    auto& light = bounce.AddComponent<Engine::PointLight>();
    light.SetColor(LightColor);
    light.SetIntensity(fill);
    light.SetRange(range);
}

// Fills the building outline around the rooms with solid blocks and roofs. All room edges together
// form a grid, so no edge crosses a cell and testing its centre decides for the whole cell. The
// sets merge equal edges, so touching rooms leave no sliver cells between them.
void StoreRoomShell::BuildEnvelope(Engine::SceneObject& root, const Shared::StoreExpansionRules& rules, float minX,
                                   float maxX) {
    std::set<float> xs{minX, maxX};
    std::set<float> zs;
    for (const auto& row : rules.Rows()) {
        xs.insert(West(row));
        xs.insert(East(row));
        zs.insert(Front(row));
        zs.insert(Rear(row));
    }
    const auto& u = _settings.UtilityBounds;
    // The utility room is widened by its walls, so that no block is built into them.
    const float ux0 = u.X - WallThickness;
    const float ux1 = u.X + u.Width + WallThickness;
    const float uz0 = u.Z - WallThickness;
    const float uz1 = u.Z + u.Depth + WallThickness;
    if (_settings.HasUtilityRoom) {
        xs.insert({ux0, ux1});
        zs.insert({uz0, uz1});
    }
    auto& envelope = Group(root, "ClosedBuildingEnvelope");
    if (xs.size() < 2 || zs.size() < 2) {
        return;
    }
    const std::vector<float> x(xs.begin(), xs.end());
    const std::vector<float> z(zs.begin(), zs.end());
    const auto roomAt = [&](float px, float pz) {
        return std::any_of(rules.Rows().begin(), rules.Rows().end(),
                           [&](const StoreExpansionData& row) { return InsideRow(row, px, pz, true); });
    };
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        for (std::size_t k = 0; k + 1 < z.size(); ++k) {
            const float x0 = x[i], x1 = x[i + 1], z0 = z[k], z1 = z[k + 1];
            const float cx = (x0 + x1) / 2.0F;
            const float cz = (z0 + z1) / 2.0F;
            if ((_settings.HasUtilityRoom && cx > ux0 && cx < ux1 && cz > uz0 && cz < uz1) ||
                std::any_of(rules.Rows().begin(), rules.Rows().end(),
                            [&](const StoreExpansionData& row) { return InsideRow(row, cx, cz, false); })) {
                continue;
            }
            // Cells on the outline grow outwards by the wall thickness, or by the front wall depth
            // at the front. The exact comparison with minX and maxX works because both values were
            // put into the set unchanged.
            const float e = x0 == minX ? x0 - WallThickness : x0;
            const float fEdge = x1 == maxX ? x1 + WallThickness : x1;
            const float bEdge = k == 0 ? z0 - _settings.FrontWallDepth : z0;
            const float dEdge = k + 2 == z.size() ? z1 + WallThickness : z1;
            // Next to a room, the block is pulled back 0.42 from the shared edge. A cell from 5 to
            // 10 with a room to its west starts at 5.42.
            const float wingWest = roomAt(x0 - Tolerance, cz) ? x0 + WingClearance : e;
            const float wingEast = roomAt(x1 + Tolerance, cz) ? x1 - WingClearance : fEdge;
            const float wingFront = roomAt(cx, z0 - Tolerance) ? z0 + WingClearance : bEdge;
            const float wingRear = roomAt(cx, z1 + Tolerance) ? z1 - WingClearance : dEdge;
            // Narrow cells between two rooms can vanish: a width of 0.5 minus twice 0.42 is
            // negative, so no block is built, but the roof below still is.
            if (wingEast - wingWest > 0.0F && wingRear - wingFront > 0.0F) {
                Box(envelope, "ClosedWing",
                    {(wingWest + wingEast) / 2.0F, CeilingBottom / 2.0F, (wingFront + wingRear) / 2.0F},
                    {wingEast - wingWest, CeilingBottom, wingRear - wingFront}, _settings.FloorMaterial, true, false);
            }
            // Uses the edges without the clearance, so the roof also covers the gap left beside
            // rooms.
            Box(envelope, "OpaqueWingRoof", {(e + fEdge) / 2.0F, CeilingCenter, (bEdge + dEdge) / 2.0F},
                {fEdge - e, CeilingThickness, dEdge - bEdge}, _settings.CeilingMaterial, false, false);
        }
    }
}

// Only switches existing groups, so it can be called again whenever the count or mode changes.
// With two expansions opened, room 2 is open and room 3 locked. A locked room keeps its ceiling
// even in construction mode, but shows neither interior nor decorations; an open room loses
// ceiling and decorations in that mode and keeps its interior.
void StoreRoomShell::Present(std::int32_t openedCount, bool constructionMode) {
    for (const auto& room : _rooms) {
        const bool locked = room.ExpansionNumber > openedCount;
        if (auto* ceiling = room.CeilingAndDecorations.Get()) {
            ceiling->SetActive(locked || !constructionMode);
        }
        if (auto* decorations = room.Decorations.Get()) {
            decorations->SetActive(!locked && !constructionMode);
        }
        if (auto* interior = room.Interior.Get()) {
            interior->SetActive(!locked);
        }
    }
    for (const auto& connection : _connections) {
        if (auto* wall = connection.Wall.Get()) {
            // The dividing wall goes at the same count that unlocks the room: one with number 3
            // stands at 2 and is hidden from 3 on.
            wall->SetActive(connection.OpensAtExpansion > openedCount);
        }
    }
}

}  // namespace Quorvane::Pellowick::Construction::World
