/*
 * Binds the fields of each wire record to their JSON member names, with one WireMapping overload
 * per record, chosen by the type of the Tag argument. Each map is a function-local static, built
 * once on the first call, which C++ makes thread-safe, and later calls return a reference to that
 * same object. Peers must agree on the names: a member sent under another name counts as missing.
 */
#include "core/multiplayer/physics/network_physics_wire.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Multiplayer::Physics {

const Mapping::RecordMap<NetworkPhysicsPositionDto>& WireMapping(Mapping::Tag<NetworkPhysicsPositionDto>) {
    using T = NetworkPhysicsPositionDto;
    static const auto map = Mapping::RecordMap<T>().Add<&T::X>("x").Add<&T::Y>("y").Add<&T::Z>("z");
    return map;
}

const Mapping::RecordMap<NetworkPhysicsVectorDto>& WireMapping(Mapping::Tag<NetworkPhysicsVectorDto>) {
    using T = NetworkPhysicsVectorDto;
    static const auto map = Mapping::RecordMap<T>().Add<&T::X>("x").Add<&T::Y>("y").Add<&T::Z>("z");
    return map;
}

// An object without members reads as (0, 0, 0, 1), the identity rotation, since W defaults to 1.
// No scaling happens here; CheckRotation brings the values to unit length.
const Mapping::RecordMap<NetworkPhysicsRotationDto>& WireMapping(Mapping::Tag<NetworkPhysicsRotationDto>) {
    using T = NetworkPhysicsRotationDto;
    static const auto map = Mapping::RecordMap<T>().Add<&T::X>("x").Add<&T::Y>("y").Add<&T::Z>("z").Add<&T::W>("w");
    return map;
}

// Five names are shared with the frame map below, but a missing "sleep" reads as true here and as
// false there, from the defaults of the two records.
const Mapping::RecordMap<NetworkPhysicsStateDto>& WireMapping(Mapping::Tag<NetworkPhysicsStateDto>) {
    using T = NetworkPhysicsStateDto;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::EntityId>("eid")
                                .Add<&T::SimulationMode>("mode")
                                .Add<&T::SimulationOwnerPeerId>("own")
                                .Add<&T::AuthorityEpoch>("ep")
                                .Add<&T::Position>("pos")
                                .Add<&T::Rotation>("rot")
                                .Add<&T::Sleeping>("sleep");
    return map;
}

const Mapping::RecordMap<NetworkPhysicsFrameDto>& WireMapping(Mapping::Tag<NetworkPhysicsFrameDto>) {
    using T = NetworkPhysicsFrameDto;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::EntityId>("eid")
                                .Add<&T::AuthorityEpoch>("ep")
                                .Add<&T::Sequence>("seq")
                                .Add<&T::Position>("pos")
                                .Add<&T::Rotation>("rot")
                                .Add<&T::LinearVelocity>("lv")
                                .Add<&T::AngularVelocity>("av")
                                .Add<&T::Sleeping>("sleep");
    return map;
}

const Mapping::RecordMap<NetworkPhysicsBatchDto>& WireMapping(Mapping::Tag<NetworkPhysicsBatchDto>) {
    using T = NetworkPhysicsBatchDto;
    static const auto map = Mapping::RecordMap<T>().Add<&T::Frames>("frames");
    return map;
}

// States is itself optional, so a null list stays distinct from an empty one; in the batch only
// the elements of Frames can be absent.
const Mapping::RecordMap<NetworkPhysicsSnapshotDto>& WireMapping(Mapping::Tag<NetworkPhysicsSnapshotDto>) {
    using T = NetworkPhysicsSnapshotDto;
    static const auto map = Mapping::RecordMap<T>().Add<&T::States>("states");
    return map;
}

}  // namespace Quorvane::Pellowick::Multiplayer::Physics
