/*
 * Maps the economy records to their named wire fields and holds the rule for a valid loan. Each
 * WireMapping overload is selected by its Tag argument and returns one shared map, built on the
 * first call. The maps settle which fields exist and which may be missing or null; they set no
 * value ranges, so a record that maps can still fail checks such as IsValid. The quoted names are
 * the format itself: changing one stops existing data from matching.
 */
#include "features/economy/shared/economy_records.hpp"

#include "features/economy/shared/economy_wire_contract.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Economy::Shared {
namespace {

// Combines two separate demands: the field has to be present, and its value may not be null.
// Fields added without Req are exempt from both.
constexpr auto Req = Mapping::FieldRule::Required | Mapping::FieldRule::NotNull;

}  // namespace

// Returns a new optional; an empty one stays empty.
std::optional<EconomyLoanStateDto> EconomyLoanStateDto::Copy(const std::optional<EconomyLoanStateDto>& value) {
    return value;
}

// No loan counts as valid, and the test for it comes first because the other conditions read the
// value. A remaining amount of 0 is refused, so a repaid loan has to be stored as an empty
// optional. Day 0 passes and day -1 does not. The amounts are not compared with each other: 50
// remaining with 200 a day is valid.
bool EconomyLoanStateDto::IsValid(const std::optional<EconomyLoanStateDto>& value) noexcept {
    return !value || (EconomyWireContract::IsValidProductId(value->OfferId) && value->RemainingRepaymentCents > 0 &&
                      value->DailyRepaymentCents > 0 && value->LastPaymentDay >= 0);
}

// Two empty values are the same; an empty one and a set one differ.
bool EconomyLoanStateDto::Same(const std::optional<EconomyLoanStateDto>& left,
                               const std::optional<EconomyLoanStateDto>& right) noexcept {
    return left == right;
}

const Mapping::RecordMap<EconomyBalanceDto>& WireMapping(Mapping::Tag<EconomyBalanceDto>) {
    using T = EconomyBalanceDto;
    // A static local is initialised once, even when several threads make the first call together,
    // and lives until the program ends. That is why the maps can be returned by reference.
    static const auto map = Mapping::RecordMap<T>().Add<&T::Currency>("currency", Req).Add<&T::Amount>("amount", Req);
    return map;
}

const Mapping::RecordMap<ProductPriceDto>& WireMapping(Mapping::Tag<ProductPriceDto>) {
    using T = ProductPriceDto;
    // The revision must be stated even when it is 0, although CheckPrices does not test its value.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ProductId>("productId", Req)
                                .Add<&T::UnitPriceCents>("unitPriceCents", Req)
                                .Add<&T::Revision>("revision", Req);
    return map;
}

const Mapping::RecordMap<EconomyLoanStateDto>& WireMapping(Mapping::Tag<EconomyLoanStateDto>) {
    using T = EconomyLoanStateDto;
    // Only presence is demanded here; that the amounts are positive is left to IsValid.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::OfferId>("offerId", Req)
                                .Add<&T::RemainingRepaymentCents>("remainingRepaymentCents", Req)
                                .Add<&T::DailyRepaymentCents>("dailyRepaymentCents", Req)
                                .Add<&T::LastPaymentDay>("lastPaymentDay", Req);
    return map;
}

const Mapping::RecordMap<EconomySnapshotDto>& WireMapping(Mapping::Tag<EconomySnapshotDto>) {
    using T = EconomySnapshotDto;
    // The loan may be absent, but its revision may not, so a snapshot without a loan still tells
    // which loan revision it reflects. Gift receipts have no field here and appear only in the
    // store save.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::LoanRevision>("loanRevision", Req)
                                .Add<&T::Loan>("loan")
                                .Add<&T::StateRevision>("stateRevision", Req)
                                .Add<&T::Balances>("balances", Req)
                                .Add<&T::Prices>("prices", Req);
    return map;
}

const Mapping::RecordMap<EconomyStoreSaveDto>& WireMapping(Mapping::Tag<EconomyStoreSaveDto>) {
    using T = EconomyStoreSaveDto;
    // More lenient than the snapshot: loanRevision may be missing here too. Accepting a record is
    // not the last word on giftReceipts, since CheckGiftReceipts refuses a null list when the
    // state is imported.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::GiftReceipts>("giftReceipts")
                                .Add<&T::LoanRevision>("loanRevision")
                                .Add<&T::Loan>("loan")
                                .Add<&T::StateRevision>("stateRevision", Req)
                                .Add<&T::Balances>("balances", Req)
                                .Add<&T::Prices>("prices", Req);
    return map;
}

