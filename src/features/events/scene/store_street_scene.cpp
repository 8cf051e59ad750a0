/*
 * Builds the street from flat-coloured boxes: a road between two pavements, striped crossings, and
 * one car for each traffic route. Build lays the ground from the road's centre and width, then
 * makes the cars from Routes, so route, car and paint are paired by index. Cars are only assembled
 * here, each carrying its route in its setup; none is placed along it. The materials come from an
 * Art made beforehand, which several builds can share.
 */
#include "features/events/scene/store_street_scene.hpp"

#include <string>

#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Scene {

namespace {

// Half of the 1.0 step between stripes in Build, so stripes and gaps are equally deep.
constexpr float StripeDepth = 0.5F;

// Body and wheels are siblings under the root, so the body can be moved or tilted without taking
// the wheels along.
UI::StreetTrafficScene::Car BuildCar(Engine::SceneObject& parent, std::string name, const StoreStreetScene::Art& art,
                                     const std::shared_ptr<Engine::Material>& paint,
                                     const Shared::TrafficRoute& route) {
    UI::StreetTrafficScene::Car car;
    car.Root = &parent.CreateChild(std::move(name));
    car.Body = &car.Root->CreateChild("Body");
    Engine::AddBoxPart(*car.Body, "Chassis", {0.0F, 0.75F, 0.0F}, {1.8F, 0.7F, 4.0F}, paint, false);
    Engine::AddBoxPart(*car.Body, "Cabin", {0.0F, 1.35F, -0.3F}, {1.6F, 0.55F, 2.0F}, art.Glass, false);
    for (float z : {2.0F, -2.0F}) {  // front and rear lamps on the left (root-space -x)
        car.LeftIndicators.push_back(&Engine::AddBoxPart(*car.Body, "LeftIndicator", {-0.75F, 0.8F, z},
                                                         {0.25F, 0.16F, 0.08F}, art.Indicator, false));
    }
    for (float x : {-0.95F, 0.95F}) {
        for (float z : {1.3F, -1.3F}) {
            auto& wheel = car.Root->CreateChild("Wheel");
            // The centre is half the tyre's 0.6 height above the root, so the tyre's underside is
            // level with the root.
            wheel.GetTransform().SetLocalPosition({x, 0.3F, z});
            Engine::AddBoxPart(wheel, "Tyre", {0.0F, 0.0F, 0.0F}, {0.25F, 0.6F, 0.6F}, art.Tyre, false);
            car.Wheels.push_back(&wheel);
        }
    }
    car.Setup.Route = route;
    // The axles repeat the wheels' z of 1.3 and -1.3 above; change them together.
    car.Setup.FrontAxle = 1.3F;
    car.Setup.RearAxle = -1.3F;
    return car;
}

}  // namespace

StoreStreetScene::Art StoreStreetScene::Art::Create() {
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    Art art;
    art.Road = Engine::FlatMaterial(lit, "StreetRoad", {0.28F, 0.28F, 0.3F, 1.0F});
    art.Pavement = Engine::FlatMaterial(lit, "StreetPavement", {0.72F, 0.7F, 0.66F, 1.0F});
    art.Crossing = Engine::FlatMaterial(lit, "StreetCrossing", {0.96F, 0.96F, 0.96F, 1.0F});
    art.Glass = Engine::FlatMaterial(lit, "CarGlass", {0.7F, 0.85F, 0.95F, 1.0F});
    art.Tyre = Engine::FlatMaterial(lit, "CarTyre", {0.08F, 0.08F, 0.08F, 1.0F});
    art.Indicator = Engine::FlatMaterial(lit, "CarIndicator", {1.0F, 0.62F, 0.0F, 1.0F});
    // Build divides by the number of paints, so this list must not be empty.
    art.CarPaints = {Engine::FlatMaterial(lit, "CarPaintRed", {0.85F, 0.12F, 0.1F, 1.0F}),
                     Engine::FlatMaterial(lit, "CarPaintBlue", {0.12F, 0.28F, 0.85F, 1.0F})};
    return art;
}

// The order matters: Build gives route i to car i, and the first route is the eastbound one. The
// two lanes lie 2.0 either side of the road's centre line.
std::vector<Shared::TrafficRoute> StoreStreetScene::Routes() {
    return {Shared::TrafficRoute{-40.0F, 40.0F, RoadZ + 2.0F, 0.0F, 8.0F, 0.0F, 2.0F, 0.9F, 1.5F, 1},
            Shared::TrafficRoute{-40.0F, 40.0F, RoadZ - 2.0F, 0.0F, 6.0F, 30.0F, 2.0F, 0.9F, 1.5F, -1}};
}

StoreStreetScene StoreStreetScene::Build(Engine::Scene scene, const Art& art) {
    StoreStreetScene built;
    auto& street = scene.CreateObject("Street");
    built.Street = &street;
    // The near side has the larger z. This kerb must stay below z = -15, or the near pavement's
    // depth is no longer positive; a kerb at -19 would give a pavement 4 deep centred on -17.
    const float nearKerb = RoadZ + RoadWidth / 2.0F;
    const float farKerb = RoadZ - RoadWidth / 2.0F;
    // Heights are layered: the road's top is at -0.02 and the pavements' at 0.02, a kerb of 0.04.
    Engine::AddBoxPart(street, "Road", {0.0F, -0.06F, RoadZ}, {80.0F, 0.08F, RoadWidth}, art.Road, true);
    // The near pavement meets the store's own street ground at z = -15.
    Engine::AddBoxPart(street, "Pavement", {0.0F, -0.02F, (nearKerb - 15.0F) / 2.0F}, {80.0F, 0.08F, -15.0F - nearKerb},
                       art.Pavement, true);
    Engine::AddBoxPart(street, "FarPavement", {0.0F, -0.02F, farKerb - 2.0F}, {80.0F, 0.08F, 4.0F}, art.Pavement, true);
    for (const auto& centre : built.Crosswalks.Centers) {
        // The first stripe starts 0.25 in from the far kerb; a road 6 wide would get six. Their
        // tops, at -0.005, stand just above the road, so the two surfaces don't coincide.
        for (float z = farKerb + 0.5F; z < nearKerb; z += 1.0F) {
            Engine::AddBoxPart(street, "Crossing", {centre[0], -0.015F, z},
                               {built.Crosswalks.Width, 0.02F, StripeDepth}, art.Crossing, false);
        }
    }
    auto& traffic = scene.CreateObject("Street Traffic");
    built.Traffic = &traffic;
    const auto routes = Routes();
    for (std::size_t i = 0; i < routes.size(); ++i) {
        // Paints repeat when there are more routes than paints: with two, a third car would be red
        // again.
        const auto& paint = art.CarPaints[i % art.CarPaints.size()];
        built.Cars.push_back(BuildCar(traffic, "Car " + std::to_string(i + 1), art, paint, routes[i]));
    }
    return built;
}

}  // namespace Quorvane::Pellowick::Features::Traffic::Scene
