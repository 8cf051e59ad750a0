#pragma once

// The line protocol between the game and the ad sandbox process: one JSON request per line, one JSON reply
// per line, over a Unix-domain stream socket.
//
// Requests ("op"): "hello"; "start" (scenario, context, space, videoMs) → token; "readState" (token) → state;
// "cancel", "release", "detach" (token); "receipts" (maxAgeMs) → lines; "ack" (ticket, accountHash, storeKey)
// → ok; "gapEvents" → the pending gap batch of the "child" stream (the same batch until acknowledged);
// "ackGap" (batchId) → ok; "frame" (token) → the video frame now showing.
// The continuity player: "beginAd" (room) → token; "adState" (token) → value (0 preparing, 1 ready, 2 lost);
// "endAd" (token); "prepareGameInput"; "consumeRoomTimeout" → ok once after a long room advert;
// "surfaceEvents" → the pending batch of the "surface" stream; "ackSurface" (batchId) → ok.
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
    bool room = false;

    friend bool operator==(const AdSandboxRequest&, const AdSandboxRequest&) = default;
};

// One frame of the countdown video: its index (ten a second), how far it has played and its picture colour.
struct AdVideoFrame {
    std::int32_t token = 0;
    std::int32_t index = 0;
    std::int64_t elapsedMs = 0;
    std::int64_t durationMs = 0;
    std::int32_t rgb = 0;

    friend bool operator==(const AdVideoFrame&, const AdVideoFrame&) = default;
};

// Where the overlay reads the frames of the video a request shows.
class IAdVideoFrameSource {
public:
    virtual ~IAdVideoFrameSource() = default;
    virtual std::optional<AdVideoFrame> ReadFrame(std::int32_t token) = 0;
};

struct AdSandboxReply {
    bool ok = false;
    std::int32_t token = 0;
    std::int32_t value = 0;
    std::int32_t pid = 0;
    std::optional<IsolatedAdState> state;
    std::vector<std::string> lines;
    std::optional<Shared::AdGapBatch> batch;
    std::optional<AdVideoFrame> frame;
    std::string error;

    friend bool operator==(const AdSandboxReply&, const AdSandboxReply&) = default;
};

const Mapping::RecordMap<AdSandboxRequest>& WireMapping(Mapping::Tag<AdSandboxRequest>);
const Mapping::RecordMap<AdVideoFrame>& WireMapping(Mapping::Tag<AdVideoFrame>);
const Mapping::RecordMap<AdSandboxReply>& WireMapping(Mapping::Tag<AdSandboxReply>);

// Longest request or reply line either side reads.
inline constexpr std::size_t MaximumAdSandboxLineBytes = 1 << 20;

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