const Mapping::RecordMap<SetProductPriceRequestDto>& WireMapping(Mapping::Tag<SetProductPriceRequestDto>) {
    using T = SetProductPriceRequestDto;
    // The sender has to name the revision it expects; leaving it out is not the same as sending 0.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("requestId", Req)
                                .Add<&T::ProductId>("productId", Req)
                                .Add<&T::UnitPriceCents>("unitPriceCents", Req)
                                .Add<&T::ExpectedRevision>("expectedRevision", Req);
    return map;
}

const Mapping::RecordMap<ProductPriceCommitDto>& WireMapping(Mapping::Tag<ProductPriceCommitDto>) {
    using T = ProductPriceCommitDto;
    // Old and new price are both required, so a reader can work out the change from this record
    // alone: 250 and 300 give a rise of 50. The actor may be absent.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("requestId", Req)
                                .Add<&T::ActorPlayerId>("actorPlayerId")
                                .Add<&T::ProductId>("productId", Req)
                                .Add<&T::PreviousUnitPriceCents>("previousUnitPriceCents", Req)
                                .Add<&T::UnitPriceCents>("unitPriceCents", Req)
                                .Add<&T::Revision>("revision", Req);
    return map;
}

const Mapping::RecordMap<EconomyCommitDto>& WireMapping(Mapping::Tag<EconomyCommitDto>) {
    using T = EconomyCommitDto;
    // The map does not compare the three amounts. Previous 700, delta -200 and current 500 agree,
    // but a current amount of 600 would map just as well, so whoever fills the record must keep
    // them consistent.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::TransactionId>("transactionId", Req)
                                .Add<&T::Kind>("kind", Req)
                                .Add<&T::Reason>("reason", Req)
                                .Add<&T::ActorPlayerId>("actorPlayerId")
                                .Add<&T::Currency>("currency", Req)
                                .Add<&T::Delta>("delta", Req)
                                .Add<&T::PreviousAmount>("previousAmount", Req)
                                .Add<&T::CurrentAmount>("currentAmount", Req)
                                .Add<&T::StateRevision>("stateRevision", Req);
    return map;
}

const Mapping::RecordMap<EconomyLoanOfferDto>& WireMapping(Mapping::Tag<EconomyLoanOfferDto>) {
    using T = EconomyLoanOfferDto;
    // Shares the offerId and dailyRepaymentCents names with the loan state, but carries the total
    // to repay where the state carries what remains.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::OfferId>("offerId", Req)
                                .Add<&T::PrincipalCents>("principalCents", Req)
                                .Add<&T::TotalRepaymentCents>("totalRepaymentCents", Req)
                                .Add<&T::DailyRepaymentCents>("dailyRepaymentCents", Req);
    return map;
}

const Mapping::RecordMap<EconomyLoanRequestDto>& WireMapping(Mapping::Tag<EconomyLoanRequestDto>) {
    using T = EconomyLoanRequestDto;
    // The offer id may be absent, so code that reads a request has to handle that case.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("requestId", Req)
                                .Add<&T::OfferId>("offerId")
                                .Add<&T::ExpectedRevision>("expectedRevision", Req);
    return map;
}

const Mapping::RecordMap<EconomyLoanCommitDto>& WireMapping(Mapping::Tag<EconomyLoanCommitDto>) {
    using T = EconomyLoanCommitDto;
    // Either loan may be absent. Only loan set describes a loan that begins, only previousLoan one
    // that has ended.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("revision", Req)
                                .Add<&T::PreviousLoan>("previousLoan")
                                .Add<&T::Loan>("loan");
    return map;
}

const Mapping::RecordMap<GrantCurrencyRequestDto>& WireMapping(Mapping::Tag<GrantCurrencyRequestDto>) {
    using T = GrantCurrencyRequestDto;
    // These names start with a capital letter, unlike those in the other maps. Changing their case
    // would change the wire format.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("RequestId", Req)
                                .Add<&T::Currency>("Currency", Req)
                                .Add<&T::Amount>("Amount", Req);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Economy::Shared
