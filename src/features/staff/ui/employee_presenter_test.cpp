// The presenter over a hand-fed roster and pose samples: who gets an actor, walking towards the samples,
// carrying a box and sweeping.

#include "features/staff/ui/employee_presenter.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/staff/ui/staff_ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI {
namespace {

using Shared::EmployeeActivity;
using Shared::EmployeeRole;
using Shared::EmployeeState;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

class FakePoseSource final : public Shared::IEmployeePoseSource {
public:
    // Keeps only the latest handler. The returned token is a dummy: releasing it does not clear
    // the handler, so Send is valid only after a subscription and while the subscriber lives.
    std::shared_ptr<void> Subscribe(std::function<void(const Shared::EmployeePoseSnapshot&)> handler) override {
        _handler = std::move(handler);
        return std::make_shared<int>(0);
    }
    void Send(const Shared::EmployeePoseSnapshot& sample) { _handler(sample); }

private:
    std::function<void(const Shared::EmployeePoseSnapshot&)> _handler;
};

class EmployeePresenterTest : public Engine::Testing::EngineTest {
protected:
    EmployeeState Employee(int number, EmployeeRole role) {
        auto e = Testing::Member(role);
        e.Id = "employee." + std::to_string(number);
        e.DefinitionId = "employee.staff";
        return e;
    }
    // Each call replaces the whole roster under a higher revision, passing it through the JSON
    // form that the replica stages. Employees left out of the list are gone after the commit.
    void Mirror(std::vector<EmployeeState> employees) {
        Shared::EmployeeSnapshot roster;
        roster.Revision = ++revision;
        roster.NextNumber = 100;
        roster.Employees = std::move(employees);
        replica->Stage(RecordJson::Write(roster))->Commit();
    }

    std::shared_ptr<EmployeeReplica> replica = EmployeeReplica::Create();
    // A fixture member, so it outlives the presenter that each test creates locally.
    FakePoseSource poses;
    std::uint32_t revision = 0;
};

TEST_F(EmployeePresenterTest, EmployeesWalkToTheirPosesCarryBoxesAndSweep) {
    auto restocker = Employee(2, EmployeeRole::Restocker);
    restocker.BoxId = "box.7";
    auto cleaner = Employee(3, EmployeeRole::Cleaner);
    cleaner.Activity = EmployeeActivity::Cleaning;
    auto resting = Employee(4, EmployeeRole::Cashier);
    resting.Paused = true;
    Mirror({Employee(1, EmployeeRole::Cashier), restocker, cleaner, resting, Employee(5, EmployeeRole::Security)});
    auto& root = _engine.CreateObject("Employees");
    EmployeePresenter presenter(root, replica, &poses);
    EXPECT_EQ(presenter.Count(), 3u);  // no dog, no paused cashier without a box
    ASSERT_NE(presenter.Actor("employee.2"), nullptr);
    // The default builder gives each actor a "Box" child whatever the role, so FindChild can be
    // dereferenced here.
    EXPECT_TRUE(presenter.Actor("employee.2")->FindChild("Box")->ActiveSelf());
    EXPECT_FALSE(presenter.Actor("employee.1")->FindChild("Box")->ActiveSelf());

    // "employee.9" is not in the roster and checks that a sample for an unknown id is ignored.
    poses.Send({1, std::nullopt, {{"employee.2", 1.0f, 0.0f, 0.0f, 90.0f}, {"employee.9", 0, 0, 0, 0}}});
    // One short step leaves the restocker still on its way, so the look must report movement.
    presenter.Tick(0.05f);
    EXPECT_TRUE(presenter.LookOf("employee.2").IsMoving);
    EXPECT_TRUE(presenter.LookOf("employee.2").Carrying);
    // Another 60 steps of 0.05 add 3 seconds, enough to arrive within the 0.01 tolerance and stop.
    for (int i = 0; i < 60; ++i) {
        presenter.Tick(0.05f);
    }
    EXPECT_NEAR(presenter.Actor("employee.2")->GetTransform().Position().x, 1.0f, 0.01f);
    EXPECT_FALSE(presenter.LookOf("employee.2").IsMoving);
    // The cleaner never got a pose sample, so its sweeping comes from the record alone.
    EXPECT_TRUE(presenter.LookOf("employee.3").Sweeping);

    std::vector<Engine::Vec3> positions;
    presenter.AppendPresentedPositions(positions);
    EXPECT_EQ(positions.size(), 3u);

    // The restocker sets its box down; the cleaner leaves.
    restocker.BoxId.clear();
    // Committing the new roster refreshes the presenter through its subscription. No Tick follows,
    // which shows that removing actors and hiding the box do not wait for a frame.
    Mirror({Employee(1, EmployeeRole::Cashier), restocker});
    EXPECT_EQ(presenter.Count(), 2u);
    EXPECT_FALSE(presenter.Actor("employee.2")->FindChild("Box")->ActiveSelf());
    EXPECT_EQ(presenter.Actor("employee.3"), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI
