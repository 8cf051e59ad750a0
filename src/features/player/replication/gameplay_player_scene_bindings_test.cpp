/*
 * Activates the bindings against a real runtime module, player root and overview camera, on top of
 * a fixture that supplies the in-game UI root. The tests call Initialize themselves, so they can
 * also activate while that UI root is uninitialized. They cover the order of the activation
 * errors, following the UI's blocking, the overview handover, the rollback after a late failure
 * and the mobile controls.
 */
#include "features/player/replication/gameplay_player_scene_bindings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_listener.hpp"
#include "core/foundation/errors.hpp"
#include "features/player/replication/player_root_for_tests.hpp"
#include "features/player/input/mobile_player_controls.hpp"
#include "features/player/input/mobile_player_controls_template.hpp"
#include "engine/render/camera.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {
namespace {

using Foundation::Threading::CancellationToken;

// Returns the message because several activation errors share one type and differ in their text
// alone. A successful activation gives the placeholder below and leaves the bindings active.
std::string ActivateError(GameplayPlayerSceneBindings& bindings, PlayerGameplayRuntimeModule* module) {
    try {
        bindings.Activate(module, {});
    } catch (const Foundation::Error& error) {
        return error.what();
    }
    return "<no error>";
}

// Prepares a started module and a scene that lacks one link: the player root is created but not
// given to the bindings, so the first test can meet that error and the others set it themselves.
class GameplayPlayerSceneBindingsTest : public Ui::Testing::UiRootTest {
protected:
    std::shared_ptr<Client::Testing::RecordingPoseBridge> _bridge =
        std::make_shared<Client::Testing::RecordingPoseBridge>();
    PlayerGameplayRuntimeModule _module;
    Client::PlayerFeatureRoot* _playerRoot = nullptr;
    GameplayPlayerSceneBindings* _bindings = nullptr;
    Engine::Camera* _overview = nullptr;
    Engine::AudioListener* _listener = nullptr;

