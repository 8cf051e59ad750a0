// Street cars in front of the store in a real window, placed from the traffic replica; one pulls away blinking,
// and a passer-by lies knocked down on the pavement.
// Runs only under the virtual display of the events_ui.Screenshot ctest entry and skips otherwise.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/animation/animator.hpp"
#include "features/events/ui/character_knockdown.hpp"
#include "features/events/ui/street_traffic_scene.hpp"

namespace Quorvane::Pellowick::Features::Traffic::UI {
namespace {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
using Engine::Vec3;
using Engine::Vec4;

// Tips the hips from upright to lying on the back over its length.
class FallClip final : public Combat::UI::IKnockdownClip {
public:
    // Also the divisor in Sample, so it must stay above zero.
    float Length() const override { return 0.8f; }
    // Works from the time alone, without earlier samples. Halfway, at 0.4 s, t is 0.5: the hips
    // are at 0.55 and tipped by 45 degrees. From 0.8 s on t is held at 1, which keeps them lying
    // at 0.2.
    void Sample(Engine::Animation::Animator& animator, float seconds) const override {
        auto* hips = animator.GetBoneTransform(Engine::Animation::HumanBone::Hips);
        const float t = std::min(seconds / Length(), 1.0f);
        hips->SetLocalPositionAndRotation({0.0f, 0.9f - 0.7f * t, 0.0f}, Engine::AngleAxis(-90.0f * t, Engine::RightAxis()));
    }
};

// Builds its street from coloured boxes, so no model files are involved and sizes can be checked
// against the numbers in the test.
class StreetTrafficScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    // Both objects work through raw pointers to scene objects, and the traffic scene's destructor
    // calls Unbind, which writes to the cars. They therefore have to go while the engine still
    // exists.
    void TearDown() override {
        _knockdown.reset();
        _scene.reset();
    }

    // With a parent, the centre is relative to that parent; without one it is a world position.
    // Each box gets a material of its own, so setting one colour doesn't change another box.
    Engine::SceneObject& Box(const char* name, Vec3 centre, Vec3 size, Vec4 colour, Engine::SceneObject* parent = nullptr) {
        auto& object = _engine->CreateObject(name);
        if (parent) {
            object.GetTransform().SetParent(&parent->GetTransform(), false);
            object.GetTransform().SetLocalPosition(centre);
        } else {
            object.GetTransform().SetPosition(centre);
        }
        auto& renderer = object.AddComponent<Engine::MeshRenderer>();
        renderer.SetSharedMesh(Engine::Mesh::Box(size));
        auto material = std::make_shared<Engine::Material>(_backend->Pipeline().Shaders().Find("Pellowick/Lit"), name);
        material->SetColor(Engine::Material::ColorProperty, colour);
        renderer.SetSharedMaterial(material);
        return object;
    }

    // Body, cabin and indicator form one branch and the wheels hang directly on the root, so the
    // body can rock without lifting the wheels.
    StreetTrafficScene::Car BuildCar(const char* name, Vec4 colour, Shared::TrafficRoute route) {
        StreetTrafficScene::Car car;
        car.Root = &_engine->CreateObject(name);
        car.Body = &Box("Body", {0.0f, 0.75f, 0.0f}, {1.8f, 0.9f, 4.0f}, colour, car.Root);
        Box("Cabin", {0.0f, 0.65f, -0.3f}, {1.6f, 0.6f, 2.0f}, {0.7f, 0.85f, 0.95f, 1.0f}, car.Body);
        // Four wheels, one for each pair of x and z; Bind refuses a car that has none.
        for (float x : {-0.95f, 0.95f}) {
            for (float z : {-1.3f, 1.3f}) {
                car.Wheels.push_back(&Box("Wheel", {x, 0.3f, z}, {0.25f, 0.6f, 0.6f}, {0.1f, 0.1f, 0.1f, 1.0f}, car.Root));
            }
        }
        // The body is 4.0 long, so its front face is at z 2.0; a centre at 2.02 lets the lamp
        // stand out of it and stay visible.
        car.LeftIndicators.push_back(&Box("Indicator", {-0.8f, 0.3f, 2.02f}, {0.25f, 0.18f, 0.06f},
                                          {1.0f, 0.65f, 0.0f, 1.0f}, car.Body));
        car.Setup.Route = route;
        return car;
    }

