/*
 * Ties the save record's fields to their JSON keys and turns a stored payload back into a record.
 * Reading passes three gates in order: the schema number, the JSON decoding, and a check that the
 * customers' part is present. Whether the values fit together is not checked here, so a record
 * that reads well can still be refused on restore.
 */
#include "features/store_day/server/store_day_save_dto.hpp"

#include "core/protocol/mapping/record_map.hpp"
#include "features/store_day/shared/store_day_json.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server {

using Mapping::FieldRule;
using Mapping::RecordMap;

const RecordMap<StoreDaySaveDto>& WireMapping(Mapping::Tag<StoreDaySaveDto>) {
    using S = StoreDaySaveDto;
    constexpr auto Required = FieldRule::Required | FieldRule::NotNull;
    constexpr auto Optional = FieldRule::OmitWhenDefault;
    // Built once, on the first call; being static, it outlives the reference returned below.
    static const auto map = RecordMap<S>()
                                .Add<&S::StateRevision>("revision", Required)
                                .Add<&S::DayNumber>("day", Required)
                                .Add<&S::PublishedPhase>("phase", Required)
                                .Add<&S::StoreScalePercent>("scale", Required)
                                .Add<&S::OpeningPlayerCount>("players", Required)
                                .Add<&S::VariationPercent>("variation", Required)
                                .Add<&S::Customers>("customers", Required)
                                .Add<&S::Charges>("charges", Optional)
                                .Add<&S::LastSettlement>("settlement", Optional)
                                .Add<&S::Revenue>("revenue", Optional)
                                .Add<&S::AdmissionsPaused>("admissionsPaused")
                                .Add<&S::DevelopmentEndRequested>("developmentEndRequested");
    return map;
}

StoreDaySaveReadResult ReadStoreDaySave(std::uint16_t schemaVersion, std::string_view payload) {
    StoreDaySaveReadResult result;
    // Checked before the payload is looked at, so a well-formed payload under schema 3 or 8 still
    // counts as unsupported.
    if (schemaVersion < StoreDaySaveDto::MinimumReadSchemaVersion || schemaVersion > StoreDaySaveDto::SchemaVersion) {
        result.Status = StoreDaySaveReadStatus::UnsupportedSchema;
        result.Error = "Store day save schema " + std::to_string(schemaVersion) + " is not supported (4 to 7).";
        return result;
    }
    std::optional<StoreDaySaveDto> save;
    std::string error;
    const auto status = Shared::TryDecodeStoreDayJson(payload, save, &error);
    // The status is tested first because `save` may be dereferenced only after a successful
    // decode.
    if (status != Shared::StoreDayDecodeStatus::Decoded || !save->Customers) {
        // Status is left alone here: a new result already starts as Invalid.
        result.Error = "Store day save is invalid: " +
                       (status == Shared::StoreDayDecodeStatus::Decoded ? std::string("$.customers: null")
                        : status == Shared::StoreDayDecodeStatus::Null  ? std::string("null")
                                                                        : error);
        return result;
    }
    result.Status = StoreDaySaveReadStatus::Read;
    result.Save = std::move(save);
    return result;
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Server
