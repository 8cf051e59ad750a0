/*
 * Pins the roster validation, the stored-name rule, the JSON form of snapshots and labour events,
 * and the UTF-16 text helpers. Validation starts from a small roster that passes, applies one edit
 * per case and compares the exact message, so both the rule and its place in the check order are
 * held. Hired and Roster supply that valid starting point; if a new rule rejects them, the cases
 * that expect an empty message fail first. The wire tests write a value, read it back and compare,
 * then feed Read records it must refuse.
 */
#include "features/staff/shared/employee_wire.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Employees::Shared {
namespace {

// Sets the fields whose values must pass Validate and leaves the rest at their defaults.
// DefinitionId stays the cashier's for other roles too, which passes because validation does not
// compare it with Role.
EmployeeState Hired(std::int64_t number, EmployeeRole role = EmployeeRole::Cashier) {
    EmployeeState e;
    e.Id = "employee." + std::to_string(number);
    e.DefinitionId = "employee.cashier";
    e.Role = role;
    e.PaidCents = 1000;
    e.DailyWageCents = 200;
    e.RefundPercent = 50;
    e.SpeedMillimetersPerSecond = 1500;
    return e;
}

// Ids run from employee.1 to the count, and NextNumber is the one after, so Roster(2) has
// NextNumber 3.
EmployeeSnapshot Roster(int count) {
    EmployeeSnapshot s;
    for (int i = 1; i <= count; ++i) {
        s.Employees.push_back(Hired(i));
    }
    s.NextNumber = count + 1;
    return s;
}

// Catches the one error type Validate raises for a bad roster; another type would escape and fail
// the test.
std::string ValidationMessage(const EmployeeSnapshot& snapshot) {
    try {
        EmployeeValidation::Validate(snapshot);
        return "";
    } catch (const Foundation::InvalidOperationError& error) {
        return error.what();
    }
}

std::string Emoji(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16
    }
    return text;
}

