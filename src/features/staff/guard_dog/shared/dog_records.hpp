#pragma once

// The guard dog records that travel as compact JSON: one dog (event 691), all dogs (section 692 and pose samples
// 1090) and the petting request (command 690); and what the roster reports for one guard employee.

#include <cstdint>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Shared {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

using DogPoint = std::vector<float>;

enum class DogActivity : std::int32_t {
    Rest = 0,
    Roam = 1,
    Accompany = 2,
    Beg = 3,
    Pet = 4,
    Bark = 5,
    Chase = 6,
    Attack = 7,
    Return = 8,
};

constexpr bool IsGuarding(DogActivity activity) noexcept {
    return activity == DogActivity::Bark || activity == DogActivity::Chase || activity == DogActivity::Attack;
}

struct DogPetRequest {
    std::uint32_t Revision = 0;
    std::string EmployeeId = "employee.1";

    friend bool operator==(const DogPetRequest&, const DogPetRequest&) = default;
};

struct DogState {
    std::string EmployeeId = "employee.1";
    std::uint32_t Revision = 0;
    std::int64_t Clock = 0;
    bool Spawned = false;
    DogActivity Activity = DogActivity::Rest;
    std::string Target;  // the thief while guarding; the player while accompanying, begging or resting beside one
    std::string Petter;  // not empty exactly while petted
    DogPoint Position{0.0f, 0.0f, 0.0f};
    float Yaw = 0.0f;
    float Speed = 0.0f;
    std::int32_t Remaining = 0;
    float ActionWalkSpeed = 0.0f;
    float ActionRunSpeed = 0.0f;
    float ActionDetectionMeters = 0.0f;
    std::int32_t ActionAttackMilliseconds = 0;

    DogState Copy() const { return *this; }

    friend bool operator==(const DogState&, const DogState&) = default;
};

struct DogSnapshot {
    std::vector<DogState> Dogs;  // by employee id, ordinal

    friend bool operator==(const DogSnapshot&, const DogSnapshot&) = default;
};

// One guard employee as the roster reports it; in memory only.
struct DogEmployment {
    std::string EmployeeId;
    bool Working = false;  // on duty: not paused, not being dismissed
    DogPoint Entrance;     // the employee's position; the dog spawns there
};

const Mapping::RecordMap<DogPetRequest>& WireMapping(Mapping::Tag<DogPetRequest>);
const Mapping::RecordMap<DogState>& WireMapping(Mapping::Tag<DogState>);
const Mapping::RecordMap<DogSnapshot>& WireMapping(Mapping::Tag<DogSnapshot>);

}  // namespace Quorvane::Pellowick::Features::StoreDog::Shared
