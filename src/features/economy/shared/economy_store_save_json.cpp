/*
 * Saves and loads the economy's store record through its wire mapping, so changing that mapping
 * also changes the save format.
 */
#include "features/economy/shared/economy_store_save_json.hpp"

#include "content/persistence/serialization/save_json.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Economy::Shared {

void WriteSaveJson(Json::Writer& writer, const EconomyStoreSaveDto& value) {
    WireMapping(Mapping::Tag<EconomyStoreSaveDto>{}).Write(value, writer);
}

void ReadSaveJson(const Json::Value& json, EconomyStoreSaveDto& value) {
    std::string error;
    // The mapping reports a misfit through its return value; the exception carries its message on.
    if (!Mapping::FromJsonValue(json, value, error)) {
        throw Persistence::Serialization::SaveJsonError(error);
    }
}

}  // namespace Quorvane::Pellowick::Features::Economy::Shared
