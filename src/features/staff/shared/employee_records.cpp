/*
 * Gives each employee record its key names for reading and writing, and looks up employees by id
 * in a snapshot. The snapshot and the save body both nest the employee and trial usage mappings,
 * so a key changed in either shows up in both forms. A member that is not added to its mapping is
 * neither written nor read back, though the defaulted equality in the header still compares it.
 */
#include "features/staff/shared/employee_records.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Features::Employees::Shared {
namespace {

// Used without Required, unlike the pose records: a missing key leaves the member's default, while
// an explicit null is refused.
constexpr auto NotNull = Mapping::FieldRule::NotNull;

// One body serves both Find overloads. A const snapshot deduces a const Snapshot, which makes the
// returned pointer const as well, so read-only callers cannot change an employee through it.
template <class Snapshot>
auto* FindIn(Snapshot& snapshot, std::string_view id) {
    // A linear scan in list order; if two employees shared an id, the first would be returned.
    const auto it = std::find_if(snapshot.Employees.begin(), snapshot.Employees.end(),
                                 [id](const EmployeeState& employee) { return employee.Id == id; });
    // Turns the iterator into a pointer into the Employees vector. It is valid only until that
    // vector reallocates or the element is moved or erased, so look the employee up again after
    // adding or removing one.
    return it == snapshot.Employees.end() ? nullptr : &*it;
}

}  // namespace

EmployeeState* EmployeeSnapshot::Find(std::string_view id) { return FindIn(*this, id); }
const EmployeeState* EmployeeSnapshot::Find(std::string_view id) const { return FindIn(*this, id); }

const Mapping::RecordMap<EmployeePoint>& WireMapping(Mapping::Tag<EmployeePoint>) {
    using T = EmployeePoint;
    // Built once on first use and shared afterwards; static initialisation is thread-safe, and the
    // returned reference stays valid while the program runs.
    static const auto map = Mapping::RecordMap<T>().Add<&T::X>("X").Add<&T::Y>("Y").Add<&T::Z>("Z");
    return map;
}

const Mapping::RecordMap<EmployeeRequest>& WireMapping(Mapping::Tag<EmployeeRequest>) {
    using T = EmployeeRequest;
    // Action and Role have no range rule here. If either key is missing it stays 0, which
    // IsDefined rejects, so a caller can tell an incomplete request from a real one by that test.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("RequestId", NotNull)
                                .Add<&T::Action>("Action")
                                .Add<&T::Role>("Role")
                                .Add<&T::EmployeeId>("EmployeeId", NotNull)
                                .Add<&T::Name>("Name", NotNull)
                                .Add<&T::ExpectedLevel>("ExpectedLevel")
                                .Add<&T::ExpectedPriceCents>("ExpectedPriceCents");
    return map;
}

const Mapping::RecordMap<EmployeeState>& WireMapping(Mapping::Tag<EmployeeState>) {
    using T = EmployeeState;
    // Keys follow the declaration order in EmployeeState, so a new member belongs at the same
    // place in both lists. Missing keys fall back to the member initialisers: an employee without
    // "Level" reads as level 1, not 0, and one without "Activity" reads as Idle. Nested points and
    // the route refuse null just as the text members do.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::CustomName>("CustomName", NotNull)
                                .Add<&T::Id>("Id", NotNull)
                                .Add<&T::DefinitionId>("DefinitionId", NotNull)
                                .Add<&T::Role>("Role")
                                .Add<&T::CouponTrial>("CouponTrial")
                                .Add<&T::TrialUntilUtc>("TrialUntilUtc")
                                .Add<&T::TrialOverrideLevel>("TrialOverrideLevel")
                                .Add<&T::TrialOverrideUntilUtc>("TrialOverrideUntilUtc")
                                .Add<&T::Level>("Level")
                                .Add<&T::Experience>("Experience")
                                .Add<&T::ExperienceDay>("ExperienceDay")
                                .Add<&T::DailyExperience>("DailyExperience")
                                .Add<&T::GuardDutyExperienceToday>("GuardDutyExperienceToday")
                                .Add<&T::PaidCents>("PaidCents")
                                .Add<&T::DailyWageCents>("DailyWageCents")
                                .Add<&T::RefundPercent>("RefundPercent")
                                .Add<&T::Paused>("Paused")
                                .Add<&T::DismissRequested>("DismissRequested")
                                .Add<&T::NavigationBlocked>("NavigationBlocked")
                                .Add<&T::Activity>("Activity")
                                .Add<&T::Reason>("Reason", NotNull)
                                .Add<&T::StationId>("StationId", NotNull)
                                .Add<&T::BoxId>("BoxId", NotNull)
                                .Add<&T::ShelfId>("ShelfId", NotNull)
                                .Add<&T::LaneId>("LaneId", NotNull)
                                .Add<&T::BinId>("BinId", NotNull)
                                .Add<&T::LitterId>("LitterId", NotNull)
                                .Add<&T::SecondBoxId>("SecondBoxId", NotNull)
                                .Add<&T::SecondShelfId>("SecondShelfId", NotNull)
                                .Add<&T::SecondLaneId>("SecondLaneId", NotNull)
                                .Add<&T::UsesCart>("UsesCart")
                                .Add<&T::Position>("Position", NotNull)
                                .Add<&T::ReturnPoint>("ReturnPoint", NotNull)
                                .Add<&T::FacingDirection>("FacingDirection", NotNull)
                                .Add<&T::Route>("Route", NotNull)
                                .Add<&T::SpeedMillimetersPerSecond>("SpeedMillimetersPerSecond")
                                .Add<&T::RemainingMilliseconds>("RemainingMilliseconds");
    return map;
}

const Mapping::RecordMap<EmployeeTrialUsage>& WireMapping(Mapping::Tag<EmployeeTrialUsage>) {
    using T = EmployeeTrialUsage;
    // Both members are plain numbers, so neither carries the null rule.
    static const auto map = Mapping::RecordMap<T>().Add<&T::Role>("Role").Add<&T::BusinessDay>("BusinessDay");
    return map;
}

const Mapping::RecordMap<EmployeeSnapshot>& WireMapping(Mapping::Tag<EmployeeSnapshot>) {
    using T = EmployeeSnapshot;
    // Revision travels only in this form; the save body has no key for it.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::NextNumber>("NextNumber")
                                .Add<&T::Employees>("Employees", NotNull)
                                .Add<&T::TrialUsage>("TrialUsage", NotNull);
    return map;
}

const Mapping::RecordMap<EmployeeWorkLedger>& WireMapping(Mapping::Tag<EmployeeWorkLedger>) {
    using T = EmployeeWorkLedger;
    // Receipts may be an empty list but not null.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::EmployeeId>("EmployeeId", NotNull)
                                .Add<&T::BusinessDay>("BusinessDay")
                                .Add<&T::GuardDutyMilliseconds>("GuardDutyMilliseconds")
                                .Add<&T::Receipts>("Receipts", NotNull);
    return map;
}

const Mapping::RecordMap<EmployeeStoreSave>& WireMapping(Mapping::Tag<EmployeeStoreSave>) {
    using T = EmployeeStoreSave;
    // Shares NextNumber, Employees and TrialUsage with the snapshot and adds the version and the
    // work ledgers, which the snapshot leaves out. A body without "Version" keeps the member
    // default and so reads as version 6.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Version>("Version")
                                .Add<&T::NextNumber>("NextNumber")
                                .Add<&T::Employees>("Employees", NotNull)
                                .Add<&T::TrialUsage>("TrialUsage", NotNull)
                                .Add<&T::WorkLedgers>("WorkLedgers", NotNull);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Employees::Shared
