#pragma once

// Forwards advert-gap telemetry into the analytics journal: events the game records itself (queued while the
// journal refuses them, folded by class) and the batches of the advert process's two streams ("surface",
// "child"), each event under a stable id and time, acknowledged once all its events were accepted. A malformed
// batch is held for a few passes and then acknowledged away with a warning, so it cannot block its stream.
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/rewarded_ads/shared/ad_gap_telemetry.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

class IAdGapEventSource {
public:
    virtual ~IAdGapEventSource() = default;
    virtual std::optional<Shared::AdGapBatch> ReadPending(const std::string& stream) = 0;
    virtual bool Acknowledge(const std::string& stream, const std::string& batchId) = 0;
    virtual Shared::AdRuntimeEnvironment ReadEnvironment() = 0;
};

class AdGapTelemetryPump final : public Shared::IAdGapTelemetry {
public:
    // Journal submit: (event name, event id, UTC ms, fields) → accepted.
    using Submit = std::function<bool(const std::string&, const std::string&, std::int64_t,
                                      const Shared::AnalyticsFields&)>;
    static constexpr std::size_t MaximumBatchEvents = 64;
    static constexpr std::size_t MaximumBatchIdLength = 64;
    // Passes a malformed batch is held before it is dropped.
    static constexpr std::int32_t HeldPassesBeforeDrop = 3;

    // ArgumentNullError "source", "submit", "clock" or "utc".
    AdGapTelemetryPump(std::unique_ptr<IAdGapEventSource> source, Submit submit, std::function<double()> clock,
                       std::function<std::int64_t()> utc, std::optional<Shared::AdRuntimeEnvironment> fallback = {},
                       std::function<void(const std::string&)> warn = {});
    ~AdGapTelemetryPump() override;

    Shared::AdRuntimeEnvironment Environment() override;
    // ArgumentError for events other than a measured prepare gap or a late-result settlement.
    void Record(const Shared::AdGapEvent& event) override;
    void PollNow() override;
    void Tick();
    std::size_t PendingLocalCount() const noexcept { return _local.size(); }
    void Dispose();

private:
    struct LocalEvent {
        std::string Id;
        std::string Name;
        Shared::AnalyticsFields Fields;
        std::int64_t Utc = 0;
    };
    struct Progress {
        std::string Id;
        std::int32_t Accepted = 0;
        std::int64_t Utc = 0;
    };
    struct Held {
        std::string Id;
        std::int32_t Passes = 0;
    };

    bool SubmitLocal(const LocalEvent& event);
    void DrainLocal();
    void DrainStream(const std::string& stream);
    // True when the malformed batch has been held long enough and was dropped.
    bool Hold(const std::string& stream, const std::string& batchId, const char* reason);
    void Warn(const std::string& reason) const;

    std::unique_ptr<IAdGapEventSource> _source;
    Submit _submit;
    std::function<double()> _clock;
    std::function<std::int64_t()> _utc;
    Shared::AdRuntimeEnvironment _fallback;
    std::function<void(const std::string&)> _warn;
    std::vector<LocalEvent> _local;
    std::map<std::string, Progress> _progress;
    std::map<std::string, Held> _held;
    std::optional<Shared::AdRuntimeEnvironment> _environment;
    double _nextPoll = 0.0;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
