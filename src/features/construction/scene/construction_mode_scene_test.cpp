// Construction mode in a real engine scene: the overhead camera takes over from the main camera and hands back,
// the other screens are hidden and the player's input blocked while the mode runs and restored after, occluders
// hide their renderers, the preview copy is lifeless and follows the pose, a tap finds the standing building, and
// other builders' ghosts follow their live previews; the mode's cues play through the UI root's audio.

#include "features/construction/scene/construction_mode_scene.hpp"

#include <gtest/gtest.h>

#include "engine/physics/collider.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/construction/scene/construction_occluder.hpp"
#include "features/construction/scene/construction_remote_ghosts.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Scene {
namespace {

using Mode::ConstructionModeState;
using Shared::GridPoseDto;

constexpr const char* Shelf = "buildable.shelf.ambient.basic";

// Every buildable as a unit box with a collider and a behaviour that must not run in a copy.
class Ticking final : public Engine::Component {};

// One template shared by all tests. Its builder adds a renderer, which a copy must keep enabled,
// and a collider and a behaviour, which it must switch off.
std::shared_ptr<const Engine::ObjectTemplate> BoxTemplate() {
    static const auto made = std::make_shared<Engine::ObjectTemplate>("Box", [](Engine::SceneObject& root) {
        auto& renderer = root.AddComponent<Engine::MeshRenderer>();
        renderer.SetSharedMesh(Engine::Mesh::Box(Engine::Vec3(1.0F)));
        renderer.SetSharedMaterial(std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Lit"), "Box"));
        root.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(1.0F));
        root.AddComponent<Ticking>();
    });
    return made;
}

// Stands in for the network: a test raises Changed and Removed itself to play another builder, and
// what the local mode submits is dropped.
class FakeBridge final : public Mode::IConstructionPreviewReplicationBridge {
public:
    Foundation::Event<const Mode::RemoteConstructionPreviewState&>& RemotePreviewChanged() override { return Changed; }
    Foundation::Event<const std::string&>& RemoteBuilderRemoved() override { return Removed; }
    void SubmitLocalPreview(bool, std::string_view, const GridPoseDto&, float, bool) override {}
    Foundation::Event<const Mode::RemoteConstructionPreviewState&> Changed;
    Foundation::Event<const std::string&> Removed;
};

class ConstructionModeSceneTest : public Pellowick::Ui::Testing::UiRootTest {
protected:
    // Builds the whole composition for every test. The UI root has to be initialised, since the
    // scene takes no exclusive session from one that is not.
    void SetUp() override {
        UiRootTest::SetUp();
        Initialize();
        Shared::ConstructionSnapshotDto snapshot;
        snapshot.Expansion = Shared::StoreExpansionProgress{};
        snapshot.Revision = 1;
        snapshot.Instances = {{"shelf.a", Shelf, GridPoseDto("store.main", 0, 0, 0)}};
        // A single shelf at cell (0, 0), the building that tap lookups can find.
        _replica.ApplySnapshot(&snapshot);

        auto& gameplay = _engine.CreateObject("Gameplay Camera");
        _gameplayCamera = &gameplay.AddComponent<Engine::Camera>();
        auto& overhead = _engine.CreateObject("Construction Camera");
        // Enabled like any new camera until the scene's constructor below switches it off.
        _overheadCamera = &overhead.AddComponent<Engine::Camera>();
        _previewParent = &_engine.CreateObject("Construction Previews");
        auto& roof = _engine.CreateObject("Roof");
        _roofRenderer = &roof.AddComponent<Engine::MeshRenderer>();
        _occluder = &roof.AddComponent<ConstructionOccluder>();
        _occluder->SetRenderers({_roofRenderer});

        // IsSeated and OverUi stay empty, so the player counts as standing and no point as over
        // the UI. The other ports write into fixture members that the tests read.
        ConstructionPlayerPorts player;
        player.BlockGameplayInput = [this](bool blocked) { _playerBlocked = blocked; };
        player.SetCameraOverride = [this](Engine::Camera* camera) { _override = camera; };
        player.Position = [] { return std::optional<Mode::WorldPoint>(Mode::WorldPoint{1.0f, 0.0f, -2.0f}); };
        // Settings is virtual and called from SetUp, not from a constructor, so a derived
        // fixture's override takes effect.
        _scene = std::make_unique<ConstructionModeScene>(_engine, _root, &_previewParent->GetTransform(),
                                                         _overheadCamera, &_replica, _catalog.get(),
                                                         [](const Shared::BuildableDefinition&) { return BoxTemplate(); },
                                                         player, Settings());
        _mode = std::make_unique<Mode::ConstructionModeController>(_scene.get(), _catalog.get(), &_replica,
                                                                   &_gateway, nullptr, nullptr);
        _engine.Step(0.0);
    }

