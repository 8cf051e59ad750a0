/*
 * Checks StoreRoomShell by generating shells in a test engine, then looking up the resulting
 * objects by name and reading their active flags, scales and positions. The tables come either
 * from the packaged catalogue or from Row, whose few cells give sizes that can be worked out by
 * hand. Settings have to be in place before Generate, which checks them and builds from them.
 * Refusals are compared by their full message, so rewording an error in the shell also means
 * changing the text here.
 */
#include "features/construction/world/store_room_shell.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_manager.hpp"
#include "engine/render/render_settings.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/construction/world/store_room_scene.hpp"

namespace Quorvane::Pellowick::Construction::World {
namespace {

using Shared::StoreExpansionData;
using Shared::StoreExpansionRules;

// Bounds are cell numbers and both ends belong to the room: 0 to 11 is 12 cells of 0.5 m, so 6 m
// wide, with edges at -0.25 and 5.75 because cells are centred on their coordinate. Number 0 is
// the base room and is free; no test here asserts on a price.
StoreExpansionData Row(std::int32_t number, std::int32_t minX, std::int32_t maxX, std::int32_t minZ,
                       std::int32_t maxZ) {
    StoreExpansionData row;
    row.Number = number;
    row.MinX = minX;
    row.MaxX = maxX;
    row.MinZ = minZ;
    row.MaxZ = maxZ;
    row.PriceCents = number == 0 ? 0 : 100;
    return row;
}

// Turns an outcome into text so that success and refusal are compared in the same way. Only
// Foundation::Error is caught; any other exception leaves the helper and fails the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Foundation::Error& error) {
        return error.Message();
    }
    return "ok";
}

// GoogleTest constructs a new fixture for each test, so art and catalogue are not shared between
// tests. Within one test NewShell may be called repeatedly: every shell gets its own object,
// settings and generated root.
class StoreRoomShellTest : public Engine::Testing::EngineTest {
protected:
    StoreRoomShell& NewShell(bool ourSettings = true) {
        auto& object = _engine.CreateObject("Shell");
        auto& shell = object.AddComponent<StoreRoomShell>();
        if (ourSettings) {
            shell.SetSettings(art.ShellSettings());
        } else {
            // Only the resources are filled in. Everything else keeps the defaults of Settings: a
            // storefront from -1.17 to 8.83, no utility room, and no staff passage since there is
            // no staff door template.
            StoreRoomShell::Settings settings;
            settings.WallSegmentTemplate = art.WallSegment;
            settings.LampTemplate = art.Lamp;
            settings.FloorMaterial = art.Floor;
            settings.CeilingMaterial = art.Ceiling;
            settings.JointMaterial = art.Joint;
            shell.SetSettings(settings);
        }
        return shell;
    }

    // Walks the whole subtree and counts the root itself too if its name matches exactly.
    static std::size_t Count(const Engine::SceneObject& root, std::string_view name) {
        std::size_t count = root.Name() == name ? 1 : 0;
        for (std::size_t i = 0; i < root.ChildCount(); ++i) {
            count += Count(root.Child(i), name);
        }
        return count;
    }

    StoreRoomArt art = StoreRoomArt::Create();
    std::unique_ptr<Shared::BuildableCatalog> catalog = Shared::Testing::DefaultBuildableCatalog();
};

