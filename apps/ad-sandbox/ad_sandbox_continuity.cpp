/*
 * Tracks the adverts now showing as holds keyed by token and derives each one's state from the
 * time since it began. Ending a hold removes it and may set a flag that a later request reads and
 * clears; ending an unknown token adds an event to the surface queue. That queue offers one batch
 * at a time and repeats it until its id is acknowledged.
 */
#include "ad_sandbox_continuity.hpp"

#include <unistd.h>

#include <algorithm>

#include "features/rewarded_ads/shared/ad_gap_telemetry.hpp"

namespace Quorvane::Pellowick::AdSandbox {

using Features::RewardedAds::Shared::AdGapBatch;
using Features::RewardedAds::Shared::AdGapTelemetryFields;

const std::optional<AdGapBatch>& GapQueue::Offer(std::int64_t nowMs) {
    if (!_offered && !_events.empty()) {
        // At most 64 events go into one batch: 100 waiting events give a batch of 64 and then one
        // of 36.
        const auto count = static_cast<std::ptrdiff_t>(std::min<std::size_t>(_events.size(), 64));
        _offered = AdGapBatch{_prefix + std::to_string(++_batches), nowMs, {_events.begin(), _events.begin() + count}};
        _events.erase(_events.begin(), _events.begin() + count);
    }
    // Until it is acknowledged the same batch comes back with its first id and time, so a lost
    // reply loses no events.
    return _offered;
}

bool GapQueue::Acknowledge(const std::string& batchId) {
    if (!_offered || _offered->batchId != batchId) {
        return false;
    }
    _offered.reset();
    return true;
}

bool Continuity::Handles(const std::string& op) {
    return op == "beginAd" || op == "adState" || op == "endAd" || op == "prepareGameInput" ||
           op == "consumeRoomTimeout" || op == "surfaceEvents" || op == "ackSurface";
}

AdSandboxReply Continuity::Handle(const AdSandboxRequest& request, std::int64_t nowMs) {
    AdSandboxReply reply;
    reply.pid = static_cast<std::int32_t>(::getpid());
    reply.ok = true;
    const auto found = _holds.find(request.token);
    if (request.op == "beginAd") {
        _holds[++_next] = {request.room, nowMs};
        reply.token = _next;
    } else if (request.op == "adState") {
        // 2 means no such hold, 1 ready and 0 not yet: a hold begun at 1000 gives 0 at 1049 and 1
        // at 1050.
        reply.value = found == _holds.end() ? 2 : nowMs - found->second.BeganMs >= ReadyAfterMs ? 1 : 0;
    } else if (request.op == "endAd") {
        if (found == _holds.end()) {
            // A second end of the same advert: gated, and counted on the surface stream.
            _surface.Add({AdGapTelemetryFields::SurfaceGate, "gated", "none", "not_applicable", "double_end", 1, 1, 0, 0,
                          true});
            reply.ok = false;
        } else {
            // Once set, the flag outlasts later adverts until consumeRoomTimeout clears it. The
            // hold must be read before the erase, which invalidates found.
            _roomTimedOut = _roomTimedOut || (found->second.Room && nowMs - found->second.BeganMs > RoomAwayLimitMs);
            _holds.erase(found);
        }
    } else if (request.op == "consumeRoomTimeout") {
        reply.ok = std::exchange(_roomTimedOut, false);
    } else if (request.op == "surfaceEvents") {
        reply.batch = _surface.Offer(nowMs);
    } else if (request.op == "ackSurface") {
        reply.ok = _surface.Acknowledge(request.batchId);
    }
    return reply;
}

}  // namespace Quorvane::Pellowick::AdSandbox