    // No material by default, so neither the ground preview nor the service cells are made in this
    // fixture's tests.
    virtual ConstructionSceneSettings Settings() const { return {}; }

    std::shared_ptr<Shared::BuildableCatalog> _catalog = Shared::Testing::DefaultBuildableCatalog();
    Client::ConstructionReplica _replica;
    // Takes commands without answering: Done is never raised, so a submitted placement would stay
    // open.
    struct NullGateway final : Client::IConstructionCommandGateway {
        void Place(const Shared::PlaceBuildableRequest&) override {}
        void Move(const Shared::MoveBuildableRequest&) override {}
        void Sell(const Shared::SellBuildableRequest&) override {}
        Foundation::Event<const Client::ConstructionCommandResult&>& Completed() override { return Done; }
        Foundation::Event<const Client::ConstructionCommandResult&> Done;
    } _gateway;
    Engine::Camera* _gameplayCamera = nullptr;
    Engine::Camera* _overheadCamera = nullptr;
    Engine::SceneObject* _previewParent = nullptr;
    Engine::MeshRenderer* _roofRenderer = nullptr;
    ConstructionOccluder* _occluder = nullptr;
    bool _playerBlocked = false;
    Engine::Camera* _override = nullptr;
    // Declared after the members its ports write to and before the mode. Members are destroyed in
    // reverse, so the mode goes first and can still leave through the scene, which can still reach
    // the flags.
    std::unique_ptr<ConstructionModeScene> _scene;
    std::unique_ptr<Mode::ConstructionModeController> _mode;
};

TEST_F(ConstructionModeSceneTest, TheModeTakesCameraScreensAndInputAndLeavingGivesThemBack) {
    // The HUD is opened before the mode so that both its hiding and its return can be seen.
    auto& hud = _root->Show<Pellowick::Ui::Testing::HudView>();
    ASSERT_TRUE(hud.IsOpen());
    EXPECT_FALSE(_overheadCamera->Enabled()) << "the overhead camera waits for the mode";
    // Pins the starting point: the later checks mean something only if the gameplay camera was the
    // main one before.
    ASSERT_EQ(Engine::FindMainCamera(_engine), _gameplayCamera);

    _mode->EnterMode();
    ASSERT_EQ(_mode->State(), ConstructionModeState::CatalogOpen);
    EXPECT_EQ(Engine::FindMainCamera(_engine), _overheadCamera);
    EXPECT_FALSE(_gameplayCamera->Enabled());
    EXPECT_EQ(_override, _overheadCamera);
    const Engine::Vec3 at = _overheadCamera->Object().GetTransform().Position();
    // Height 18 is the rig's starting height, so the camera was moved by ApplyCamera and not
    // merely enabled.
    EXPECT_FLOAT_EQ(at.y, 18.0f);
    EXPECT_TRUE(_root->HasExclusiveVisibility());
    EXPECT_FALSE(hud.IsOpen()) << "the HUD is hidden under the mode";
    EXPECT_TRUE(_playerBlocked);
    EXPECT_FALSE(_roofRenderer->Enabled()) << "the roof would hide the store from above";

    _mode->ExitMode();
    // Each thing checked after entering is checked again here, the camera from both sides: one
    // enabled, the other disabled.
    EXPECT_EQ(Engine::FindMainCamera(_engine), _gameplayCamera);
    EXPECT_TRUE(_gameplayCamera->Enabled());
    EXPECT_FALSE(_overheadCamera->Enabled());
    EXPECT_EQ(_override, nullptr);
    EXPECT_FALSE(_root->HasExclusiveVisibility());
    EXPECT_TRUE(hud.IsOpen());
    EXPECT_FALSE(_playerBlocked);
    EXPECT_TRUE(_roofRenderer->Enabled());
}

TEST_F(ConstructionModeSceneTest, AnotherExclusiveScreenKeepsTheModeOut) {
    // The returned session has to be kept in a variable; dropping it would end the exclusivity
    // before the mode tries to enter.
    auto other = _root->BeginExclusiveVisibility();
    _mode->EnterMode();
    EXPECT_FALSE(_mode->IsActive());
    // The refusal must come before anything is taken, so the gameplay camera is still on.
    EXPECT_TRUE(_gameplayCamera->Enabled());
}

TEST_F(ConstructionModeSceneTest, OccludersRestoreWhatEachRendererHad) {
    auto& second = _engine.CreateObject("Ceiling").AddComponent<Engine::MeshRenderer>();
    // Off before the mode begins, so restoring must mean the earlier value and not simply
    // enabling.
    second.SetEnabled(false);
    _occluder->SetRenderers({_roofRenderer, &second});
    _occluder->SetConstructionMode(true);
    // Repeated on purpose. If the second call recorded the renderers' state again, it would note
    // the roof as off, and the roof would stay hidden after the mode.
    _occluder->SetConstructionMode(true);
    EXPECT_FALSE(_roofRenderer->Enabled());
    _occluder->SetConstructionMode(false);
    EXPECT_TRUE(_roofRenderer->Enabled());
    EXPECT_FALSE(second.Enabled()) << "a renderer off before the mode stays off";
}

TEST_F(ConstructionModeSceneTest, ThePreviewCopyIsLifelessFollowsThePoseAndGoesWithTheSelection) {
    _mode->EnterMode();
    ASSERT_TRUE(_mode->SelectNew(Shelf));
    // The pointer is kept to check, after the cancel, what became of this very object.
    Engine::SceneObject* copy = _scene->PreviewObject();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), std::string("ConstructionPreview[") + Shelf + "]");
    // Collider and behaviour are off while the renderer stays on: the copy is seen but neither
    // collides nor runs.
    EXPECT_FALSE(copy->GetComponent<Engine::Physics::BoxCollider>()->Enabled());
    EXPECT_FALSE(copy->GetComponent<Ticking>()->Enabled());
    EXPECT_TRUE(copy->GetComponent<Engine::MeshRenderer>()->Enabled());
    // The expected place is worked out by the controller from its own pose, so the test does not
    // depend on where the preview starts.
    const auto world = _mode->PoseToWorld(_mode->PreviewPose());
    EXPECT_FLOAT_EQ(copy->GetTransform().Position().x, world.X);
    EXPECT_FLOAT_EQ(copy->GetTransform().Position().z, world.Z);
    const auto tint = _scene->Preview().Renderers.front()->InstanceMaterial()->GetColor(Engine::Material::ColorProperty);
    ASSERT_TRUE(tint.has_value());
    // Whether the starting pose is valid is not fixed here; the tint only has to agree with the
    // controller's verdict.
    EXPECT_EQ(*tint, _mode->PreviewValid() ? ValidPreviewTint : InvalidPreviewTint);

    _mode->CancelPreview();
    EXPECT_EQ(_scene->PreviewObject(), nullptr);
    // The object can still be read because its destruction has been requested but no engine step
    // has run since. The scene lets go of it at once.
    EXPECT_TRUE(copy->IsDestroyRequested());
}