TEST_F(StoreRoomShellTest, GeneratesEveryRoomOfThePackagedTable) {
    auto& shell = NewShell();
    const auto& rules = catalog->ExpansionRules();
    shell.Generate(rules, false);
    auto* root = shell.GeneratedRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "GeneratedFromExpansionTable");
    EXPECT_NE(root->FindChild("SharedFloor"), nullptr);
    EXPECT_EQ(shell.GeneratedFloorMesh()->Name(), "StoreSharedFloor");
    // Starts at 0 to include the base room. The name is built with one fixed leading zero, so the
    // lookup suits tables of up to nine expansions.
    for (std::int32_t n = 0; n <= rules.Count(); ++n) {
        EXPECT_NE(root->FindChild("Room0" + std::to_string(n) + "/CeilingAndDecorations/Decorations"), nullptr) << n;
    }
    ASSERT_EQ(shell.Rooms().size(), rules.Rows().size() + 1);  // and the utility room
    // The utility room carries the same number as the base room, so its place at the end of the
    // list is what tells them apart here.
    EXPECT_EQ(shell.Rooms().back().ExpansionNumber, 0);
    EXPECT_NE(root->FindChild("UtilityRoom/Interior/ToolWorkbench"), nullptr);
    EXPECT_NE(root->FindChild("StockroomSideAccess/StaffPassageDoor"), nullptr);
    EXPECT_NE(root->FindChild("UtilityRoomDoor"), nullptr);
    EXPECT_EQ(shell.ServiceDoors().size(), 2u);
    EXPECT_NE(root->FindChild("OuterWalls/StorefrontLintel"), nullptr);
    EXPECT_GT(Count(*root, "ClosedWing"), 0u);
    // Every expansion has a wall that stands until it opens.
    for (std::int32_t n = 1; n <= rules.Count(); ++n) {
        EXPECT_TRUE(std::any_of(shell.Connections().begin(), shell.Connections().end(), [&](const auto& connection) {
            return connection.OpensAtExpansion == n;
        })) << n;
    }
    // No wall piece is longer than 10 m; the packaged table is not deep enough for a rear ground extension.
    for (auto* piece : root->GetComponentsInChildren<Engine::Transform>(true)) {
        if (piece->Object().Name() == "WallSegment") {
            // The template is 5 m long at scale 1, so scale times 5 gives metres and a scale of 2
            // is exactly the limit. The allowance covers float rounding.
            EXPECT_LE(piece->LocalScale().x * 5.0F, 10.0F + 1e-4F);
        }
    }
    EXPECT_EQ(root->FindChild("RearGroundExtension"), nullptr);

    // Generating again replaces what the first run made.
    shell.Generate(rules, false);
    // The roots are counted after a frame has run, so a replaced root that is removed only at the
    // end of the frame is not counted.
    StepFrames(1);
    std::size_t roots = 0;
    for (std::size_t i = 0; i < shell.Object().ChildCount(); ++i) {
        roots += shell.Object().Child(i).Name() == "GeneratedFromExpansionTable" ? 1 : 0;
    }
    EXPECT_EQ(roots, 1u);
}

TEST_F(StoreRoomShellTest, PresentShowsOpenedRoomsAndLocksTheRest) {
    auto& shell = NewShell();
    const auto& rules = catalog->ExpansionRules();
    shell.Generate(rules, false);
    shell.Present(0, false);
    for (const auto& room : shell.Rooms()) {
        // With nothing opened, number 0 still counts as open, which covers both the base room and
        // the utility room.
        EXPECT_EQ(room.Interior->ActiveSelf(), room.ExpansionNumber == 0) << room.ExpansionNumber;
        EXPECT_TRUE(room.CeilingAndDecorations->ActiveSelf());
    }
    for (const auto& connection : shell.Connections()) {
        EXPECT_TRUE(connection.Wall->ActiveSelf());
    }
    shell.Present(1, true);
    for (const auto& room : shell.Rooms()) {
        const bool locked = room.ExpansionNumber > 1;
        // Rooms 0 and 1 are open and lose the whole ceiling group, while rooms from 2 up keep it
        // as their roof. Decorations must be off in every room, locked ones included, so it is
        // checked on its own flag and not through its parent.
        EXPECT_EQ(room.CeilingAndDecorations->ActiveSelf(), locked) << room.ExpansionNumber;
        EXPECT_FALSE(room.Decorations->ActiveSelf());
    }
    for (const auto& connection : shell.Connections()) {
        EXPECT_EQ(connection.Wall->ActiveSelf(), connection.OpensAtExpansion > 1);
    }
}

TEST_F(StoreRoomShellTest, LampsCoverEveryFortyFiveSquareMetres) {
    // A room of 6 x 7.5 m gets one lamp; one of 20 x 15 m gets a 3 x 3 grid (7 needed).
    auto& shell = NewShell(false);
    shell.GetSettings().EntranceMinX = 0.0F;
    shell.GetSettings().EntranceMaxX = 1.0F;
    // Cells 0..11 by 0..14 give 6 x 7.5 = 45 square metres, exactly one lamp's share. Cells 12..51
    // by 0..29 give 20 x 15 = 300, and 300 / 45 = 6.67 rounds up to 7, which the grid then fills
    // out to 9.
    const StoreExpansionRules rules({Row(0, 0, 11, 0, 14), Row(1, 12, 51, 0, 29)}, std::nullopt);
    shell.Generate(rules, false);
    EXPECT_EQ(Count(*shell.GeneratedRoot()->FindChild("Room00"), "CeilingLamp"), 1u);
    EXPECT_EQ(Count(*shell.GeneratedRoot()->FindChild("Room01"), "CeilingLamp"), 9u);
    EXPECT_EQ(Count(*shell.GeneratedRoot()->FindChild("Room01"), "InteriorPanelLight"), 9u);
    EXPECT_EQ(shell.GeneratedRoot()->FindChild("ClosedBuildingEnvelope"), nullptr);  // no site limits
}

