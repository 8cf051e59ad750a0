#pragma once

// The host of a stand-in room as the application builds one: its platform service over a stand-in player's kit
// context, which makes the room facades, and its launch options.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "online/kit_standin/standin_kit_world_for_tests.hpp"
#include "online/zadezi/platform_service.hpp"

namespace Quorvane::Pellowick::App::Runtime::Testing {

// The host's platform service over `context`, started, on the stand-in clock; its facades are made for
// `roomOptions`, which outlives the service.
inline std::unique_ptr<Networking::ZadEzi::ZadEziOnlinePlatformService> StartedStandinPlatform(
    std::shared_ptr<Networking::ZadEzi::ZadEziKitContext> context,
    const Networking::ZadEzi::ZadEziRuntimeOptions& roomOptions) {
    auto platform = std::make_unique<Networking::ZadEzi::ZadEziOnlinePlatformService>(
        std::move(context),
        [&roomOptions] { return std::optional(Networking::Platform::OnlineRuntimeOptions(roomOptions)); },
        Networking::Platform::OnlineRuntimeProfile(Networking::Transport::TransportLimits(), 20, 10, 0.1),
        Networking::Platform::OnlinePlatformCapabilities{},
        Networking::ZadEzi::ZadEziOnlinePlatformService::FacadeFactory{},
        [] { return Networking::Kit::Testing::StandinWorld::Now(); });
    platform->Start();
    return platform;
}

// The bench room's host launch options under the host's open id.
inline std::shared_ptr<Pellowick::Runtime::RuntimeLaunchOptions> StandinHostLaunch(const std::string& openId) {
    using Pellowick::Runtime::Testing::BenchRoom;
    return std::make_shared<Pellowick::Runtime::RuntimeLaunchOptions>(
        Pellowick::Runtime::RuntimeLaunchOptions::CreateHost(openId, BenchRoom::HostInstanceId, BenchRoom::BuildVersion,
                                                             BenchRoom::CatalogVersion, BenchRoom::CatalogHash));
}

}  // namespace Quorvane::Pellowick::App::Runtime::Testing
