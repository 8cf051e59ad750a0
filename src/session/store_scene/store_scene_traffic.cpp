/*
 * Sets up the traffic in front of the store: the street with its moving cars, one parked delivery
 * truck and the scene that runs deliveries. The parked truck and the template for further trucks
 * come from the same building function and share one set of materials. The delivery settings are
 * filled last, because they point to the parked truck.
 */
#include "session/store_scene/store_scene_traffic.hpp"

#include <string>
#include <utility>

#include "engine/core/object_template.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;

struct TruckArt {
    std::shared_ptr<Engine::Material> Body;
    std::shared_ptr<Engine::Material> Cargo;
    std::shared_ptr<Engine::Material> Glass;
    std::shared_ptr<Engine::Material> Tyre;
};

TruckArt CreateTruckArt() {
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    return {Engine::FlatMaterial(lit, "TruckCab", {0.95F, 0.55F, 0.1F, 1.0F}),
            Engine::FlatMaterial(lit, "TruckCargo", {0.92F, 0.92F, 0.88F, 1.0F}),
            Engine::FlatMaterial(lit, "TruckGlass", {0.7F, 0.85F, 0.95F, 1.0F}),
            Engine::FlatMaterial(lit, "TruckTyre", {0.08F, 0.08F, 0.08F, 1.0F})};
}

// A box van 6 m long and 2.4 m wide, its cab at the front (+z, the way it drives), its wheels of radius 0.44 m.
void BuildTruck(Engine::SceneObject& root, const TruckArt& art) {
    // The cargo box spans z -2.9 to 1.3 and the cab 1.3 to 2.9, so they meet without a gap. The
    // windscreen's centre at 2.92 with a depth of 0.04 lays it flat against the front of the cab.
    auto& body = root.CreateChild("Body");
    Engine::AddBoxPart(body, "Cargo", {0.0F, 1.75F, -0.8F}, {2.4F, 2.5F, 4.2F}, art.Cargo, false);
    Engine::AddBoxPart(body, "Cab", {0.0F, 1.3F, 2.1F}, {2.3F, 1.6F, 1.6F}, art.Body, false);
    Engine::AddBoxPart(body, "Windscreen", {0.0F, 1.75F, 2.92F}, {2.0F, 0.6F, 0.04F}, art.Glass, false);
    const Vec3 wheels[] = {{-1.05F, 0.44F, 1.9F}, {1.05F, 0.44F, 1.9F}, {-1.05F, 0.44F, -1.9F}, {1.05F, 0.44F, -1.9F}};
    for (int i = 0; i < 4; ++i) {
        // Named from WheelPaths, the same list the delivery settings use to name the wheels, so
        // the two can't drift apart. The positions above follow the order of that list.
        auto& wheel = root.CreateChild(StoreSceneTraffic::WheelPaths[i]);
        wheel.GetTransform().SetLocalPosition(wheels[i]);
        // Centred on the wheel object, so turning the wheel spins the tyre about its axle. At 0.88
        // high around a centre at 0.44 it just touches the ground.
        Engine::AddBoxPart(wheel, "Tyre", {0.0F, 0.0F, 0.0F}, {0.3F, 0.88F, 0.88F}, art.Tyre, false);
    }
}

}  // namespace

StoreSceneTraffic::~StoreSceneTraffic() = default;

// The stop is the third point. Build finds it through TruckStopIndex, so a point added ahead of it
// has to move that index too.
std::vector<Vec3> StoreSceneTraffic::TruckRoute() {
    return {{TruckStartX, 0.0F, TruckLaneZ},
            {TruckStopX - 14.0F, 0.0F, TruckLaneZ},
            {TruckStopX, 0.0F, TruckLaneZ},
            {TruckStopX + 14.0F, 0.0F, TruckLaneZ},
            {TruckEndX, 0.0F, TruckLaneZ}};
}

std::unique_ptr<StoreSceneTraffic> StoreSceneTraffic::Build(Engine::Scene scene) {
    std::unique_ptr<StoreSceneTraffic> built(new StoreSceneTraffic());
    built->Street = Features::Traffic::Scene::StoreStreetScene::Build(
        scene, Features::Traffic::Scene::StoreStreetScene::Art::Create());
    built->Cars = &built->Street.Traffic->AddComponent<StoreDay::StreetTrafficSceneRoot>();
    built->Cars->Configure(built->Street.Cars, built->Street.Crosswalks);

    const auto art = CreateTruckArt();
    auto& trucks = scene.CreateObject("[Delivery Trucks]");
    auto& parked = trucks.CreateChild("ParkedTruck");
    BuildTruck(parked, art);
    parked.GetTransform().SetPosition(TruckRoute()[TruckStopIndex]);
    // The model's front is +z, so it is turned to face +x, the direction the route takes through
    // the stop.
    parked.GetTransform().SetRotation(Engine::LookRotation({1.0F, 0.0F, 0.0F}, Engine::UpAxis()));
    built->ParkedTruck = &parked;

    Features::Orders::Client::Scene::DeliveryTruckSceneSettings settings;
    // The materials are captured by value: the template may be used after Build has returned, when
    // a reference to the local would dangle.
    settings.Truck = std::make_shared<Engine::ObjectTemplate>(
        "DeliveryTruck", [art](Engine::SceneObject& root) { BuildTruck(root, art); });
    settings.Visual = &parked;
    settings.Wheels.assign(std::begin(WheelPaths), std::end(WheelPaths));
    settings.Route = TruckRoute();
    settings.StopIndex = TruckStopIndex;
    settings.SpeechFont = std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Pellowick/Text"),
                                                             "DeliverySpeechFont");
    built->Trucks = &trucks.AddComponent<Features::Orders::Client::Scene::DeliveryTruckScene>();
    // The settings are moved away here, so they have to be complete by this line.
    built->Trucks->SetSettings(std::move(settings));
    return built;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