TEST_F(StoreRoomShellTest, WallLinesSplitIntoPiecesOfAtMostTenMetres) {
    auto& shell = NewShell();
    auto& parent = _engine.CreateObject("Walls");
    const Shared::StoreRoomLayout::Wall wall{true, 1.0F, 0.0F, 0.0F, 1, 0};
    // Each pair is a length and the expected number of pieces. 10 m still fits one piece and 10.01
    // m needs two; a length under a millimetre yields none, so no sliver of wall appears; 25 m
    // needs three.
    const std::pair<float, std::size_t> cases[] = {{10.0F, 1u}, {10.01F, 2u}, {0.0009F, 0u}, {25.0F, 3u}};
    for (const auto& [length, pieces] : cases) {
        auto& group = parent.CreateChild("Line");
        shell.WallLine(group, wall, 0.0F, length, 0.4F);
        EXPECT_EQ(group.ChildCount(), pieces) << length;
        if (pieces == 2u) {
            // The pieces share the length equally, 10.01 / 2 = 5.005 m, instead of one full piece
            // and a short rest.
            EXPECT_NEAR(group.Child(0).GetTransform().LocalScale().x * 5.0F, 5.005F, 1e-4F);
            // The wall's line is at z 1 and the piece is 0.4 m thick, so its centre stands half a
            // thickness off the line: 1 + 0.2 = 1.2.
            EXPECT_NEAR(group.Child(0).GetTransform().LocalPosition().z, 1.2F, 1e-6F);  // on the normal's side
        }
    }
}

TEST_F(StoreRoomShellTest, RefusesSettingsThatDoNotFitBeforeChangingTheScene) {
    const auto& rules = catalog->ExpansionRules();
    struct Case {
        std::string Name;
        std::function<void(StoreRoomShell::Settings&)> Change;
        std::string Message;
    };
    const Case cases[] = {
        {"no lamp", [](auto& s) { s.LampTemplate = nullptr; }, "Room generation resource bindings are incomplete."},
        {"narrow utility room",
         [](auto& s) {
             s.UtilityBounds.Width = 1.9F;
             s.UtilityBounds.X = -14.05F;
         },
         "Utility room must fit beside the base room with a clear doorway."},
        {"narrow doorway",
         [](auto& s) {
             s.UtilityDoor = {-7.45F, -6.35F};
         },
         "Utility room must fit beside the base room with a clear doorway."},
        {"passage off the wall", [](auto& s) { s.StaffPassage.X = 11.8F; },
         "Staff passage must adjoin the base room's east wall."},
        {"storefront wider than the room", [](auto& s) { s.EntranceMaxX = 12.0F; },
         "Base room must contain the existing storefront span (-2.25..12m)."},
    };
    for (const auto& c : cases) {
        // A fresh shell per case keeps one broken setting from reaching the next case and makes
        // the null root below meaningful: nothing was built before the refusal.
        auto& shell = NewShell();
        c.Change(shell.GetSettings());
        EXPECT_EQ(ErrorOf([&] { shell.Generate(rules, false); }), c.Message) << c.Name;
        EXPECT_EQ(shell.GeneratedRoot(), nullptr) << c.Name;
    }
    // The default storefront of an empty shell names its span.
    auto& plain = NewShell(false);
    // The base room of cells 0..3 reaches only from x -0.25 to 1.75, far short of the default
    // storefront.
    EXPECT_EQ(ErrorOf([&] {
                  plain.Generate(StoreExpansionRules({Row(0, 0, 3, 0, 3), Row(1, 0, 3, 4, 7)}, std::nullopt), false);
              }),
              "Base room must contain the existing storefront span (-1.17..8.83m).");
    // An expansion reaching into the utility room's envelope.
    auto& crowded = NewShell();
    // The base room's west edge is at -23 * 0.5 - 0.25 = -11.75. The expansion fills x -15.75 to
    // -11.75 right against it, on the side where the utility room stands.
    const StoreExpansionRules west({Row(0, -23, 23, -19, 7), Row(1, -31, -24, -18, -10)}, std::nullopt);
    EXPECT_EQ(ErrorOf([&] { crowded.Generate(west, false); }), "Expansion overlaps the fixed utility room.");
    // An authored door may not sit under the generated root.
    auto& authored = NewShell();
    authored.Generate(rules, false);
    // The door is put under the root of the first run. The next Generate replaces that root, and
    // the door would go with it.
    auto& misplaced = authored.GeneratedRoot()->CreateChild("Door");
    authored.GetSettings().AuthoredStaffDoor = &misplaced.AddComponent<ServiceDoorView>();
    EXPECT_EQ(ErrorOf([&] { authored.Generate(rules, false); }),
              "Authored doors must live under the shell, outside generated or retired roots.");
    // A layout generated ahead must match the table.
    auto& baked = NewShell();
    baked.Generate(rules, false);
    // A non-empty signature switches Generate from building to comparing, so the root made above
    // stands in for a layout generated ahead. The second half sets the matching signature and
    // expects that same root to be left in place.
    baked.GetSettings().BakedGeometrySignature = "0:0,1,0,1;";
    EXPECT_EQ(ErrorOf([&] { baked.Generate(rules, false); }),
              "Baked store layout differs from expansion geometry. Regenerate and rebake StorePrototype.");
    baked.GetSettings().BakedGeometrySignature = rules.GeometrySignature(rules.Count());
    auto* before = baked.GeneratedRoot();
    EXPECT_EQ(ErrorOf([&] { baked.Generate(rules, false); }), "ok");
    EXPECT_EQ(baked.GeneratedRoot(), before);  // not regenerated
}

