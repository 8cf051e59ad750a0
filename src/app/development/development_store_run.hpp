#pragma once

// What one development launcher runs: the store content, the store room device composed over the localhost
// development transport with the launcher's session module and a driver without scripted players (it begins a
// guest's handshake and gives the host's guests their rights), and the store scene the device binds. Released
// once, after the runtime that the bridge ran for it has stopped. Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/foundation/threading/task.hpp"
#include "core/runtime/localhost/localhost_development_wire_transport.hpp"
#include "engine/core/engine_instance.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_room/store_room_content.hpp"
#include "session/store_room/store_room_device.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::App::Development {

struct DevelopmentStoreRun {
    // Declared in release order reversed: the content outlives the device, the device its driver.
    std::optional<Session::StoreRoom::StoreRoomContent> Content;  // the tables, catalog and world manifest
    std::unique_ptr<Session::StoreScene::StoreScene> Scene;       // built in the engine's active scene
    std::optional<Session::StoreRoom::StoreRoomDevice> Device;    // the host's or the guest's device
    std::shared_ptr<Foundation::Scheduling::StopwatchMonotonicClock> Clock;
    std::shared_ptr<Networking::Development::LocalhostDevelopmentWireTransport> Transport;  // host or guest end
    std::shared_ptr<Session::StoreBots::StoreBotDriver> Driver;                            // no scripted players
    std::shared_ptr<Pellowick::Runtime::RuntimeComposition> Composition;                    // what the bridge runs
    bool Released = false;                                                                  // Release ran

    // Builds the scene in the engine's active scene (over the device's construction replica), composes the device
    // over `transport` with `module` and the driver, and binds the scene (with the device's own scripted player
    // root when `scriptedPlayer`). The content and the device are made by the caller.
    // `prepare`, when given, may change the motion before the device binds the scene.
    using ScenePreparation = std::function<void(Session::StoreRoom::StoreRoomMotion&, Session::StoreScene::StoreScene&,
                                                Session::StoreRoom::StoreRoomDevice&)>;
    void Compose(Engine::EngineInstance& engine,
                 std::shared_ptr<Networking::Development::LocalhostDevelopmentWireTransport> transport,
                 std::shared_ptr<Foundation::Lifecycle::IRuntimeModule> module, bool scriptedPlayer,
                 const ScenePreparation& prepare = {});
    // Unbinds the scene and disposes the sessions; once.
    void Release();
    // The store's personal departure: the local player's progress saved and its session ended. InvalidOperationError
    // PersonalProgressWiring::UnsafeDepartureText when it cannot be made safe; nothing without a store.
    void PreparePersonalDeparture(double realTimeSeconds);
};

// Releases `run` now, or, when `bridge` still runs its composition in a playing engine, asks the bridge to shut that
// runtime down (reason Requested) and releases `run` once it has; nothing waits for it.
void ReleaseDevelopmentRun(Engine::ObjectRef<Pellowick::Runtime::GameRuntimeBehaviour> bridge,
                           std::shared_ptr<DevelopmentStoreRun> run);

}  // namespace Quorvane::Pellowick::App::Development
