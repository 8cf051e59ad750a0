/*
 * Decides whether an employee roster is well formed and carries labour records through event 351
 * as JSON. Validate checks the roster's own bounds and trial usage first, then takes the employees
 * in order through name, growth, trial, wage, record, targets, route and boxes, and throws at the
 * first failure. The sets that detect repeated Ids and boxes live for one Validate call and span
 * all its employees. Labor writes a record unchecked; the bounds are enforced by Read on the
 * receiving side. Lengths are counted in UTF-16 units although the strings are held as UTF-8.
 */
#include "features/staff/shared/employee_wire.hpp"

#include <set>
#include <string>

#include "content/text_moderation/text_folding.hpp"
#include "content/text_moderation/utf16_text.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Employees::Shared {
namespace {

using Foundation::ArgumentError;
using Foundation::InvalidOperationError;
using Multiplayer::Core::NetworkIdentityRules;
namespace Text = Features::TextModeration;

// The labour record as it travels in event 351.
struct LaborRecordWire {
    std::string EmployeeId;
    std::string SourceId;
    // Zero is not a defined kind, and zero Units or BusinessDay is out of bounds too, so a field
    // left at its default is refused by Read instead of passing for real work.
    EmployeeWorkKind Kind{};
    std::int32_t Units = 0;
    std::int32_t BusinessDay = 0;
    bool Natural = true;
};

// The map is built once, on the first call, and shared by reference. Its strings are the JSON
// keys, so renaming one changes both what Labor writes and what Read understands.
[[maybe_unused]] const Mapping::RecordMap<LaborRecordWire>& WireMapping(Mapping::Tag<LaborRecordWire>) {
    using T = LaborRecordWire;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::EmployeeId>("EmployeeId", Mapping::FieldRule::NotNull)
                                .Add<&T::SourceId>("SourceId", Mapping::FieldRule::NotNull)
                                .Add<&T::Kind>("Kind")
                                .Add<&T::Units>("Units")
                                .Add<&T::BusinessDay>("BusinessDay")
                                .Add<&T::Natural>("Natural");
    return map;
}

// Covers 0x00 to 0x1F and 0x7F to 0x9F: a tab (0x09) counts, a space (0x20) and 0xA0 do not.
bool IsControlUnit(char16_t unit) noexcept { return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F); }

bool HasControl(std::u16string_view text) noexcept {
    for (const char16_t unit : text) {
        if (IsControlUnit(unit)) {
            return true;
        }
    }
    return false;
}

// Not blank, at most `units` UTF-16 units, well formed, no control character.
bool BoundedText(std::string_view text, std::size_t units) {
    // The conversion result must be tested first: it is empty for text that cannot be converted,
    // and IsBlank answers false for such text, so it would not stop it.
    const auto wide = Text::ToUtf16(text);
    return wide && !EmployeeText::IsBlank(text) && wide->size() <= units && !HasControl(*wide);
}

bool ValidTarget(const std::string& id) { return id.empty() || NetworkIdentityRules::IsValidStableId(id); }

[[noreturn]] void Fail(const char* message) { throw InvalidOperationError(message); }

void ValidateTrialUsage(const EmployeeSnapshot& snapshot) {
    constexpr const char* message = "Invalid employee trial usage.";
    if (snapshot.TrialUsage.size() > 4) {
        Fail(message);
    }
    // Usage may name roles 1 to 4, once each, which is why more than four entries can be refused
    // before looking at them.
    std::set<std::int32_t> roles;
    for (const auto& usage : snapshot.TrialUsage) {
        const auto role = static_cast<std::int32_t>(usage.Role);
        if (role < 1 || role > 4 || usage.BusinessDay < 1 || !roles.insert(role).second) {
            Fail(message);
        }
    }
    // At most one employee per role may be on trial. Coupon trials and raised levels count
    // together, so one cashier of each kind is already too many.
    std::set<std::int32_t> trialRoles;
    for (const auto& employee : snapshot.Employees) {
        if (employee.OnTrial() && !trialRoles.insert(static_cast<std::int32_t>(employee.Role)).second) {
            Fail(message);
        }
    }
}

