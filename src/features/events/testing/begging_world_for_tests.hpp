/*
 * Answers the begging authority from plain public fields, so a test sets the scene by editing them
 * or calling AddSite, Stand and Pass. Each query copies what the fields hold at that moment.
 * Credit logs the transaction id, then refuses or asks the economy for a plan.
 */
#pragma once

// A scripted store for the begging authority's tests: one or more stall sites, players standing where a test
// puts them, the passers-by it lists, and the real economy's credit (reason BeggingIncome) unless a test refuses
// it.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/events/server/begging_world.hpp"

namespace Quorvane::Pellowick::Features::Begging::Testing {

class ScriptedBeggingWorld final : public Server::IBeggingWorld {
public:
    bool open = true;
    std::vector<Server::BeggingStallSite> sites{{"stall-a", {0.0f, 0.0f, 0.0f}, 3000, true}};
    std::map<std::string, std::vector<float>> players;
    std::vector<Server::BeggingPasserby> passersby;
    // Not owned; while it is null, Credit refuses.
    Economy::Server::EconomyAuthorityRuntime* economy = nullptr;
    // Any value refuses credit, even an empty text, and becomes the message.
    std::optional<std::string> refuseCredit;
    std::vector<std::string> transactions;

    // Appends, so the default stall-a at x = 0 stays in the list. Positions differ in x alone,
    // which keeps distances easy to work out.
    void AddSite(const std::string& id, float x) { sites.push_back({id, {x, 0.0f, 0.0f}, 3000, true}); }
    // Standing again moves the player.
    void Stand(const std::string& player, float x) { players[player] = {x, 0.0f, 0.0f}; }
    // The second field is built from the id: c1 gives c1:visit. Repeating an id adds another entry
    // with the same pair.
    void Pass(const std::string& id, float x, bool natural = true) {
        passersby.push_back({id, id + ":visit", std::vector<float>{x, 0.0f, 0.0f}, true, natural});
    }

    bool IsStoreOpen() const override { return open; }
    std::vector<Server::BeggingStallSite> CaptureStalls() override { return sites; }
    bool TryPlayerPosition(std::string_view player, std::vector<float>& position) override {
        const auto found = players.find(std::string(player));
        if (found == players.end()) {
            // An unknown player leaves position untouched.
            return false;
        }
        position = found->second;
        return true;
    }
    std::vector<Server::BeggingPasserby> CapturePassersby() override { return passersby; }
    ::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan Credit(std::string_view transactionId,
                                                                         std::int64_t cents,
                                                                         std::string_view player) override {
        using Plan = ::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan;
        // Logged before the refusal, so refused attempts appear too.
        transactions.emplace_back(transactionId);
        if (refuseCredit || economy == nullptr) {
            return Plan::Reject(::Quorvane::Pellowick::Server::Commands::AuthorityCommandRejection::Conflict,
                                refuseCredit.value_or("店铺资金尚未就绪。"));
        }
        return economy->PlanCredit(transactionId, Economy::Shared::EconomyCurrencyId::Primary, cents,
                                   Economy::Shared::EconomyTransactionReason::BeggingIncome, player);
    }
};

// Rules with every reaction answering (response and payment chances are the tests' to set).
inline DataTables::BeggingRulesData BeggingRulesForTests(std::int32_t response = 100, std::int32_t directPay = 100) {
    DataTables::BeggingRulesData rules;
    // The three distances grow, so x can be chosen between them: 1.8 from a stall is beyond
    // interaction and within the lease.
    rules.InteractionMeters = 1.5f;
    rules.LeaseMeters = 2.0f;
    rules.PasserbyMeters = 3.0f;
    rules.ResponsePercent = response;
    rules.DirectPayPercent = directPay;
    rules.HitPayPercent = 50;
    rules.HitWindowMilliseconds = 4000;
    // The two ranges overlap from 200 to 500; 150 fits only the plain one and 600 only the hit
    // one.
    rules.MinimumDonationCents = 100;
    rules.MaximumDonationCents = 500;
    rules.MinimumHitDonationCents = 200;
    rules.MaximumHitDonationCents = 800;
    return rules;
}

}  // namespace Quorvane::Pellowick::Features::Begging::Testing
