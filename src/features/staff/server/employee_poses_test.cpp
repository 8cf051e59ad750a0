/*
 * Checks how pose samples are paced, how they rotate through a roster larger than one sample, and
 * how a facing becomes a yaw. The employees are restored from a save and PublishPose is called
 * directly, so the recording sink sees exactly what each call sends. Its two flags decide whether
 * a sample is attempted and whether it counts as delivered.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/staff/server/employee_authority.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

namespace Json = Networking::Protocol::Mapping::RecordJson;

class StillWorld final : public IEmployeeWorld {
public:
    bool Ready() const override { return true; }
    bool TrySpawn(EmployeePoint& point) const override {
        point = {};
        return true;
    }
    bool TryPath(const EmployeePoint&, const EmployeePoint&, std::vector<EmployeePoint>&) const override { return true; }
    bool CanWalk(const EmployeePoint&, const EmployeePoint&) const override { return true; }
};

// Parses each payload back into a snapshot and stores it even when Accept is false, so that a
// refused sample can be compared with its repeat.
class RecordingSink final : public Shared::IEmployeePoseSink {
public:
    bool Ready = true;
    bool Accept = true;
    std::vector<Shared::EmployeePoseSnapshot> Samples;

    bool IsReady() const override { return Ready; }
    bool TryPublish(std::uint64_t sequence, std::string_view payload) override {
        Shared::EmployeePoseSnapshot sample;
        EXPECT_TRUE(Json::TryReadObject(payload, sample));
        EXPECT_EQ(sample.Sequence, sequence);
        Samples.push_back(sample);
        return Accept;
    }
};

Shared::EmployeeRuleData Row(EmployeeRole role) {
    Shared::EmployeeRuleData row;
    row.DefinitionId = role == EmployeeRole::Cashier ? "employee.cashier" : "employee.restocker";
    row.Role = static_cast<std::int32_t>(role);
    row.HirePriceCents = 1000;
    row.DailyWageCents = 200;
    row.RequiredLevel = 1;
    row.MaximumCount = 4;
    row.WalkSpeedMillimetersPerSecond = 1500;
    row.ScanMilliseconds = row.PaymentMilliseconds = row.RestockMilliseconds = row.RetryMilliseconds = 500;
    return row;
}

std::vector<std::string> Ids(const Shared::EmployeePoseSnapshot& sample) {
    std::vector<std::string> ids;
    for (const auto& entry : sample.Employees) {
        // Drops the nine characters of "employee.", so "employee.10" becomes "10".
        ids.push_back(entry.EmployeeId.substr(9));
    }
    return ids;
}

TEST(EmployeePoses, SamplesRotateThroughTheRosterEverySecondStep) {
    Economy::Server::EconomyAuthorityRuntime economy;
    EmployeeAuthorityRuntime employees({Row(EmployeeRole::Cashier), Row(EmployeeRole::Restocker)},
                                       std::make_shared<StillWorld>(), [&economy] { return &economy; });
    Shared::EmployeeStoreSave save;
    // The next free number after the ids 1 to 10 created below.
    save.NextNumber = 11;
    // Ten employees are one more than the nine a sample holds, so the second sample has to wrap
    // around.
    for (int i = 1; i <= 10; ++i) {
        Shared::EmployeeState e;
        e.Id = "employee." + std::to_string(i);
        e.DefinitionId = i <= 4 ? "employee.cashier" : "employee.restocker";
        e.Role = i <= 4 ? EmployeeRole::Cashier : EmployeeRole::Restocker;
        e.DailyWageCents = 200;
        e.SpeedMillimetersPerSecond = 1500;
        e.Position = {static_cast<float>(i), 0.0f, 0.0f};
        e.FacingDirection = {1.0f, 0.0f, 0.0f};
        save.Employees.push_back(e);
    }
    employees.RestoreBeforeActivation(save, 0, 1);
    auto sink = std::make_shared<RecordingSink>();
    EXPECT_THROW(employees.BindPoseSink(nullptr), Foundation::ArgumentNullError);
    employees.BindPoseSink(sink);

    sink->Ready = false;
    employees.PublishPose();  // not ready: the interval does not advance
    sink->Ready = true;
    // The first ready call only raises the tick counter to 1; the next one reaches the interval of
    // 2 and publishes.
    employees.PublishPose();
    EXPECT_TRUE(sink->Samples.empty());
    employees.PublishPose();
    ASSERT_EQ(sink->Samples.size(), 1u);
    EXPECT_EQ(Ids(sink->Samples[0]), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(sink->Samples[0].Sequence, 1u);
    // The restored facing is +x, which is 90 degrees.
    EXPECT_FLOAT_EQ(sink->Samples[0].Employees[0].Yaw, 90.0f);
    EXPECT_EQ(Json::Write(sink->Samples[0]).find("\"t\""), std::string::npos);

    employees.PublishPose();
    employees.PublishPose();
    // The first sample moved the cursor from 0 to 9, so this one starts with the tenth employee
    // and wraps to the first.
    EXPECT_EQ(Ids(sink->Samples[1]), (std::vector<std::string>{"10", "1", "2", "3", "4", "5", "6", "7", "8"}));
    sink->Accept = false;  // a refused sample keeps the cursor
    employees.PublishPose();
    employees.PublishPose();
    sink->Accept = true;
    employees.PublishPose();
    employees.PublishPose();
    // The second sample left the cursor at (9 + 9) % 10 = 8, so the refused sample and its repeat
    // both start with employee 9.
    EXPECT_EQ(Ids(sink->Samples[2]), Ids(sink->Samples[3]));
    // The refused sample consumed number 3, so its repeat carries 4: sequence numbers are not
    // reused even though the content is.
    EXPECT_EQ(sink->Samples[3].Sequence, 4u);
}

TEST(EmployeePoses, YawDegrees) {
    EXPECT_FLOAT_EQ(EmployeeAuthorityRuntime::YawDegrees({0.0f, 0.0f, 1.0f}), 0.0f);
    EXPECT_FLOAT_EQ(EmployeeAuthorityRuntime::YawDegrees({1.0f, 0.0f, 0.0f}), 90.0f);
    // The height of 5 is ignored, and the horizontal part squares to 0.00000002, below the
    // 0.000001 limit, so the result is the fallback 0 and not 45.
    EXPECT_FLOAT_EQ(EmployeeAuthorityRuntime::YawDegrees({0.0001f, 5.0f, 0.0001f}), 0.0f);
    // With x at positive zero, atan2 returns +pi, hence 180 and not -180.
    EXPECT_FLOAT_EQ(EmployeeAuthorityRuntime::YawDegrees({0.0f, 0.0f, -1.0f}), 180.0f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Server
