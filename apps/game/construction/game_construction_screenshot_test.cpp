// Construction mode and another player's name plate in a real window, composed as the game window composes them
// (the host's device in the window, a guest in an engine of its own on the same bench), with the window's font:
// the overhead view with a shelf's preview green on free floor and red on a standing shelf, the placement controls
// drawn in baked glyphs; the guest's figure with its name over its head. Skips unless PWK_DISPLAY_TESTS is set; the
// CTest entry game.ConstructionScreenshot runs it under xvfb-run and keeps the PNGs in <build>/artifacts/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/ui/canvas.hpp"
#include "features/construction/ui/construction_placement_view.hpp"
#include "features/customers/scene/rules/customer_bubble_phrases.hpp"
#include "platform/game_arguments.hpp"
#include "construction/game_construction.hpp"
#include "construction/game_construction_for_tests.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec3;
using Session::StoreRoom::Testing::Packaged;
namespace Bench = Session::StoreRoom::Testing;

constexpr const char* Shelf = "buildable.shelf.ambient.basic";
constexpr const char* GuestName = "小林";

// The fixture runs two engines over one bench: `_engine` draws the host's device in the window,
// while `guestEngine` runs the guest's. Neither advances on its own, so tests wait through Until
// or Steps, which move the room and both engines together.
class GameConstructionScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    void SetUp() override {
        // The texts have to be in the options before OpenWindow takes them. The guest's name is in
        // neither table, so it is added separately.
        auto options = WindowOptions();
        // The window's font: the tables, the store's presentation sources and the construction screens.
        options.Fonts.Texts = GameFontTexts();
        const auto screens = GameConstruction::FontTexts();
        options.Fonts.Texts.insert(options.Fonts.Texts.end(), screens.begin(), screens.end());
        options.Fonts.Texts.emplace_back(GuestName);
        OpenWindow(std::move(options), "the game.ConstructionScreenshot test");
        // A skip or fatal failure raised inside OpenWindow ends only that call, so SetUp has to
        // stop here itself before it uses `_engine`. TearDown still runs afterwards: the pointers
        // are then null, and removing a directory that does not exist does nothing.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        auto active = _engine->Scenes().ActiveScene();
        scene = Session::StoreRoom::BuildStoreRoomScene(active, Packaged());
        _engine->CreateObject("Sun").AddComponent<Engine::DirectionalLight>();
        room = std::make_unique<Bench::Room>(directory);
        guest = &room->Join();
        scene->UiRoot->Initialize({std::make_shared<Pellowick::Ui::UiViewCatalog>(
            "Tips",
            std::vector<Pellowick::Ui::UiViewCatalog::Entry>{{Pellowick::Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
        // The device gets its scene first, then the players are built over both, and
        // GameConstruction comes last because it takes references to all of these and needs them
        // to outlive it.
        room->Host->BindScene(*_engine, active, Session::StoreRoom::MotionOf(*scene));
        hostPlayers = std::make_unique<Session::StoreRoom::StoreRoomPlayers>(
            *_engine, active, *room->Host, scene->PlayerSpawns[0]->GetTransform().Position(), &scene->Navigation());
        construction = std::make_unique<GameConstruction>(*_engine, *scene, *room->Host, hostPlayers.get());
        input = std::make_unique<Pellowick::Ui::UiInputService>(scene->UiCanvas);
        widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
        // The guest plays in an engine and store scene of its own.
        guestEngine.Scenes().Register("Main", [](Engine::Scene) {});
        guestEngine.Start("Main");
        guestScene = Session::StoreRoom::BuildStoreRoomScene(guestEngine.Scenes().ActiveScene(), Packaged());
        guestPlayers = std::make_unique<Session::StoreRoom::StoreRoomPlayers>(
            guestEngine, guestEngine.Scenes().ActiveScene(), *guest, guestScene->PlayerSpawns[1]->GetTransform().Position(),
            &guestScene->Navigation());
        guestPlayers->SetLocalDisplayName(GuestName);
        // The tests use both LocalPlayer() pointers without a null check, so setup is finished
        // only when both players exist.
        ASSERT_TRUE(Until([&] { return hostPlayers->LocalPlayer() != nullptr && guestPlayers->LocalPlayer() != nullptr; }));
    }

    void TearDown() override {
        // Users go before what they use: construction holds the host's players and device, and
        // both player sets hold devices of the room. The room is released before its directory is
        // deleted. The two scenes are left to the members' destruction.
        construction.reset();
        guestPlayers.reset();
        hostPlayers.reset();
        widgets.reset();
        input.reset();
        room.reset();
        std::filesystem::remove_all(directory);
    }

    bool Until(const std::function<bool()>& condition, double seconds = 20.0) {
        // Each check first steps a frame of both engines, so the condition reads the state after
        // that frame. It returns false when the time runs out, so callers assert the result.
        return room->StepUntil(
            [&] {
                Step();
                return condition();
            },
            seconds);
    }
    void Step() {
        guestEngine.Step(Bench::FrameSeconds);
        Frame();
    }
    // Runs a fixed number of rounds. The condition given to the bench never holds, so each round
    // uses its full step before both engines draw a frame.
    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            room->Bench.StepUntil([] { return false; }, 1);
            Step();
        }
    }

    std::vector<std::string> ExpectDrawn(Engine::SceneObject& object, const std::string& where) {
        return ExpectLabelsDrawn(*widgets, object, where);
    }

    // Reads the colour the first preview renderer really carries, not the mode's own verdict. All
    // zeros means there is no renderer or its material has no colour set.
    Engine::Vec4 PreviewTint() const {
        const auto& renderers = construction->ModeScene().Preview().Renderers;
        if (renderers.empty() || !renderers.front()) {
            return Engine::Vec4(0.0F);
        }
        return renderers.front()->InstanceMaterial()->GetColor(Engine::Material::ColorProperty).value_or(
            Engine::Vec4(0.0F));
    }

    // The random suffix keeps runs at the same time from sharing a directory.
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("game-construction-shot-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Session::StoreScene::StoreScene> scene;
    std::unique_ptr<Bench::Room> room;
    // Not owned: it points at the device Join() returned and must not be used after `room` is
    // reset.
    Session::StoreRoom::StoreRoomDevice* guest = nullptr;
    std::unique_ptr<Session::StoreRoom::StoreRoomPlayers> hostPlayers;
    std::unique_ptr<GameConstruction> construction;
    std::unique_ptr<Pellowick::Ui::UiInputService> input;
    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> widgets;
    // Declared before the guest's scene and players, so it is destroyed after them.
    Engine::EngineInstance guestEngine{Engine::Testing::TestOptions()};
    std::unique_ptr<Session::StoreScene::StoreScene> guestScene;
    std::unique_ptr<Session::StoreRoom::StoreRoomPlayers> guestPlayers;
};

TEST_F(GameConstructionScreenshot, ConstructionModeWithAValidAndAnInvalidPreview) {
    construction->Enter();
    Steps(5);
    auto& mode = construction->Controller();
    ASSERT_TRUE(mode.SelectNew(Shelf));
    Steps(5);
    // Down, move and up each take one full round, so a drag advances the room and both engines
    // three times.
    const auto drag = [&](Construction::Mode::WorldPoint to) {
        Testing::DragPreviewTo(*_engine, mode, to, [this] { Steps(1); });
    };
    drag(mode.PoseToWorld(Construction::Shared::GridPoseDto("store.main", 8, -10, 2)));
    ASSERT_TRUE(mode.PreviewValid());
    Steps(10);
    // PreviewValid() above is the mode's decision; this checks that the decision reached the drawn
    // copy.
    ASSERT_EQ(PreviewTint(), Construction::Scene::ValidPreviewTint);
    SaveCaptured("game-construction-valid.png");
    // The ground preview tints the selected area's free floor: switched off, the floor above the controls is
    // drawn greyer in many places.
    const auto shown = Frame();
    mode.ToggleGroundPreview();
    Steps(2);
    const auto hidden = Frame();
    SaveCaptured("game-construction-no-ground-preview.png");
    // Switched on again so the later invalid picture is taken with the ground preview as before.
    mode.ToggleGroundPreview();
    Steps(2);
    int greener = 0;
    // Every fourth pixel is sampled: (280 - 40) / 4 = 60 rows and (1060 - 160) / 4 = 225 columns,
    // 13,500 samples in all.
    for (int y = 40; y < 280; y += 4) {
        for (int x = 160; x < 1060; x += 4) {
            const std::uint8_t* on = Pixel(shown, x, y);
            const std::uint8_t* off = Pixel(hidden, x, y);
            // Compares how far channel 1 exceeds channel 0 in both pictures, so an equal
            // brightness change in both channels cancels out. For example, (100, 130) shown gives
            // 30 and (110, 120) hidden gives 10; the difference of 20 is over 12 and counts. The
            // bytes widen to int, so negative differences work.
            greener += (on[1] - on[0]) - (off[1] - off[0]) > 12 ? 1 : 0;
        }
    }
    std::printf("ground preview: %d of %d samples greener\n", greener, 60 * 225);
    // At least 1,351 samples, just over a tenth, must be greener, so a few stray pixels cannot
    // pass the test.
    EXPECT_GT(greener, 60 * 225 / 10) << "the ground preview draws no tint on the floor";
    auto* placement = construction->Ui().ShownPlacement();
    ASSERT_NE(placement, nullptr);
    const auto texts = ExpectDrawn(placement->Object(), "placement");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "放置"), texts.end());

    // A standing shelf's own position is sure to be occupied; the height is dropped because the
    // target is a point on the floor.
    const Vec3 standing = scene->ShelfFixtures.front()->Object().GetTransform().Position();
    drag({standing.x, 0.0F, standing.z});
    ASSERT_FALSE(mode.PreviewValid());
    Steps(10);
    ASSERT_EQ(PreviewTint(), Construction::Scene::InvalidPreviewTint);
    SaveCaptured("game-construction-invalid.png");
    ExpectDrawn(placement->Object(), "placement");
}

TEST_F(GameConstructionScreenshot, TheOtherPlayersNamePlateOverItsHead) {
    // The guest stands 3 m in front of the host, who looks at it.
    auto* host = hostPlayers->LocalPlayer();
    auto* other = guestPlayers->LocalPlayer();
    const Vec3 at = host->GetTransform().Position();
    host->GetTransform().SetLocalEulerAngles({0.0F, 0.0F, 0.0F});
    host->RestoreLocomotion(at);
    // The guest is moved in its own engine; the host's window sees the move only once the room has
    // carried it over.
    other->RestoreLocomotion({at.x, at.y, at.z + 3.0F});
    Features::Player::Client::RemotePlayerPresenter* figure = nullptr;
    // The figure, its name, the enabled plate and the position may arrive in different frames, so
    // all are awaited together. With the host at z = 1, the figure must be drawn between 3.9 and
    // 4.1.
    ASSERT_TRUE(Until([&] {
        if (!hostPlayers->Root().TryGetRemotePlayer(Bench::Guest, figure)) {
            return false;
        }
        auto* plate = figure->Object().FindChild(Session::StoreRoom::StoreRoomPlayers::NameplateName);
        return figure->DisplayName() == GuestName && plate != nullptr &&
               plate->GetComponent<Engine::Canvas>()->Enabled() &&
               std::abs(figure->GetTransform().Position().z - (at.z + 3.0F)) < 0.1F;
    }));
    Steps(10);
    SaveCaptured("game-nameplate.png");
    auto* plate = figure->Object().FindChild(Session::StoreRoom::StoreRoomPlayers::NameplateName);
    const auto texts = ExpectDrawn(*plate, "name plate");
    // Equality with a one-element list also fails if the plate draws a second label.
    EXPECT_EQ(texts, std::vector<std::string>{GuestName});
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
