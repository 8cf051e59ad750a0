/*
 * Steps several runtimes on one bench and checks which frame a packet arrives in, which runtime
 * goes first and how far the bench's clock has moved. In the traffic tests a PingModule shares a
 * runtime with its transport, empties that transport's inbox at ingress and broadcasts at
 * ClientIntent. Transports are created first, runtimes are added next, and stepping follows
 * StartAll. The order of the AddRuntime calls decides the expected strings, so swapping two of
 * them changes the results.
 */
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimePhaseMask;
using Networking::Transport::InboundWirePacket;
using Networking::Transport::IWireTransport;
using Networking::Transport::OutboundWirePacket;
using Networking::Transport::TransportEnqueueError;
using Networking::Transport::TransportPriority;
using Networking::Transport::TransportTarget;

// Sends one numbered broadcast per frame in ClientIntent and keeps what arrives in TransportIngress.
class PingModule final : public Foundation::Lifecycle::RuntimeModuleBase {
public:
    // The base is initialised before the members, so name is still intact when the module id is
    // built and is moved into _name only afterwards.
    PingModule(std::string name, std::shared_ptr<IWireTransport> transport, std::string transportModuleId)
        : RuntimeModuleBase("test.ping." + name, RuntimePhaseMask::TransportIngress | RuntimePhaseMask::ClientIntent,
                            {std::move(transportModuleId)}),
          _name(std::move(name)),
          _transport(std::move(transport)) {}

    std::vector<std::string> Received;

protected:
    void OnTick(RuntimePhase phase, const Foundation::Lifecycle::RuntimeTickContext& context) override {
        if (phase == RuntimePhase::TransportIngress) {
            InboundWirePacket packet;
            // Reads until the inbox is empty, so packets that fall due together are recorded in
            // one tick, in arrival order.
            while (_transport->TryDequeue(packet)) {
                Received.push_back(packet.TrustedSenderPlayerId() + ":" + packet.WireText());
            }
            return;
        }
        TransportEnqueueError error;
        // Frame 0 of "host" sends the text host0 with the number 1. The result is ignored: a
        // refused ping is not sent again, and the next frame uses its own number.
        _transport->TryEnqueue(
            OutboundWirePacket(_name + std::to_string(context.FrameIndex()), TransportTarget(),
                               TransportPriority::Reliable, static_cast<std::uint64_t>(context.FrameIndex()) + 1, 0),
            error);
    }

private:
    std::string _name;
    std::shared_ptr<IWireTransport> _transport;
};

// Passes the transport's module id as the ping's dependency, so both must sit in the same runtime.
// The returned pointer lets the test read Received after the bench has been given the module.
std::shared_ptr<PingModule> AddPingRuntime(
    RuntimeTestBench& bench, const std::string& name,
    const std::shared_ptr<Networking::Transport::QueuedWireTransportBase>& transport) {
    auto ping = std::make_shared<PingModule>(name, transport, transport->ModuleId());
    bench.AddRuntime(name, {ping, transport});
    return ping;
}

class PairBenchTest : public ::testing::TestWithParam<BenchNetwork> {};

TEST_P(PairBenchTest, TwoRuntimesExchangeTrafficFrameByFrame) {
    RuntimeTestBench bench(GetParam());
    const auto transports = bench.CreateTransports({"host", "guest"});
    EXPECT_THROW(bench.CreateTransports({"host", "guest"}), Foundation::InvalidOperationError);
    auto host = AddPingRuntime(bench, "host", transports[0]);
    auto guest = AddPingRuntime(bench, "guest", transports[1]);
    bench.StartAll();

    bench.Step(3);
    // The host runs first in each frame: the guest reads the host's frame-n packet in frame n,
    // the host reads the guest's in frame n + 1.
    EXPECT_EQ(guest->Received, (std::vector<std::string>{"host:host0", "host:host1", "host:host2"}));
    // guest2 is missing because the guest sent it in frame 2 after the host had already read; a
    // fourth frame would deliver it.
    EXPECT_EQ(host->Received, (std::vector<std::string>{"guest:guest0", "guest:guest1"}));
    EXPECT_NEAR(bench.Now(), 3.0 / 60.0, 1e-12);
    bench.ShutdownAll();
    EXPECT_TRUE(bench.Runtime("host").Kernel->IsDisposed());
}

INSTANTIATE_TEST_SUITE_P(Networks, PairBenchTest,
                         ::testing::Values(BenchNetwork::Loopback, BenchNetwork::InMemory, BenchNetwork::Scripted));

TEST(RuntimeTestBench, ADevelopmentNetworkJoinsManyRuntimesUnderItsConditions) {
    RuntimeTestBench bench(BenchNetwork::Development);
    const auto transports =
        bench.CreateTransports({"a", "b", "c"}, Networking::Loopback::DevelopmentNetworkConditions(100));
    std::vector<std::shared_ptr<PingModule>> pings;
    for (std::size_t i = 0; i < transports.size(); ++i) {
        // The player id doubles as the runtime name, which is why a packet from "a" reads a:a0.
        pings.push_back(AddPingRuntime(bench, transports[i]->LocalPlayerId(), transports[i]));
    }
    bench.StartAll();
    EXPECT_EQ(bench.DevelopmentNetwork()->ActiveEndpointCount(), 3);

    EXPECT_TRUE(bench.StepUntil([&] { return !pings[2]->Received.empty(); }, 20));
    EXPECT_GE(bench.Now(), 1.0 / 60.0 + 0.1 - 1e-9);  // sent in the first frame, held for 100 ms
    // ASSERT ends the test here rather than letting the two index reads below run past the end.
    ASSERT_GE(pings[2]->Received.size(), 2u);
    EXPECT_EQ(pings[2]->Received[0], "a:a0");
    EXPECT_EQ(pings[2]->Received[1], "b:b0");
    bench.StepFor(1.0);
    // Two other runtimes at about 30 packets each give roughly 60 in the second, so 50 leaves some
    // slack.
    EXPECT_GT(pings[0]->Received.size(), 50u);  // the default limits send about 30 a second
}

TEST(RuntimeTestBench, RuntimesAreSteppedInTheOrderTheyWereAdded) {
    RuntimeTestBench bench(BenchNetwork::Development, 0.05);
    std::vector<std::string> order;
    for (const char* name : {"first", "second", "third"}) {
        auto recorder =
            std::make_shared<PhaseRecordingModule>(std::string("test.") + name, RuntimePhaseMask::Diagnostics);
        // name is captured by value because the loop variable changes with each pass, while order
        // is shared by the three recorders.
        recorder->OnPhase = [&order, name](RuntimePhase, const auto&) { order.push_back(name); };
        bench.AddRuntime(name, {recorder});
    }
    bench.StartAll();
    bench.Step(2);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "first", "second", "third"}));
    EXPECT_THROW(bench.Runtime("fourth"), Foundation::KeyNotFoundError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
