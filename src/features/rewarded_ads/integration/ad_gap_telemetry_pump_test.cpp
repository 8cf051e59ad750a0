/*
 * Runs the pump against a scripted source and a journal that accepts a set number of submissions.
 * Time moves one second per pass, so each step of a retry can be observed by itself. The submitted
 * ids and times, the warnings and the acknowledgement count show where a batch resumed, when it
 * was dropped and how refused local events were folded.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "core/foundation/errors.hpp"
#include "features/rewarded_ads/integration/ad_gap_telemetry_pump.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {
namespace {

using Shared::AdGapBatch;
using Shared::AdGapEvent;

struct FakeSource final : IAdGapEventSource {
    std::map<std::string, std::deque<AdGapBatch>> Batches;
    bool AckResult = true;
    int Acks = 0;
    bool EnvironmentReady = false;

    // Offers the front batch again on each read until it is acknowledged, which is what the pump's
    // retries depend on.
    std::optional<AdGapBatch> ReadPending(const std::string& stream) override {
        auto& queue = Batches[stream];
        return queue.empty() ? std::nullopt : std::optional(queue.front());
    }
    bool Acknowledge(const std::string& stream, const std::string&) override {
        ++Acks;
        // A refused acknowledgement leaves the batch in place for the next pass.
        if (AckResult) {
            Batches[stream].pop_front();
        }
        return AckResult;
    }
    Shared::AdRuntimeEnvironment ReadEnvironment() override {
        if (!EnvironmentReady) {
            throw Foundation::InvalidOperationError("Invalid diagnostic environment receipt");
        }
        return {"phone", "14", "true", false, 9};
    }
};

// Suitable for a stream batch only: Record would refuse both this default name and the "idle"
// download state.
AdGapEvent Gap(const char* name = "ad-receipt-corrupt") { return {name, "poll", "none", "idle", "none", 1, 0, 5, 5, true}; }

AdGapBatch Batch(const std::string& id, std::size_t events) {
    // The creation time 1000 is positive, so submissions carry it and not the 777 of the fixture's
    // utc callback.
    return {id, 1000, std::vector<AdGapEvent>(events, Gap())};
}

struct PumpFixture {
    // Borrowed: the pump owns the source, so this is valid only until the pump releases it.
    FakeSource* Source = nullptr;
    double Now = 0.0;
    // Submissions the journal still accepts; at 0 it refuses them all.
    int AcceptBudget = 1000;
    std::vector<std::pair<std::string, std::int64_t>> Submitted;
    std::vector<std::string> Warnings;
    std::unique_ptr<AdGapTelemetryPump> Pump;

    PumpFixture() {
        auto source = std::make_unique<FakeSource>();
        Source = source.get();
        Pump = std::make_unique<AdGapTelemetryPump>(
            std::move(source),
            [this](const std::string&, const std::string& id, std::int64_t utc, const Shared::AnalyticsFields&) {
                if (AcceptBudget <= 0) return false;
                --AcceptBudget;
                Submitted.emplace_back(id, utc);
                return true;
            },
            [this] { return Now; }, [] { return std::int64_t{777}; }, std::nullopt,
            [this](const std::string& reason) { Warnings.push_back(reason); });
    }
    void Pass() {
        // One second is exactly the pump's spacing, so no pass is skipped as too early.
        Now += 1.0;
        Pump->Tick();
    }
};

TEST(AdGapTelemetryPump, ABatchResumesAtItsFirstUnacceptedEvent) {
    PumpFixture f;
    f.Source->Batches["child"].push_back(Batch("b1", 5));
    f.AcceptBudget = 2;
    f.Pass();
    // Two events were accepted and the third was refused, so the batch is not finished.
    EXPECT_EQ(f.Source->Acks, 0);
    f.AcceptBudget = 10;
    f.Pass();
    // Five and not seven: the second pass starts at index 2 and does not repeat the first two.
    ASSERT_EQ(f.Submitted.size(), 5u);
    EXPECT_EQ(f.Submitted[2].first, "ad-gap:child:b1:2");
    EXPECT_EQ(f.Submitted[4].first, "ad-gap:child:b1:4");
    EXPECT_EQ(f.Submitted[4].second, 1000);
    EXPECT_EQ(f.Source->Acks, 1);
}

TEST(AdGapTelemetryPump, AFailedAcknowledgementIsRetriedWithoutResubmitting) {
    PumpFixture f;
    f.Source->Batches["surface"].push_back(Batch("b1", 2));
    f.Source->AckResult = false;
    f.Pass();
    f.Source->AckResult = true;
    f.Pass();
    // The second pass finds both events already accepted and only repeats the acknowledgement.
    EXPECT_EQ(f.Submitted.size(), 2u);
    EXPECT_EQ(f.Source->Acks, 2);
    EXPECT_TRUE(f.Source->Batches["surface"].empty());
}

TEST(AdGapTelemetryPump, AMalformedBatchIsDroppedAfterAFewPassesAndTheStreamMovesOn) {
    PumpFixture f;
    // One event over MaximumBatchEvents.
    f.Source->Batches["child"].push_back(Batch("big", 65));
    f.Source->Batches["child"].push_back(Batch("next", 1));
    for (int i = 0; i < AdGapTelemetryPump::HeldPassesBeforeDrop; ++i) {
        f.Pass();
    }
    EXPECT_TRUE(f.Submitted.empty());
    EXPECT_EQ(std::count(f.Warnings.begin(), f.Warnings.end(), "invalid-native-batch-held"),
              AdGapTelemetryPump::HeldPassesBeforeDrop);
    // The third pass warns that the batch is held and then drops it, so the drop is the last
    // warning.
    EXPECT_EQ(f.Warnings.back(), "invalid-native-batch-dropped");
    f.Pass();
    ASSERT_EQ(f.Submitted.size(), 1u);
    EXPECT_EQ(f.Submitted[0].first, "ad-gap:child:next:0");

    // An id of 64 characters and 64 events are both exactly at their limits and pass: 1 earlier
    // submission + 64 = 65.
    f.Source->Batches["surface"].push_back({std::string(64, 'x'), 1000, std::vector<AdGapEvent>(64, Gap())});
    f.Pass();
    EXPECT_EQ(f.Submitted.size(), 65u);
}

TEST(AdGapTelemetryPump, RejectedLocalEventsFoldByClass) {
    PumpFixture f;
    f.AcceptBudget = 0;
    AdGapEvent prepare{"ad-prepare-no-native-snapshot", "finished", "none", "not_applicable", "none", 1, 0, 40, 40, true};
    f.Pump->Record(prepare);
    prepare.durationMs = 60;
    prepare.totalDurationMs = 60;
    // Only the durations differ, and they are not among the labels that make up a class, so the
    // second event folds into the first.
    f.Pump->Record(prepare);
    EXPECT_EQ(f.Pump->PendingLocalCount(), 1u);
    EXPECT_EQ(f.Warnings.back(), "local-events-coalesced-after-journal-rejection");

    // "claimed" with one rejected request contradicts itself. Below, the count is put right, but
    // "entered" is not an accepted phase.
    AdGapEvent late{"ad-late-result", "poll", "claimed", "not_applicable", "none", 1, 1, 0, 0, true};
    EXPECT_THROW(f.Pump->Record(late), Foundation::ArgumentError);
    late.rejectedRequests = 0;
    late.phase = "entered";
    EXPECT_THROW(f.Pump->Record(late), Foundation::ArgumentError);

    f.AcceptBudget = 10;
    f.Pass();
    EXPECT_EQ(f.Pump->PendingLocalCount(), 0u);
    // Two recorded events reach the journal as one submission.
    EXPECT_EQ(f.Submitted.size(), 1u);
}

TEST(AdGapTelemetryPump, EnvironmentFallsBackUntilTheFirstRead) {
    PumpFixture f;
    EXPECT_EQ(f.Pump->Environment().model, "");
    EXPECT_EQ(f.Warnings.back(), "environment-unavailable");
    f.Source->EnvironmentReady = true;
    EXPECT_EQ(f.Pump->Environment().model, "phone");
    f.Source->EnvironmentReady = false;
    // The environment read earlier is kept, so the source failing again makes no difference.
    EXPECT_EQ(f.Pump->Environment().model, "phone");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