// A turn of the preview is heard on the UI root's audio; so are the answers to a submission (the controller
// chooses which cue when), each as an interface sound at its volume.
TEST_F(ConstructionModeSceneTest, TheModesCuesPlayOnTheUiRootsAudio) {
    _mode->EnterMode();
    ASSERT_TRUE(_mode->SelectNew(Shelf));
    // Drops the sounds of entering and selecting, so that the list below starts with the turn.
    _audio.Requests.clear();
    _mode->RotateClockwise();
    // Called on the scene directly, since the gateway never answers and the controller would not
    // get to these cues by itself.
    _scene->PlaySound("construction.place", 0.7f);
    _scene->PlaySound("ui.error", 0.7f);
    std::vector<std::pair<std::string, float>> heard;
    for (const auto& request : _audio.Requests) {
        EXPECT_EQ(request.Operation, Audio::AudioOperation::Sfx2D) << request.SoundId;
        heard.emplace_back(request.SoundId, request.Volume);
    }
    // The whole list is compared, so an extra, missing or reordered cue fails as well as a wrong
    // volume.
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, float>>{
                         {"construction.rotate", 0.45f}, {"construction.place", 0.7f}, {"ui.error", 0.7f}}));
}

TEST_F(ConstructionModeSceneTest, ATapFindsTheBuildingWhoseCellsHoldTheGroundPoint) {
    // Asks by ground point, so no rig is needed and the mode is never entered. The points fall in
    // cell (0, 0), in cell (-18, -18) with no building, and so far out that the cell number would
    // not fit an integer.
    EXPECT_EQ(_scene->FindBuildingAtGround({0.0f, 0.0f, 0.0f}), "shelf.a");
    EXPECT_EQ(_scene->FindBuildingAtGround({-9.0f, 0.0f, -9.0f}), std::nullopt);
    EXPECT_EQ(_scene->FindBuildingAtGround({1e30f, 0.0f, 0.0f}), std::nullopt);
}

