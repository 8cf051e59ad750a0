#pragma once

// The host's runner of the boss's calls: the intro call of a new store, a morning call on every day new content
// opens, and a rescue call when the store is stranded (the first rescue free, later ones paid, at most one a
// day). Players answer through command 760; lines play on the conversation clock; Maintain publishes every change
// as a whole BossPhoneState (event 761; clock-only publications keep the revision). Serves snapshot section 762
// and save section 226. Every refusal is Conflict with its Chinese text.
//
// Declining a later rescue records the day, withdraws the offer and publishes it; the offer returns the next day.
//
// The store-day session drives it: every customer step AdvanceConversationClock then Maintain(0), queuing an
// accepted plan with events under "boss-phone"; AdvanceNormalClock for every normal-admission interval.
// Runtime thread only. Must outlive the server and the save registry it registers with.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/progression/guidance/shared/boss_phone_records.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Server {

using Pellowick::Server::Commands::AuthorityCommandContext;
using Pellowick::Server::Commands::AuthorityCommandPlan;

class BossPhoneAuthority {
public:
    static constexpr std::string_view InvalidRequest = "无效电话请求";
    static constexpr std::string_view StaleRevision = "电话状态已更新，请重试";
    static constexpr std::string_view Synchronising = "正在同步电话";
    static constexpr std::string_view AutoPlay = "电话自动播放，无需翻页或回看";
    static constexpr std::string_view FirstRescueRequired = "首次救助不可拒绝";
    static constexpr std::string_view OutOfReach = "请靠近电话";
    static constexpr std::string_view NoCall = "暂无来电";
    static constexpr std::string_view Busy = "老板正在通话。";
    static constexpr std::string_view HearRescueFirst = "请先听完救助电话";
    static constexpr std::string_view RescueModeChanged = "救助方式已更新";
    static constexpr std::string_view NotStranded = "已经能周转了，这次救助先留着。";
    static constexpr std::string_view RescueTakenToday = "今天的救助已经领过了。";
    // A player may pick up the phone within this distance of the device.
    static constexpr float AnswerMeters = 2.8F;

    using DayFunction = std::function<std::int32_t()>;
    using Condition = std::function<bool()>;
    using PlayerCondition = std::function<bool(std::string_view playerId)>;
    using OpeningsFunction = std::function<std::vector<Shared::ContentOpening>()>;
    using CallMeasure = std::function<std::int32_t(const Shared::PhoneCall&)>;

    // ArgumentNullError naming the missing callback; ArgumentOutOfRangeError "duration" outside 1..3,600,000.
    // Without lineDuration a line lasts BossPhoneScript.LineDuration of the line filled with (duration, 3, 1).
    BossPhoneAuthority(DayFunction day, Condition preparation, Condition stranded, PlayerCondition canAnswer,
                       PlayerCondition connected, OpeningsFunction openings, CallMeasure lineCount,
                       std::int32_t duration, CallMeasure lineDuration = {});
    BossPhoneAuthority(const BossPhoneAuthority&) = delete;
    BossPhoneAuthority& operator=(const BossPhoneAuthority&) = delete;

    // The handler of command 760 and snapshot section 762.
    void Register(Pellowick::Server::Entry::AuthorityServerEntry& server);
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);

    // Whether a player standing `distance` metres from the phone may answer it.
    static bool WithinAnswerReach(float distance) noexcept { return distance <= AnswerMeters; }

    Shared::BossPhoneState Capture() const { return _state.Copy(); }
    std::int32_t RemainingMilliseconds() const noexcept { return _state.RemainingMilliseconds; }
    std::int32_t RescueCount() const noexcept { return _state.RescueCount; }
    bool BlocksOpening() const;
    // Off (a store played without the boss): the intro counts as heard and no call waits, rings or is offered, so
    // none holds the opening back; what waited is withdrawn. On until switched off.
    void SetCallsEnabled(bool enabled);

    // Both change the state in place; Maintain publishes them. ArgumentOutOfRangeError "milliseconds".
    void AdvanceConversationClock(std::int32_t milliseconds);
    void AdvanceNormalClock(std::int32_t milliseconds, std::int32_t rescueAtIntervalStart);

    AuthorityCommandPlan Maintain(std::int32_t elapsedNormalMilliseconds);
    // Command 760 as its handler plans it.
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload);
    AuthorityCommandPlan PlanRequest(std::string_view player, const std::optional<Shared::PhoneRequest>& request);
    // `paid`: through the advert-coupon benefit (the session checks the day first). A rescue adds its topics to
    // History only where they are missing.
    AuthorityCommandPlan PlanRescue(std::string_view player, bool paid);

    // Without a save (a store saved before the phone existed) the intro counts as heard and today's openings
    // as announced. Validation errors propagate, leaving the state as it was.
    void Restore(const std::optional<Shared::BossPhoneSave>& save);

    std::string CaptureSnapshotPayload() const;
    std::string CaptureSavePayload() const;

private:
    bool Eligible(const Shared::BossPhoneState& state) const;
    // With the calls off: the state without a call (the intro heard, nothing waiting or on the line).
    void Silence(Shared::BossPhoneState& state) const;
    Shared::PhoneCall RescueCall(std::int32_t day, const Shared::BossPhoneState& state) const;
    bool HeardOut(const Shared::PhoneCall& call) const;
    void ReconcileUnstartedCalls(Shared::BossPhoneState& state) const;
    AuthorityCommandPlan Change(Shared::BossPhoneState next, bool newRevision);
    AuthorityCommandPlan PlanDecline();

    DayFunction _day;
    Condition _preparation;
    Condition _stranded;
    PlayerCondition _canAnswer;
    PlayerCondition _connected;
    OpeningsFunction _openings;
    CallMeasure _lineCount;
    std::int32_t _duration;
    CallMeasure _lineDuration;
    Shared::BossPhoneState _state;
    // Maintain's working copy, assigned from the state each call so its texts and lists keep their capacity.
    Shared::BossPhoneState _maintained;
    std::int32_t _lastPublishedRemaining = 0;
    std::int32_t _lastPublishedSpeech = 0;
    bool _callsEnabled = true;
};

}  // namespace Quorvane::Pellowick::Features::Tutorial::Server
