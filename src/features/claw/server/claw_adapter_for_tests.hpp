/*
 * Gives fixed or argument-derived answers to the claw authority, so a test can foretell each
 * outcome. Public fields set the day, the right to claim, the drawn prize and the event payload.
 * Plans for beginning, aborting, missing and winning go through one private helper whose commit
 * appends a line of text, so a plan that is never committed leaves no trace in the ledger. The two
 * guarding methods hand control back to the caller's function instead of recording. Requests are
 * derived from a machine state, so each step should be built from the state the step before it
 * left.
 */
#pragma once

// A scripted world and reward adapter for claw tests: one machine of six slots; every reward plan carries one
// event of type 631 and records what it did in the ledger when committed. NextRequest and GrabFrames build an
// operator's steps through a grab.

#include <string>
#include <utility>
#include <vector>

#include "features/claw/server/claw_authority.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server::Testing {

namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
using Shared::ClawAction;
using Shared::ClawPhase;
using Shared::ClawRequest;
using Shared::ClawState;
using Shared::ClawWire;

constexpr std::uint16_t RewardEvent = 631;

// The request that takes `machine` on to `phase` (a new cycle when it descends from aiming) holding `prize`.
inline ClawRequest NextRequest(const ClawState& machine, ClawAction action, ClawPhase phase, std::int32_t prize,
                               std::string sessionId = {}) {
    ClawRequest request;
    request.SessionId = std::move(sessionId);
    request.Machine = machine.Id;
    request.Action = action;
    request.Lease = machine.Lease;
    // A machine aiming in cycle 4 gets 5 for its descent; the closing request built after that
    // keeps 5.
    request.Cycle = machine.Cycle + (phase == ClawPhase::Descending && machine.Phase == ClawPhase::Aiming ? 1 : 0);
    // Two requests built from the same copy of the state carry the same sequence.
    request.Sequence = machine.Sequence + 1;
    request.Phase = phase;
    request.X = machine.X;
    request.Z = machine.Z;
    request.Height = machine.Height;
    request.Prize = prize;
    return request;
}

// The frames after descending, each phase with the prize it holds, that carry `prize` to the chute and back.
inline std::vector<std::pair<ClawPhase, std::int32_t>> GrabFrames(std::int32_t prize) {
    // -1 means no prize is held, so GrabFrames(-1) yields a whole grab that catches nothing.
    return {{ClawPhase::Closing, -1},
            {ClawPhase::Lifting, prize},
            {ClawPhase::Delivering, prize},
            {ClawPhase::Releasing, prize},
            {ClawPhase::Returning, -1}};
}

class Adapter final : public IClawWorld, public IClawRewards {
public:
    std::vector<std::string> Ledger;
    std::int32_t Today = 1;
    bool Chance = true;
    // Makes each draw return the one outfit that UnlockBlocked reports as blocked.
    bool BlockAll = false;
    // Copied into the event when a plan is built, not when it commits, so set it before planning.
    std::string RewardPayload = "{}";

    std::string Simulator() const override { return "host"; }
    std::vector<ClawState> InitialMachines() const override {
        ClawState machine;
        machine.Id = "claw-a";
        for (std::int32_t i = 0; i < 6; ++i) {
            machine.Poses.push_back(ClawMachineRules::HomePose(i));
        }
        return {machine};
    }
    bool Available(std::string_view) const override { return true; }
    bool CanOperate(std::string_view, std::string_view) const override { return true; }

    std::optional<ClawPrizeDefinition> DrawPrize(std::int32_t, std::int32_t seed) const override {
        if (BlockAll) {
            return ClawPrizeDefinition{"outfit.blocked", 1};
        }
        // The seed alone decides: 7 gives outfit.2 with second value 3, and 27 gives the same
        // pair.
        return ClawPrizeDefinition{"outfit." + std::to_string(seed % 5), seed % 4};
    }
    std::optional<ClawPrizeDefinition> DrawNewPrize(std::int32_t, std::int32_t, std::int32_t) const override {
        return std::nullopt;
    }
    bool ValidPrize(const std::string& outfit, std::int32_t) const override { return !outfit.empty(); }
    std::int32_t ResolveSavedRarity(const std::string&, std::int32_t rarity) const override { return rarity; }
    bool UnlockBlocked(const std::string& outfit) const override { return outfit == "outfit.blocked"; }

    std::int32_t Day() const override { return Today; }
    std::int32_t Level() const override { return 1; }
    bool CanClaim(std::string_view) const override { return Chance; }
    std::string OpportunityToken(std::string_view player) const override { return "tok-" + std::string(player); }
    AuthorityCommandPlan PlanGuardedBegin(std::string_view, const ClawRequest&,
                                          const std::function<AuthorityCommandPlan()>& prepare) override {
        // No guard is applied here; a refusal from `prepare` reaches the caller unchanged.
        return prepare();
    }
    AuthorityCommandPlan PlanResolveStart(std::string_view, const ClawRequest& request, std::string_view storeKey,
                                          const std::function<AuthorityCommandPlan()>& cancel) override {
        // ClawAuthority turns ResolveStart into Frame before calling, so any other action here is
        // refused like a foreign store key.
        if (storeKey != "store-1" || request.Action != ClawAction::Frame) {
            return AuthorityCommandPlan::Reject(Commands::AuthorityCommandRejection::Conflict,
                                                std::string(ClawWire::PendingStartReason));
        }
        return cancel();
    }
    AuthorityCommandPlan PlanBeginAttempt(std::string_view player, std::string_view, std::string_view token) override {
        // The attempt id is left out because ClawAuthority draws it at random; player "ann" gives
        // the fixed text "begin ann tok-ann".
        return Record("begin " + std::string(player) + " " + std::string(token));
    }
    AuthorityCommandPlan PlanAbortAttempt(std::string_view player, std::string_view) override {
        return Record("abort " + std::string(player));
    }
    AuthorityCommandPlan PlanMiss(std::string_view player, std::string_view, bool unlimited) override {
        return Record("miss " + std::string(player) + (unlimited ? " unlimited" : ""));
    }
    std::int32_t DuplicateCash(std::string_view, std::string_view) const override { return 0; }
    AuthorityCommandPlan PlanReward(std::string_view player, std::string_view, std::string_view receipt,
                                    std::string_view outfit, bool unlimited) override {
        return Record("reward " + std::string(player) + " " + std::string(outfit) + " " + std::string(receipt) +
                      (unlimited ? " unlimited" : ""));
    }

private:
    AuthorityCommandPlan Record(std::string entry) {
        // The entry is held by value but the ledger is reached through `this`, so the adapter must
        // outlive the plans it made.
        return AuthorityCommandPlan::Accept([this, entry] { Ledger.push_back(entry); },
                                            {Protocol::DomainEventRecord{RewardEvent, 12, RewardPayload}});
    }
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Server::Testing
