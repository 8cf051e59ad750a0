// A real frame of the store with the street in front, in a window: the eastbound car waits before a crossing,
// the westbound one drives on, and a passer-by a car struck lies on the pavement, knocked down from the combat
// replica with the hit sparks over it. Runs only under the virtual display of the events_scene.Screenshot ctest
// entry and skips otherwise.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/camera.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/construction/world/store_room_scene.hpp"
#include "features/events/scene/combat_hit_feedback.hpp"
#include "features/events/scene/combat_knockdown_presenter.hpp"
#include "features/events/scene/combat_scene_settings.hpp"
#include "features/events/scene/knockdown_figure_for_tests.hpp"
#include "features/events/scene/store_street_scene.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Scene {
namespace {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
using Combat::Shared::KnockdownPhase;
using Combat::Shared::KnockdownState;

// Holds the traffic scene, the effect player and the knockdown presenter as members rather than
// locals of the test, so that TearDown releases them in a chosen order, also when an ASSERT ends
// the test early.
class StoreStreetScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    void TearDown() override {
        // The presenter was bound to the effect player through a raw pointer, so it goes first;
        // the other order would leave it with a dangling pointer.
        _knockdowns.reset();
        _effects.reset();
        _traffic.reset();
    }

    std::unique_ptr<UI::StreetTrafficScene> _traffic;
    std::unique_ptr<VisualEffects::VisualEffectPlayer> _effects;
    std::unique_ptr<Combat::Scene::CombatKnockdownPresenter> _knockdowns;
};

