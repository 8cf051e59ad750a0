#pragma once

// A host with a guest and a road of its own for the traffic and delivery truck tests: the street's two lane cars
// with the crossings and the trucks' road bound to a scene of their own, combat answered from `Bodies`.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/render/material.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/delivery_truck/delivery_truck_wiring.hpp"
#include "session/store_day/wiring/traffic/traffic_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::Testing {

using Features::Traffic::Shared::TrafficRoute;
using Features::Traffic::Shared::TrafficWire;

// Eastbound nearer the store, westbound beyond it; both cars start at x = 0.
inline const TrafficRoute East{-40.0f, 40.0f, -21.0f, 0.0f, 8.0f, 40.0f, 2.0f, 1.0f, 1.5f, 1};
inline const TrafficRoute West{-40.0f, 40.0f, -25.0f, 0.0f, 8.0f, 40.0f, 2.0f, 1.0f, 1.5f, -1};

// The street's cars (one per lane) with the crossings, and the delivery trucks' road.
inline void AddStreet(Pellowick::Engine::Scene scene) {
    auto& street = scene.CreateObject("[Traffic]");
    std::vector<StreetTrafficSceneRoot::Car> cars;
    for (const auto& route : {East, West}) {
        auto& root = street.CreateChild("Car");
        StreetTrafficSceneRoot::Car car;
        car.Root = &root;
        car.Body = &root.CreateChild("Body");
        car.Wheels = {&root.CreateChild("Wheel")};
        car.Setup.Route = route;
        cars.push_back(car);
    }
    street.AddComponent<StreetTrafficSceneRoot>().Configure(std::move(cars),
                                                            Features::Traffic::Client::StreetCrosswalks{});
    // The trucks drive the eastbound lane from x = -30 (distance 0) to x = 30, unloading at x = 0.
    Features::Orders::Client::Scene::DeliveryTruckSceneSettings trucks;
    trucks.Truck = std::make_shared<Pellowick::Engine::ObjectTemplate>(
        "Truck", [](Pellowick::Engine::SceneObject& root) { root.CreateChild("Wheel"); });
    trucks.Visual = &scene.CreateObject("ParkedTruck");
    trucks.Wheels = {"Wheel"};
    trucks.Route = {{-30, 0, -21}, {-10, 0, -21}, {0, 0, -21}, {10, 0, -21}, {30, 0, -21}};
    trucks.StopIndex = 2;
    trucks.SpeechFont = std::make_shared<Pellowick::Engine::Material>(
        std::make_shared<Pellowick::Engine::Shader>("text"), "font");
    scene.CreateObject("[Trucks]").AddComponent<DeliveryTruckWiring::TruckScene>().SetSettings(trucks);
}

// A gameplay scene holding the street and nothing else.
struct TrafficScene {
    TrafficScene() {
        Engine->Scenes().Register("Street", [](Pellowick::Engine::Scene scene) { AddStreet(scene); });
        Engine->Start("Street");
    }
    StoreDaySceneContext Context() { return {*Engine, Engine->Scenes().ActiveScene()}; }

    std::unique_ptr<Pellowick::Engine::EngineInstance> Engine =
        std::make_unique<Pellowick::Engine::EngineInstance>(Pellowick::Engine::Testing::TestOptions());
};

// A running host with a guest; a road of its own bound to the scene, combat answered from `Bodies`: a player
// already knocked down (in `Down`) is refused, as combat refuses a recovering target.
struct HostRoad {
    HostRoad() : Room(Options()), Host(Room.AddHost()), Guest(Room.AddGuest("guest1")) {
        Room.StartHost();
        Room.Join(Guest);
        Road = std::make_unique<TrafficWiring>(*Host.Store);
        // The road asks combat through the host's services: here the bodies and the hits are the test's.
        auto& services = Host.Store->Services();
        services.CharacterPosition = [this](bool customer,
                                            std::string_view id) -> std::optional<std::array<float, 3>> {
            const auto found = Bodies.find(std::string(id));
            if (customer || found == Bodies.end()) {
                return std::nullopt;
            }
            return found->second;
        };
        services.PlanVehicleHit = [this](bool, std::string_view id, float dx, float dz, float distance) {
            Planned.push_back({std::string(id), dx, dz, distance});
            if (Down.contains(std::string(id))) {
                return Pellowick::Server::Commands::AuthorityCommandPlan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict, "recovering");
            }
            Down.insert(std::string(id));
            // Stands in for the knock-down: an event every device applies (a newer traffic clock).
            const Features::Traffic::Shared::TrafficClock clock{0, ++Revision, {}};
            return Pellowick::Server::Commands::AuthorityCommandPlan::Accept([] {}, {Networking::Protocol::DomainEventRecord{
                                           TrafficWire::Event, TrafficWire::Schema,
                                           Networking::Protocol::Mapping::RecordJson::Write(clock)}});
        };
        Trucks = std::make_unique<DeliveryTruckWiring>(*Host.Store);
        auto context = Scene.Context();
        Road->BindScene(context);
        Trucks->BindScene(context);
    }
    static StoreRoomOptions Options() {
        StoreRoomOptions options;
        options.BindScene = false;
        return options;
    }
    std::vector<std::string> PeerIds() const {
        std::vector<std::string> ids;
        for (const auto* peer : Host.Server().Peers().Snapshot()) {
            ids.push_back(peer->PlayerId);
        }
        return ids;
    }
    // A body standing `ahead` metres in front of the lane's car.
    TrafficWiring::Position InFront(std::size_t lane, float ahead) const {
        const auto& route = Road->Flow()->Routes()[lane];
        const float x = route.X(Road->Flow()->Cars()[lane].TravelMilliseconds);
        return {x + ahead * static_cast<float>(route.Direction), route.Y, route.Z};
    }

    struct Hit {
        std::string Id;
        float Dx, Dz, Distance;
    };

    TrafficScene Scene;
    StoreRoom Room;
    StoreDevice& Host;
    StoreDevice& Guest;
    std::unique_ptr<TrafficWiring> Road;
    std::unique_ptr<DeliveryTruckWiring> Trucks;
    std::map<std::string, TrafficWiring::Position> Bodies;
    std::set<std::string> Down;
    std::vector<Hit> Planned;
    std::uint64_t Revision = 1000;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay::Testing