// The counters nest: guard duty experience is part of the daily experience, so 2 out of a daily 1
// fails. ExperienceDay 0 stands for no day yet and requires both daily counters to be zero. An
// employee on a coupon trial holds no experience at all.
void ValidateGrowth(const EmployeeState& e) {
    const bool ok = e.Level >= 1 && e.Level <= EmployeeGrowthWire::MaximumLevel && e.Experience >= 0 &&
                    e.Experience <= EmployeeGrowthWire::MaximumExperience && e.ExperienceDay >= 0 &&
                    e.DailyExperience >= 0 && e.DailyExperience <= EmployeeGrowthWire::MaximumDailyExperience &&
                    e.GuardDutyExperienceToday >= 0 && e.GuardDutyExperienceToday <= e.DailyExperience &&
                    (e.ExperienceDay != 0 || (e.DailyExperience == 0 && e.GuardDutyExperienceToday == 0)) &&
                    (!e.CouponTrial || (e.Experience == 0 && e.DailyExperience == 0 &&
                                        e.GuardDutyExperienceToday == 0));
    if (!ok) {
        Fail("Invalid employee growth.");
    }
}

// An employee is in one of three states, each with its own deadline rule: raised for a time, on a
// coupon trial, or regular. A raised level and its end time are set together or both zero.
void ValidateTrial(const EmployeeState& e) {
    constexpr const char* temporary = "Invalid temporary cashier assignment.";
    constexpr const char* deadline = "Invalid employee trial deadline";
    if (e.TrialOverrideLevel < 0 || e.TrialOverrideLevel > EmployeeGrowthWire::MaximumLevel ||
        e.TrialOverrideUntilUtc < 0 || ((e.TrialOverrideLevel == 0) != (e.TrialOverrideUntilUtc == 0))) {
        Fail(temporary);
    }
    if (e.TrialOverrideLevel > 0) {
        // The override must be a real raise: with Level 1, an override of 2 passes and 1 does not.
        if (e.CouponTrial || e.TrialOverrideLevel <= e.Level || e.Role != EmployeeRole::Cashier) {
            Fail(temporary);
        }
        if (e.TrialUntilUtc != 0) {
            Fail(deadline);
        }
    } else if (e.CouponTrial) {
        const auto role = static_cast<std::int32_t>(e.Role);
        if (role < 1 || role > 4 || e.PaidCents != 0 || e.DailyWageCents != 0 || e.RefundPercent != 0) {
            Fail("Invalid trial employee");
        }
        // Zero means no end time, which is accepted for a cashier and refused for the other trial
        // roles.
        if (e.TrialUntilUtc < 0 || (e.TrialUntilUtc == 0 && e.Role != EmployeeRole::Cashier)) {
            Fail(deadline);
        }
    } else if (e.TrialUntilUtc != 0) {
        Fail(deadline);
    }
}

// ids collects the Ids seen so far, so the caller must pass the same set for the whole roster and
// start a new roster with an empty one.
void ValidateRecord(const EmployeeState& e, std::set<std::string, std::less<>>& ids) {
    const auto reasonUnits = EmployeeText::Utf16Length(e.Reason);
    const bool ok = NetworkIdentityRules::IsValidStableId(e.Id) && ids.insert(e.Id).second &&
                    NetworkIdentityRules::IsValidStableId(e.DefinitionId) && IsDefined(e.Role) &&
                    IsDefined(e.Activity) && e.PaidCents >= 0 && e.PaidCents <= 100000000 && e.RefundPercent >= 0 &&
                    e.RefundPercent <= 100 && e.SpeedMillimetersPerSecond >= 100 &&
                    e.SpeedMillimetersPerSecond <= 10000 && e.Position.IsValid() && e.ReturnPoint.IsValid() &&
                    e.FacingDirection.IsValid() && e.Route.size() <= EmployeeWire::MaximumRoutePoints &&
                    e.RemainingMilliseconds >= 0 && reasonUnits && *reasonUnits <= EmployeeWire::MaximumReasonUnits;
    if (!ok) {
        Fail("Invalid employee record.");
    }
}

}  // namespace

namespace EmployeeText {

// Counts without converting: the lead byte gives the sequence length, and a four-byte sequence
// counts as 2 units because UTF-16 stores it as a surrogate pair. A bad lead byte, a sequence cut
// off by the end or a wrong following byte gives nullopt.
std::optional<std::size_t> Utf16Length(std::string_view text) noexcept {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return std::nullopt;
            }
        }
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

// Empty text is blank, but text that cannot be converted is not, so false does not mean the text
// is usable.
bool IsBlank(std::string_view text) noexcept {
    const auto wide = Text::ToUtf16(text);
    if (!wide) {
        return false;
    }
    for (const char16_t unit : *wide) {
        if (!Text::IsWhiteSpaceUnit(unit)) {
            return false;
        }
    }
    return true;
}

