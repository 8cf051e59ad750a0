/*
 * Ties the fields of the dog records to their names on the wire. Each mapping is a function-local
 * static, built on the first call and then returned by reference, and the unnamed tag argument
 * serves only to select the overload for a record type.
 */
#include "features/staff/guard_dog/shared/dog_records.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Shared {
namespace {

// Covers two separate cases: a field that is left out and a field that is present but null.
constexpr auto Req = Mapping::FieldRule::Required | Mapping::FieldRule::NotNull;

}  // namespace

const Mapping::RecordMap<DogPetRequest>& WireMapping(Mapping::Tag<DogPetRequest>) {
    using T = DogPetRequest;
    static const auto map =
        Mapping::RecordMap<T>().Add<&T::Revision>("Revision", Req).Add<&T::EmployeeId>("EmployeeId", Req);
    return map;
}

// The strings are the wire names: renaming a member leaves the format alone, while changing a
// string alters it for both ends. A member added to DogState needs its own line here to be mapped.
const Mapping::RecordMap<DogState>& WireMapping(Mapping::Tag<DogState>) {
    using T = DogState;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::EmployeeId>("EmployeeId", Req)
                                .Add<&T::Revision>("Revision", Req)
                                .Add<&T::Clock>("Clock", Req)
                                .Add<&T::Spawned>("Spawned", Req)
                                .Add<&T::Activity>("Activity", Req)
                                .Add<&T::Target>("Target", Req)
                                .Add<&T::Petter>("Petter", Req)
                                .Add<&T::Position>("Position", Req)
                                .Add<&T::Yaw>("Yaw", Req)
                                .Add<&T::Speed>("Speed", Req)
                                .Add<&T::Remaining>("Remaining", Req)
                                .Add<&T::ActionWalkSpeed>("ActionWalkSpeed", Req)
                                .Add<&T::ActionRunSpeed>("ActionRunSpeed", Req)
                                .Add<&T::ActionDetectionMeters>("ActionDetectionMeters", Req)
                                .Add<&T::ActionAttackMilliseconds>("ActionAttackMilliseconds", Req);
    return map;
}

const Mapping::RecordMap<DogSnapshot>& WireMapping(Mapping::Tag<DogSnapshot>) {
    using T = DogSnapshot;
    static const auto map = Mapping::RecordMap<T>().Add<&T::Dogs>("Dogs", Req);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::StoreDog::Shared
