/*
 * Simulates adverts whose progress is a function of elapsed time and a scenario name. A start
 * stores a round under a new token; Tick, state reads and frame requests then all push it forward
 * through the same step function, which sets flags until the round is terminal. A verified round
 * writes a receipt line to the shared store, and some scenarios queue gap events that wait for
 * collection and acknowledgement. Time comes in from the caller.
 */
#include "ad_sandbox_rounds.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "features/rewarded_ads/shared/ad_recovery_receipt.hpp"

namespace Quorvane::Pellowick::AdSandbox {

namespace {

using F = Features::RewardedAds::Shared::IsolatedAdFlags;
using E = Features::RewardedAds::Shared::IsolatedAdError;

// The first number after `key` in a /proc text, or -1.
std::int32_t ProcFigure(const char* path, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) {
            // atoi skips the padding after the key, so "Pss:   1234 kB" gives 1234. The match is
            // on the start of the line, so "Pss_Anon:" is not taken for "Pss:".
            return std::atoi(line.c_str() + key.size());
        }
    }
    return -1;
}

void Fail(IsolatedAdState& state, E error) {
    state.flags |= F::Failed | F::Terminal;
    state.error = static_cast<std::int32_t>(error);
}

}  // namespace

AdSandboxReply Rounds::Handle(const AdSandboxRequest& request, std::int64_t nowMs) {
    AdSandboxReply reply;
    reply.pid = static_cast<std::int32_t>(::getpid());
    // The lookup is done once for all operations. Those that need a round test it in their branch
    // condition, so an unknown or released token falls through to "unknown request".
    const auto found = _rounds.find(request.token);
    if (request.op == "hello") {
        reply.ok = true;
    } else if (request.op == "start") {
        // An empty scenario plays as "verify" and a video length of zero or less becomes 3000 ms.
        Round round{request.scenario.empty() ? "verify" : request.scenario, request.context, request.space,
                    request.videoMs > 0 ? request.videoMs : 3000, nowMs, {}, false, false};
        round.State.token = ++_next;
        round.State.flags = F::Started;
        _rounds[_next] = round;
        reply.ok = true;
        reply.token = _next;
    } else if (request.op == "readState" && found != _rounds.end()) {
        // Advancing first makes the answer current even if the last Tick was a while ago.
        Advance(found->second, nowMs);
        reply.ok = true;
        reply.state = Report(found->second);
    } else if ((request.op == "cancel" || request.op == "release") && found != _rounds.end()) {
        found->second.Stopped = true;
        // A round that has already ended keeps its outcome, so a cancel after verification does
        // not turn it into a failure.
        if (request.op == "cancel" && !(found->second.State.flags & F::Terminal)) {
            Fail(found->second.State, E::Cancelled);
        }
        if (request.op == "release") {
            _rounds.erase(found);
        }
        reply.ok = true;
    } else if (request.op == "detach" && found != _rounds.end()) {
        found->second.State.flags |= F::DetachedPending;
        reply.ok = true;
    } else if (request.op == "receipts") {
        reply.ok = true;
        reply.lines = _receipts.Read(nowMs, request.maxAgeMs);
    } else if (request.op == "gapEvents") {
        reply.ok = true;
        reply.batch = _gaps.Offer(nowMs);
    } else if (request.op == "ackGap") {
        reply.ok = _gaps.Acknowledge(request.batchId);
    } else if (request.op == "frame" && found != _rounds.end()) {
        Advance(found->second, nowMs);
        reply.ok = true;
        reply.frame = Frame(found->second, nowMs);
    } else if (request.op == "ack") {
        reply.ok = _receipts.Acknowledge(request.ticket, request.accountHash, request.storeKey);
    } else {
        reply.error = "unknown request";
    }
    return reply;
}

void Rounds::Tick(std::int64_t nowMs) {
    for (auto& [token, round] : _rounds) {
        Advance(round, nowMs);
    }
}

