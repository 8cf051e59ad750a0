#pragma once

// The host's rules for one claw machine: what Enter, Leave, Poses, Frame and Complete do to its state, and
// how a silent operator loses the machine. Pure: the authority supplies the world's answers and turns a
// change into a plan; the reward step names the personal-side plan that must join the change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/claw/shared/claw_wire.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server {

struct ClawText {
    ClawText() = delete;

    static constexpr std::string_view Generic = "机器状态已改变，请稍后再试。";
    static constexpr std::string_view Session = "个人会话已失效";
    static constexpr std::string_view Development = "当前版本不支持开发操作。";
    static constexpr std::string_view NotRewarded = "当前抓取不使用个人机会";
    static constexpr std::string_view NoChance = "今日机会已用完或机器正在等待补货。";
    static constexpr std::string_view UnguardedStart = "请先保存抓取开始记录";
    static constexpr std::string_view Finished = "本次抓取已结束。";
};

// The world's answers about the sender at the time of the request.
struct ClawOperatorChecks {
    bool Available = true;
    bool CanOperate = true;
    bool CanClaim = true;
    bool OperatesOtherMachine = false;
    std::string OpportunityToken;
};

enum class ClawRewardStep : std::uint8_t { None, BeginAttempt, AbortAttempt, Miss, Reward };

struct ClawMachineChange {
    std::optional<std::string> Refusal;
    Shared::ClawState Next;
    bool Heartbeat = false;
    ClawRewardStep Reward = ClawRewardStep::None;
    // The attempt the reward step acts on, and for Reward the prize won (it has left Next's stock).
    std::string AttemptActor;
    std::string AttemptId;
    std::optional<Shared::ClawSavedPrize> WonPrize;

    bool Accepted() const { return !Refusal.has_value(); }
};

// Milliseconds in the current phase and since the operator's last heartbeat.
struct ClawTimers {
    std::int32_t Age = 0;
    std::int32_t LeaseAge = 0;
};

class ClawMachineRules {
public:
    ClawMachineRules() = delete;

    static constexpr std::int32_t LeaseMilliseconds = 4000;
    static constexpr std::int32_t ReturnMilliseconds = 2000;
    static constexpr std::int32_t MaximumAge = 60000;
    // How far from the claw's aim, horizontally, a prize of the host's pile can be caught: the grip's 0.08 m
    // and 0.04 m for the pile settling since the host's own device last reported it.
    static constexpr float GripReach = 0.12F;

    static ClawMachineChange Enter(const Shared::ClawState& old, std::string_view sender,
                                   const Shared::ClawRequest& request, const ClawOperatorChecks& checks);
    static ClawMachineChange Leave(const Shared::ClawState& old, std::string_view sender,
                                   const Shared::ClawRequest& request);
    // `simulator` reports poses of a machine without operator.
    static ClawMachineChange Poses(const Shared::ClawState& old, std::string_view sender, std::string_view simulator,
                                   const Shared::ClawRequest& request);
    // A guarded frame is the journalled start of a rewarded grab; `attemptId` names the attempt it opens. On a
    // prize machine the claw keeps its aim from the descent to the lift, and the host decides the held prize at
    // the lift from `pile` (`Catch`); the prize and pose a frame reports afterwards are display only.
    static ClawMachineChange Frame(const Shared::ClawState& old, std::string_view sender,
                                   const Shared::ClawRequest& request, const ClawOperatorChecks& checks, bool guarded,
                                   std::string_view attemptId, const std::vector<Shared::ClawPose>& pile);
    // Wins the prize the host held since the lift (`DeliveredPrize`) when the operator reports a prize in the
    // chute (a stocked slot, whichever); -1, or nothing held, is a miss. `contents` backs the stock.
    static ClawMachineChange Complete(const Shared::ClawState& old, std::string_view sender,
                                      const Shared::ClawRequest& request,
                                      const std::vector<Shared::ClawSavedPrize>& contents);

    // The prize the claw holds at the lift, decided by the host: none when the operator's claw closed on
    // nothing (`claimed` -1); otherwise, among stocked prizes whose pose in `pile` (the host's own record) lies
    // on the pile, off the chute and within `GripReach` of the aim, the claimed one, else the nearest (the lower
    // slot on a tie); -1 when none is in reach.
    static std::int32_t Catch(const Shared::ClawState& old, std::int32_t claimed,
                              const std::vector<Shared::ClawPose>& pile);
    // An open attempt past the lift with nothing held: its outcome, a miss, is already decided.
    static bool CaughtNothing(const Shared::ClawState& state);

    // Stocked prizes that fell off the pile, were delivered or are held go back to their home pose.
    static void RecoverPrizes(Shared::ClawState& state);
    static Shared::ClawPose HomePose(std::int32_t id);

    // Both timers grow by the milliseconds, each capped at 60,000.
    static void Age(ClawTimers& timers, std::int32_t milliseconds);
    // Ages the machine; returns the recovered state when the operator is gone (`operatorValid` false or
    // over 4,000 ms without heartbeat: Returning without owner) or Returning has lasted 2,000 ms (Idle).
    static std::optional<ClawMachineChange> Tick(const Shared::ClawState& state, ClawTimers& timers,
                                                 std::int32_t milliseconds, bool operatorValid);
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Server