    void SetUp() override {
        UiRootTest::SetUp();
        Client::Testing::BuildFloor(_engine);
        // Both tasks must be complete as soon as they are returned, because the setup runs no
        // frames to wait for them.
        ASSERT_TRUE(_module.InitializeAsync(CancellationToken::None()).IsCompletedSuccessfully());
        ASSERT_TRUE(_module.StartAsync(CancellationToken::None()).IsCompletedSuccessfully());
        _module.Bind("p1", _bridge);
        _playerRoot = &Testing::CreatePlayerRoot(_engine);
        auto& overview = _engine.CreateObject("Overview");
        _overview = &overview.AddComponent<Engine::Camera>();
        _listener = &overview.AddComponent<Engine::AudioListener>();
        auto& spawn = _engine.CreateObject("Spawn");
        _bindings = &_engine.CreateObject("Bindings").AddComponent<GameplayPlayerSceneBindings>();
        _bindings->SetOverviewCamera(_overview);
        _bindings->SetSpawnPoints({&spawn});
    }
};

// Fixes one missing piece at a time, in the order in which Activate checks them, so each message
// shows that the earlier checks passed.
TEST_F(GameplayPlayerSceneBindingsTest, ActivationNeedsTheWholeScene) {
    // The player root is missing too, but the module is checked before it.
    EXPECT_THROW(_bindings->Activate(nullptr, {}), Foundation::ArgumentNullError);
    EXPECT_EQ(ActivateError(*_bindings, &_module), "Gameplay scene is missing its PlayerFeatureRoot reference.");
    _bindings->SetPlayerFeatureRoot(_playerRoot);
    // Replaces the spawn point from the setup with an empty list.
    _bindings->SetSpawnPoints({});
    EXPECT_EQ(ActivateError(*_bindings, &_module), "Gameplay scene has no Player spawn points.");
    _bindings->SetSpawnPoints({&_engine.CreateObject("Spawn2")});
    // The fixture's UI root is found here, but Initialize has not run yet.
    EXPECT_EQ(ActivateError(*_bindings, &_module), "Gameplay UI root must be initialized before Player activation.");

    auto& second = _engine.CreateObject("SecondUi");
    second.SetActive(false);  // inactive roots count too
    second.AddComponent<Ui::InGameUiRoot>();
    Initialize();
    // The fixture's root is initialized by now; roots are counted before that is looked at, so two
    // of them still fail.
    EXPECT_EQ(ActivateError(*_bindings, &_module), "Gameplay scene contains multiple UI roots.");
    // All the errors above are raised before the attach.
    EXPECT_FALSE(_module.IsAttached());
}

TEST_F(GameplayPlayerSceneBindingsTest, ActiveBindingsFollowUiBlockingAndDeactivateCleanly) {
    Initialize();
    _bindings->SetPlayerFeatureRoot(_playerRoot);
    _bindings->Activate(&_module, {"p1"});
    EXPECT_TRUE(_module.IsAttached());
    EXPECT_FALSE(_overview->Enabled());
    EXPECT_FALSE(_listener->Enabled());
    // The bindings are complete and valid here, so the error comes from the active check alone.
    EXPECT_EQ(ActivateError(*_bindings, &_module), "Gameplay Player bindings are already active.");

    // Activate copied the UI's current state, which is not blocking before the panel opens.
    EXPECT_FALSE(_playerRoot->IsInteractionInputBlocked());
    _root->Show<Ui::Testing::PanelA>();  // a panel that blocks gameplay input
    EXPECT_TRUE(_playerRoot->IsInteractionInputBlocked());

    _bindings->Deactivate();
    EXPECT_FALSE(_bindings->IsActive());
    EXPECT_FALSE(_playerRoot->IsInitialized());  // detached and shut down
    EXPECT_FALSE(_module.IsAttached());
    EXPECT_FALSE(_playerRoot->IsInteractionInputBlocked());  // UI blocking released with the bindings
    // Raised directly on the UI root, so the result depends on the subscription and not on which
    // panels are open.
    _root->GameplayInputBlockingChanged().Raise(true);       // no longer followed
    EXPECT_FALSE(_playerRoot->IsInteractionInputBlocked());
}

// Both forms hand the overview camera (and its listener) over to the player and back on deactivating; the headless
// form needs no UI root and follows none. An overview the scene had off already stays off.
TEST_F(GameplayPlayerSceneBindingsTest, BothFormsHandTheOverviewOverAndBack) {
    _bindings->SetPlayerFeatureRoot(_playerRoot);
    // The headless pass comes first, while the UI root is still uninitialized, which the full form
    // would refuse. The second pass also shows that the same bindings and module can be activated
    // again after deactivating.
    for (const bool headless : {true, false}) {
        SCOPED_TRACE(headless ? "headless" : "with the UI");
        if (headless) {
            _bindings->ActivateHeadless(&_module, {"p1"});
        } else {
            Initialize();
            _bindings->Activate(&_module, {"p1"});
        }
        EXPECT_TRUE(_module.IsAttached());
        EXPECT_FALSE(_overview->Enabled());
        EXPECT_FALSE(_listener->Enabled());
        if (headless) {
            // Both forms share the active check, so a second activation is refused here as well.
            EXPECT_THROW(_bindings->ActivateHeadless(&_module, {}), Foundation::InvalidOperationError);
            _root->GameplayInputBlockingChanged().Raise(true);
            EXPECT_FALSE(_playerRoot->IsInteractionInputBlocked()) << "no UI followed";
        }
        _bindings->Deactivate();
        EXPECT_FALSE(_module.IsAttached());
        EXPECT_TRUE(_overview->Enabled());
        EXPECT_TRUE(_listener->Enabled());
    }

    // The loop left the camera on. With it off beforehand, the activation skips it and records
    // nothing, so deactivating has nothing to restore.
    _overview->SetEnabled(false);
    _bindings->ActivateHeadless(&_module, {});
    _bindings->Deactivate();
    EXPECT_FALSE(_overview->Enabled()) << "the activation did not switch it off";
}

// The failure comes from opening the mobile controls, which happens after the module has attached
// the root, so the rollback in Activate has real work to do.
TEST_F(GameplayPlayerSceneBindingsTest, AFailureAfterAttachingLeavesNothingBound) {
    Initialize();  // the test catalog has no mobile controls view
    // Makes the player root ask for mobile controls, which leads Activate to the view that cannot
    // be found.
    _playerRoot->SetShowMobileControlsInEditor(true);
    _bindings->SetPlayerFeatureRoot(_playerRoot);
    // The error keeps its own type because the handler deactivates and then rethrows it.
    EXPECT_THROW(_bindings->Activate(&_module, {}), Foundation::KeyNotFoundError);
    EXPECT_FALSE(_bindings->IsActive());
    EXPECT_FALSE(_module.IsAttached());
    EXPECT_FALSE(_playerRoot->IsInitialized());
    // Switching the overview off is the last step of the activation and was not reached.
    EXPECT_TRUE(_overview->Enabled());
}

TEST_F(GameplayPlayerSceneBindingsTest, MobileControlsOpenOnTheUiRoot) {
    // The second catalog adds the mobile controls view that the previous test does without.
    Initialize({Ui::Testing::TestCatalog(),
                std::make_shared<Ui::UiViewCatalog>(
                    "Player", std::vector<Ui::UiViewCatalog::Entry>{{Client::MobilePlayerControlsTemplate()}})});
    _playerRoot->SetShowMobileControlsInEditor(true);
    _bindings->SetPlayerFeatureRoot(_playerRoot);
    _bindings->Activate(&_module, {});
    Client::MobilePlayerControls* controls = nullptr;
    ASSERT_TRUE(_root->TryGet(controls));
    // The player root must hold the very instance that the UI root opened, not a second one.
    EXPECT_EQ(_playerRoot->BoundMobileControls(), controls);
    _bindings->DestroyImmediate();  // destruction deactivates
    EXPECT_FALSE(_module.IsAttached());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Replication