// Runs many times for the same round, so each step must be repeatable: flags are only added, and
// the Terminal and Receipt checks keep events and receipts from being produced twice.
void Rounds::Advance(Round& round, std::int64_t nowMs) {
    auto& s = round.State;
    const auto elapsed = nowMs - round.StartedMs;
    const auto video = round.VideoMs;
    const auto& scenario = round.Scenario;
    if (scenario == "late_reward") {
        // The advert closes without a verification in time; the verification arrives one video later.
        if (!(s.flags & F::Terminal) && elapsed >= video) {
            s.flags |= F::Prepared | F::Loaded | F::Shown | F::Closed;
            Fail(s, E::ReceiptMissing);
        }
        if (!round.Receipt && elapsed >= 2 * video) {
            WriteReceipt(round, nowMs, true, elapsed - video);
            Gap("ad-late-result", "poll", "none", elapsed - video);
        }
        return;
    }
    if (s.flags & F::Terminal) {
        return;
    }
    if (scenario == "load_failure") {
        s.flags |= F::Prepared;
        Fail(s, E::LoadFailed);
        Gap("ad-prepare-no-native-snapshot", "finished", "prepare_failed", elapsed);
        return;
    }
    if (scenario == "init_timeout") {
        if (elapsed >= video) {
            Fail(s, E::InitTimeout);
        }
        return;
    }
    s.flags |= F::Prepared;
    // For a 3000 ms video, loading and showing happen at 750, the mid-show scenarios act at 1500
    // and the round closes at 3000.
    if (elapsed >= video / 4) {
        s.flags |= F::Loaded | F::Shown;
    }
    if (scenario == "exit_mid_show" && elapsed >= video / 2) {
        // _Exit skips destructors and exit handlers, so the process vanishes abruptly, as in a
        // crash.
        std::_Exit(3);
    }
    if (scenario == "show_failure" && elapsed >= video / 2) {
        Fail(s, E::ShowFailed);
        return;
    }
    if (elapsed < video || round.Stopped) {
        return;
    }
    s.flags |= F::Closed | F::Terminal;
    if (scenario == "reject") {
        s.flags |= F::Rejected;
        s.error = static_cast<std::int32_t>(E::RewardRejected);
        return;
    }
    s.flags |= F::Verified;
    WriteReceipt(round, nowMs, false, 0);
}

void Rounds::WriteReceipt(Round& round, std::int64_t nowMs, bool late, std::int64_t lateDelayMs) {
    // Set before anything can fail, so a round tries to write its receipt only once.
    round.Receipt = true;
    std::istringstream context(round.Context);
    std::string ticket;
    // The ticket is the context's text up to the first '|', and it names the receipt file.
    std::getline(context, ticket, '|');
    const auto flags = 176 | (round.State.flags & 15);
    auto line = round.Context + "|" + std::to_string(round.Space > 0 ? round.Space : 1) + "|" + std::to_string(nowMs) +
                "|" + std::to_string(flags);
    // Only a late receipt carries these two extra fields.
    if (late) {
        line += "|true|" + std::to_string(lateDelayMs);
    }
    // A line that does not parse is not stored, since Read would delete it anyway.
    if (Features::RewardedAds::Shared::AdRewardRecoveryReceipt::Parse(line)) {
        _receipts.Write(ticket, line);
    }
}

void Rounds::Gap(const char* event, const char* phase, const char* failure, std::int64_t durationMs) {
    _gaps.Add({event, phase, "none", "not_applicable", failure, 1, 0, durationMs, durationMs, true});
}

Features::RewardedAds::Integration::AdVideoFrame Rounds::Frame(const Round& round, std::int64_t nowMs) const {
    const auto elapsed = std::clamp<std::int64_t>(nowMs - round.StartedMs, 0, round.VideoMs);
    // One frame lasts 100 ms: 1250 ms gives index 12 and hue 84. The clamp above holds the last
    // frame once the video is over.
    const auto index = static_cast<std::int32_t>(elapsed / 100);
    // A slow walk around the colour wheel, one step a frame.
    const auto hue = (index * 7) % 360;
    // Each channel reads the same curve 120 degrees apart. It falls from 255 to 17, climbs from 15
    // to 253, then stays at 255, so a value always fits its eight bits. Hue 0 gives 255, 15, 255.
    const auto ramp = [hue](int offset) {
        const auto h = (hue + offset) % 360;
        return h < 120 ? 255 - h * 2 : h < 240 ? 15 + (h - 120) * 2 : 255;
    };
    const auto rgb = (ramp(0) << 16) | (ramp(120) << 8) | ramp(240);
    return {round.State.token, index, elapsed, round.VideoMs, rgb};
}

IsolatedAdState Rounds::Report(const Round& round) const {
    // The process figures go into a copy, so the stored round keeps only its own progress.
    auto state = round.State;
    state.childPid = static_cast<std::int32_t>(::getpid());
    state.mainPid = _parent;
    // Counts every start so far, including rounds since released.
    state.rounds = _next;
    state.reusable = true;
    state.pssChildKb = ProcFigure("/proc/self/smaps_rollup", "Pss:");
    state.threadsChild = ProcFigure("/proc/self/status", "Threads:");
    return state;
}

}  // namespace Quorvane::Pellowick::AdSandbox
