// An observer body's ticks, with its box sweeps, overlaps and contact pushes,
// allocate nothing once warm: neither our code nor Bullet's.

#include "core/foundation/diagnostics/heap_allocation_counter_for_tests.hpp"
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "presentation/multiplayer_scene/network_physics_body_fixture_for_tests.hpp"

using Quorvane::Pellowick::Foundation::Diagnostics::Testing::HeapAllocations;

namespace {

// Kept apart from HeapAllocations so the test can tell that Bullet's requests really arrive here.
std::atomic<std::int64_t> bulletAllocations{0};

// malloc does not pass through operator new, so Bullet's blocks are added to the shared heap
// counter by hand; the test then has one total to compare.
void* CountedBulletAlloc(std::size_t size) {
    HeapAllocations.fetch_add(1, std::memory_order_relaxed);
    bulletAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void BulletFree(void* memory) { std::free(memory); }

}  // namespace

namespace Quorvane::Pellowick::Multiplayer::Physics {
namespace {

using Engine::Vec3;
using Testing::NetworkPhysicsBodyTest;
using Testing::ObserverFrame;
using Testing::StateOf;

// Sends Bullet's memory requests through the counters above for the length of a test.
class ObserverAllocationTest : public NetworkPhysicsBodyTest {
protected:
    void SetUp() override {
        // Installed before the base fixture starts the engine, so that what Bullet allocates
        // during start-up goes through the counter too.
        btAlignedAllocSetCustom(CountedBulletAlloc, BulletFree);
        NetworkPhysicsBodyTest::SetUp();
    }
    // Null arguments make Bullet go back to its default allocation functions.
    void TearDown() override { btAlignedAllocSetCustom(nullptr, nullptr); }
};

TEST_F(ObserverAllocationTest, TicksAllocateNothingOnceWarm) {
    AddFloor();
    StaticBox("wall", {2.5f, 2, 0}, {2, 4, 4});
    // The right face is at x = -0.6, so targets with x below -0.1 put the unit box into the shelf
    // even before prediction. That is the first 90 of each run of 150 frames.
    StaticBox("shelf", {-1.6f, 1, 0}, {2, 2, 4});
    for (int i = 0; i < 40; ++i) {  // more clutter than the buffers hold, beside the path
        StaticBox("crate", {-3.0f + 0.05f * static_cast<float>(i), 0.4f, 1.2f}, Vec3(0.8f));
    }
    auto& body = MakeBody("box.1", NetworkPhysicsSimulationMode::OwnerSimulated, {0, 0.52f, 0});
    body.ApplyReliableState(StateOf("box.1", "other", 1, {0, 0.52f, 0}), "me", true, false);

    // Built before measuring, because growing this vector allocates.
    std::vector<std::optional<NetworkPhysicsFrameDto>> frames;
    for (int i = 0; i < 260; ++i) {
        // Sequences start at 1, since 0 is refused as not newer.
        auto frame = ObserverFrame("box.1", 1, static_cast<std::uint64_t>(i + 1),
                                   {-1.0f + 0.01f * static_cast<float>(i % 150), 0.52f, 0.8f * std::sin(0.1f * i)});
        frame.LinearVelocity = NetworkPhysicsVectorDto{20.0f, -1.0f, (i % 2 == 0) ? 3.0f : -3.0f};
        frame.AngularVelocity = NetworkPhysicsVectorDto{0.0f, 2.0f, 3.0f};
        frames.push_back(std::move(frame));
    }
    for (int i = 0; i < 60; ++i) {  // warm-up: the first buffers and pools are made here
        ASSERT_TRUE(body.PushObserverFrame(frames[static_cast<std::size_t>(i)]));
        body.TickPresentation(1.0f / 60.0f);
    }
    // Without this check a hook that was not in use would also give a difference of zero below.
    ASSERT_GT(bulletAllocations.load(), 0);  // Bullet's allocations are counted too
    const auto before = HeapAllocations.load();
    for (std::size_t i = 60; i < frames.size(); ++i) {
        ASSERT_TRUE(body.PushObserverFrame(frames[i]));
        body.TickPresentation(1.0f / 60.0f);
    }
    // Covers the 200 ticks after the warm-up, pushes included.
    EXPECT_EQ(HeapAllocations.load() - before, 0);
    EXPECT_LT(body.Body().Position().x, 1.0f);  // held short of the wall
}

}  // namespace
}  // namespace Quorvane::Pellowick::Multiplayer::Physics