TEST(EmployeeValidation, RosterCasesGiveTheirMessageInCheckOrder) {
    struct Case {
        const char* name;
        std::function<void(EmployeeSnapshot&)> edit;
        const char* message;
    };
    // Several limits are tried from both sides: 32 and 33 employees, 12 and 13 emoji, speeds 10000
    // and 10001. A coordinate of exactly 10000 or -10000 is already refused. An empty message
    // means the roster must pass.
    const Case cases[] = {
        {"well formed", [](EmployeeSnapshot&) {}, ""},
        {"32 employees", [](EmployeeSnapshot& s) { s = Roster(32); }, ""},
        {"33 employees", [](EmployeeSnapshot& s) { s = Roster(33); }, "Invalid employee snapshot."},
        {"next number 0", [](EmployeeSnapshot& s) { s.NextNumber = 0; }, "Invalid employee snapshot."},
        {"usage role twice",
         [](EmployeeSnapshot& s) { s.TrialUsage = {{EmployeeRole::Cleaner, 2}, {EmployeeRole::Cleaner, 3}}; },
         "Invalid employee trial usage."},
        {"usage role 5", [](EmployeeSnapshot& s) { s.TrialUsage = {{EmployeeRole::Picker, 2}}; },
         "Invalid employee trial usage."},
        {"usage day 0", [](EmployeeSnapshot& s) { s.TrialUsage = {{EmployeeRole::Cashier, 0}}; },
         "Invalid employee trial usage."},
        {"two cashier trials",
         [](EmployeeSnapshot& s) {
             // Each employee would pass ValidateTrial alone: the first is a coupon trial with its
             // costs cleared, the second is raised from 1 to 3 with an end time. The fault is that
             // both are cashiers on trial.
             auto& a = s.Employees[0];
             a.CouponTrial = true;
             a.PaidCents = a.DailyWageCents = 0;
             a.RefundPercent = 0;
             auto& b = s.Employees[1];
             b.TrialOverrideLevel = 3;
             b.TrialOverrideUntilUtc = 5;
         },
         "Invalid employee trial usage."},
        {"name with <", [](EmployeeSnapshot& s) { s.Employees[0].CustomName = "a<b"; }, "Invalid employee name."},
        {"12 emoji", [](EmployeeSnapshot& s) { s.Employees[0].CustomName = Emoji(12); }, ""},
        {"13 emoji", [](EmployeeSnapshot& s) { s.Employees[0].CustomName = Emoji(13); }, "Invalid employee name."},
        {"49 units", [](EmployeeSnapshot& s) { s.Employees[0].CustomName = std::string(49, 'a'); },
         "Invalid employee name."},
        {"level 0", [](EmployeeSnapshot& s) { s.Employees[0].Level = 0; }, "Invalid employee growth."},
        {"guard above daily",
         [](EmployeeSnapshot& s) {
             // The day is set so that the rule for day 0 is met, leaving guard duty experience of
             // 2 against a daily total of 1 as the fault.
             s.Employees[0].ExperienceDay = 1;
             s.Employees[0].DailyExperience = 1;
             s.Employees[0].GuardDutyExperienceToday = 2;
         },
         "Invalid employee growth."},
        {"daily without day", [](EmployeeSnapshot& s) { s.Employees[0].DailyExperience = 1; },
         "Invalid employee growth."},
        {"raised level equal to level",
         [](EmployeeSnapshot& s) {
             // The end time is set, so level and end agree and the case fails because 1 is no
             // raise over level 1.
             s.Employees[0].TrialOverrideLevel = 1;
             s.Employees[0].TrialOverrideUntilUtc = 9;
         },
         "Invalid temporary cashier assignment."},
        {"raised level without end", [](EmployeeSnapshot& s) { s.Employees[0].TrialOverrideLevel = 2; },
         "Invalid temporary cashier assignment."},
        {"raised restocker",
         [](EmployeeSnapshot& s) {
             // The same raise would pass for a cashier; the role alone is refused.
             s.Employees[0].Role = EmployeeRole::Restocker;
             s.Employees[0].TrialOverrideLevel = 2;
             s.Employees[0].TrialOverrideUntilUtc = 9;
         },
         "Invalid temporary cashier assignment."},
        {"raised level with trial end",
         [](EmployeeSnapshot& s) {
             // The raise is valid by itself. TrialUntilUtc belongs to coupon trials, so setting it
             // here gives the deadline message and not the temporary assignment one.
             s.Employees[0].TrialOverrideLevel = 2;
             s.Employees[0].TrialOverrideUntilUtc = 9;
             s.Employees[0].TrialUntilUtc = 9;
         },
         "Invalid employee trial deadline"},
        {"paid coupon trial", [](EmployeeSnapshot& s) { s.Employees[0].CouponTrial = true; },
         "Invalid trial employee"},
        {"coupon cashier without end",
         [](EmployeeSnapshot& s) {
             auto& e = s.Employees[0];
             e.CouponTrial = true;
             // A coupon trial must cost nothing, so the amounts from Hired are cleared first; the
             // case above that leaves them in place is refused for it.
             e.PaidCents = e.DailyWageCents = 0;
             e.RefundPercent = 0;
         },
         ""},
        {"coupon cleaner without end",
         [](EmployeeSnapshot& s) {
             auto& e = s.Employees[0];
             // The role is the one difference from the cashier case before it, and it turns the
             // missing end time into an error.
             e.Role = EmployeeRole::Cleaner;
             e.CouponTrial = true;
             e.PaidCents = e.DailyWageCents = 0;
             e.RefundPercent = 0;
         },
         "Invalid employee trial deadline"},
        {"regular with trial end", [](EmployeeSnapshot& s) { s.Employees[0].TrialUntilUtc = 1; },
         "Invalid employee trial deadline"},
        {"wage too high", [](EmployeeSnapshot& s) { s.Employees[0].DailyWageCents = 100000001; },
         "Invalid employee wage."},
        {"duplicate id", [](EmployeeSnapshot& s) { s.Employees[1].Id = s.Employees[0].Id; },
         "Invalid employee record."},
        {"speed 99", [](EmployeeSnapshot& s) { s.Employees[0].SpeedMillimetersPerSecond = 99; },
         "Invalid employee record."},
        {"speed 10000", [](EmployeeSnapshot& s) { s.Employees[0].SpeedMillimetersPerSecond = 10000; }, ""},
        {"speed 10001", [](EmployeeSnapshot& s) { s.Employees[0].SpeedMillimetersPerSecond = 10001; },
         "Invalid employee record."},
        {"position at 10000", [](EmployeeSnapshot& s) { s.Employees[0].Position.X = 10000.0f; },
         "Invalid employee record."},
        {"position at -10000", [](EmployeeSnapshot& s) { s.Employees[0].FacingDirection.Z = -10000.0f; },
         "Invalid employee record."},
        {"65 route points", [](EmployeeSnapshot& s) { s.Employees[0].Route.resize(65); }, "Invalid employee record."},
        {"81-unit reason", [](EmployeeSnapshot& s) { s.Employees[0].Reason = std::string(81, 'r'); },
         "Invalid employee record."},
        {"target with a quote", [](EmployeeSnapshot& s) { s.Employees[0].ShelfId = "shelf\"1"; },
         "Invalid employee target."},
        {"route point NaN",
         [](EmployeeSnapshot& s) {
             // The record check looks at the number of route points, not their values, so the NaN
             // gets as far as the path check.
             s.Employees[0].Route = {{0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}};
         },
         "Invalid employee path."},
        {"cashier with second box", [](EmployeeSnapshot& s) { s.Employees[0].SecondBoxId = "box.1"; },
         "Invalid second cart box."},
        {"shared box",
         [](EmployeeSnapshot& s) {
             s.Employees[0].BoxId = "box.1";
             s.Employees[1].BoxId = "box.1";
         },
         "Employees cannot share a box."},
        {"box then later second box",
         [](EmployeeSnapshot& s) {
             s.Employees[0].BoxId = "box.1";
             // A second box is allowed for restockers, so the role must change for this case to
             // reach the check for a box already carried by someone else.
             s.Employees[1].Role = EmployeeRole::Restocker;
             s.Employees[1].SecondBoxId = "box.1";
         },
         "Invalid second cart box."},
    };
    for (const auto& c : cases) {
        // A new roster for each case, so no edit carries over to the next.
        EmployeeSnapshot snapshot = Roster(2);
        c.edit(snapshot);
        EXPECT_EQ(ValidationMessage(snapshot), c.message) << c.name;
    }
}