TEST_F(ConstructionModeSceneTest, GhostsFollowOtherBuildersLivePreviews) {
    FakeBridge bridge;
    // Bridge, live state and ghosts are declared in the order they use each other, so they are
    // destroyed the other way round.
    Mode::ConstructionLivePreviewState live(&bridge, _catalog.get(), {});
    ConstructionRemoteGhosts ghosts(_engine, &_previewParent->GetTransform(), &live, _catalog.get(),
                                    [](const Shared::BuildableDefinition&) { return BoxTemplate(); });
    Mode::RemoteConstructionPreviewState sample{"guest", 1, true, Shelf, GridPoseDto("store.main", 4, 2, 1), 90.0f,
                                                true};
    bridge.Changed.Raise(sample);
    Engine::SceneObject* ghost = ghosts.GhostOf("guest");
    ASSERT_NE(ghost, nullptr);
    // Cell 4 times the cell size of 0.5 gives 2.0; the later move to cell 6 gives 3.0.
    EXPECT_FLOAT_EQ(ghost->GetTransform().Position().x, 2.0f);
    EXPECT_FALSE(ghost->GetComponent<Engine::Physics::BoxCollider>()->Enabled());
    // Each further sample carries a higher Sequence than the one before, as a newer message from
    // the same builder would.
    sample.Sequence = 2;
    sample.Pose = GridPoseDto("store.main", 6, 2, 1);
    bridge.Changed.Raise(sample);
    // The same address means the ghost was moved and not built again for the new pose.
    EXPECT_EQ(ghosts.GhostOf("guest"), ghost) << "a move keeps the copy";
    EXPECT_FLOAT_EQ(ghost->GetTransform().Position().x, 3.0f);

    sample.Sequence = 3;
    sample.Active = false;
    bridge.Changed.Raise(sample);
    EXPECT_EQ(ghosts.GhostOf("guest"), nullptr) << "leaving the mode takes the ghost away";
    // The builder comes back first, so that there is a ghost for the removal to take away.
    sample.Sequence = 4;
    sample.Active = true;
    bridge.Changed.Raise(sample);
    ASSERT_NE(ghosts.GhostOf("guest"), nullptr);
    // Removal arrives through its own event, with no inactive sample before it, so the ghost must
    // go without one.
    bridge.Removed.Raise("guest");
    EXPECT_EQ(ghosts.GhostOf("guest"), nullptr) << "a builder who disconnects takes the ghost along";
    EXPECT_EQ(ghosts.Count(), 0u);
}

