/*
 * Converts licence state between the running snapshot and the save record, and ties each record
 * field to its JSON member name. Saving goes through From and then the save record's map; loading
 * reads through that map and then calls ToSnapshot. The two conversions must stay mirror images,
 * and a new persistent field has to appear in both of them as well as in the maps of both records.
 * Nothing here checks values, so a converted snapshot is only as valid as its source.
 */
#include "features/progression/shared/license_records.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Shared {

// Copies field by field because the two records order their members differently. A field left out
// would keep its default in the save: without the Level line, a store at level 7 would be saved as
// level 1.
LicenseStoreSave LicenseStoreSave::From(const LicenseSnapshot& state) {
    LicenseStoreSave save;
    save.ProgressTrackingInitialized = state.ProgressTrackingInitialized;
    save.DayNumber = state.DayNumber;
    save.CreditedCustomerCount = state.CreditedCustomerCount;
    save.LastBonusDayNumber = state.LastBonusDayNumber;
    save.DailyBaseExperience = state.DailyBaseExperience;
    save.DailyBonusExperience = state.DailyBonusExperience;
    save.DailyExtraExperience = state.DailyExtraExperience;
    save.ExperiencePercentRemainder = state.ExperiencePercentRemainder;
    save.CurveVersion = state.CurveVersion;
    save.Revision = state.Revision;
    save.Level = state.Level;
    save.Experience = state.Experience;
    // The one pair whose names differ; ToSnapshot reverses it. The order of the ids is kept.
    save.Licenses = state.Owned;
    save.LegacyProducts = state.LegacyProducts;
    return save;
}

// Undoes From, so a snapshot passed through both compares equal to the original.
LicenseSnapshot LicenseStoreSave::ToSnapshot() const {
    LicenseSnapshot state;
    state.Revision = Revision;
    state.Level = Level;
    state.Experience = Experience;
    state.Owned = Licenses;
    state.LegacyProducts = LegacyProducts;
    state.ProgressTrackingInitialized = ProgressTrackingInitialized;
    state.DayNumber = DayNumber;
    state.CreditedCustomerCount = CreditedCustomerCount;
    state.LastBonusDayNumber = LastBonusDayNumber;
    state.DailyBaseExperience = DailyBaseExperience;
    state.DailyBonusExperience = DailyBonusExperience;
    state.DailyExtraExperience = DailyExtraExperience;
    state.ExperiencePercentRemainder = ExperiencePercentRemainder;
    state.CurveVersion = CurveVersion;
    return state;
}

// The Tag argument carries no data and just selects the overload for a record type. The map is a
// function-local static, built on the first call and kept until the program ends, so the returned
// reference stays usable.
const Mapping::RecordMap<BuyLicenseRequest>& WireMapping(Mapping::Tag<BuyLicenseRequest>) {
    using T = BuyLicenseRequest;
    static const auto map = Mapping::RecordMap<T>().Add<&T::RequestId>("RequestId").Add<&T::LicenseId>("LicenseId");
    return map;
}

const Mapping::RecordMap<SetStoreLevelRequest>& WireMapping(Mapping::Tag<SetStoreLevelRequest>) {
    using T = SetStoreLevelRequest;
    static const auto map = Mapping::RecordMap<T>().Add<&T::RequestId>("RequestId").Add<&T::Level>("Level");
    return map;
}

// The order of the Add calls sets the member order in the JSON, so moving a line changes the
// written text even though the values stay the same.
const Mapping::RecordMap<LicenseSnapshot>& WireMapping(Mapping::Tag<LicenseSnapshot>) {
    using T = LicenseSnapshot;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Level>("Level")
                                .Add<&T::Experience>("Experience")
                                .Add<&T::Owned>("Owned")
                                .Add<&T::LegacyProducts>("LegacyProducts")
                                .Add<&T::ProgressTrackingInitialized>("ProgressTrackingInitialized")
                                .Add<&T::DayNumber>("DayNumber")
                                .Add<&T::CreditedCustomerCount>("CreditedCustomerCount")
                                .Add<&T::LastBonusDayNumber>("LastBonusDayNumber")
                                .Add<&T::DailyBaseExperience>("DailyBaseExperience")
                                .Add<&T::DailyBonusExperience>("DailyBonusExperience")
                                .Add<&T::DailyExtraExperience>("DailyExtraExperience")
                                .Add<&T::ExperiencePercentRemainder>("ExperiencePercentRemainder")
                                .Add<&T::CurveVersion>("CurveVersion");
    return map;
}

// These strings are the names found in stored saves. Renaming "Licenses" here, for example, would
// make an existing save load with an empty licence list, because the old member would be ignored
// and the new one would be absent.
const Mapping::RecordMap<LicenseStoreSave>& WireMapping(Mapping::Tag<LicenseStoreSave>) {
    using T = LicenseStoreSave;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ProgressTrackingInitialized>("ProgressTrackingInitialized")
                                .Add<&T::DayNumber>("DayNumber")
                                .Add<&T::CreditedCustomerCount>("CreditedCustomerCount")
                                .Add<&T::LastBonusDayNumber>("LastBonusDayNumber")
                                .Add<&T::DailyBaseExperience>("DailyBaseExperience")
                                .Add<&T::DailyBonusExperience>("DailyBonusExperience")
                                .Add<&T::DailyExtraExperience>("DailyExtraExperience")
                                .Add<&T::ExperiencePercentRemainder>("ExperiencePercentRemainder")
                                .Add<&T::CurveVersion>("CurveVersion")
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Level>("Level")
                                .Add<&T::Experience>("Experience")
                                .Add<&T::Licenses>("Licenses")
                                .Add<&T::LegacyProducts>("LegacyProducts");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Licenses::Shared
