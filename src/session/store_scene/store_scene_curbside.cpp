/*
 * Builds the curbside part of the store scene: one root object with the bay, the car, the route
 * anchors, the handover mark and the carton under it. Build runs the helpers in turn and collects
 * raw pointers to the created objects in one CurbsideSceneReferences, which it then moves into the
 * CurbsideScene component and has validated. Positions along the street come from the constants of
 * StoreSceneCurbside, the car's own measurements are literals in BuildCar.
 */
#include "session/store_scene/store_scene_curbside.hpp"

#include <memory>
#include <string>
#include <utility>

#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/material.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;
using Features::Curbside::Client::CurbsideSceneReferences;

// CreateArt fills this by position and the fields share one type, so a reordered field needs the
// same change in that list; a mix-up would still compile and only show as wrong colours.
struct CurbsideArt {
    std::shared_ptr<Engine::Material> Paint;
    std::shared_ptr<Engine::Material> Glass;
    std::shared_ptr<Engine::Material> Tyre;
    std::shared_ptr<Engine::Material> Indicator;
    std::shared_ptr<Engine::Material> Brake;
    std::shared_ptr<Engine::Material> Bay;
    std::shared_ptr<Engine::Material> Line;
    std::shared_ptr<Engine::Material> Cardboard;
};

CurbsideArt CreateArt() {
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    return {Engine::FlatMaterial(lit, "CurbsideCarPaint", {0.1F, 0.62F, 0.45F, 1.0F}),
            Engine::FlatMaterial(lit, "CurbsideCarGlass", {0.7F, 0.85F, 0.95F, 1.0F}),
            Engine::FlatMaterial(lit, "CurbsideCarTyre", {0.08F, 0.08F, 0.08F, 1.0F}),
            Engine::FlatMaterial(lit, "CurbsideCarIndicator", {1.0F, 0.62F, 0.0F, 1.0F}),
            Engine::FlatMaterial(lit, "CurbsideCarBrake", {0.85F, 0.05F, 0.05F, 1.0F}),
            Engine::FlatMaterial(lit, "CurbsideBay", {0.25F, 0.25F, 0.27F, 1.0F}),
            Engine::FlatMaterial(lit, "CurbsideBayLine", {0.95F, 0.85F, 0.2F, 1.0F}),
            Engine::FlatMaterial(lit, "CurbsideCarton", {0.72F, 0.55F, 0.36F, 1.0F})};
}

// Anchors at the points, all facing east along the kerb.
std::vector<Engine::Transform*> Route(Engine::SceneObject& parent, const char* name, const std::vector<Vec3>& points) {
    std::vector<Engine::Transform*> route;
    for (const auto& point : points) {
        auto& anchor = parent.CreateChild(name);
        anchor.GetTransform().SetPositionAndRotation(point, Engine::LookRotation({1.0F, 0.0F, 0.0F}, Engine::UpAxis()));
        route.push_back(&anchor.GetTransform());
    }
    return route;
}

// The set-down lane's floor along the whole street a little above the pavement, the bay's yellow edge along its
// inner side and at both ends.
void BuildBay(Engine::SceneObject& root, const CurbsideArt& art) {
    constexpr float Kerb = -19.0F;  // the road's near edge
    // With the header's values the bay is 12 m long (x -1 to 11) and 2.8 m deep (z -19 to -16.2),
    // with its middle at x 5 and its depth centred on z -17.6.
    constexpr float Length = StoreSceneCurbside::BayEastX - StoreSceneCurbside::BayWestX;
    constexpr float Depth = StoreSceneCurbside::BayInnerZ - Kerb;
    constexpr float MidX = (StoreSceneCurbside::BayWestX + StoreSceneCurbside::BayEastX) / 2.0F;
    auto& bay = root.CreateChild("Bay");
    // The floor is 0.01 thick around y 0.025, so its top is at 0.03; the lines, centred at 0.035,
    // start there and do not share its top face.
    Engine::AddBoxPart(bay, "Floor", {0.0F, 0.025F, Kerb + Depth / 2.0F},
                       {StoreSceneCurbside::EndX - StoreSceneCurbside::StartX, 0.01F, Depth}, art.Bay, false);
    Engine::AddBoxPart(bay, "InnerLine", {MidX, 0.035F, StoreSceneCurbside::BayInnerZ - 0.08F}, {Length, 0.01F, 0.12F},
                       art.Line, false);
    for (const float x : {StoreSceneCurbside::BayWestX + 0.08F, StoreSceneCurbside::BayEastX - 0.08F}) {
        Engine::AddBoxPart(bay, "EndLine", {x, 0.035F, Kerb + Depth / 2.0F}, {0.12F, 0.01F, Depth}, art.Line,
                           false);
    }
}

