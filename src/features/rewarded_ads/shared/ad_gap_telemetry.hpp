#pragma once

// Advert-gap telemetry: the events the game and the advert process raise while no advert can be shown, their
// batches, the device environment, and the analytics fields each event becomes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Shared {

struct AdGapEvent {
    std::string event, phase, releaseReason, downloadState, failureReason;
    std::int32_t count = 0;
    std::int32_t rejectedRequests = 0;
    std::int64_t durationMs = 0;
    std::int64_t totalDurationMs = 0;
    bool durationKnown = true;

    friend bool operator==(const AdGapEvent&, const AdGapEvent&) = default;
};

struct AdGapBatch {
    std::string batchId;
    std::int64_t createdUtcMs = 0;
    std::vector<AdGapEvent> events;

    friend bool operator==(const AdGapBatch&, const AdGapBatch&) = default;
};

struct AdRuntimeEnvironment {
    std::string model, osVersion, tapPlay;
    bool diagnostic = false;
    std::int32_t mainPid = 0;

    friend bool operator==(const AdRuntimeEnvironment&, const AdRuntimeEnvironment&) = default;
};

const Networking::Protocol::Mapping::RecordMap<AdGapEvent>& WireMapping(Networking::Protocol::Mapping::Tag<AdGapEvent>);
const Networking::Protocol::Mapping::RecordMap<AdGapBatch>& WireMapping(Networking::Protocol::Mapping::Tag<AdGapBatch>);
const Networking::Protocol::Mapping::RecordMap<AdRuntimeEnvironment>& WireMapping(
    Networking::Protocol::Mapping::Tag<AdRuntimeEnvironment>);

using AnalyticsValue = std::variant<std::string, std::int64_t, bool>;
using AnalyticsFields = std::vector<std::pair<std::string, AnalyticsValue>>;

struct AdGapTelemetryFields {
    static constexpr const char* SurfaceGate = "surface-double-cancel-gated";
    static constexpr const char* PageOverflow = "ad-page-overflow-gated";
    static constexpr const char* RecycleDeferred = "child-recycle-deferred";
    static constexpr const char* PrepareMissing = "ad-prepare-no-native-snapshot";

    static std::optional<std::string> EventName(std::string_view event);
    static AnalyticsFields DeviceFields(const AdRuntimeEnvironment* environment);
    // "unknown" for blank; line breaks become spaces; at most 120 characters.
    static std::string Bounded(std::string_view text);
    static std::string Choice(std::string_view value, const std::vector<std::string_view>& allowed);
    // ArgumentError "Invalid ad gap event" for an unnamed event or a negative figure.
    static AnalyticsFields Build(const AdGapEvent* event, const AdRuntimeEnvironment* environment);
};

class IAdGapTelemetry {
public:
    virtual ~IAdGapTelemetry() = default;
    virtual AdRuntimeEnvironment Environment() = 0;
    virtual void Record(const AdGapEvent& event) = 0;
    virtual void PollNow() = 0;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Shared