TEST(EmployeeValidation, StoredNameRule) {
    EXPECT_TRUE(EmployeeValidation::IsValidStoredName(""));
    EXPECT_TRUE(EmployeeValidation::IsValidStoredName("小明"));
    EXPECT_TRUE(EmployeeValidation::IsValidStoredName("e\xCC\x81" + std::string(11, 'x')));  // 12 elements
    EXPECT_FALSE(EmployeeValidation::IsValidStoredName("a\tb"));
    EXPECT_FALSE(EmployeeValidation::IsValidStoredName("a\xEF\xBF\xBD"));  // U+FFFD
    EXPECT_FALSE(EmployeeValidation::IsValidStoredName("\xED\xB0\x80"));   // an encoded lone low surrogate
    EXPECT_FALSE(EmployeeValidation::IsValidStoredName("a>"));
}

TEST(EmployeeRecords, SnapshotRoundTripsInMemberOrder) {
    EmployeeSnapshot snapshot = Roster(1);
    snapshot.Revision = 4;
    // Filling the route and the trial usage makes the comparison below cover nested lists as well
    // as plain fields.
    snapshot.Employees[0].Route = {{1.0f, 0.0f, 2.5f}};
    snapshot.TrialUsage = {{EmployeeRole::Cleaner, 3}};
    const std::string json = Networking::Protocol::Mapping::RecordJson::Write(snapshot);
    // rfind with position 0 tests for a prefix, so this pins how the JSON begins: Revision,
    // NextNumber, then Employees with CustomName ahead of Id. The rest is covered by reading it
    // back.
    EXPECT_EQ(json.rfind("{\"Revision\":4,\"NextNumber\":2,\"Employees\":[{\"CustomName\":\"\",\"Id\":\"employee.1\"", 0), 0u);
    EmployeeSnapshot read;
    ASSERT_TRUE(Networking::Protocol::Mapping::RecordJson::TryReadObject(json, read));
    EXPECT_EQ(read, snapshot);

    EmployeeState defaults;
    // An unknown key is skipped and absent fields keep their defaults, whereas a null list, as
    // tried below, makes the read fail.
    ASSERT_TRUE(Networking::Protocol::Mapping::RecordJson::TryReadObject("{\"Id\":\"employee.2\",\"Extra\":1}", defaults));
    EXPECT_EQ(defaults.Reason, "待岗");
    EXPECT_EQ(defaults.Level, 1);
    EXPECT_FALSE(Networking::Protocol::Mapping::RecordJson::TryReadObject("{\"Route\":null}", defaults));
}

