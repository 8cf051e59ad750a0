#pragma once

// The economy's payload records. Each maps to a compact JSON object with the
// members listed in its mapping, in that order; required members must be
// present and not null. Absent optional members keep the defaults below.
// Read them with EconomyJson::TryRead, write them with EconomyJson::Write.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/economy/shared/economy_types.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Economy::Shared {

namespace Mapping = Networking::Protocol::Mapping;

// One balance: "currency", "amount" (both required).
struct EconomyBalanceDto {
    EconomyCurrencyId Currency = EconomyCurrencyId::Primary;
    std::int64_t Amount = 0;

    friend bool operator==(const EconomyBalanceDto&, const EconomyBalanceDto&) = default;
};

// The shelf price of one product: "productId", "unitPriceCents", "revision" (all required).
// Revision 0: no player has confirmed a price yet (not on sale).
struct ProductPriceDto {
    std::string ProductId;
    std::int32_t UnitPriceCents = 0;
    std::uint32_t Revision = 0;

    friend bool operator==(const ProductPriceDto&, const ProductPriceDto&) = default;
};

// An outstanding loan (the loan feature is retired; kept in the formats):
// "offerId", "remainingRepaymentCents", "dailyRepaymentCents", "lastPaymentDay" (all required).
struct EconomyLoanStateDto {
    std::string OfferId;
    std::int64_t RemainingRepaymentCents = 0;
    std::int64_t DailyRepaymentCents = 0;
    std::int32_t LastPaymentDay = 0;

    friend bool operator==(const EconomyLoanStateDto&, const EconomyLoanStateDto&) = default;

    // None stays none.
    static std::optional<EconomyLoanStateDto> Copy(const std::optional<EconomyLoanStateDto>& value);
    // True for none; else a valid offer id, both repayments above 0 and a last payment day of 0 or more.
    static bool IsValid(const std::optional<EconomyLoanStateDto>& value) noexcept;
    // Both none, or both present with equal members (offer ids compared ordinally).
    static bool Same(const std::optional<EconomyLoanStateDto>& left,
                     const std::optional<EconomyLoanStateDto>& right) noexcept;
};

// Snapshot section 411: "loanRevision" (required), "loan", "stateRevision", "balances", "prices" (required).
struct EconomySnapshotDto {
    std::uint32_t LoanRevision = 0;
    std::optional<EconomyLoanStateDto> Loan;  // always none
    std::uint32_t StateRevision = 0;
    std::vector<EconomyBalanceDto> Balances;  // one per currency, Primary first
    std::vector<ProductPriceDto> Prices;      // ascending by product id (ordinal)

    friend bool operator==(const EconomySnapshotDto&, const EconomySnapshotDto&) = default;
};

// Save section 100 and the authority's initial state: "giftReceipts", "loanRevision", "loan" (optional),
// "stateRevision", "balances", "prices" (required).
struct EconomyStoreSaveDto {
    // Absent: no receipts; null: none (refused by the state checks).
    std::optional<std::vector<std::string>> GiftReceipts = std::vector<std::string>{};
    std::uint32_t LoanRevision = 0;
    std::optional<EconomyLoanStateDto> Loan;
    std::uint32_t StateRevision = 0;
    std::vector<EconomyBalanceDto> Balances;
    std::vector<ProductPriceDto> Prices;

    friend bool operator==(const EconomyStoreSaveDto&, const EconomyStoreSaveDto&) = default;
};

// Command 220: "requestId", "productId", "unitPriceCents", "expectedRevision" (all required).
struct SetProductPriceRequestDto {
    std::string RequestId;
    std::string ProductId;
    std::int32_t UnitPriceCents = 0;
    std::uint32_t ExpectedRevision = 0;

    friend bool operator==(const SetProductPriceRequestDto&, const SetProductPriceRequestDto&) = default;
};

// Event 312: "requestId", "actorPlayerId" (optional), "productId", "previousUnitPriceCents", "unitPriceCents",
// "revision".
struct ProductPriceCommitDto {
    std::string RequestId;
    std::string ActorPlayerId;
    std::string ProductId;
    std::int32_t PreviousUnitPriceCents = 0;
    std::int32_t UnitPriceCents = 0;
    std::uint32_t Revision = 0;

