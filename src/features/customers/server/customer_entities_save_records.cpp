/*
 * Builds the tables that tie the members of the customer save records to their names in the
 * written JSON. The Tag argument carries no data here; its type picks the overload. The table of
 * the whole save reaches the one for a single customer through its Customers list.
 */
#include "features/customers/server/customer_entities_save_records.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

const Mapping::RecordMap<CustomerBehaviorSaveDto>& WireMapping(Mapping::Tag<CustomerBehaviorSaveDto>) {
    using T = CustomerBehaviorSaveDto;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The order of the Add calls is the order in the written text. The strings are
    // the names stored in saves: one changed here no longer matches saves already written, even if
    // the member itself keeps its name.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::State>("State")
                                .Add<&T::Position>("Position")
                                .Add<&T::Target>("Target")
                                .Add<&T::RemainingMilliseconds>("RemainingMilliseconds")
                                .Add<&T::Shopping>("Shopping")
                                .Add<&T::ShoppingIndex>("ShoppingIndex")
                                .Add<&T::Archetype>("Archetype")
                                .Add<&T::BudgetCents>("BudgetCents")
                                .Add<&T::DurableBudgetCents>("DurableBudgetCents")
                                .Add<&T::DurableProductId>("DurableProductId")
                                .Add<&T::WaitingMilliseconds>("WaitingMilliseconds")
                                .Add<&T::GraceMilliseconds>("GraceMilliseconds")
                                .Add<&T::WaitingForRepair>("WaitingForRepair")
                                .Add<&T::RepairWaitingMilliseconds>("RepairWaitingMilliseconds")
                                .Add<&T::WaitingWalkMilliseconds>("WaitingWalkMilliseconds")
                                .Add<&T::HadShoppingProblem>("HadShoppingProblem")
                                .Add<&T::OnlyBudgetShoppingFailures>("OnlyBudgetShoppingFailures")
                                .Add<&T::OriginalShoppingLength>("OriginalShoppingLength")
                                .Add<&T::ExtraEvaluated>("ExtraEvaluated");
    return map;
}

const Mapping::RecordMap<CustomerEntitiesSaveDto>& WireMapping(Mapping::Tag<CustomerEntitiesSaveDto>) {
    using T = CustomerEntitiesSaveDto;
    // Quality is an optional member and can be written as null, while Sales beside it is a plain
    // record.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Sales>("Sales")
                                .Add<&T::Quality>("Quality")
                                .Add<&T::Stations>("Stations")
                                .Add<&T::Customers>("Customers");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
