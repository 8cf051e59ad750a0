/*
 * Drives the rate calculator with hand-made snapshots and producer samples. Most cases apply one
 * snapshot as the baseline and a second to be judged, while the last test sends a whole sequence
 * through one calculator, where each step depends on the snapshot left by the one before.
 */
#include <gtest/gtest.h>

#include "features/social/pressure/network_pressure_rates.hpp"

namespace Quorvane::Pellowick::Features::Social::Pressure {
namespace {

using Networking::Transport::WireTransportSnapshot;

// The fixed 512 and 2,048 bytes per packet let the expected KiB rates be worked out from the
// packet counts.
WireTransportSnapshot Snapshot(double at, std::int64_t sends, std::int64_t received = 0) {
    WireTransportSnapshot snapshot;
    snapshot.TimestampSeconds = at;
    snapshot.SendAttempts = sends;
    snapshot.SentUtf8Bytes = sends * 512;
    snapshot.ReceivedPackets = received;
    snapshot.ReceivedUtf8Bytes = received * 2048;
    return snapshot;
}

// The sample as a producer hands it over: a verdict and severity of its own, here the worst.
NetworkPressureSample Sample(const WireTransportSnapshot& traffic, double budget = 0.0) {
    NetworkPressureSample sample;
    sample.Status = "producer";
    sample.Severity = 2;
    sample.Budget = budget;
    sample.Traffic = traffic;
    return sample;
}

// Each row: the second snapshot (the first is 10 sends at 1 s) and the verdict it gives.
TEST(NetworkPressureRates, VerdictsByTableAndNormalResetsSeverity) {
    struct Row {
        const char* Name;
        WireTransportSnapshot Second;
        double Budget;
        const char* Status;
        std::int32_t Severity;
    };
    // Takes the snapshot by value, so each row changes its own copy and quiet stays as it is for
    // the others.
    auto with = [](WireTransportSnapshot s, auto change) {
        change(s);
        return s;
    };
    const WireTransportSnapshot quiet = Snapshot(2.0, 12, 4);
    // The rows sit on or just beside the limits. From 10 sends at 1 s, 27 at 3 s is 17 / 2 = 8.5
    // per second, exactly 0.85 x 10 and so busy, while 18 at 2 s is 8 per second and stays normal.
    // The waits of 1 s and 3 s likewise show that a limit belongs to the higher verdict.
    const Row rows[] = {
        {"quiet, no budget: normal resets the producer's 2", quiet, 0.0, NetworkPressureRates::Normal, 0},
        {"budget 10, 8.5 per second", Snapshot(3.0, 27), 10.0, NetworkPressureRates::Busy, 1},
        {"budget 10, 8 per second", Snapshot(2.0, 18), 10.0, NetworkPressureRates::Normal, 0},
        {"no budget: rate alone never busy", Snapshot(2.0, 1000), 0.0, NetworkPressureRates::Normal, 0},
        {"queued 1 s is busy", with(quiet, [](auto& s) { s.OldestQueuedSeconds[3] = 1.0; }), 0.0,
         NetworkPressureRates::Busy, 1},
        {"in flight 0.99 s is normal", with(quiet, [](auto& s) { s.OldestInFlightSeconds = 0.99; }), 0.0,
         NetworkPressureRates::Normal, 0},
        {"queued 3 s is abnormal", with(quiet, [](auto& s) { s.OldestQueuedSeconds[0] = 3.0; }), 0.0,
         NetworkPressureRates::Abnormal, 2},
        {"one failed send at a low rate", with(quiet, [](auto& s) { s.SendFailed = 1; }), 100.0,
         NetworkPressureRates::Abnormal, 2},
        {"one queue overflow", with(quiet, [](auto& s) { s.QueueOverflows = 1; }), 0.0, NetworkPressureRates::Abnormal,
         2},
    };
    for (const Row& row : rows) {
        // A fresh calculator for each row; otherwise the last row's second snapshot, later in
        // time, would be the baseline for this row's first one.
        NetworkPressureRates rates;
        NetworkPressureSample first = Sample(Snapshot(1.0, 10, 0), row.Budget);
        rates.Apply(first);
        EXPECT_FALSE(first.HasRate) << row.Name;
        NetworkPressureSample second = Sample(row.Second, row.Budget);
        rates.Apply(second);
        EXPECT_TRUE(second.HasRate) << row.Name;
        // Status is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(second.Status, row.Status) << row.Name;
        EXPECT_EQ(second.Severity, row.Severity) << row.Name;
    }
}

TEST(NetworkPressureRates, RatesFromGrowthOverTime) {
    NetworkPressureRates rates;
    NetworkPressureSample first = Sample(Snapshot(10.0, 100, 50));
    rates.Apply(first);
    // Two seconds later with 10 more sends and 4 more packets received: 5 and 2 per second.
    NetworkPressureSample second = Sample(Snapshot(12.0, 110, 54));
    rates.Apply(second);
    ASSERT_TRUE(second.HasRate);
    EXPECT_DOUBLE_EQ(second.SendRate, 5.0);
    EXPECT_DOUBLE_EQ(second.ReceiveRate, 2.0);
    EXPECT_DOUBLE_EQ(second.SendKiB, 2.5);     // 10 x 512 bytes over 2 s
    EXPECT_DOUBLE_EQ(second.ReceiveKiB, 4.0);  // 4 x 2,048 bytes over 2 s
}

// No rate: the first snapshot, after a sample without traffic or a reset, a clock that did not move on and
// counters that went backwards. The producer's status and severity stay; stale rates are cleared.
TEST(NetworkPressureRates, NoRateLeavesTheProducersVerdict) {
    // The sample comes by value, so the changes made here and by Apply stay inside the helper.
    const auto expectNoRate = [](NetworkPressureRates& rates, NetworkPressureSample sample, const char* name) {
        // A stale rate planted to prove that Apply clears it even when it computes none.
        sample.SendRate = 99.0;
        rates.Apply(sample);
        EXPECT_FALSE(sample.HasRate) << name;
        EXPECT_EQ(sample.SendRate, 0.0) << name;
        EXPECT_EQ(sample.Status, "producer") << name;
        EXPECT_EQ(sample.Severity, 2) << name;
    };
    // One calculator serves all the calls below, so their order matters: each is judged against
    // the snapshot the previous call left.
    NetworkPressureRates rates;
    expectNoRate(rates, Sample(Snapshot(1.0, 10)), "first");
    // Traffic stays empty, which makes Apply drop its baseline; the snapshot at 2 s then counts as
    // a first one although it is later and larger than the one at 1 s.
    NetworkPressureSample offline;
    offline.Status = "producer";
    offline.Severity = 2;
    expectNoRate(rates, offline, "no traffic");
    expectNoRate(rates, Sample(Snapshot(2.0, 20)), "first after no traffic");
    rates.Reset();
    expectNoRate(rates, Sample(Snapshot(3.0, 30)), "first after reset");
    expectNoRate(rates, Sample(Snapshot(3.0, 40)), "same time");
    // 39 is below the 40 of the refused sample but above the 30 before it, so this passes only if
    // a refused snapshot still becomes the baseline.
    expectNoRate(rates, Sample(Snapshot(4.0, 39)), "fewer sends");
    NetworkPressureSample fewerReceived = Sample(Snapshot(6.0, 60, 0));
    // Time and sends both grow here, so only the fall in received packets from 0 to -1 can refuse
    // the rate.
    fewerReceived.Traffic->ReceivedPackets = -1;
    expectNoRate(rates, fewerReceived, "fewer received");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Social::Pressure