// Expects well-formed UTF-8, since an unknown lead byte is taken as four bytes long. It stops at
// the first character that does not fit: "a" plus an emoji cut to 2 units gives "a", because the
// emoji needs 2 and 1 is left. The result points into the caller's text and must not outlive it.
std::string_view TruncateUtf16(std::string_view text, std::size_t units) noexcept {
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        const std::size_t width = length == 4 ? 2 : 1;
        if (used + width > units || i + length > text.size()) {
            break;
        }
        used += width;
        i += length;
    }
    return text.substr(0, i);
}

}  // namespace EmployeeText

bool EmployeeValidation::IsValidStoredName(std::string_view name) {
    if (name.empty()) {
        return true;
    }
    const auto wide = Text::ToUtf16(name);
    if (!wide || wide->size() > 48 || HasControl(*wide) || !Text::HasOnlyPairedSurrogates(*wide)) {
        return false;
    }
    for (const char16_t unit : *wide) {
        if (unit == u'<' || unit == u'>' || unit == 0xFFFD) {
            return false;
        }
    }
    // Elements are counted as well as units, since one element can span several units: twelve
    // emoji are 24 units and pass, thirteen are 26 and fail here.
    std::size_t elements = 0;
    for (std::size_t i = 0; i < wide->size(); ++elements) {
        i += Text::TextElementLength(*wide, i);
    }
    return elements <= 12;
}

void EmployeeValidation::Validate(const EmployeeSnapshot& snapshot) {
    if (snapshot.NextNumber < 1 || snapshot.Employees.size() > EmployeeWire::MaximumRosterRecords) {
        Fail("Invalid employee snapshot.");
    }
    ValidateTrialUsage(snapshot);
    std::set<std::string, std::less<>> ids;
    std::set<std::string, std::less<>> boxes;
    for (const auto& e : snapshot.Employees) {
        // The order decides which message a roster with several faults gets, and the tests rely on
        // it.
        if (!IsValidStoredName(e.CustomName)) {
            Fail("Invalid employee name.");
        }
        ValidateGrowth(e);
        ValidateTrial(e);
        if (e.DailyWageCents < 0 || e.DailyWageCents > 100000000) {
            Fail("Invalid employee wage.");
        }
        ValidateRecord(e, ids);
        for (const auto* target : {&e.StationId, &e.BoxId, &e.SecondBoxId, &e.SecondShelfId, &e.SecondLaneId,
                                   &e.ShelfId, &e.LaneId, &e.BinId, &e.LitterId}) {
            if (!ValidTarget(*target)) {
                Fail("Invalid employee target.");
            }
        }
        for (const auto& point : e.Route) {
            if (!point.IsValid()) {
                Fail("Invalid employee path.");
            }
        }
        if (!e.SecondBoxId.empty()) {
            // The second box is entered before the employee's own BoxId, and both go into one set.
            // If employee 1 carries box.1 and employee 2 has it as second box, this check fails;
            // the other way round, the shared-box check below does.
            if (e.Role != EmployeeRole::Restocker || e.SecondBoxId == e.BoxId || !boxes.insert(e.SecondBoxId).second) {
                Fail("Invalid second cart box.");
            }
        }
        if (!e.BoxId.empty() && !boxes.insert(e.BoxId).second) {
            Fail("Employees cannot share a box.");
        }
    }
}

DomainEventRecord EmployeeGrowthWire::Labor(const EmployeeLaborRecord& record) {
    const LaborRecordWire wire{record.EmployeeId, record.SourceId, record.Kind,
                               record.Units,      record.BusinessDay, record.Natural};
    return DomainEventRecord{LaborSignal, Schema, Mapping::RecordJson::Write(wire)};
}

EmployeeLaborRecord EmployeeGrowthWire::Read(const DomainEventRecord& event) {
    // The payload's presence is settled here, before it is dereferenced below.
    if (event.TypeId != LaborSignal || event.SchemaVersion != Schema || !event.Payload) {
        throw ArgumentError("Invalid employee labor signal.", "event");
    }
    LaborRecordWire wire;
    if (!Mapping::RecordJson::TryReadObject(*event.Payload, wire) || !BoundedText(wire.EmployeeId, 128) ||
        !BoundedText(wire.SourceId, 256) || !IsDefined(wire.Kind) || wire.Units < 1 || wire.Units > 100000000 ||
        wire.BusinessDay < 1) {
        throw ArgumentError("Invalid employee labor record.", "event");
    }
    return EmployeeLaborRecord{wire.EmployeeId, wire.SourceId, wire.Kind, wire.Units, wire.BusinessDay, wire.Natural};
}

}  // namespace Quorvane::Pellowick::Features::Employees::Shared
