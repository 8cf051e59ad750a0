#pragma once

// The sandbox's advert rounds: each start plays a countdown "video" through its scenario and, when the reward is
// verified (on time or late), writes a receipt line from the context the game handed over.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>
#include <string>

#include "ad_sandbox_continuity.hpp"
#include "ad_sandbox_receipts.hpp"
#include "features/rewarded_ads/integration/ad_sandbox_protocol.hpp"

namespace Quorvane::Pellowick::AdSandbox {

using Features::RewardedAds::Integration::AdSandboxReply;
using Features::RewardedAds::Integration::AdSandboxRequest;
using Features::RewardedAds::Integration::IsolatedAdState;

class Rounds {
public:
    Rounds(ReceiptStore& receipts, std::int32_t parentPid) : _receipts(receipts), _parent(parentPid) {}

    AdSandboxReply Handle(const AdSandboxRequest& request, std::int64_t nowMs);
    // Advances every round to `nowMs`; the "exit_mid_show" scenario ends the process here.
    void Tick(std::int64_t nowMs);

private:
    struct Round {
        std::string Scenario;
        std::string Context;
        std::int64_t Space = 0;
        std::int64_t VideoMs = 0;
        std::int64_t StartedMs = 0;
        IsolatedAdState State;
        bool Stopped = false;   // cancelled or released
        bool Receipt = false;
    };

    void Advance(Round& round, std::int64_t nowMs);
    void WriteReceipt(Round& round, std::int64_t nowMs, bool late, std::int64_t lateDelayMs);
    IsolatedAdState Report(const Round& round) const;
    Features::RewardedAds::Integration::AdVideoFrame Frame(const Round& round, std::int64_t nowMs) const;
    void Gap(const char* event, const char* phase, const char* failure, std::int64_t durationMs);

    ReceiptStore& _receipts;
    std::int32_t _parent;
    std::int32_t _next = 0;
    std::map<std::int32_t, Round> _rounds;
    GapQueue _gaps{"child-"};
};

}  // namespace Quorvane::Pellowick::AdSandbox