// A saloon 4.4 m long and 1.9 m wide facing +z, its wheels of radius 0.3 m 2.6 m apart; indicators on both sides
// (left is root-space -x), brake lamps at the back.
CurbsideSceneReferences BuildCar(Engine::SceneObject& car, const CurbsideArt& art) {
    CurbsideSceneReferences references;
    references.Car = &car;
    auto& body = car.CreateChild("Body");
    Engine::AddBoxPart(body, "Chassis", {0.0F, 0.7F, 0.0F}, {1.9F, 0.7F, 4.4F}, art.Paint, false);
    Engine::AddBoxPart(body, "Cabin", {0.0F, 1.3F, -0.3F}, {1.7F, 0.55F, 2.2F}, art.Glass, false);
    for (const float z : {2.15F, -2.15F}) {
        references.LeftIndicators.push_back(
            &Engine::AddBoxPart(body, "LeftIndicator", {-0.8F, 0.8F, z}, {0.25F, 0.16F, 0.08F}, art.Indicator, false));
        references.RightIndicators.push_back(
            &Engine::AddBoxPart(body, "RightIndicator", {0.8F, 0.8F, z}, {0.25F, 0.16F, 0.08F}, art.Indicator, false));
    }
    // The chassis ends at z -2.2; a lamp 0.04 deep centred at -2.21 reaches from -2.19 to -2.23
    // and so stands out of the paint by 0.03.
    for (const float x : {-0.55F, 0.55F}) {
        references.BrakeLamps.push_back(
            &Engine::AddBoxPart(body, "BrakeLamp", {x, 0.85F, -2.21F}, {0.35F, 0.14F, 0.04F}, art.Brake, false));
    }
    for (const float z : {1.3F, -1.3F}) {
        for (const float x : {-0.95F, 0.95F}) {
            // The wheel object sits at the hub with the tyre centred on it, so turning its
            // transform spins the tyre in place. Hub height 0.3 and tyre height 0.6 put the tyre's
            // lower face at ground level.
            auto& wheel = car.CreateChild(z > 0.0F ? "FrontWheel" : "RearWheel");
            wheel.GetTransform().SetLocalPosition({x, 0.3F, z});
            Engine::AddBoxPart(wheel, "Tyre", {0.0F, 0.0F, 0.0F}, {0.25F, 0.6F, 0.6F}, art.Tyre, false);
            references.Wheels.push_back(&wheel.GetTransform());
            if (z > 0.0F) {
                references.FrontWheels.push_back(&wheel.GetTransform());
            }
        }
    }
    // These repeat the geometry above by hand: the radius is half the 0.6 tyre, the wheelbase the
    // distance from z 1.3 to -1.3. A change to the wheels has to be made here too.
    references.WheelRadius = 0.3F;
    references.Wheelbase = 2.6F;
    // The order's target: the whole car, a trigger the interaction aims at.
    car.AddComponent<Engine::Physics::BoxCollider>(Vec3(2.0F, 1.7F, 4.6F), Vec3(0.0F, 0.85F, 0.0F)).SetIsTrigger(true);
    references.CarTarget = &car.AddComponent<Features::Curbside::Client::CurbsideCarTarget>();
    car.AddComponent<Features::Interaction::InteractionTarget>().SetSceneValues(
        "curbside.car", "汽车订单", "接单", StoreSceneCurbside::CarReach);
    return references;
}

