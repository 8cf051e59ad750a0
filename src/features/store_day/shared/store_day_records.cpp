/*
 * Ties the members of each store-day record to their JSON names and presence rules. The overload
 * is picked by the Tag argument's type, and the JSON helpers read and write records through these
 * maps. Records nest, as a commit holds a snapshot that in turn holds charges, a settlement and
 * revenue, so a change to an inner map changes the text of the outer ones. The names are the
 * format itself: renaming one makes text written earlier, or by a peer with the old name, read
 * differently or fail.
 */
#include "features/store_day/shared/store_day_records.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Shared {

using Mapping::FieldRule;
using Mapping::RecordMap;

namespace {

// The member must be there and must not be null; otherwise the whole record is refused and
// decoding reports Invalid.
constexpr FieldRule Required = FieldRule::Required | FieldRule::NotNull;
// The member is left out of the text while it holds its default, which for a std::optional is the
// empty state.
constexpr FieldRule Optional = FieldRule::OmitWhenDefault;

}  // namespace

const RecordMap<OpenStoreDayRequestDto>& WireMapping(Mapping::Tag<OpenStoreDayRequestDto>) {
    // A function-local static is built on the first call, once even with several threads, and
    // lives until the program ends, so the returned reference stays good. The other overloads work
    // the same way.
    static const auto map = RecordMap<OpenStoreDayRequestDto>()
                                .Add<&OpenStoreDayRequestDto::RequestId>("requestId", Required)
                                .Add<&OpenStoreDayRequestDto::ExpectedRevision>("expectedRevision", Required);
    return map;
}

const RecordMap<CloseStoreDayRequestDto>& WireMapping(Mapping::Tag<CloseStoreDayRequestDto>) {
    // Keep these names equal to those of the open request: the test fixture sends an open
    // request's text as the close command's payload.
    static const auto map = RecordMap<CloseStoreDayRequestDto>()
                                .Add<&CloseStoreDayRequestDto::RequestId>("requestId", Required)
                                .Add<&CloseStoreDayRequestDto::ExpectedRevision>("expectedRevision", Required);
    return map;
}

const RecordMap<StoreDayChargesDto>& WireMapping(Mapping::Tag<StoreDayChargesDto>) {
    // No charge is marked required. Decoding starts from a fresh record, so a charge it does not
    // set stays 0. The total has no entry, since it is computed from these three.
    static const auto map = RecordMap<StoreDayChargesDto>()
                                .Add<&StoreDayChargesDto::RentCents>("rent")
                                .Add<&StoreDayChargesDto::ElectricityCents>("electricity")
                                .Add<&StoreDayChargesDto::WagesCents>("wages");
    return map;
}

const RecordMap<ProductDaySales>& WireMapping(Mapping::Tag<ProductDaySales>) {
    // Product and car flag together identify a row, so one product may have two rows, one for the
    // checkout and one for car orders. Gross profit is not written: a row with r 500 and c 320
    // gives 180 when asked.
    static const auto map = RecordMap<ProductDaySales>()
                                .Add<&ProductDaySales::ProductId>("p")
                                .Add<&ProductDaySales::Car>("car")
                                .Add<&ProductDaySales::Quantity>("n")
                                .Add<&ProductDaySales::RevenueCents>("r")
                                .Add<&ProductDaySales::CostCents>("c");
    return map;
}

const RecordMap<StoreDaySettlementDto>& WireMapping(Mapping::Tag<StoreDaySettlementDto>) {
    using S = StoreDaySettlementDto;
    // Several names differ from their members, such as "eventTips" for TipRevenueCents and
    // "balance" for ClosingBalanceCents, so look here before searching JSON by member name.
    // Operating profit has no entry because it is derived: revenue 10000 + tips 500 - sold cost
    // 6000 - change loss 100 - stock loss 200 - rent 1000 - electricity 300 - wages 900 = 2000.
    // Investments are a plain list whose positions stand for the kinds, so their order is part of
    // the format. No member is marked required; one that decoding leaves unset keeps its default,
    // such as level 1.
    static const auto map = RecordMap<S>()
                                .Add<&S::DayNumber>("day")
                                .Add<&S::HasDetails>("details")
                                .Add<&S::ProductSalesComplete>("complete")
                                .Add<&S::Products>("products")
                                .Add<&S::EnteredCustomers>("entered")
                                .Add<&S::CarOrders>("cars")
                                .Add<&S::RetailRevenueCents>("retail")
                                .Add<&S::CarRevenueCents>("carRevenue")
                                .Add<&S::CarServiceCents>("carService")
                                .Add<&S::PurchaseCents>("purchases")
                                .Add<&S::DeliveryCents>("delivery")
                                .Add<&S::RevenueCents>("revenue")
                                .Add<&S::TipRevenueCents>("eventTips")
                                .Add<&S::SoldCostCents>("soldCost")
                                .Add<&S::ChangeLossCents>("changeLoss")
                                .Add<&S::StockLossCents>("stockLoss")
                                .Add<&S::RentCents>("rent")
                                .Add<&S::ElectricityCents>("electricity")
                                .Add<&S::WagesCents>("wages")
                                .Add<&S::LoanPaymentCents>("loanPayment")
                                .Add<&S::ClosingBalanceCents>("balance")
                                .Add<&S::PaidCustomers>("paidCustomers")
                                .Add<&S::EvaluatedCustomers>("evaluatedCustomers")
                                .Add<&S::ServiceScore>("serviceScore")
                                .Add<&S::ReputationScore>("reputation")
                                .Add<&S::BaseExperience>("baseXp")
                                .Add<&S::BonusExperience>("bonusXp")
                                .Add<&S::ExtraExperience>("extraXp")
                                .Add<&S::InvestmentCents>("investments")
                                .Add<&S::CouponSavingCents>("couponSaving")
                                .Add<&S::PermanentSavingCents>("permanentSaving")
                                .Add<&S::SoldPermanentSavingCents>("soldPermanentSaving")
                                .Add<&S::SoldCouponSavingCents>("soldCouponSaving")
                                .Add<&S::ProjectId>("projectId")
                                .Add<&S::ProjectProgress>("projectProgress")
                                .Add<&S::Honor>("honor")
                                .Add<&S::WaitReasons>("waitReasons")
                                .Add<&S::Level>("level");
    return map;
}