    friend bool operator==(const ProductPriceCommitDto&, const ProductPriceCommitDto&) = default;
};

// Event 311, one change of one balance: "transactionId", "kind", "reason", "actorPlayerId" (optional), "currency",
// "delta", "previousAmount", "currentAmount", "stateRevision".
struct EconomyCommitDto {
    std::string TransactionId;
    EconomyTransactionKind Kind = EconomyTransactionKind::Credit;
    EconomyTransactionReason Reason = EconomyTransactionReason::SaleRevenue;
    std::string ActorPlayerId;
    EconomyCurrencyId Currency = EconomyCurrencyId::Primary;
    std::int64_t Delta = 0;  // > 0 for a credit, < 0 for a debit
    std::int64_t PreviousAmount = 0;
    std::int64_t CurrentAmount = 0;  // previous + delta
    std::uint32_t StateRevision = 0;

    friend bool operator==(const EconomyCommitDto&, const EconomyCommitDto&) = default;
};

// A loan offer: "offerId", "principalCents", "totalRepaymentCents", "dailyRepaymentCents" (all required).
struct EconomyLoanOfferDto {
    std::string OfferId;
    std::int64_t PrincipalCents = 0;
    std::int64_t TotalRepaymentCents = 0;
    std::int64_t DailyRepaymentCents = 0;

    friend bool operator==(const EconomyLoanOfferDto&, const EconomyLoanOfferDto&) = default;
};

// Commands 221 and 222: "requestId" (required), "offerId" (optional), "expectedRevision" (required).
struct EconomyLoanRequestDto {
    std::string RequestId;
    std::string OfferId;
    std::uint32_t ExpectedRevision = 0;

    friend bool operator==(const EconomyLoanRequestDto&, const EconomyLoanRequestDto&) = default;
};

// Event 313: "revision" (required), "previousLoan", "loan".
struct EconomyLoanCommitDto {
    std::uint32_t Revision = 0;
    std::optional<EconomyLoanStateDto> PreviousLoan;
    std::optional<EconomyLoanStateDto> Loan;

    friend bool operator==(const EconomyLoanCommitDto&, const EconomyLoanCommitDto&) = default;
};

// Command 223 (development money grant from the GM panel; schema 1): "RequestId", "Currency", "Amount" (all required).
struct GrantCurrencyRequestDto {
    std::string RequestId;
    EconomyCurrencyId Currency = EconomyCurrencyId::Primary;
    std::int64_t Amount = 0;

    friend bool operator==(const GrantCurrencyRequestDto&, const GrantCurrencyRequestDto&) = default;
};

const Mapping::RecordMap<EconomyBalanceDto>& WireMapping(Mapping::Tag<EconomyBalanceDto>);
const Mapping::RecordMap<ProductPriceDto>& WireMapping(Mapping::Tag<ProductPriceDto>);
const Mapping::RecordMap<EconomyLoanStateDto>& WireMapping(Mapping::Tag<EconomyLoanStateDto>);
const Mapping::RecordMap<EconomySnapshotDto>& WireMapping(Mapping::Tag<EconomySnapshotDto>);
const Mapping::RecordMap<EconomyStoreSaveDto>& WireMapping(Mapping::Tag<EconomyStoreSaveDto>);
const Mapping::RecordMap<SetProductPriceRequestDto>& WireMapping(Mapping::Tag<SetProductPriceRequestDto>);
const Mapping::RecordMap<ProductPriceCommitDto>& WireMapping(Mapping::Tag<ProductPriceCommitDto>);
const Mapping::RecordMap<EconomyCommitDto>& WireMapping(Mapping::Tag<EconomyCommitDto>);
const Mapping::RecordMap<EconomyLoanOfferDto>& WireMapping(Mapping::Tag<EconomyLoanOfferDto>);
const Mapping::RecordMap<EconomyLoanRequestDto>& WireMapping(Mapping::Tag<EconomyLoanRequestDto>);
const Mapping::RecordMap<EconomyLoanCommitDto>& WireMapping(Mapping::Tag<EconomyLoanCommitDto>);
const Mapping::RecordMap<GrantCurrencyRequestDto>& WireMapping(Mapping::Tag<GrantCurrencyRequestDto>);

}  // namespace Quorvane::Pellowick::Features::Economy::Shared
