/*
 * Turns advert states into what the player sees. Text keys are looked up in a fixed table, a
 * one-slot queue holds a message until the game can show it, and the room notice accepts ordered
 * host updates and yields a text key rather than the text. The sampler measures frames over
 * intervals of at least a second and shares no state with the rest.
 */
#include "features/rewarded_ads/shared/ad_feedback.hpp"

#include <map>

namespace Quorvane::Pellowick::Features::RewardedAds::Shared {

std::string AdFeedbackText::Get(std::string_view key) {
    // Built on the first call and kept. The transparent comparison lets find take a string_view
    // without making a temporary string.
    static const std::map<std::string, std::string, std::less<>> texts{
        {RewardRecovered, "已补发上次广告奖励"},
        {LatePending, "广告耗时较长，完成后奖励会自动补发"},
        {PreviousAdPending, "上一条广告尚未结束"},
        {GuestRecovery, "上次广告已完成，但原房间已离开，奖励暂无法补领"},
        {RecoveryPending, "广告奖励凭据暂时无法读取，请稍后重试"},
        {HostBefore, "观看期间队友会等待你"},
        {HostWatching, "房主正在观看广告"},
        {HostUnstable, "房主连接不稳定"},
        {AwayTooLong, "离开时间过长，房间可能已断开"},
        {SessionChanged, "网络波动，本次奖励未能发放"},
        {Interrupted, "广告中断，请重试"},
        {Recovering, "广告服务正在恢复"},
        {RecycleDeferred, "广告服务正在恢复，请稍后再试"},
        {Gated, "广告暂不可用"},
        {Unavailable, "广告暂不可用，请稍后重试。"},
        {TimedOut, "广告超时，请稍后重试。"},
        {RewardRejected, "广告平台未通过本次奖励验证。"},
        {ReceiptMissing, "未收到广告奖励确认，未领取奖励。"},
    };
    const auto found = texts.find(key);
    return found == texts.end() ? std::string() : found->second;
}

void AdFeedbackQueue::Enqueue(std::string message) {
    if (!_disposed && !message.empty()) {
        // There is one slot, so a newer message replaces one that is still waiting.
        _pending = std::move(message);
    }
}

void AdFeedbackQueue::Present(bool canPresent, const std::function<void(const std::string&)>& show) {
    // When any of these conditions fails, a waiting message stays in the slot for a later call.
    if (show && !_disposed && canPresent && _pending) {
        const auto message = std::move(*_pending);
        // The slot is emptied before the callback runs, so a message enqueued from inside show
        // survives.
        _pending.reset();
        show(message);
    }
}

void AdFeedbackQueue::Dispose() {
    _pending.reset();
    _disposed = true;
}

bool AdRoomNoticeState::Observe(const std::string& authorityId, std::uint32_t epoch, const std::string& entityId,
                                std::uint16_t schema, std::uint64_t sequence, std::string_view payload) {
    // The entity must be the authority itself, so a notice about someone else is refused. Sequence
    // 0 is refused because it marks that nothing has been heard yet.
    if (schema != Schema || epoch == 0 || authorityId.empty() || sequence == 0 || entityId != authorityId ||
        (payload != WatchingPayload && payload != IdlePayload)) {
        return false;
    }
    // A new authority or epoch numbers its notices afresh. Without this reset, sequence 1 from a
    // new host would be dropped after the old host had reached 40.
    if (authorityId != _authority || epoch != _epoch) {
        _authority = authorityId;
        _epoch = epoch;
        _sequence = 0;
        _watching = false;
    }
    // Drops repeats and late arrivals: after sequence 5, both 5 and 4 return false and leave the
    // watching flag alone.
    if (sequence <= _sequence) {
        return false;
    }
    _sequence = sequence;
    _watching = payload == WatchingPayload;
    return true;
}

std::string AdRoomNoticeState::DisplayKey(double secondsSinceHeard) const {
    if (!_watching) {
        return {};
    }
    // Silence of exactly 5 seconds already counts as unstable.
    return secondsSinceHeard >= UnstableAfterSeconds ? AdFeedbackText::HostUnstable : AdFeedbackText::HostWatching;
}

void AdRoomNoticeState::Reset() { *this = AdRoomNoticeState(); }

bool AdRoomNoticeState::IsCurrentResult(bool personalSessionClosed, std::string_view captured, std::string_view current) {
    return !personalSessionClosed && captured == current;
}

bool AdRoomDiagnosticSampler::Tick(double nowSeconds, std::int32_t& frames, double& intervalSeconds) {
    ++_frames;
    // A negative time means sampling has not begun, so the first call only sets the starting
    // point. The outputs are written only when true is returned.
    if (_sampleAt < 0.0) {
        _sampleAt = nowSeconds;
        return false;
    }
    if (nowSeconds - _sampleAt < 1.0) {
        return false;
    }
    frames = _frames;
    intervalSeconds = nowSeconds - _sampleAt;
    _frames = 0;
    _sampleAt = nowSeconds;
    return true;
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Shared
