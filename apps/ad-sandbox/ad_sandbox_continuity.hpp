#pragma once

// The sandbox's continuity player (keeps the game's side alive while an advert shows: ready shortly after it
// begins) and the gap event queues of its two streams, each offering one batch until it is acknowledged.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/rewarded_ads/integration/ad_sandbox_protocol.hpp"

namespace Quorvane::Pellowick::AdSandbox {

using Features::RewardedAds::Integration::AdSandboxReply;
using Features::RewardedAds::Integration::AdSandboxRequest;

class GapQueue {
public:
    explicit GapQueue(std::string prefix) : _prefix(std::move(prefix)) {}
    void Add(Features::RewardedAds::Shared::AdGapEvent event) { _events.push_back(std::move(event)); }
    // The batch on offer, made from the oldest events when none is.
    const std::optional<Features::RewardedAds::Shared::AdGapBatch>& Offer(std::int64_t nowMs);
    bool Acknowledge(const std::string& batchId);

private:
    std::string _prefix;
    std::vector<Features::RewardedAds::Shared::AdGapEvent> _events;
    std::optional<Features::RewardedAds::Shared::AdGapBatch> _offered;
    std::int32_t _batches = 0;
};

class Continuity {
public:
    static constexpr std::int64_t ReadyAfterMs = 50;
    static constexpr std::int64_t RoomAwayLimitMs = 30'000;

    static bool Handles(const std::string& op);
    AdSandboxReply Handle(const AdSandboxRequest& request, std::int64_t nowMs);

private:
    struct Hold {
        bool Room = false;
        std::int64_t BeganMs = 0;
    };
    std::map<std::int32_t, Hold> _holds;
    std::int32_t _next = 0;
    bool _roomTimedOut = false;
    GapQueue _surface{"surface-"};
};

}  // namespace Quorvane::Pellowick::AdSandbox