TEST(EmployeeGrowthWire, LaborSignalRoundTripsAndRefusesBadRecords) {
    // Natural is false here because true is its default in the wire record, so losing the field on
    // the way would show.
    const EmployeeLaborRecord record{"employee.3", "restock:abc", EmployeeWorkKind::Restock, 4, 2, false};
    const auto event = EmployeeGrowthWire::Labor(record);
    EXPECT_EQ(event.TypeId, 351);
    EXPECT_EQ(event.SchemaVersion, 1);
    EXPECT_EQ(EmployeeGrowthWire::Read(event), record);

    const auto message = [](DomainEventRecord e) -> std::string {
        try {
            EmployeeGrowthWire::Read(e);
            return "";
        } catch (const Foundation::ArgumentError& error) {
            return error.what();
        }
    };
    // A wrong schema or a missing payload is a bad signal; a payload that is there but cannot be
    // used is a bad record.
    auto schema2 = event;
    schema2.SchemaVersion = 2;
    EXPECT_EQ(message(schema2), "Invalid employee labor signal.");
    EXPECT_EQ(message(DomainEventRecord{351, 1, std::nullopt}), "Invalid employee labor signal.");
    // One fault per record: no units, a blank source, kind 8 where 7 is the last, day 0, and an
    // employee Id of 129 characters where 128 are allowed.
    for (const auto& bad : {EmployeeLaborRecord{"employee.3", "s", EmployeeWorkKind::Scan, 0, 1, true},
                            EmployeeLaborRecord{"employee.3", "  ", EmployeeWorkKind::Scan, 1, 1, true},
                            EmployeeLaborRecord{"employee.3", "s", static_cast<EmployeeWorkKind>(8), 1, 1, true},
                            EmployeeLaborRecord{"employee.3", "s", EmployeeWorkKind::Scan, 1, 0, true},
                            EmployeeLaborRecord{std::string(129, 'e'), "s", EmployeeWorkKind::Scan, 1, 1, true}}) {
        // Labor accepts these records without complaint, so the refusal has to come from Read.
        EXPECT_EQ(message(EmployeeGrowthWire::Labor(bad)), "Invalid employee labor record.") << bad.SourceId;
    }
    auto garbage = event;
    // Valid JSON, but an array where an object is expected.
    garbage.Payload = "[1]";
    EXPECT_EQ(message(garbage), "Invalid employee labor record.");
}

TEST(EmployeeText, TruncateNeverSplitsACharacter) {
    EXPECT_EQ(EmployeeText::TruncateUtf16("abc", 2), "ab");
    // The letter takes 1 of the 2 units and the emoji needs 2, so it is left out whole instead of
    // being cut into half a pair.
    EXPECT_EQ(EmployeeText::TruncateUtf16("a" + Emoji(1), 2), "a");
    // The limit counts UTF-16 units, not bytes: these characters take three bytes each but one
    // unit, so two of them fit.
    EXPECT_EQ(EmployeeText::TruncateUtf16("补货中", 2), "补货");
    EXPECT_EQ(EmployeeText::Utf16Length(Emoji(2)), 4u);
    // 0xFF cannot start a UTF-8 sequence, so there is no length to report.
    EXPECT_FALSE(EmployeeText::Utf16Length("\xFF").has_value());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Shared