    std::unique_ptr<StreetTrafficScene> _scene;
    std::unique_ptr<Combat::UI::CharacterKnockdown> _knockdown;
};

TEST_F(StreetTrafficScreenshot, CarsDriveTheStreetFromTheReplicaClock) {
    OpenWindow(WindowOptions(), "the events_ui.Screenshot ctest entry");
    // Everything below uses the engine, which is there only if the window was opened.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    auto& cameraObject = _engine->CreateObject("Main Camera");
    cameraObject.GetTransform().SetPosition({-2.0f, 6.0f, -36.0f});
    cameraObject.GetTransform().SetLocalEulerAngles({18.0f, 0.0f, 0.0f});
    cameraObject.AddComponent<Engine::Camera>().SetClearColor({0.78f, 0.86f, 0.95f, 1.0f});
    auto& light = _engine->CreateObject("Light");
    light.GetTransform().SetLocalEulerAngles({45.0f, 30.0f, 0.0f});
    light.AddComponent<Engine::DirectionalLight>();
    // The road's top is at height 0 and it covers z from -27 to -19, meeting a pavement on either
    // side.
    Box("Road", {0.0f, -0.05f, -23.0f}, {80.0f, 0.1f, 8.0f}, {0.3f, 0.3f, 0.32f, 1.0f});
    Box("Pavement", {0.0f, 0.0f, -17.5f}, {80.0f, 0.2f, 3.0f}, {0.72f, 0.7f, 0.66f, 1.0f});
    Box("Far Pavement", {0.0f, 0.0f, -29.0f}, {80.0f, 0.2f, 4.0f}, {0.72f, 0.7f, 0.66f, 1.0f});
    for (float x : {-17.5f, -16.5f, -15.5f, -14.5f}) {
        // The stripes are 0.02 high and centred at 0, so their tops lie 0.01 above the road and
        // are not hidden by it.
        Box("Crossing", {x + 0.5f, 0.0f, -23.0f}, {0.5f, 0.02f, 8.0f}, {0.95f, 0.95f, 0.95f, 1.0f});
    }
    Box("Store", {0.0f, 2.0f, -12.0f}, {14.0f, 4.0f, 6.0f}, {0.85f, 0.6f, 0.45f, 1.0f});

    // The two routes run in opposite directions, set by the sign of the last value.
    const Shared::TrafficRoute east{-40.0f, 40.0f, -21.0f, 0.0f, 8.0f, 36.0f, 2.0f, 0.9f, 1.5f, 1};
    const Shared::TrafficRoute west{-40.0f, 40.0f, -25.0f, 0.0f, 6.0f, 36.0f, 2.0f, 0.9f, 1.5f, -1};
    std::vector<StreetTrafficScene::Car> cars{BuildCar("Red Car", {0.85f, 0.15f, 0.12f, 1.0f}, east),
                                              BuildCar("Blue Car", {0.15f, 0.3f, 0.85f, 1.0f}, west)};
    // The scene receives a copy of the list, but the copy points to the same scene objects, so the
    // local list can still be used for the checks below.
    _scene = std::make_unique<StreetTrafficScene>(cars);
    auto replica = Client::TrafficReplica::Create();
    // Bound before the replica has received anything, which keeps both cars hidden for the
    // comparison picture.
    _scene->Bind(replica);
    // A passer-by a car knocked down on the far pavement: lying, slid by the knock-back.
    auto& person = _engine.get()->CreateObject("Passer-by");
    // Height 0.1 is the top of the far pavement, a 0.2 high box centred at 0.
    person.GetTransform().SetPosition({-3.0f, 0.1f, -29.0f});
    auto& animator = person.AddComponent<Engine::Animation::Animator>();
    animator.SetIsHuman(true);
    auto& hips = Box("Hips", {0.0f, 0.9f, 0.0f}, {0.45f, 0.8f, 0.3f}, {0.2f, 0.6f, 0.3f, 1.0f}, &person);
    auto& head = Box("Head", {0.0f, 0.65f, 0.0f}, {0.35f, 0.35f, 0.35f}, {0.95f, 0.8f, 0.65f, 1.0f}, &hips);
    // FallClip uses the hips bone without a null check, so it has to be assigned before the
    // knockdown samples the clip.
    animator.SetBoneTransform(Engine::Animation::HumanBone::Hips, &hips);
    animator.SetBoneTransform(Engine::Animation::HumanBone::Head, &head);
    _knockdown = std::make_unique<Combat::UI::CharacterKnockdown>(&person.GetTransform(), &animator,
                                                                  std::make_shared<FallClip>(),
                                                                  std::make_shared<FallClip>(), nullptr);
    _knockdown->Begin({-5.0f, 0.0f, 0.0f}, 2.0f, 2.0f, true);
    // Sixty ticks make one second, longer than both the 0.8 s clip and the 0.6 s slide, so the
    // person has come to rest: x goes from -3.0 to -4.5.
    for (int i = 0; i < 60; ++i) {
        _knockdown->Tick(1.0f / 60.0f);
    }
    EXPECT_NEAR(person.GetTransform().Position().x, -4.5f, 0.01f);  // 1.5 m knock-back, slid in 0.6 s
    EXPECT_NEAR(hips.GetTransform().LocalPosition().y, 0.2f, 1e-4);

    // Taken after the fall has ended. The person looks the same in both pictures, so the pixels
    // counted later differ because of the cars.
    const auto hidden = Frame();
    EXPECT_FALSE(cars[0].Root->ActiveSelf());

    // The red car pulls away from the crossing, blinking; the blue one cruises.
    Shared::TrafficMotion pulling{0, 0, 0.0f, 0.0, 0.0f, 2400, 0, 2.2f, 8.0f};
    Shared::TrafficMotion cruising{0, 0, 0.0f, 0.0, 6.0f, 0, 0, 0.0f, 6.0f};
    // The clock goes in as JSON text, the form the replica reads. The motions are in the order of
    // the car list: pulling for red, cruising for blue.
    replica->Receive(Mapping::RecordJson::Write(Shared::TrafficClock{100, 1, {pulling, cruising}}));
    // Passing true is what lets the cars appear; receiving the clock alone moves nothing in the
    // scene.
    _scene->Present(1.0 / 60.0, true);
    const auto shown = Frame();
    ASSERT_FALSE(shown.empty());
    Save(shown, "street-traffic.png");
    EXPECT_TRUE(cars[0].Root->ActiveSelf());
    EXPECT_TRUE(cars[0].LeftIndicators[0]->ActiveSelf());
    EXPECT_NEAR(cars[0].Root->GetTransform().Position().x, -4.0f, 0.05f);
    EXPECT_NEAR(cars[1].Root->GetTransform().Position().x, 3.4f, 0.1f);

    int changed = 0;
    for (int y = 0; y < _backend->Height(); ++y) {
        for (int x = 0; x < _backend->Width(); ++x) {
            const auto* p = Pixel(hidden, x, y);
            const auto* q = Pixel(shown, x, y);
            // Counts a pixel when its three channel differences add up to more than 60, for
            // instance 25 + 20 + 16 = 61. Smaller shifts in shade are left out.
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60 ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 5000) << "the cars are not drawn";

    _knockdown->End();
    EXPECT_NEAR(hips.GetTransform().LocalPosition().y, 0.9f, 1e-4);  // stood up again
    // Hides the cars at once, without another Present.
    _scene->Unbind();
    EXPECT_FALSE(cars[1].Root->ActiveSelf());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Traffic::UI