TEST_F(StoreStreetScreenshot, AKnockedDownPasserByAndCarsOnTheStreetBeforeTheStore) {
    OpenWindow(WindowOptions(960, 540), "the events_scene.Screenshot ctest entry", "StorePrototype");
    // A skip or a fatal failure inside OpenWindow returns only from that helper, so the test has
    // to look at the outcome and stop itself before it uses the engine.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    auto scene = _engine->Scenes().ActiveScene();
    const auto catalog = Construction::Shared::Testing::DefaultBuildableCatalog();
    const auto storeArt = Construction::World::StoreRoomArt::Create();
    const auto store = Construction::World::StoreRoomScene::Build(scene, storeArt);
    store.Shell->Generate(catalog->ExpansionRules(), false);
    store.Shell->Present(1, false);
    const auto art = StoreStreetScene::Art::Create();
    auto street = StoreStreetScene::Build(scene, art);

    auto& cameraObject = _engine->CreateObject("Street Camera");
    // Seen from the side away from the store: the camera at z = -38 and the passer-by at z = -29
    // both lie on the same side of the road at z = -23, so the body appears in front of the cars.
    cameraObject.GetTransform().SetPosition({-11.0F, 5.0F, -38.0F});
    cameraObject.GetTransform().SetLocalEulerAngles({14.0F, 0.0F, 0.0F});
    cameraObject.AddComponent<Engine::Camera>().SetClearColor({0.62F, 0.72F, 0.82F, 1.0F});
    auto& sun = _engine->CreateObject("Sun");
    sun.GetTransform().SetLocalEulerAngles({50.0F, 30.0F, 0.0F});
    sun.AddComponent<Engine::DirectionalLight>();

    // The cars from the traffic replica: the eastbound one stopped before the crossing at x = -16, the westbound
    // one cruising.
    _traffic = std::make_unique<UI::StreetTrafficScene>(street.Cars);
    auto traffic = Client::TrafficReplica::Create();
    _traffic->Bind(traffic);
    const Shared::TrafficMotion waiting{0, 0, 0.0F, 2375.0, 0.0F, 0, 0, 0.0F, 8.0F};
    const Shared::TrafficMotion cruising{0, 0, 0.0F, 2566.667, 6.0F, 0, 0, 0.0F, 6.0F};
    // The order of the motions decides the car: the first belongs to Cars[0], which the checks
    // below expect to stand still, the second to Cars[1].
    traffic->Receive(Mapping::RecordJson::Write(Shared::TrafficClock{100, 1, {waiting, cruising}}));

    // The passer-by struck by a car on the far pavement, knocked down from the combat replica.
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    auto& holder = _engine->CreateObject("Combat Settings");
    auto& settings = holder.AddComponent<Combat::Scene::CombatSceneSettings>();
    settings.GettingUp = std::make_shared<Combat::Scene::Testing::TippingClip>(1.0F, true);
    settings.Falling = std::make_shared<Combat::Scene::Testing::TippingClip>(0.8F);
    settings.HitEffect = Combat::Scene::CombatHitFeedback::Sparks();
    // The presenter is handed its settings directly, so this line checks separately that the
    // lookup by scene finds the same component.
    ASSERT_EQ(Combat::Scene::CombatSceneSettings::Find(scene), &settings);
    _effects = std::make_unique<VisualEffects::VisualEffectPlayer>(*_engine, scene, 4);
    _knockdowns = std::make_unique<Combat::Scene::CombatKnockdownPresenter>(
        &settings, Combat::Scene::CombatKnockdownPresenter::Timings{4000, 2000});
    auto combat = Combat::Client::CombatReplica::Create();
    _knockdowns->Bind(combat, _effects.get(), nullptr);
    const auto clothes = Engine::FlatMaterial(lit, "PasserByClothes", {0.15F, 0.75F, 0.2F, 1.0F});
    const auto skin = Engine::FlatMaterial(lit, "PasserBySkin", {0.95F, 0.8F, 0.65F, 1.0F});
    auto figure =
        Combat::Scene::Testing::KnockdownFigure::Build(scene, "Passer-by", {-12.0F, 0.0F, -29.0F}, clothes, skin);
    // The presenter's key is "c:ped-1", while the record below names the actor "ped-1"; the
    // lookups further down use the prefixed form.
    _knockdowns->AddActor("c:ped-1", &figure.Root->GetTransform(), figure.Animator, false);
    combat->Apply(Mapping::RecordJson::Write(KnockdownState{"ped-1",
                                                            true,
                                                            "host",
                                                            1,
                                                            KnockdownPhase::Down,
                                                            {-12.0F, 0.0F, -29.0F},
                                                            {-5.0F, 0.0F, 0.0F},
                                                            4000,
                                                            std::nullopt}));

    for (int i = 0; i < 60; ++i) {
        // Sixty steps of 1/60 s make one simulated second, enough for the slide and the fall to
        // reach the resting values checked below.
        _traffic->Present(1.0 / 60.0, true);
        _knockdowns->Tick(1.0F / 60.0F, true, &cameraObject.GetTransform());
    }
    ASSERT_TRUE(_knockdowns->Knockdown("c:ped-1")->Active());
    EXPECT_NEAR(figure.Root->GetTransform().Position().x, -13.5F, 0.01F);  // slid 1.5 m by the knock-back
    EXPECT_NEAR(figure.Hips->GetTransform().LocalPosition().y, 0.2F, 1e-4);
    EXPECT_EQ(_effects->ActiveCount(), 1);
    // Cars[0] waits 5 m short of the crossing at x = -16 and must not have crept on during that
    // second. The cruising car moves, so only its being shown is checked.
    EXPECT_NEAR(street.Cars[0].Root->GetTransform().Position().x, -21.0F, 0.01F);
    EXPECT_TRUE(street.Cars[1].Root->ActiveSelf());

    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "store-street.png");
    // The cars' paint, the lying passer-by's clothes, the sparks and the crossings' stripes are all drawn.
    const auto count = [&](const auto& colour) { return CountPixels(frame, colour); };
    // The counts ask whether a colour is there at all, not how it looks: 400 of the 960 x 540 =
    // 518,400 pixels is less than 0.1 %. Comparing channels with each other leaves room for
    // shading.
    EXPECT_GT(count([](int r, int g, int b) { return r > 100 && r > 2 * g && r > 2 * b; }), 400) << "red car";
    EXPECT_GT(count([](int r, int g, int b) { return b > 100 && b > 2 * r && b > g + 40; }), 400) << "blue car";
    EXPECT_GT(count([](int r, int g, int b) { return g > 100 && g > 2 * r && g > 2 * b; }), 80) << "passer-by";
    // Low blue separates the yellow sparks from the near-white stripes, which need all three
    // channels above 215.
    EXPECT_GT(count([](int r, int g, int b) { return r > 180 && g > 160 && b < 90; }), 20) << "hit sparks";
    // The limit of 215 keeps the background out: its clear colour 0.62, 0.72, 0.82 is about 158,
    // 184, 209 in 8 bits.
    EXPECT_GT(count([](int r, int g, int b) { return r > 215 && g > 215 && b > 215; }), 400) << "crossings";

    // Standing up again once the host says so.
    combat->Apply(Mapping::RecordJson::Write(KnockdownState{"ped-1",
                                                            true,
                                                            "host",
                                                            1,
                                                            KnockdownPhase::Standing,
                                                            {-13.5F, 0.0F, -29.0F},
                                                            {0.0F, 0.0F, 0.0F},
                                                            0,
                                                            std::nullopt}));
    // The Standing record repeats x = -13.5, where the slide ended. One tick after it the
    // knockdown must be over and the hips back at standing height.
    _knockdowns->Tick(1.0F / 60.0F, true, nullptr);
    EXPECT_FALSE(_knockdowns->Knockdown("c:ped-1")->Active());
    EXPECT_NEAR(figure.Hips->GetTransform().LocalPosition().y, 0.9F, 1e-4);
    _traffic->Unbind();
    // Unbinding must hide the cars, not leave them where the last record put them.
    EXPECT_FALSE(street.Cars[0].Root->ActiveSelf());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Traffic::Scene
