#pragma once

// The line protocol between the game and the ad sandbox process: one JSON request per line, one JSON reply
// per line, over a Unix-domain stream socket.
//
// Requests ("op"): "hello"; "start" (scenario, context, space, videoMs) → token; "readState" (token) → state;
// "cancel", "release", "detach" (token); "receipts" (maxAgeMs) → lines; "ack" (ticket, accountHash, storeKey)
// → ok; "gapEvents" → the pending gap batch of the "child" stream (the same batch until acknowledged);
// "ackGap" (batchId) → ok.
//
// Scenarios: "verify", "reject", "load_failure", "init_timeout", "show_failure", "late_reward", "exit_mid_show".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/rewarded_ads/integration/isolated_ad_process_api.hpp"
#include "features/rewarded_ads/shared/ad_gap_telemetry.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

struct AdSandboxRequest {
    std::string op;
    std::int32_t token = 0;
    std::string scenario;
    std::string context;
    std::int64_t space = 0;
    std::int64_t videoMs = 0;
    std::int64_t maxAgeMs = 0;
    std::string ticket;
    std::string accountHash;
    std::string storeKey;
    std::string batchId;

    friend bool operator==(const AdSandboxRequest&, const AdSandboxRequest&) = default;
};

struct AdSandboxReply {
    bool ok = false;
    std::int32_t token = 0;
    std::int32_t pid = 0;
    std::optional<IsolatedAdState> state;
    std::vector<std::string> lines;
    std::optional<Shared::AdGapBatch> batch;
    std::string error;

    friend bool operator==(const AdSandboxReply&, const AdSandboxReply&) = default;
};

const Mapping::RecordMap<AdSandboxRequest>& WireMapping(Mapping::Tag<AdSandboxRequest>);
const Mapping::RecordMap<AdSandboxReply>& WireMapping(Mapping::Tag<AdSandboxReply>);

// Longest request or reply line either side reads.
inline constexpr std::size_t MaximumAdSandboxLineBytes = 1 << 20;

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
