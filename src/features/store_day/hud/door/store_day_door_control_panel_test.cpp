/*
 * Tests the store door control panel and the scene binding that attaches it to a client, using a
 * real engine scene and a fake client. The fixture builds a whole door in Preparation but leaves
 * it unbound, so a test chooses when and with what permission to bind. Tests drive the door
 * through its interaction targets or change the fake client's state, then read back the recorded
 * intents, the lights, the lever and the sign. Time moves only when a test steps frames, so checks
 * made before a step see what happens at once.
 */
#include "features/store_day/hud/door/store_day_door_control_panel.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/interaction/targets/interaction_target_registry.hpp"
#include "features/store_day/hud/door/fake_store_day_client_for_tests.hpp"
#include "features/store_day/hud/door/store_day_scene_binding.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {
namespace {

using Interaction::InteractionTarget;
using Shared::StoreDayPhase;
using Testing::FakeStoreDayClient;

// The length check matters as much as the digits: 128 bits at four bits per character give exactly
// 32 characters. Uppercase A to F fails.
bool IsLowerHex32(const std::string& id) {
    return id.size() == 32 &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The store's door in the active scene: the panel with both buttons, the breaker, its lever and the flip sign,
// each button and the breaker usable through an interaction target.
class DoorPanelTest : public Engine::Testing::EngineTest {
protected:
    // Order matters here. The base SetUp runs before the engine is used, and the panel exists
    // before the button and breaker actions, which receive its pointer. The client is only put in
    // a known state at the end; binding is left to the test.
    void SetUp() override {
        EngineTest::SetUp();
        auto shader = std::make_shared<Engine::Shader>("Lit");
        _sharedButtonMaterial = std::make_shared<Engine::Material>(shader, "Button");
        _engine.CreateObject("Interaction").AddComponent<Interaction::InteractionTargetRegistry>();
        auto& door = _engine.CreateObject("StoreDoor");
        _panel = &door.AddComponent<StoreDayDoorControlPanel>();
        _openRenderer = &AddRenderer(door.CreateChild("OpenButton"));
        _closeRenderer = &AddRenderer(door.CreateChild("CloseButton"));
        // The lambda runs inside AddTarget, so _panel must already be assigned. The flag is the
        // requested state: true opens the store, false closes it.
        _openTarget = &AddTarget<StoreDayDoorButtonAction>(_openRenderer->Object(), "store.door.open",
                                                           [this](auto& action) { action.Configure(_panel, true); });
        _closeTarget = &AddTarget<StoreDayDoorButtonAction>(_closeRenderer->Object(), "store.door.close",
                                                            [this](auto& action) { action.Configure(_panel, false); });
        auto& breaker = door.CreateChild("Breaker");
        _breakerTarget = &AddTarget<StoreDayBreakerAction>(breaker, "store.door.breaker",
                                                           [this](auto& action) { action.Configure(_panel); });
        _lever = &breaker.CreateChild("Lever").GetTransform();
        _sign = &door.CreateChild("Sign").GetTransform();
        // The board is a child of the sign, so it turns with it. The panel gets both, because it
        // rotates the sign but swaps the mesh on the board.
        _board = &_sign->Object().CreateChild("Board").AddComponent<Engine::MeshRenderer>();
        _panel->Configure(_openRenderer, _closeRenderer);
        _panel->ConfigureLever(_lever);
        _panel->ConfigureFlipSign(_sign, _board, _openMesh, _closedMesh);
        _client->SetState(StoreDayPhase::Preparation, false);
    }

    // Both buttons share one material, as scenes do.
    Engine::MeshRenderer& AddRenderer(Engine::SceneObject& object) {
        auto& renderer = object.AddComponent<Engine::MeshRenderer>();
        renderer.SetSharedMaterial(_sharedButtonMaterial);
        return renderer;
    }

    // Puts the action and its target on the same object, with the action added and configured
    // first, so the target never sits beside an unconfigured action.
    template <class TAction, class Configure>
    InteractionTarget& AddTarget(Engine::SceneObject& object, std::string_view id, Configure configure) {
        configure(object.AddComponent<TAction>());
        auto& target = object.AddComponent<InteractionTarget>();
        target.SetSceneValues(id, "", "");
        return target;
    }

    void BindReady() { _panel->Bind(_client, true); }

    // Sums red, green and blue and leaves alpha out: an unlit button has emission (0, 0, 0, 1),
    // which would count as lit if alpha were added. A material without the property counts as
    // unlit.
    static bool IsLit(Engine::MeshRenderer& renderer) {
        const auto emission = renderer.InstanceMaterial()->GetColor(StoreDayDoorControlPanel::EmissionColorProperty);
        return emission.has_value() && (emission->x + emission->y + emission->z) > 0.0f;
    }
    // Turns an angle reported in 0 to 360 into a signed one, so that the raised and lowered
    // positions compare directly: 325 becomes -35, while 35 stays 35.
    float LeverAngle() const {
        const float x = _lever->LocalEulerAngles().x;
        return x > 180.0f ? x - 360.0f : x;
    }
    // Ten frames of 0.1 s make one second, which is long enough for the lever to reach its end
    // position.
    void Settle() { StepFrames(10, 0.1); }

    std::shared_ptr<Engine::Material> _sharedButtonMaterial;
    std::shared_ptr<FakeStoreDayClient> _client = std::make_shared<FakeStoreDayClient>();
    std::shared_ptr<Engine::Mesh> _openMesh = std::make_shared<Engine::Mesh>("Sign.Open");
    std::shared_ptr<Engine::Mesh> _closedMesh = std::make_shared<Engine::Mesh>("Sign.Closed");
    // These point at components living in the scene. Once a test destroys the door, they must not
    // be used again.
    StoreDayDoorControlPanel* _panel = nullptr;
    Engine::MeshRenderer* _openRenderer = nullptr;
    Engine::MeshRenderer* _closeRenderer = nullptr;
    InteractionTarget* _openTarget = nullptr;
    InteractionTarget* _closeTarget = nullptr;
    InteractionTarget* _breakerTarget = nullptr;
    Engine::Transform* _lever = nullptr;
    Engine::Transform* _sign = nullptr;
    Engine::MeshRenderer* _board = nullptr;
};

// Walks one panel through the phases by binding it again for each row. An open but paused store
// looks closed, yet it differs from Closing because the open button works and offers to resume.
TEST_F(DoorPanelTest, ButtonsAndBreakerFollowThePhase) {
    struct Case {
        StoreDayPhase Phase;
        bool Paused;
        bool Open, Close;      // CanInteract of each button
        bool StoreOpen;        // sign, lever, lights
        const char* OpenText;  // the open button's action text
        const char* BreakerText;
        const char* BreakerIcon;
    };
    for (const Case& c : {
             Case{StoreDayPhase::Preparation, false, true, false, false, "开店", "开店", "interact"},
             Case{StoreDayPhase::Open, false, false, true, true, "开店", "暂停营业", "pause"},
             Case{StoreDayPhase::Open, true, true, false, false, "恢复营业", "恢复营业", "interact"},
             Case{StoreDayPhase::Closing, false, false, false, false, "开店", "开店", "interact"},
             Case{StoreDayPhase::Completed, false, false, false, false, "开店", "开店", "interact"},
         }) {
        // The last digit of the trace is 1 for a paused row, and the digits before it are the
        // phase value.
        SCOPED_TRACE(static_cast<int>(c.Phase) * 10 + static_cast<int>(c.Paused));
        _client->SetState(c.Phase, c.Paused);
        BindReady();
        EXPECT_EQ(_openTarget->CanInteract(nullptr), c.Open);
        EXPECT_EQ(_closeTarget->CanInteract(nullptr), c.Close);
        // The breaker is a toggle, so it is usable whenever either button is. No row allows both
        // buttons, which leaves it one possible request at a time.
        EXPECT_EQ(_breakerTarget->CanInteract(nullptr), c.Open || c.Close);
        EXPECT_EQ(_openTarget->ActionText(), c.OpenText);
        EXPECT_EQ(_closeTarget->ActionText(), "暂停营业");
        EXPECT_EQ(_breakerTarget->ActionText(), c.BreakerText);
        EXPECT_EQ(_breakerTarget->ActionIconKey(), c.BreakerIcon);
        // The sign is read before any frame has run, since binding must place it at its final
        // angle directly. The lever travels over time and is therefore checked only after Settle.
        EXPECT_FLOAT_EQ(_panel->SignAngle(), c.StoreOpen ? 0.0f : 180.0f);
        EXPECT_EQ(_board->SharedMesh(), c.StoreOpen ? _openMesh : _closedMesh);
        Settle();
        EXPECT_NEAR(LeverAngle(), c.StoreOpen ? -35.0f : 35.0f, 0.01f);
        // The lights show the state of the store, not which button can be pressed. In Preparation
        // the open button is usable while the close button is the one lit.
        EXPECT_EQ(IsLit(*_openRenderer), c.StoreOpen);
        EXPECT_EQ(IsLit(*_closeRenderer), !c.StoreOpen);
    }
    EXPECT_EQ(_openTarget->DisplayName(), "绿色开店按钮");
    EXPECT_EQ(_closeTarget->DisplayName(), "红色关店按钮");
    EXPECT_EQ(_breakerTarget->DisplayName(), "营业招牌");
    EXPECT_EQ(_openTarget->ActionIconKey(), "interact");
    EXPECT_EQ(_closeTarget->ActionIconKey(), "pause");
}

// The store is in Preparation, so the close button shows the lit style and the open button the dim
// one.
TEST_F(DoorPanelTest, LightsUseTheStyleOnEachRenderersOwnMaterial) {
    BindReady();
    const auto& style = _panel->Style();
    auto open = _openRenderer->InstanceMaterial();
    auto close = _closeRenderer->InstanceMaterial();
    EXPECT_EQ(close->GetColor("_BaseColor"), Engine::Vec4(0.95f, 0.08f, 0.05f, 1.0f));
    EXPECT_EQ(close->GetColor("_Color"), close->GetColor("_BaseColor"));
    EXPECT_EQ(close->GetColor("_EmissionColor"), style.CloseColor * 4.0f);
    // A dim button keeps 0.18 of each colour channel and full alpha, so green falls from 0.9 to
    // 0.162. Its emission is black rather than absent.
    const Engine::Vec4 dim(0.08f * 0.18f, 0.9f * 0.18f, 0.16f * 0.18f, 1.0f);
    EXPECT_EQ(open->GetColor("_BaseColor"), dim);
    EXPECT_EQ(open->GetColor("_EmissionColor"), Engine::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NE(open, close) << "each renderer has its own copy";
    EXPECT_FALSE(_sharedButtonMaterial->HasProperty("_EmissionColor")) << "the shared material is left alone";
}

// A press must leave exactly one intent at the client, and a press the phase forbids must leave
// none.
TEST_F(DoorPanelTest, InteractingSendsTheIntentWithAFreshRequestId) {
    BindReady();
    ASSERT_TRUE(_openTarget->TryInteract(nullptr));
    ASSERT_EQ(_client->Intents.size(), 1u);
    EXPECT_TRUE(_client->Intents[0].Open);
    EXPECT_TRUE(IsLowerHex32(_client->Intents[0].RequestId));
    EXPECT_FALSE(_closeTarget->TryInteract(nullptr)) << "refused locally in Preparation";
    EXPECT_EQ(_client->Intents.size(), 1u);

    // Moving the client to Open makes the close button usable, so the second intent comes from the
    // other button and must carry a new id.
    _client->ApplyOpened();
    ASSERT_TRUE(_closeTarget->TryInteract(nullptr));
    ASSERT_EQ(_client->Intents.size(), 2u);
    EXPECT_FALSE(_client->Intents[1].Open);
    EXPECT_NE(_client->Intents[1].RequestId, _client->Intents[0].RequestId);

    _client->Accept = false;  // the client could not submit
    // Returning to Preparation makes the open button usable again. The refusal below therefore
    // comes from the client's answer and not from the phase.
    _client->ApplySnapshot(StoreDayPhase::Preparation, false);
    EXPECT_FALSE(_openTarget->TryInteract(nullptr));
}

// Takes away one condition at a time: first no client, then a client that is not ready, then no
// permission.
TEST_F(DoorPanelTest, RequestsNeedPermissionAndAReadyClient) {
    EXPECT_FALSE(_panel->CanRequest(true)) << "unbound";
    EXPECT_EQ(_panel->Phase(), StoreDayPhase::Preparation);
    EXPECT_FALSE(_panel->AdmissionsPaused());

    _client->Ready = false;
    auto binding = std::make_unique<StoreDaySceneBinding>(_engine.Scenes().ActiveScene(), _client, false);
    EXPECT_EQ(binding->Panel(), _panel);
    // Permission is granted after a bind without it, so readiness is the only condition still
    // missing at the next press.
    binding->SetCanControlStore(true);
    EXPECT_FALSE(_openTarget->TryInteract(nullptr)) << "not ready yet";
    // Only the flag changes and no event is raised, so the panel has to ask the client for
    // readiness at the time of the press.
    _client->Ready = true;
    EXPECT_TRUE(_panel->CanControlStore());
    EXPECT_TRUE(_openTarget->TryInteract(nullptr));
    binding->SetCanControlStore(false);
    EXPECT_FALSE(_openTarget->CanInteract(nullptr));

    // Disposing must withdraw the permission and the panel's subscription as well as the client.
    // The binding's destructor disposes again later and finds nothing left to unbind.
    binding->Dispose();
    EXPECT_EQ(_panel->BoundClient(), nullptr);
    EXPECT_FALSE(_panel->CanControlStore());
    EXPECT_EQ(_client->SnapshotApplied().SubscriberCount(), 0u);
}

TEST_F(DoorPanelTest, TheBreakerAllowsOneRequestPerSecondOfRealTime) {
    BindReady();
    // With a time scale of zero, game time stands still. A limit measured in game time would never
    // expire, and the last press would fail.
    _engine.Time().SetTimeScale(0.0);  // real time, not game time
    ASSERT_TRUE(_breakerTarget->TryInteract(nullptr));
    EXPECT_FALSE(_breakerTarget->CanInteract(nullptr));
    EXPECT_FALSE(_breakerTarget->TryInteract(nullptr));
    EXPECT_EQ(_client->Intents.size(), 1u);
    // Eleven frames of 0.1 s give 1.1 s, just past the one-second limit.
    StepFrames(11, 0.1);
    ASSERT_TRUE(_breakerTarget->TryInteract(nullptr));
    EXPECT_EQ(_client->Intents.size(), 2u);
    EXPECT_TRUE(_client->Intents[1].Open) << "still Preparation: the breaker opens again";
}

// The sign compares what it shows with what it should show. A commit that leaves this unchanged
// starts no animation, and a snapshot never starts one even when the state differs.
TEST_F(DoorPanelTest, SnapshotsSetTheSignAtOnceAndCommitsAnimateOnlyAChange) {
    BindReady();
    EXPECT_EQ(_panel->DisplayedSignState(), false);
    _client->ApplySnapshot(StoreDayPhase::Preparation, false);
    EXPECT_FALSE(_panel->IsSignAnimating());

    _client->ApplyOpened(true);  // opened but paused: still shown closed
    EXPECT_FALSE(_panel->IsSignAnimating());
    EXPECT_FLOAT_EQ(_panel->SignAngle(), 180.0f);

    _client->ApplyOpened(false);
    ASSERT_TRUE(_panel->IsSignAnimating());
    bool overshot = false;
    bool switchedFace = false;
    // Twelve steps of 0.05 s cover 0.6 s, within which the flip must finish. The flags gather over
    // all the steps, so the test does not depend on which frame shows the overshoot or the new
    // face.
    for (int i = 0; i < 12; ++i) {
        _engine.Step(0.05);
        overshot = overshot || _panel->SignAngle() < 0.0f;
        // The angle runs from 180 down to 0, so an angle still above 0 with the open mesh proves
        // the face changed before the sign came to rest.
        switchedFace = switchedFace || (_panel->SignAngle() > 0.0f && _board->SharedMesh() == _openMesh);
    }
    EXPECT_TRUE(overshot) << "out-back ease past the open angle";
    EXPECT_TRUE(switchedFace) << "the face changes halfway through the flip";
    EXPECT_FLOAT_EQ(_panel->SignAngle(), 0.0f);
    EXPECT_EQ(_board->SharedMesh(), _openMesh);
    EXPECT_FALSE(_panel->IsSignAnimating());

    _client->ApplySnapshot(StoreDayPhase::Closing, false);
    EXPECT_FALSE(_panel->IsSignAnimating());
    EXPECT_FLOAT_EQ(_panel->SignAngle(), 180.0f);
    EXPECT_EQ(_board->SharedMesh(), _closedMesh);
}

TEST_F(DoorPanelTest, DisablingUnbinds) {
    BindReady();
    _panel->SetEnabled(false);
    EXPECT_EQ(_panel->BoundClient(), nullptr);
    // No value is different from false: an unbound panel shows no known state, while false means
    // it shows closed.
    EXPECT_FALSE(_panel->DisplayedSignState().has_value());
    EXPECT_FALSE(_openTarget->CanInteract(nullptr));
    EXPECT_THROW(_panel->Bind(nullptr, true), Foundation::ArgumentNullError);
}

// The loaded door has only a panel and one button, without renderers, lever or sign, so this also
// checks that binding works when those parts were never configured.
TEST_F(DoorPanelTest, BindsTheDoorOfALoadedGameplaySceneAndSendsThroughItsTarget) {
    _engine.Scenes().Register("Gameplay", [](Engine::Scene scene) {
        auto& door = scene.CreateObject("Door");
        auto& panel = door.AddComponent<StoreDayDoorControlPanel>();
        auto& button = door.CreateChild("OpenButton");
        button.AddComponent<StoreDayDoorButtonAction>().Configure(&panel, true);
        button.AddComponent<InteractionTarget>().SetSceneValues("store.door.open", "", "");
    });
    auto load = _engine.Scenes().LoadAdditiveAsync("Gameplay");
    // The load is asynchronous, and its result is read only after a frame has run.
    _engine.Step(0.1);
    const Engine::Scene gameplay = load->Result();
    auto binding = std::make_unique<StoreDaySceneBinding>(gameplay, _client, true);
    ASSERT_NE(binding->Panel(), nullptr);
    EXPECT_NE(binding->Panel(), _panel) << "only the gameplay scene is searched";

    std::vector<InteractionTarget*> targets;
    // Targets are collected from the whole engine, and the fixture's open button has the same id,
    // so the right one is picked by its scene.
    InteractionTarget::CopyActiveTargets(_engine, &targets);
    const auto found = std::find_if(targets.begin(), targets.end(),
                                    [&](InteractionTarget* target) { return target->Object().GetScene() == gameplay; });
    ASSERT_NE(found, targets.end());
    EXPECT_EQ((*found)->DisplayName(), "绿色开店按钮");
    ASSERT_TRUE((*found)->TryInteract(nullptr));
    ASSERT_EQ(_client->Intents.size(), 1u);
    EXPECT_TRUE(_client->Intents[0].Open);

    // Unloading the scene destroys the panel; disposing the binding afterwards is harmless.
    ASSERT_TRUE(_engine.Scenes().UnloadAsync(gameplay).has_value());
    _engine.Step(0.1);
    // The binding holds a reference that turns null when the panel is destroyed, which is why
    // Dispose below has nothing to call. The panel must have dropped its own subscription on
    // destruction.
    EXPECT_EQ(binding->Panel(), nullptr);
    binding->Dispose();
    EXPECT_EQ(_client->SnapshotApplied().SubscriberCount(), 0u);
}

// Checks the three refusals in turn. FAIL marks the case where construction goes through although
// it should have thrown.
TEST_F(DoorPanelTest, SceneBindingNeedsALoadedSceneWithExactlyOnePanel) {
    try {
        StoreDaySceneBinding binding(Engine::Scene(), _client, true);
        FAIL();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "A loaded gameplay scene is required.");
        EXPECT_EQ(error.ParamName(), "scene");
    }
    // The second panel sits under an inactive parent, and the search must still count it.
    auto& inactive = _engine.CreateObject("Second");
    inactive.SetActive(false);
    inactive.CreateChild("Panel").AddComponent<StoreDayDoorControlPanel>();
    try {
        StoreDaySceneBinding binding(_engine.Scenes().ActiveScene(), _client, true);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Gameplay scene contains more than one store door control panel.");
    }
    // Both doors are destroyed immediately rather than at a later frame, so the next search
    // already finds no panel.
    inactive.DestroyImmediate();
    _panel->Object().DestroyImmediate();
    try {
        StoreDaySceneBinding binding(_engine.Scenes().ActiveScene(), _client, true);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Gameplay scene is missing StoreDayDoorControlPanel.");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