TEST_F(StoreRoomShellTest, StaffPassageNeedsTheStaffOnlyArea) {
    auto& surfaceObject = _engine.CreateObject("[Navigation]");
    auto& surface = surfaceObject.AddComponent<Engine::Navigation::NavigationSurface>();  // no "StaffOnly"
    auto& shell = NewShell();
    shell.GetSettings().NavigationSurface = &surface;
    EXPECT_EQ(ErrorOf([&] { shell.Generate(catalog->ExpansionRules(), false); }),
              "StaffOnly navigation area is missing.");
    // Without a staff door there is no staff passage to check.
    shell.GetSettings().StaffDoorTemplate = nullptr;
    EXPECT_EQ(ErrorOf([&] { shell.Generate(catalog->ExpansionRules(), false); }), "ok");
    EXPECT_EQ(shell.GeneratedRoot()->FindChild("StockroomSideAccess"), nullptr);
}

TEST_F(StoreRoomShellTest, PerimetersFollowTheBuildingAndAreRestoredOnRelease) {
    auto& shell = NewShell();
    auto& rear = _engine.CreateObject("RearPerimeter");
    rear.GetTransform().SetPosition({0.0F, 1.0F, 10.0F});
    auto& rearCollider = rear.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(60.0F, 2.0F, 1.0F));
    auto& side = _engine.CreateObject("SidePerimeter");
    side.GetTransform().SetPosition({-21.0F, 1.0F, 0.0F});
    // Centred at z 0 with a depth of 20, the side collider runs from -10 to 10. Stretching must
    // move only its rear end, so both its centre and its size have to change: to reach 31 it
    // becomes 41 deep, centred at 10.5.
    auto& sideCollider = side.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(1.0F, 2.0F, 20.0F));
    auto& fascia = _engine.CreateObject("Fascia");
    fascia.GetTransform().SetPosition({3.0F, 4.5F, -10.0F});
    auto& decor = _engine.CreateObject("FarPlanter");
    decor.GetTransform().SetPosition({40.0F, 0.0F, -11.0F});
    shell.GetSettings().RearPerimeter = &rearCollider;
    shell.GetSettings().SidePerimeters = {&sideCollider};
    shell.GetSettings().Fascia = {&fascia};
    shell.GetSettings().FrontDecor = {&decor};
    shell.Generate(catalog->ExpansionRules(), false);
    // The deepest row ends at MaxZ 55: the rear moves to at least z 30.5, the side reaches z 31.
    EXPECT_FLOAT_EQ(rear.GetTransform().Position().z, 30.5F);
    const float front = side.GetTransform().Position().z - sideCollider.Size().z / 2.0F;
    const float back = side.GetTransform().Position().z + sideCollider.Size().z / 2.0F;
    EXPECT_FLOAT_EQ(front, -10.0F);
    EXPECT_FLOAT_EQ(back, 31.0F);
    // The fascia is centred between x -19.75 and 11.75, which is -4.
    EXPECT_FLOAT_EQ(fascia.GetTransform().Position().x, (-19.75F + 11.75F) / 2.0F);
    // The planter at x 40 lies far outside that span and is hidden, not moved.
    EXPECT_FALSE(decor.ActiveSelf());

    shell.ReleaseGeneratedNavigation();
    EXPECT_FLOAT_EQ(rear.GetTransform().Position().z, 10.0F);
    EXPECT_FLOAT_EQ(sideCollider.Size().z, 20.0F);
    EXPECT_FLOAT_EQ(fascia.GetTransform().Position().x, 3.0F);
    EXPECT_TRUE(decor.ActiveSelf());
    // The first release has used up the recorded changes. A second one must not apply them again.
    shell.ReleaseGeneratedNavigation();  // nothing left to restore
    EXPECT_FLOAT_EQ(rear.GetTransform().Position().z, 10.0F);
    EXPECT_NE(shell.GeneratedRoot(), nullptr);  // the generated shell stays
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::World
