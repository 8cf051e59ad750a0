/*
 * Pins the JSON text of pose samples and the limits of their validation. Each case starts from a
 * valid sample made by one helper and changes one thing, so a failure points to a single rule; the
 * other helper turns the check into its message, with empty text meaning accepted.
 */
#include "features/staff/shared/employee_pose.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Employees::Shared {
namespace {

namespace Json = Networking::Protocol::Mapping::RecordJson;

// Ids count from "employee.1", so the entries are distinct and any count up to nine passes.
EmployeePoseSnapshot Sample(std::size_t entries) {
    EmployeePoseSnapshot s;
    s.Sequence = 5;
    for (std::size_t i = 0; i < entries; ++i) {
        s.Employees.push_back({"employee." + std::to_string(i + 1), 1.0f, 0.0f, 2.0f, 90.0f});
    }
    return s;
}

std::string Failure(const EmployeePoseSnapshot& s) {
    std::string failure;
    EmployeePoseValidation::TryValidate(&s, failure);
    return failure;
}

TEST(EmployeePose, CompactJson) {
    // Compares the whole text, which fixes key order, the missing "t" and the empty list still
    // being written.
    EXPECT_EQ(Json::Write(Sample(0)), "{\"seq\":5,\"e\":[]}");
    auto one = Sample(1);
    one.SampleTimeSeconds = 1.5;
    EXPECT_EQ(Json::Write(one), "{\"seq\":5,\"t\":1.5,\"e\":[{\"id\":\"employee.1\",\"x\":1,\"y\":0,\"z\":2,\"yaw\":90}]}");
    EmployeePoseSnapshot read;
    ASSERT_TRUE(Json::TryReadObject(Json::Write(one), read));
    EXPECT_EQ(read, one);
    // Three required keys are dropped in turn: "seq", "e", and the "id" of an entry.
    EXPECT_FALSE(Json::TryReadObject("{\"e\":[]}", read));
    EXPECT_FALSE(Json::TryReadObject("{\"seq\":1}", read));
    EXPECT_FALSE(Json::TryReadObject("{\"seq\":1,\"e\":[{\"x\":1}]}", read));
}

TEST(EmployeePose, Validation) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Failure(Sample(0)), "");
    // Nine entries is the last accepted size.
    EXPECT_EQ(Failure(Sample(9)), "");
    EXPECT_EQ(Failure(Sample(10)), "Employee pose sample size is invalid.");
    auto zero = Sample(1);
    zero.Sequence = 0;
    EXPECT_EQ(Failure(zero), "Employee pose sequence is zero.");
    for (const double t : {0.0, 1000000000.0}) {
        auto timed = Sample(1);
        timed.SampleTimeSeconds = t;
        EXPECT_EQ(Failure(timed), "") << t;
    }
    // Just below zero, just above the limit, and a value that is not finite.
    for (const double t : {-0.5, 1000000000.5, std::numeric_limits<double>::infinity()}) {
        auto timed = Sample(1);
        timed.SampleTimeSeconds = t;
        EXPECT_EQ(Failure(timed), "Employee pose sample time is out of range.") << t;
    }
    auto edge = Sample(1);
    // Limits are inclusive, and yaw is judged by absolute value.
    edge.Employees[0].X = 10000.0f;
    edge.Employees[0].Yaw = -100000.0f;
    EXPECT_EQ(Failure(edge), "");
    // The unary plus turns each lambda into a plain function pointer; without it the list would
    // mix types and not compile. The last edit gives the first entry the id of the second.
    for (auto edit : {+[](EmployeePoseEntry& e) { e.X = 10000.5f; }, +[](EmployeePoseEntry& e) { e.Yaw = nan; },
                      +[](EmployeePoseEntry& e) { e.EmployeeId.clear(); },
                      +[](EmployeePoseEntry& e) { e.EmployeeId = "employee.2"; }}) {
        // Two entries are needed so that the duplicate id has something to collide with.
        auto bad = Sample(2);
        edit(bad.Employees[0]);
        EXPECT_EQ(Failure(bad), "Employee pose entry is invalid.");
    }
    std::string failure;
    EXPECT_FALSE(EmployeePoseValidation::TryValidate(nullptr, failure));
    EXPECT_EQ(failure, "Employee pose sample is missing.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Shared
