/*
 * Maps the cleaning records to and from JSON and checks a single litter item. Each WireMapping
 * overload is picked by its Tag type and hands the mapping layer a table of wire names and
 * members, which the generic writer and reader then walk. WriteLitterArray and TryReadLitterArray
 * use the same item table for a bare array. Reading here does not call LitterState::Valid, so
 * range checks remain a separate step for the caller.
 */
#include "features/staff/cleaning/shared/cleaning_records.hpp"

#include <cmath>

#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_map.hpp"
#include "features/staff/cleaning/shared/cleaning_wire.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::Shared {
namespace {

// Shared by the records whose fields must be both present and non-null; the two request payloads
// below add their field without it.
constexpr auto Req = Mapping::FieldRule::Required | Mapping::FieldRule::NotNull;

}  // namespace

// Yaw is a half-open range: 359.5 passes while 360 fails, since it is the same heading as 0.
// CareerNatural has no invalid value and is not looked at.
bool LitterState::Valid() const noexcept {
    return CleaningWire::Id(Id) && CleaningWire::Id(ContentId) && CleaningWire::Position(Position) &&
           std::isfinite(Yaw) && Yaw >= 0.0f && Yaw < 360.0f && CreatedAt >= 0;
}

const Mapping::RecordMap<LitterState>& WireMapping(Mapping::Tag<LitterState>) {
    using T = LitterState;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays good. The order of the Add calls is the order of the JSON members, and the quoted
    // names are the wire format: changing either changes the text.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Id>("Id", Req)
                                .Add<&T::ContentId>("ContentId", Req)
                                .Add<&T::Position>("Position", Req)
                                .Add<&T::Yaw>("Yaw", Req)
                                .Add<&T::CreatedAt>("CreatedAt", Req)
                                .Add<&T::CareerNatural>("CareerNatural", Req);
    return map;
}

const Mapping::RecordMap<CleaningChange>& WireMapping(Mapping::Tag<CleaningChange>) {
    using T = CleaningChange;
    static const auto map = Mapping::RecordMap<T>().Add<&T::Removed>("Removed", Req).Add<&T::Litter>("Litter", Req);
    return map;
}

const Mapping::RecordMap<CleanLitterRequest>& WireMapping(Mapping::Tag<CleanLitterRequest>) {
    using T = CleanLitterRequest;
    static const auto map = Mapping::RecordMap<T>().Add<&T::LitterId>("LitterId");
    return map;
}

const Mapping::RecordMap<SpawnTestLitterRequest>& WireMapping(Mapping::Tag<SpawnTestLitterRequest>) {
    using T = SpawnTestLitterRequest;
    static const auto map = Mapping::RecordMap<T>().Add<&T::RequestId>("RequestId");
    return map;
}

const Mapping::RecordMap<LitterVisit>& WireMapping(Mapping::Tag<LitterVisit>) {
    using T = LitterVisit;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Id>("Id", Req)
                                .Add<&T::RemainingMilliseconds>("RemainingMilliseconds", Req)
                                .Add<&T::Completed>("Completed", Req);
    return map;
}

const Mapping::RecordMap<CleaningSave>& WireMapping(Mapping::Tag<CleaningSave>) {
    using T = CleaningSave;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Clock>("Clock", Req)
                                .Add<&T::NextSpawnAt>("NextSpawnAt", Req)
                                .Add<&T::Sequence>("Sequence", Req)
                                .Add<&T::Litter>("Litter", Req)
                                .Add<&T::Visits>("Visits", Req);
    return map;
}

std::string WriteLitterArray(const std::vector<LitterState>& litter) {
    Json::Writer writer;
    Mapping::WriteValue(litter, writer);
    return writer.Take();
}

bool TryReadLitterArray(std::string_view text, std::vector<LitterState>& litter, bool& isNull, std::string& error) {
    // The outputs are reset before parsing, so a reused vector or flag carries nothing over from
    // an earlier call. The error text is written on failure only.
    litter.clear();
    isNull = false;
    auto read = Json::Read(text);
    if (!read.Ok()) {
        error = read.Detail;
        return false;
    }
    // Null has to be tested before the array check, which would otherwise report it as "expected
    // an array".
    if (read.Root->IsNull()) {
        isNull = true;
        return true;
    }
    if (!read.Root->IsArray()) {
        error = "expected an array";
        return false;
    }
    Mapping::ReadContext context;
    if (!Mapping::ReadValue(*read.Root, litter, context)) {
        error = context.Describe();
        // Items read before the failing one are dropped, so a caller never sees part of a list.
        litter.clear();
        return false;
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Cleaning::Shared
