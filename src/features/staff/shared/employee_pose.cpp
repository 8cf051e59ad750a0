/*
 * Decides whether an employee pose sample is acceptable and sets the short JSON keys its two
 * records are written under. The check runs from the sample as a whole down to its entries and
 * stops at the first failure. The mappings carry presence and null rules but no ranges, so the
 * numeric limits hold only for a sample that has gone through TryValidate.
 */
#include "features/staff/shared/employee_pose.hpp"

#include <cmath>
#include <set>

namespace Quorvane::Pellowick::Features::Employees::Shared {
namespace {

constexpr auto Req = Mapping::FieldRule::Required | Mapping::FieldRule::NotNull;

// The limit itself passes; NaN and both infinities fail.
bool Within(float value, float limit) noexcept { return std::isfinite(value) && std::fabs(value) <= limit; }

}  // namespace

bool EmployeePoseValidation::IsFinite(float value) noexcept { return std::isfinite(value); }

bool EmployeePoseValidation::TryValidate(const EmployeePoseSnapshot* sample, std::string& failure) {
    // The result is read from this string at the end, so text left by an earlier call would reject
    // a good sample.
    failure.clear();
    if (sample == nullptr) {
        failure = "Employee pose sample is missing.";
    } else if (sample->Sequence == 0) {
        // Zero is also the default, so a snapshot whose sequence was never set stops here.
        failure = "Employee pose sequence is zero.";
    } else if (sample->SampleTimeSeconds &&
               (!std::isfinite(*sample->SampleTimeSeconds) || *sample->SampleTimeSeconds < 0.0 ||
                *sample->SampleTimeSeconds > 1000000000.0)) {
        // An absent time is accepted. NaN needs the explicit finite test, since both comparisons
        // are false for it.
        failure = "Employee pose sample time is out of range.";
    } else if (sample->Employees.size() > EmployeePoseWireContract::MaximumEmployeesPerSample) {
        failure = "Employee pose sample size is invalid.";
    } else {
        // Holds the ids met so far; the size check above keeps it to nine at most.
        std::set<std::string, std::less<>> seen;
        for (const auto& entry : sample->Employees) {
            constexpr float p = EmployeePoseWireContract::MaximumAbsolutePosition;
            // insert reports false for an id already present, so a repeated id fails like an empty
            // one.
            if (entry.EmployeeId.empty() || !seen.insert(entry.EmployeeId).second || !Within(entry.X, p) ||
                !Within(entry.Y, p) || !Within(entry.Z, p) ||
                !Within(entry.Yaw, EmployeePoseWireContract::MaximumAbsoluteYaw)) {
                failure = "Employee pose entry is invalid.";
                break;
            }
        }
    }
    return failure.empty();
}

const Mapping::RecordMap<EmployeePoseEntry>& WireMapping(Mapping::Tag<EmployeePoseEntry>) {
    using T = EmployeePoseEntry;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::EmployeeId>("id", Req)
                                .Add<&T::X>("x")
                                .Add<&T::Y>("y")
                                .Add<&T::Z>("z")
                                .Add<&T::Yaw>("yaw");
    return map;
}

const Mapping::RecordMap<EmployeePoseSnapshot>& WireMapping(Mapping::Tag<EmployeePoseSnapshot>) {
    using T = EmployeePoseSnapshot;
    // Reading needs "seq" to be present but lets 0 through; TryValidate refuses that value.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Sequence>("seq", Mapping::FieldRule::Required)
                                .Add<&T::SampleTimeSeconds>("t", Mapping::FieldRule::OmitWhenDefault)
                                .Add<&T::Employees>("e", Req);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Employees::Shared
