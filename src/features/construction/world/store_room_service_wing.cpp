// The store shell's service wing (utility room, staff passage, service doors), the perimeter adaptation, the
// navigation rebuild and the restoration of the scene.

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/navigation/navigation_markers.hpp"
#include "features/construction/world/store_navigation_profile.hpp"
#include "features/construction/world/store_room_shell.hpp"

namespace Quorvane::Pellowick::Construction::World {
namespace {

using Foundation::InvalidOperationError;
using Shared::StoreExpansionData;

// One millimetre, for edges that should coincide but are reached by different float sums, such as
// -15.15 + 3 + 0.4 against -11.75.
constexpr float Tolerance = 0.001F;

// The four edges of a room in metres. A cell's centre lies at half its index and its edge a
// quarter metre further out, so cells -23..23 span -11.75..11.75.
float West(const StoreExpansionData& row) { return 0.5F * static_cast<float>(row.MinX) - 0.25F; }
float East(const StoreExpansionData& row) { return 0.5F * static_cast<float>(row.MaxX) + 0.25F; }
float Front(const StoreExpansionData& row) { return 0.5F * static_cast<float>(row.MinZ) - 0.25F; }
float Rear(const StoreExpansionData& row) { return 0.5F * static_cast<float>(row.MaxZ) + 0.25F; }

// Ranges that merely touch do not overlap. The checks below rely on this, since the passage begins
// exactly where the base room ends.
bool Overlaps(float aMin, float aMax, float bMin, float bMax) { return aMin < bMax && bMin < aMax; }

bool IsUnder(const Engine::SceneObject& object, const Engine::SceneObject& ancestor) {
    return object.GetTransform().IsChildOf(ancestor.GetTransform());
}

// The centre line of the last row of cells in the deepest room, not its edge; a caller that needs
// the edge adds 0.25. Locked expansions count too, so what is sized by it need not change when one
// opens. Expects at least one row.
float DeepestRear(const Shared::StoreExpansionRules& rules) {
    std::int32_t deepest = INT32_MIN;
    for (const auto& row : rules.Rows()) {
        deepest = std::max(deepest, row.MaxZ);
    }
    return 0.5F * static_cast<float>(deepest);
}

}  // namespace

// Only stores the values; whether they fit the rooms is decided in ValidateUtilityRoom.
void StoreRoomShell::ConfigureUtilityRoom(Rect bounds, std::pair<float, float> door) {
    _settings.UtilityBounds = bounds;
    _settings.UtilityDoor = door;
    _settings.HasUtilityRoom = true;
}

// Throws unless the utility room with its walls fits against the base room's west side and stays
// clear of every expansion. Without a utility room there is nothing to check.
void StoreRoomShell::ValidateUtilityRoom(const Shared::StoreExpansionRules& rules) const {
    if (!_settings.HasUtilityRoom) {
        return;
    }
    const auto& [x, z, w, d] = _settings.UtilityBounds;
    const auto [a, b] = _settings.UtilityDoor;
    const auto& base = rules.Rows().front();
    const auto& site = rules.Site();
    // The room's east wall must end on the base room's west edge, and the room with its end walls
    // must stay within the base room's depth. With the packaged settings the walls reach from z
    // -9.15 to -4.35, inside -9.75..3.75. The site's western limit counts only if the rules have a
    // site.
    const bool fits = w >= 2.0F && d >= 3.0F && std::abs(x + w + WallThickness - West(base)) <= Tolerance &&
                      z - WallThickness >= Front(base) && z + d + WallThickness <= Rear(base) && a >= z && b <= z + d &&
                      b - a >= 1.2F && (!site || x - WallThickness >= 0.5F * static_cast<float>(site->MinX) - 0.25F);
    if (!fits) {
        throw InvalidOperationError("Utility room must fit beside the base room with a clear doorway.");
    }
    // Starts after the base room, which the utility room is meant to touch. The range compared
    // includes the outer walls, so an expansion may not cut into those either.
    for (std::size_t i = 1; i < rules.Rows().size(); ++i) {
        const auto& row = rules.Rows()[i];
        if (Overlaps(West(row), East(row), x - WallThickness, West(base)) &&
            Overlaps(Front(row), Rear(row), z - WallThickness, z + d + WallThickness)) {
            throw InvalidOperationError("Expansion overlaps the fixed utility room.");
        }
    }
}

// Throws if authored doors or lintels hang in the wrong place, or if the staff passage does not
// fit the rooms. It reads the tables, the scene and the navigation areas and changes nothing.
void StoreRoomShell::ValidateServicePassage(const Shared::StoreExpansionRules& rules) const {
    const Engine::SceneObject* generated = _generatedRoot.Get();
    const auto check = [&](const Engine::SceneObject* authored) {
        // Authored parts are optional; where one is absent, a generated one takes its place.
        if (!authored) {
            return;
        }
        bool valid = IsUnder(*authored, Object()) && !(generated && IsUnder(*authored, *generated));
        for (const auto& retired : _settings.AuthoredRoots) {
            if (const auto* root = retired.Get(); root && IsUnder(*authored, *root)) {
                valid = false;
            }
        }
        if (!valid) {
            throw InvalidOperationError(
                "Authored doors must live under the shell, outside generated or retired roots.");
        }
    };
    check(_settings.AuthoredUtilityDoor ? &_settings.AuthoredUtilityDoor.Get()->Object() : nullptr);
    check(_settings.AuthoredStaffDoor ? &_settings.AuthoredStaffDoor.Get()->Object() : nullptr);
    check(_settings.AuthoredUtilityLintel.Get());
    check(_settings.AuthoredStaffLintel.Get());
    // Comes after the checks above, because a utility door can be authored in a store that has no
    // staff passage.
    if (!HasStaffPassage()) {
        return;
    }
    const auto& [x, z, w, d] = _settings.StaffPassage;
    const auto& base = rules.Rows().front();
    // The passage starts on the base room's east edge, lies within its depth and is at least 1.4 m
    // wide and 0.4 m thick. The apron has to reach beyond the wall: with the passage at 11.75 and
    // a 0.4 m wall it must extend to 12.15 or more.
    if (std::abs(x - East(base)) > Tolerance || z < Front(base) || z + d > Rear(base) || d < 1.4F || w < 0.4F ||
        _settings.StaffExitApronX < x + WallThickness || !_settings.TrimEastEnvelopeToRooms ||
        !_settings.StaffExteriorFloorMaterial) {
        throw InvalidOperationError("Staff passage must adjoin the base room's east wall.");
    }
    // The base room is included and passes, as its east edge only touches the passage.
    for (const auto& row : rules.Rows()) {
        if (Overlaps(West(row), East(row), x, x + w) && Overlaps(Front(row), Rear(row), z, z + d)) {
            throw InvalidOperationError("Staff passage overlaps a trading expansion.");
        }
    }
    // A store without a surface is allowed; one with a surface must know the area, or the passage
    // could not be kept from customers.
    auto* surface = _settings.NavigationSurface.Get();
    if (surface && surface->World().Areas().IndexOf(StaffOnlyArea) < 0) {
        throw InvalidOperationError("StaffOnly navigation area is missing.");
    }
}

// Builds the given wall with the utility doorway in it and returns true, or returns false with
// nothing built when the doorway is not in this wall. The wall wanted runs along z, belongs to the
// base room from the start and faces west.
bool StoreRoomShell::TryUtilityDoor(Engine::SceneObject& parent, const Shared::StoreRoomLayout::Wall& wall) {
    if (!_settings.HasUtilityRoom || wall.Horizontal || wall.OpensAt != 0 || wall.Normal != -1) {
        return false;
    }
    const auto& u = _settings.UtilityBounds;
    const auto [a, b] = _settings.UtilityDoor;
    // The wall must lie on the line between the two rooms and span the whole doorway; one that
    // covers just part of it is left alone.
    if (std::abs(wall.Line - (u.X + u.Width + WallThickness)) > Tolerance || wall.Start > a || wall.End < b) {
        return false;
    }
    // Two pieces with the doorway between them: a wall over z -9.75..3.75 with the packaged door
    // becomes -9.75..-7.45 and -6.05..3.75.
    WallLine(parent, wall, wall.Start, a, WallThickness);
    WallLine(parent, wall, b, wall.End, WallThickness);
    if (!_settings.AuthoredUtilityLintel) {
        // Fills y 2.3 to 4.2 above the 2.2 m door leaf. The shift by half the thickness puts the
        // lintel on the outer side of the wall line.
        Box(parent, "UtilityDoorLintel", {wall.Line - 0.2F, 3.25F, (a + b) / 2.0F}, {0.4F, 1.9F, b - a},
            _settings.FloorMaterial, true, false);
    }
    return true;
}

// The same for the staff doorway, in the base room's east wall: the normal and the lintel's shift
// point the other way, and the doorway is the passage's whole depth along z.
bool StoreRoomShell::TryStaffDoor(Engine::SceneObject& parent, const Shared::StoreRoomLayout::Wall& wall) {
    if (!HasStaffPassage() || wall.Horizontal || wall.Normal != 1 || wall.OpensAt != 0) {
        return false;
    }
    const auto& p = _settings.StaffPassage;
    if (std::abs(wall.Line - p.X) > Tolerance || wall.Start > p.Z || wall.End < p.Z + p.Depth) {
        return false;
    }
    WallLine(parent, wall, wall.Start, p.Z, WallThickness);
    WallLine(parent, wall, p.Z + p.Depth, wall.End, WallThickness);
    if (!_settings.AuthoredStaffLintel) {
        // Fills y 2.5 to 4.2.
        Box(parent, "StaffDoorLintel", {wall.Line + 0.2F, 3.35F, p.Z + p.Depth / 2.0F}, {0.4F, 1.7F, p.Depth},
            _settings.FloorMaterial, true, false);
    }
    return true;
}

// Builds the utility room's floor, three walls, ceiling, light and furnishing under one group. The
// fourth side is the base room's west wall, whose doorway comes from TryUtilityDoor.
void StoreRoomShell::GenerateUtilityRoom(Engine::SceneObject& root) {
    if (!_settings.HasUtilityRoom) {
        return;
    }
    const auto& [x, z, w, d] = _settings.UtilityBounds;
    const float px = x + w / 2.0F;
    const float pz = z + d / 2.0F;
    const float zr = z + d;
    auto& group = Group(root, "UtilityRoom");
    auto& interior = Group(group, "Interior");
    auto& ceiling = Group(group, "CeilingAndDecorations");
    // A child of the ceiling group, so that hiding the ceiling takes the lamp with it.
    auto& decorations = Group(ceiling, "Decorations");
    const auto& joint = _settings.JointMaterial;
    // Used for the walls here; the floor takes the joint material.
    const auto& floor = _settings.FloorMaterial;
    const auto& top = _settings.CeilingMaterial;
    // Reaches 0.4 m further east than the room, under the dividing wall, so that walkable floor
    // continues through the doorway to the base room.
    Box(interior, "Floor", {px + 0.2F, -0.02F, pz}, {w + 0.4F, 0.08F, d}, joint, true, true);
    Box(ceiling, "OpaqueCeiling", {px, CeilingCenter, pz}, {w + 0.8F, CeilingThickness, d + 0.8F}, top, false, false);
    // Longer than the room by both end walls' thickness, which closes the two western corners; the
    // end walls span just the room's width.
    Box(interior, "WestWall", {x - 0.2F, 2.1F, pz}, {0.4F, 4.2F, d + 0.8F}, floor, true, false);
    Box(interior, "EndWall", {px, 2.1F, z - 0.2F}, {w, 4.2F, 0.4F}, floor, true, false);
    Box(interior, "EndWall", {px, 2.1F, zr + 0.2F}, {w, 4.2F, 0.4F}, floor, true, false);
    // 3 cm thick with its centre 1.5 cm in front of the wall, so its back lies on the wall face.
    Box(interior, "WestSkirting", {x + 0.015F, 0.4F, pz}, {0.03F, 0.8F, d}, joint, false, false);
    Box(interior, "EndSkirting", {px, 0.4F, z + 0.015F}, {w, 0.8F, 0.03F}, joint, false, false);
    Box(interior, "EndSkirting", {px, 0.4F, zr - 0.015F}, {w, 0.8F, 0.03F}, joint, false, false);
    auto& lamp = GetEngine().Instantiate(*_settings.LampTemplate, decorations.GetTransform());
    lamp.SetName("UtilityCeilingLamp");
    lamp.GetTransform().SetPosition({px, 4.18F, pz});
    lamp.GetTransform().SetLocalScale(Engine::Vec3(0.8F));
    AddLightPair(interior, {px, 4.18F, pz}, 2.5F, 5.5F, 0.65F);

    if (_settings.UtilityFurnitureTemplate) {
        auto& furniture = GetEngine().Instantiate(*_settings.UtilityFurnitureTemplate, interior.GetTransform());
        // A furniture template has its origin on the floor at the middle of the rear wall.
        furniture.GetTransform().SetLocalPosition({px, 0.0F, zr});
    } else {
        auto& bench = Group(interior, "ToolWorkbench");
        // The top's underside is at 0.81 - 0.04 = 0.77 m, exactly the height of the legs.
        Box(bench, "Top", {px, 0.81F, zr - 0.4F}, {2.4F, 0.08F, 0.65F}, top, true, false);
        for (const float lx : {px - 1.05F, px + 1.05F}) {
            for (const float lz : {zr - 0.15F, zr - 0.65F}) {
                Box(bench, "Leg", {lx, 0.385F, lz}, {0.07F, 0.77F, 0.07F}, joint, true, false);
            }
        }
        Box(bench, "LowerShelf", {px, 0.22F, zr - 0.4F}, {2.25F, 0.05F, 0.55F}, joint, true, false);
        auto& rack = Group(interior, "BroomRack");
        Box(rack, "Rail", {x + 0.05F, 1.25F, z + 1.6F}, {0.08F, 0.12F, 2.15F}, joint, false, false);
        for (int i = 0; i < 4; ++i) {
            // Hooks at 0.75, 1.3, 1.85 and 2.4 m from the front wall, within the rail's
            // 0.525..2.675.
            const float hz = z + 0.75F + 0.55F * static_cast<float>(i);
            Box(rack, "Hook", {x + 0.16F, 1.23F, hz}, {0.24F, 0.035F, 0.045F}, top, false, false);
            Box(rack, "HookTip", {x + 0.27F, 1.27F, hz}, {0.035F, 0.1F, 0.045F}, top, false, false);
        }
    }
    _rooms.push_back(Room{0, &ceiling, &interior, &decorations});
}

// Puts a door into each service doorway, preferring the authored one, and adds the outdoor strip
// and the staff-only volume when there is a staff passage.
void StoreRoomShell::GenerateServiceDoors(Engine::SceneObject& root, const Shared::StoreExpansionRules& rules) {
    // Gathered here and moved into the member at the end, so that a throw on the way leaves the
    // earlier list as it was.
    std::vector<Engine::ObjectRef<ServiceDoorView>> doors;
    const auto place = [&](const std::shared_ptr<const Engine::ObjectTemplate>& doorTemplate,
                           Engine::SceneObject& parent, std::string name, Engine::Vec3 position) -> ServiceDoorView* {
        auto& door = GetEngine().Instantiate(*doorTemplate, parent.GetTransform());
        door.SetName(std::move(name));
        door.GetTransform().SetLocalPosition(position);
        // The template's leaf lies along x, while both doorways run along z.
        door.GetTransform().SetLocalRotation(Engine::AngleAxis(90.0F, Engine::Vec3(0, 1, 0)));
        // Null when the template has no door view; the object then stays in the scene but is not
        // listed as a service door.
        return door.GetComponentInChildren<ServiceDoorView>(true);
    };
    if (_settings.HasUtilityRoom && _settings.UtilityDoorTemplate) {
        const auto& u = _settings.UtilityBounds;
        const auto [a, b] = _settings.UtilityDoor;
        ServiceDoorView* door = _settings.AuthoredUtilityDoor.Get();
        if (!door) {
            // In the middle of the 0.4 m wall and on the floor's top at y 0.02.
            door = place(_settings.UtilityDoorTemplate, root, "UtilityRoomDoor",
                         {u.X + u.Width + 0.2F, 0.02F, (a + b) / 2.0F});
        }
        if (door) {
            door->ResetPresentation();
            doors.emplace_back(door);
        }
    }
    if (HasStaffPassage()) {
        const auto& p = _settings.StaffPassage;
        auto& access = Group(root, "StockroomSideAccess");
        const auto& base = rules.Rows().front();
        if (!_settings.SceneProvidesStaffApronFloor) {
            const float f0 = Front(base) - _settings.FrontWallDepth;
            // The outer face of the deepest room's rear wall. Taken over all rows, so the strip
            // already runs past rooms that are still locked.
            const float r0 = DeepestRear(rules) + 0.25F + WallThickness;
            // Its top is at y 0.03, a centimetre above the other ground at 0.02, so the surfaces
            // do not coincide where the strip crosses the yard.
            Box(access, "SideAccessFloor", {(p.X + _settings.StaffExitApronX) / 2.0F, -0.01F, (f0 + r0) / 2.0F},
                {_settings.StaffExitApronX - p.X, 0.08F, r0 - f0}, _settings.StaffExteriorFloorMaterial, true, true);
        }
        auto& navigation = Group(access, "StaffNavigation");
        if (auto* surface = _settings.NavigationSurface.Get()) {
            const int area = surface->World().Areas().IndexOf(StaffOnlyArea);
            if (area >= 0) {
                // Wider than the wall on both sides and 0.2 m longer at each end, so no ordinary
                // floor is left in the doorway for customers to slip through. With the packaged
                // passage it covers x 11.5..12.4 and z -2.2..0.2.
                navigation.AddComponent<Engine::Navigation::NavigationModifierVolume>(
                    Engine::Vec3(0.9F, 3.0F, p.Depth + 0.4F), Engine::Vec3(p.X + 0.2F, 1.0F, p.Z + p.Depth / 2.0F),
                    area);
            }
        }
        ServiceDoorView* door = _settings.AuthoredStaffDoor.Get();
        if (!door) {
            door = place(_settings.StaffDoorTemplate, access, "StaffPassageDoor",
                         {p.X + 0.2F, 0.02F, p.Z + p.Depth / 2.0F});
        }
        if (door) {
            door->ResetPresentation();
            doors.emplace_back(door);
        }
    }
    _serviceDoors = std::move(doors);
}

// Notes the object's local position and scale so that ReleaseGeneratedNavigation can put them
// back. Call it before changing the transform. The object is held by reference and looked up again
// at restore time, so one destroyed in between is skipped.
void StoreRoomShell::CaptureTransform(Engine::Transform& target) {
    Engine::ObjectRef<Engine::SceneObject> object = &target.Object();
    const Engine::Vec3 position = target.LocalPosition();
    const Engine::Vec3 scale = target.LocalScale();
    _restoreScene.push_back([object, position, scale] {
        if (auto* restored = object.Get()) {
            restored->GetTransform().SetLocalPosition(position);
            restored->GetTransform().SetLocalScale(scale);
        }
    });
}

// Moves the rear perimeter behind the deepest room and stretches the side perimeters to meet it.
// Each value is recorded before it is changed. Without a rear perimeter the sides stay as they are
// too.
void StoreRoomShell::AdaptPerimeter(const Shared::StoreExpansionRules& rules) {
    auto* rear = _settings.RearPerimeter.Get();
    if (!rear) {
        return;
    }
    auto& rearTransform = rear->GetTransform();
    CaptureTransform(rearTransform);
    const Engine::Vec3 rearPosition = rearTransform.Position();
    // Moves it back, never forward: with the deepest cells at z 20, a perimeter at 18 goes to 23
    // and one at 30 stays.
    const float r = std::max(rearPosition.z, DeepestRear(rules) + 3.0F);
    rearTransform.SetPosition({rearPosition.x, rearPosition.y, r});
    for (const auto& sideRef : _settings.SidePerimeters) {
        auto* side = sideRef.Get();
        if (!side) {
            continue;
        }
        auto& transform = side->GetTransform();
        CaptureTransform(transform);
        const Engine::Vec3 size = side->Size();
        const Engine::Vec3 center = side->Center();
        Engine::ObjectRef<Engine::Physics::BoxCollider> collider = side;
        // The collider's size is not part of the transform, so it needs an entry of its own.
        _restoreScene.push_back([collider, size] {
            if (auto* restored = collider.Get()) {
                restored->SetSize(size);
            }
        });
        const Engine::Vec3 position = transform.Position();
        // The collider's front end, which must stay in place while the rear end moves.
        const float e = position.z + center.z - size.z / 2.0F;
        side->SetSize({size.x, size.y, (r + 0.5F) - e});
        // The middle of the new span, less the collider's own offset. From a front end at -10 and
        // a rear perimeter at 20, the size becomes 30.5 and the middle 5.25, which covers
        // -10..20.5.
        transform.SetPosition({position.x, position.y, (r + e + 0.5F) / 2.0F - center.z});
        if (auto* volume = side->Object().GetComponent<Engine::Navigation::NavigationModifierVolume>()) {
            const Engine::Vec3 volumeSize = volume->Size();
            Engine::ObjectRef<Engine::Navigation::NavigationModifierVolume> target = volume;
            _restoreScene.push_back([target, volumeSize] {
                if (auto* restored = target.Get()) {
                    restored->SetSize(volumeSize);
                }
            });
            volume->SetSize({size.x, size.y, (r + 0.5F) - e});
        }
    }
}

// Fits the navigation profile to the generated floor and, if asked, builds the mesh with every
// room presented. Afterwards, whether it succeeded or threw, the presentation goes back to 0.
void StoreRoomShell::RebuildRoomNavigation(const Shared::StoreExpansionRules& rules, bool rebuildNavigation) {
    auto* surface = _settings.NavigationSurface.Get();
    if (surface && _floorMesh) {
        if (auto* profile = surface->Object().GetComponent<StoreNavigationProfile>()) {
            Engine::Bounds rooms = _floorMesh->Bounds();
            // Only the centre is brought into world space; the extents are used as they are, which
            // presumes a shell that is neither turned nor scaled.
            rooms.Center = GetTransform().TransformPoint(rooms.Center);
            rooms.Extents += Engine::Vec3(1.0F, 2.0F, 1.0F);
            profile->Configure(*surface, rooms);
        }
    }
    // Present before the build, since the surface collects the colliders it finds at that moment.
    Present(rules.Count(), true);
    try {
        if (rebuildNavigation && surface) {
            // Saved on the first build only; a second save would record our own mesh as the
            // scene's.
            if (!_navigationSaved) {
                _navigationSaved = true;
                _sceneNavigationBuilt = surface->World().IsBuilt();
                // Read from the world, which holds what was last built; the surface's own profile
                // may already have been rewritten by Configure above.
                _sceneProfile = surface->World().Profile();
            }
            try {
                surface->Build();
            } catch (const Foundation::Error&) {
                // Engine errors come out as the shell's own kind of error. The saved state stays
                // marked, so a failed build can still be undone by ReleaseGeneratedNavigation.
                throw InvalidOperationError("Failed to rebuild room navigation.");
            }
            _builtNavigation = true;
        }
    } catch (...) {
        Present(0, false);
        throw;
    }
    Present(0, false);
}

// Gives the scene back the navigation it had before the first build, then undoes the recorded
// changes. A repeated call finds the flag cleared and the list empty and does nothing more.
void StoreRoomShell::ReleaseGeneratedNavigation() {
    auto* surface = _settings.NavigationSurface.Get();
    // A surface already being destroyed is left alone, as building on it would be pointless.
    if (_navigationSaved && surface && !surface->IsDestroyRequested() && !surface->Object().IsDestroyRequested()) {
        if (_sceneNavigationBuilt) {
            const Engine::Navigation::NavigationProfile built = surface->Profile();
            // The old profile is lent to the surface for this one build, and the current one is
            // put back afterwards.
            surface->Profile() = _sceneProfile;
            try {
                surface->Build();
            } catch (const Foundation::Error&) {
                // If the old mesh cannot be made again, no mesh is better than one of rooms that
                // are no longer there.
                surface->World().Clear();
            }
            surface->Profile() = built;
        } else {
            surface->World().Clear();
        }
    }
    _builtNavigation = false;
    _navigationSaved = false;
    // Newest first, so that an object recorded twice ends with the values it had at the very
    // beginning.
    for (auto action = _restoreScene.rbegin(); action != _restoreScene.rend(); ++action) {
        (*action)();
    }
    _restoreScene.clear();
}

void StoreRoomShell::OnDestroy() {
    _restoreScene.clear();
    ReleaseGeneratedNavigation();
    _floorMesh.reset();
}

}  // namespace Quorvane::Pellowick::Construction::World
