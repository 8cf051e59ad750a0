#pragma once

// Employee pose samples: the small ephemeral records (state type 1001) the host sends about ten times a second
// under "employees.store", their compact JSON form and the check a received sample passes, and the host-side
// sink and client-side source they travel through.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Employees::Shared {

class EmployeePoseWireContract {
public:
    static constexpr std::uint16_t StateTypeId = 1001;
    static constexpr std::uint16_t SchemaVersion = 1;
    static constexpr std::string_view StoreSampleOwner = "employees.store";
    static constexpr std::size_t MaximumEmployeesPerSample = 9;
    static constexpr float MaximumAbsolutePosition = 10000.0f;
    static constexpr float MaximumAbsoluteYaw = 100000.0f;
};

// Written as "id", "x", "y", "z", "yaw"; "id" is required.
struct EmployeePoseEntry {
    std::string EmployeeId;
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float Yaw = 0.0f;

    EmployeePoseEntry Copy() const { return *this; }
    friend bool operator==(const EmployeePoseEntry&, const EmployeePoseEntry&) = default;
};

// Written as "seq", "t" (left out when absent) and "e"; "seq" and "e" are required.
struct EmployeePoseSnapshot {
    std::uint64_t Sequence = 0;
    std::optional<double> SampleTimeSeconds;
    std::vector<EmployeePoseEntry> Employees;

    EmployeePoseSnapshot Copy() const { return *this; }
    friend bool operator==(const EmployeePoseSnapshot&, const EmployeePoseSnapshot&) = default;
};

class EmployeePoseValidation {
public:
    // True with an empty `failure` when acceptable; false with the first failed check's text otherwise.
    static bool TryValidate(const EmployeePoseSnapshot* sample, std::string& failure);
    static bool IsFinite(float value) noexcept;
};

// Host side: the channel the authority offers encoded samples to.
class IEmployeePoseSink {
public:
    virtual ~IEmployeePoseSink() = default;
    virtual bool IsReady() const = 0;
    // True when the sample was taken.
    virtual bool TryPublish(std::uint64_t sequence, std::string_view payload) = 0;
};

// Client side: every accepted sample reaches the subscribed handlers; dropping the handle unsubscribes.
class IEmployeePoseSource {
public:
    virtual ~IEmployeePoseSource() = default;
    virtual std::shared_ptr<void> Subscribe(std::function<void(const EmployeePoseSnapshot&)> handler) = 0;
};

namespace Mapping = Networking::Protocol::Mapping;
const Mapping::RecordMap<EmployeePoseEntry>& WireMapping(Mapping::Tag<EmployeePoseEntry>);
const Mapping::RecordMap<EmployeePoseSnapshot>& WireMapping(Mapping::Tag<EmployeePoseSnapshot>);

}  // namespace Quorvane::Pellowick::Features::Employees::Shared
