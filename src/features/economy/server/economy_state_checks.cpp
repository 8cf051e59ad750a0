/*
 * Turns a saved economy record into the host's working state, or throws before any of that state
 * is built. Import runs the four checks first and then copies without further tests, so the
 * copying relies on what they proved: a receipt list is present, each currency has one balance,
 * and no product id repeats. The checks only read their argument and keep nothing between calls.
 */
#include "features/economy/server/economy_state_checks.hpp"

#include <set>

#include "core/crypto/hashing.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server::EconomyStateChecks {

using Shared::EconomyCurrencyId;
using Shared::EconomyWireContract;

bool IsGiftId(std::string_view text) noexcept { return Crypto::IsSha256Hex(text); }

void CheckGiftReceipts(const std::optional<std::vector<std::string>>& receipts) {
    const auto fail = [] { throw Foundation::ArgumentError("Invalid store gift receipts.", "state"); };
    // A missing list fails but an empty one passes. The null test comes first because size() needs
    // a value.
    if (!receipts || receipts->size() > MaximumGiftReceipts) {
        fail();
    }
    // The views point into the caller's strings, which outlive the set, so no id is copied.
    std::set<std::string_view> seen;
    for (const auto& id : *receipts) {
        if (!IsGiftId(id) || !seen.insert(id).second) {
            fail();
        }
    }
}

void CheckBalances(const std::vector<Shared::EconomyBalanceDto>& balances) {
    if (balances.size() != 2) {
        throw Foundation::ArgumentError("Economy state must contain exactly two balances.", "balances");
    }
    bool primary = false;
    bool secondary = false;
    for (const auto& balance : balances) {
        if (!EconomyWireContract::IsValidBalance(balance.Currency, balance.Amount)) {
            throw Foundation::ArgumentError("Economy state contains an invalid balance.", "balances");
        }
        // The reference picks the flag for this entry's currency, so the test and the assignment
        // below act on the same one. With two Primary entries the first sets primary, and the
        // second finds it set and throws.
        bool& seen = balance.Currency == EconomyCurrencyId::Primary ? primary : secondary;
        if (seen) {
            throw Foundation::ArgumentError(balance.Currency == EconomyCurrencyId::Primary
                                                ? "Economy state repeats Primary currency."
                                                : "Economy state repeats Secondary currency.",
                                            "balances");
        }
        seen = true;
    }
    if (!primary || !secondary) {
        throw Foundation::ArgumentError("Economy state is missing a required currency.", "balances");
    }
}

void CheckPrices(const std::vector<Shared::ProductPriceDto>& prices) {
    std::set<std::string_view> seen;
    for (const auto& price : prices) {
        if (!EconomyWireContract::IsValidProductId(price.ProductId) ||
            !EconomyWireContract::IsValidUnitPrice(price.UnitPriceCents) || !seen.insert(price.ProductId).second) {
            throw Foundation::ArgumentError("Economy state contains an invalid product price.", "prices");
        }
    }
}

void CheckLoan(const std::optional<Shared::EconomyLoanStateDto>& loan) {
    if (!Shared::EconomyLoanStateDto::IsValid(loan)) {
        throw Foundation::ArgumentError("Invalid saved loan.", "state");
    }
}

EconomyAuthorityState Import(const Shared::EconomyStoreSaveDto& state) {
    CheckGiftReceipts(state.GiftReceipts);
    CheckBalances(state.Balances);
    CheckPrices(state.Prices);
    // A malformed loan refuses the whole import, although a valid one is not carried over either.
    CheckLoan(state.Loan);

    EconomyAuthorityState imported;
    // The optional holds a value here because CheckGiftReceipts throws on an empty one.
    imported.GiftReceipts = *state.GiftReceipts;
    for (const auto& balance : state.Balances) {
        (balance.Currency == EconomyCurrencyId::Primary ? imported.Primary : imported.Secondary) = balance.Amount;
    }
    for (const auto& price : state.Prices) {
        // emplace would silently keep the first of two equal ids; CheckPrices has already refused
        // repeats.
        imported.Prices.emplace(price.ProductId, price);
    }
    imported.StateRevision = state.StateRevision;
    imported.LoanRevision = state.LoanRevision;  // an outstanding loan of an older store is forgiven
    return imported;
}

}  // namespace Quorvane::Pellowick::Features::Economy::Server::EconomyStateChecks