// As the window composes it: with the preview frame's material the ground preview and the service cells draw.
class ConstructionModeTest : public ConstructionModeSceneTest {
protected:
    // The material alone switches both on; grid origin and cell size keep the defaults of the
    // other fixture.
    ConstructionSceneSettings Settings() const override {
        ConstructionSceneSettings settings;
        settings.PreviewFrameMaterial =
            std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Unlit"), "Preview frame");
        return settings;
    }

    // The object must have a MeshRenderer, as the result of GetComponent is used unchecked. Empty
    // means no colour was set on its material.
    static std::optional<Engine::Vec4> ColorOf(Engine::SceneObject& object) {
        return object.GetComponent<Engine::MeshRenderer>()->InstanceMaterial()->GetColor(
            Engine::Material::ColorProperty);
    }
};

TEST_F(ConstructionModeTest, TheGroundPreviewShowsFreeCellsAndThePassage) {
    // Only null before entering: the overlay is made by the first refresh that shows it, not by
    // the scene's constructor.
    EXPECT_EQ(_scene->GroundPreview(), nullptr) << "made on first use";
    _mode->EnterMode();
    auto* ground = _scene->GroundPreview();
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(ground->ActiveSelf());
    EXPECT_EQ(ground->Name(), "Construction areas");
    auto* store = ground->FindChild("store.main");
    ASSERT_NE(store, nullptr) << "the store's free cells";
    // StoreColor is the colour without a selection; the same child is checked for SelectedColor
    // once a shelf is chosen.
    EXPECT_EQ(ColorOf(*store), World::ConstructionAreaOverlay::StoreColor);
    EXPECT_NE(ground->FindChild("store.main.outline"), nullptr);
    auto* passage = ground->FindChild("store.main.passage");
    ASSERT_NE(passage, nullptr) << "the protected passage";
    EXPECT_EQ(ColorOf(*passage), World::ConstructionAreaOverlay::PassageColor);
    // Counted while no buildable is selected, as the measure for the narrowing below.
    const std::size_t areas = ground->ChildCount();

    // A selection narrows the preview to its area, and the copy shows where a person stands to use it.
    ASSERT_TRUE(_mode->SelectNew(Shelf));
    // Lets the engine finish pending work on replaced children before they are counted.
    _engine.Step(0.016);
    ASSERT_NE(ground->FindChild("store.main"), nullptr);
    EXPECT_LT(ground->ChildCount(), areas);
    // Looked up by name again instead of through the earlier pointer, since a refresh may have
    // replaced the child.
    EXPECT_EQ(ColorOf(*ground->FindChild("store.main")), World::ConstructionAreaOverlay::SelectedColor);
    const auto* services = _scene->PreviewServices();
    ASSERT_NE(services, nullptr);
    // Shown without asking for it, because ShowPreviewState passes the cells as visible each time.
    EXPECT_TRUE(services->Ground()->ActiveSelf()) << "in construction mode the service cells always show";

    // The switch hides and shows it; leaving the mode hides it and the preview's cells go with the copy.
    _mode->ToggleGroundPreview();
    // The pointer from the start is still good here and below, as hiding only deactivates the
    // root.
    EXPECT_FALSE(ground->ActiveSelf());
    _mode->ToggleGroundPreview();
    EXPECT_TRUE(ground->ActiveSelf());
    _mode->ExitMode();
    EXPECT_FALSE(ground->ActiveSelf());
    // Leaving destroys the preview and its service cells together, while the ground overlay is
    // kept, hidden, for the next time.
    EXPECT_EQ(_scene->PreviewServices(), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Scene
