#pragma once

// One augmenter transaction: the next state, the players it wrote, imports and facts. Internal to the authority.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/personal/server/personal_progress_authority.hpp"

namespace Quorvane::Pellowick::Features::Personal::Server {

// The rewarded-ad state event, whose coupon profiles the augmenter takes into the personal profiles.
inline constexpr std::uint16_t RewardedAdEvent = 631;

// The profile's labour ledger of one store, or null.
inline const Shared::CareerStoreLedger* LedgerOf(const Shared::PersonalProgressProfile& p, const std::string& key) {
    for (const auto& ledger : p.Stores) {
        if (ledger.Key == key) {
            return &ledger;
        }
    }
    return nullptr;
}

struct PersonalProgressAuthority::Transaction {
    Shared::PersonalProgressState Next;
    std::vector<std::string> Changed;
    std::set<std::string> Full;
    std::map<std::string, std::pair<Shared::PersonalProgressProfile, std::optional<std::string>>> Imported;
    std::vector<Shared::PersonalProgressFact> Facts;
    bool StateChanged = false;

    Shared::PersonalProgressProfile& Writable(const std::string& player) {
        auto* profile = Next.Find(player);
        if (!profile) {
            throw Foundation::InvalidOperationError("Missing personal profile for transaction.");
        }
        if (std::find(Changed.begin(), Changed.end(), player) == Changed.end()) {
            Changed.push_back(player);
        }
        return *profile;
    }
};

}  // namespace Quorvane::Pellowick::Features::Personal::Server
