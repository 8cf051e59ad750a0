// One local avatar frame at 60 frames a second: the motor reads the input, walks the character controller
// across a floor with the view turning, the own body animates from the movement, and a pose leaves at the
// default 15 per second through a bridge that keeps only the newest.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "features/player/avatar/avatar_for_tests.hpp"

namespace {

using namespace Quorvane::Pellowick;
using Features::Player::Client::LocalBodyVisibility;
namespace Testing = Features::Player::Client::Testing;

class NewestPoseBridge final : public Features::Player::Shared::IPlayerPoseReplicationBridge {
public:
    Foundation::Event<const Features::Player::Shared::RemotePlayerPoseFrame&>& RemotePoseReceived() override {
        return _received;
    }
    Foundation::Event<const std::string&>& RemotePlayerRemoved() override { return _removed; }
    bool IsReady() const override { return true; }
    void SubmitLocalPose(const Features::Player::Shared::PlayerPoseFrame& pose) override { Newest = pose; }

    Features::Player::Shared::PlayerPoseFrame Newest;

private:
    Foundation::Event<const Features::Player::Shared::RemotePlayerPoseFrame&> _received;
    Foundation::Event<const std::string&> _removed;
};

void LocalAvatarFrame(benchmark::State& state) {
    Engine::EngineInstance engine(Engine::Testing::TestOptions());
    engine.Scenes().Register("Main", [](Engine::Scene) {});
    engine.Start("Main");
    engine.Layers().SetLayerName(Testing::HeadLayer, std::string(LocalBodyVisibility::HeadLayerName));
    Testing::BuildFloor(engine);
    Testing::AvatarRig rig = Testing::BuildAvatar(engine);
    Testing::PlayerBody body = Testing::BuildSplittableBody(engine);
    NewestPoseBridge bridge;
    rig.Avatar->Initialize(&bridge, Engine::Vec3(0.0f, 0.05f, 0.0f), Engine::IdentityRotation());
    rig.Avatar->BindBody(body.Presenter, "player.1");

    constexpr float dt = 1.0f / 60.0f;
    int frame = 0;
    for (auto _ : state) {
        // Walk a circle: forward at full speed while turning, so the avatar stays on the floor.
        rig.Input->SetMobileMove({0.0f, 1.0f});
        rig.Input->AddMobileLookDelta({10.0f, (frame % 120 < 60) ? 1.0f : -1.0f});
        rig.Avatar->Tick(dt, true);
        benchmark::DoNotOptimize(bridge.Newest);
        ++frame;
    }
    state.counters["poses_sent"] = static_cast<double>(bridge.Newest.Sequence);
}
BENCHMARK(LocalAvatarFrame);

}  // namespace
