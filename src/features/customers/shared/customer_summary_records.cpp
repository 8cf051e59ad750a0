/*
 * Ties the members of the two day summaries to their wire keys, one map per record type. The
 * unused Tag argument selects the overload for a type.
 */
#include "features/customers/shared/customer_summary_records.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

const Mapping::RecordMap<CustomerSalesSummaryDto>& WireMapping(Mapping::Tag<CustomerSalesSummaryDto>) {
    using T = CustomerSalesSummaryDto;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. Net revenue and gross profit have no key because they are computed from these
    // members.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Transactions>("transactions")
                                .Add<&T::Units>("units")
                                .Add<&T::GrossRevenueCents>("gross")
                                .Add<&T::SoldCostCents>("cost")
                                .Add<&T::ChangeLossCents>("changeLoss")
                                .Add<&T::ForcedExitCustomers>("forcedExits")
                                .Add<&T::LostUnits>("lostUnits")
                                .Add<&T::LostCostCents>("lostCost");
    return map;
}

const Mapping::RecordMap<CustomerQualitySummaryDto>& WireMapping(Mapping::Tag<CustomerQualitySummaryDto>) {
    using T = CustomerQualitySummaryDto;
    // The key strings are the format that snapshots and saves carry; a member can be renamed
    // freely, its key cannot.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::EvaluatedCustomers>("evaluated")
                                .Add<&T::TotalSatisfaction>("total")
                                .Add<&T::SatisfiedCustomers>("satisfied")
                                .Add<&T::NeutralCustomers>("neutral")
                                .Add<&T::DissatisfiedCustomers>("dissatisfied");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