// Shared by the carton at the kerb and the carry proxy, so the two look alike. The base of the box
// lies at the parent's origin: centre 0.2, height 0.4.
void Carton(Engine::SceneObject& parent, const CurbsideArt& art) {
    Engine::AddBoxPart(parent, "Cardboard", {0.0F, 0.2F, 0.0F}, {0.6F, 0.4F, 0.45F}, art.Cardboard, false);
}

}  // namespace

// With the header's values the car comes from x -40 past -4 to 6. LaneZ equals StopZ, so the route
// is straight; with different values the last 10 m would be the swing into the bay.
std::vector<Vec3> StoreSceneCurbside::ArrivalRoute() {
    return {{StartX, 0.0F, LaneZ}, {StopX - 10.0F, 0.0F, LaneZ}, {StopX, 0.0F, StopZ}};
}

// Starts at the point where ArrivalRoute ends, so the car leaves without a jump: x 6, then 16,
// then 40.
std::vector<Vec3> StoreSceneCurbside::DepartureRoute() {
    return {{StopX, 0.0F, StopZ}, {StopX + 10.0F, 0.0F, LaneZ}, {EndX, 0.0F, LaneZ}};
}

Features::Curbside::Client::CurbsideScene& StoreSceneCurbside::Build(Engine::Scene scene) {
    const auto art = CreateArt();
    auto& root = scene.CreateObject("[Curbside]");
    BuildBay(root, art);

    auto& car = root.CreateChild("Car");
    car.GetTransform().SetPositionAndRotation({StopX, 0.0F, StopZ},
                                              Engine::LookRotation({1.0F, 0.0F, 0.0F}, Engine::UpAxis()));
    auto references = BuildCar(car, art);
    references.ArrivalRoute = Route(root, "Arrival", ArrivalRoute());
    references.DepartureRoute = Route(root, "Departure", DepartureRoute());

    auto& handover = root.CreateChild("Handover");
    handover.GetTransform().SetPosition(HandoverPosition);
    // Room for the carton and a row of three returned boxes 0.95 m apart going east.
    Engine::AddBoxPart(handover, "Mark", {0.95F, 0.005F, 0.0F}, {2.9F, 0.01F, 0.9F}, art.Line, false);
    references.Handover = &handover.GetTransform();

    auto& carton = root.CreateChild("Carton");
    carton.GetTransform().SetPosition(HandoverPosition + Vec3(0.0F, 0.2F, 0.0F));
    // The trigger has the size and centre of the box in Carton; the two are set separately and
    // have to change together.
    carton.AddComponent<Engine::Physics::BoxCollider>(Vec3(0.6F, 0.4F, 0.45F), Vec3(0.0F, 0.2F, 0.0F))
        .SetIsTrigger(true);
    carton.AddComponent<Features::Interaction::CarryableEntity>();
    references.Box = &carton.AddComponent<Features::Curbside::Client::CurbsideBox>();
    // The order's carton, named where it is aimed at (its pick-up is the default action).
    carton.AddComponent<Features::Interaction::InteractionTarget>().SetSceneValues("curbside.carton", "订单货箱", "");
    // The mesh hangs on a child of its own, which CurbsideBox receives as its visual, while the
    // collider, carry and target components stay on the carton object.
    auto& visual = carton.CreateChild("Visual");
    Carton(visual, art);
    references.Box->SetVisual(&visual);
    // The lambda captures art by copy: the template can run after Build has returned, and the
    // copied shared pointers keep the materials alive until then.
    references.CarryProxyPrefab = std::make_shared<Engine::ObjectTemplate>(
        "CurbsideCarton", [art](Engine::SceneObject& proxy) { Carton(proxy, art); });

    auto& curbside = root.AddComponent<Features::Curbside::Client::CurbsideScene>();
    // Validate comes after this call because it checks the component with its references in place.
    // They are moved from here and must not be read further down.
    curbside.SetSceneReferences(std::move(references));
    curbside.Validate();
    return curbside;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
