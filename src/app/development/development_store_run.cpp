/*
 * Wires a development launcher's store together and takes it down again. Compose builds the scene,
 * the driver and the runtime composition from a device and content the caller has already made.
 * ReleaseDevelopmentRun either releases the run at once or first lets the bridge stop the runtime,
 * with both ways ending in Release.
 */
#include "app/development/development_store_run.hpp"

#include <cstdio>

#include "core/foundation/errors.hpp"
#include "core/foundation/lifecycle/runtime_phase.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::App::Development {
namespace {

using Session::StoreBots::StoreBotDriver;
using Session::StoreBots::StoreBotDriverOptions;

// Both parameters are taken by value, so the coroutine itself keeps the run alive while the
// shutdown is pending. A failed shutdown is logged and swallowed so that Release still runs.
Foundation::Threading::Task<void> ReleaseAfterStop(Foundation::Threading::Task<void> shutdown,
                                                   std::shared_ptr<DevelopmentStoreRun> run) {
    try {
        co_await shutdown;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "[Development] runtime shutdown failed: %s\n", error.what());
    }
    run->Release();
}

}  // namespace

// Content and Device must be set beforehand, as both are dereferenced unchecked. The scene comes
// first because the driver's cashier position is read from it.
void DevelopmentStoreRun::Compose(Engine::EngineInstance& engine,
                                  std::shared_ptr<Networking::Development::LocalhostDevelopmentWireTransport> transport,
                                  std::shared_ptr<Foundation::Lifecycle::IRuntimeModule> module, bool scriptedPlayer,
                                  const ScenePreparation& prepare) {
    auto& device = *Device;
    const auto active = engine.Scenes().ActiveScene();
    Scene = Session::StoreRoom::BuildStoreRoomScene(active, *Content, device.Construction().Replica());
    Transport = std::move(transport);
    StoreBotDriverOptions options;
    options.PlayerId = device.Settings().PlayerId;
    options.GuestCount = device.Settings().GuestCount;
    options.CashierPosition = Session::StoreRoom::CashierStandPoint(*Scene);
    // The transport is copied, not moved, since the device's composition needs the same one next.
    Driver = std::make_shared<StoreBotDriver>(std::move(options), Transport, device, [] {});
    Composition = device.Compose(Transport, Clock, {Driver, std::move(module)});
    // The driver is one of the composition's modules, so it must exist before the composition and
    // can be bound to it only afterwards.
    Driver->Bind(*Composition);
    auto motion = Session::StoreRoom::MotionOf(*Scene);
    motion.ScriptedPlayer = scriptedPlayer;
    if (prepare) prepare(motion, *Scene, device);
    device.BindScene(engine, active, std::move(motion));
}

void DevelopmentStoreRun::Release() {
    if (Released) return;
    // Set before Shutdown, so a call made during the shutdown returns at once.
    Released = true;
    if (Device) Device->Shutdown();
}

// Progress is saved before the departure is settled; an unsafe result throws, so the caller can
// stop leaving.
void DevelopmentStoreRun::PreparePersonalDeparture(double realTimeSeconds) {
    auto* store = Device && !Released ? Device->Store() : nullptr;
    if (store == nullptr) return;
    auto& personal = store->PersonalProgress();
    personal.SavePersonalProgress(realTimeSeconds);
    if (personal.PreservePersonalDeparture() == Session::StoreDay::PersonalProgressWiring::DepartureSafety::Unsafe) {
        throw Foundation::InvalidOperationError(
            std::string(Session::StoreDay::PersonalProgressWiring::UnsafeDepartureText));
    }
}

void ReleaseDevelopmentRun(Engine::ObjectRef<Pellowick::Runtime::GameRuntimeBehaviour> bridge,
                           std::shared_ptr<DevelopmentStoreRun> run) {
    if (!run) return;
    auto* runtime = bridge.Get();
    // Comparing compositions keeps this run from shutting down a runtime the bridge now runs for
    // something else.
    if (runtime != nullptr && run->Composition && runtime->Composition() == run->Composition.get() &&
        runtime->GetEngine().App().IsPlaying()) {
        (void)ReleaseAfterStop(runtime->ShutdownRuntimeAsync(Foundation::Lifecycle::RuntimeStopReason::Requested),
                               std::move(run));
        // The run has been moved into the coroutine, which does the release.
        return;
    }
    run->Release();
}

}  // namespace Quorvane::Pellowick::App::Development
