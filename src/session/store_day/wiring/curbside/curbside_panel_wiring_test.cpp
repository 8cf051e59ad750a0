// The store scene's UI root can show the car's order panel once the curbside feature is bound to the scene,
// whatever catalogs the application initialises the root with.

#include <gtest/gtest.h>

#include "features/curbside/scene/curbside_hud_view.hpp"
#include "features/curbside/scene/curbside_kerb.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/curbside/curbside_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

// The panel's catalog can only come from binding the scene: the root is built while the scene is
// extended and later initialised with no catalogs of its own. A binding that registered nothing
// would leave Show without a template.
TEST(CurbsidePanelWiringTest, TheBoundSceneRegistersTheOrderPanelOnItsUiRoot) {
    // Filled by the scene callback through a reference, so it is declared before the room that
    // runs the callback.
    Ui::InGameUiRoot* root = nullptr;
    Testing::StoreRoomOptions options;
    options.ExtendScene = [&root](Engine::Scene scene) {
        Features::Curbside::Client::CurbsideKerbLayout kerb;
        // Arrival ends where departure begins, at (6, 0, -18), so the waiting car does not jump
        // when it leaves. Each path needs at least two points, or the wiring builds neither.
        kerb.Arrival = {{-30.0f, 0.0f, -21.0f}, {-2.0f, 0.0f, -20.0f}, {6.0f, 0.0f, -18.0f}};
        kerb.Departure = {{6.0f, 0.0f, -18.0f}, {30.0f, 0.0f, -21.0f}};
        kerb.Handover = {6.0f, 0.0f, -16.5f};
        Features::Curbside::Client::BuildCurbsideKerb(scene, kerb);
        root = &Ui::UiSceneBuilders::BuildRoot(scene.CreateObject("UI"));
    };
    Testing::StoreRoom room(std::move(options));
    auto& host = room.AddHost();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(host.Store->Curbside().Presentation(), nullptr) << "the car is drawn in this scene";

    root->Initialize({});
    auto& panel = root->Show<Features::Curbside::Client::CurbsideHudView>();
    EXPECT_TRUE(panel.IsOpen());
    root->Close<Features::Curbside::Client::CurbsideHudView>();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