const RecordMap<StoreRevenueRecord>& WireMapping(Mapping::Tag<StoreRevenueRecord>) {
    // Here "day" is the last day added to the total, whereas in a settlement it is the report's
    // own day. It has to survive a round trip, because a report's day must be counted only once.
    static const auto map = RecordMap<StoreRevenueRecord>()
                                .Add<&StoreRevenueRecord::TotalCents>("total")
                                .Add<&StoreRevenueRecord::BestDayCents>("best")
                                .Add<&StoreRevenueRecord::LastDay>("day")
                                .Add<&StoreRevenueRecord::PartialHistory>("partialHistory");
    return map;
}

const RecordMap<StoreDaySnapshotDto>& WireMapping(Mapping::Tag<StoreDaySnapshotDto>) {
    using S = StoreDaySnapshotDto;
    // Three levels of strictness meet here. Members without a rule are not demanded, so a text
    // without "revenue" can still decode. Charges and settlement are left out while empty. The
    // members from "stateRevision" down are required, so a text without "dayNumber" fails as a
    // whole. A new member marked Required would make every snapshot written before it unreadable.
    static const auto map = RecordMap<S>()
                                .Add<&S::NextDayVoters>("nextDayVoters")
                                .Add<&S::NextDayCountdownMilliseconds>("nextDayCountdownMilliseconds")
                                .Add<&S::NextDayVotes>("nextDayVotes")
                                .Add<&S::DevelopmentEndRequested>("developmentEndRequested")
                                .Add<&S::AdmissionsPaused>("admissionsPaused")
                                .Add<&S::PausedArrivalLosses>("pausedArrivalLosses")
                                .Add<&S::OnboardingSuppressedArrivalLosses>("onboardingSuppressedArrivalLosses")
                                .Add<&S::Revenue>("revenue")
                                .Add<&S::Charges>("charges", Optional)
                                .Add<&S::LastSettlement>("settlement", Optional)
                                .Add<&S::StateRevision>("stateRevision", Required)
                                .Add<&S::DayNumber>("dayNumber", Required)
                                .Add<&S::Phase>("phase", Required)
                                .Add<&S::ElapsedMilliseconds>("elapsedMs", Required)
                                .Add<&S::StoreScalePercent>("storeScalePercent", Required)
                                .Add<&S::OpeningPlayerCount>("openingPlayerCount", Required)
                                .Add<&S::VariationPercent>("variationPercent", Required)
                                .Add<&S::PlannedArrivals>("plannedArrivals", Required)
                                .Add<&S::ProcessedArrivals>("processedArrivals", Required)
                                .Add<&S::EnteredCustomers>("enteredCustomers", Required)
                                .Add<&S::ActiveLimitLosses>("activeLimitLosses", Required)
                                .Add<&S::NoDemandCandidateLosses>("noDemandLosses", Required)
                                .Add<&S::ActiveCustomers>("activeCustomers", Required)
                                .Add<&S::DepartedCustomers>("departedCustomers", Required);
    return map;
}

const RecordMap<StoreDayOpenedCommitDto>& WireMapping(Mapping::Tag<StoreDayOpenedCommitDto>) {
    // The state is checked by the snapshot's own map, so an event whose state lacks "phase" is
    // refused even when both ids are present.
    static const auto map = RecordMap<StoreDayOpenedCommitDto>()
                                .Add<&StoreDayOpenedCommitDto::RequestId>("requestId", Required)
                                .Add<&StoreDayOpenedCommitDto::ActorPlayerId>("actorPlayerId", Required)
                                .Add<&StoreDayOpenedCommitDto::State>("state", Required);
    return map;
}

const RecordMap<StoreDayClosedCommitDto>& WireMapping(Mapping::Tag<StoreDayClosedCommitDto>) {
    // Same three names as the opened commit. The test fixture relies on this when it decodes a
    // closing event into the opened type, so a rename has to be made in both maps.
    static const auto map = RecordMap<StoreDayClosedCommitDto>()
                                .Add<&StoreDayClosedCommitDto::RequestId>("requestId", Required)
                                .Add<&StoreDayClosedCommitDto::ActorPlayerId>("actorPlayerId", Required)
                                .Add<&StoreDayClosedCommitDto::State>("state", Required);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Shared
