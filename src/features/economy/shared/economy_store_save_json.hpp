#pragma once

// The save dialect of the economy's save section record, for
// PersistenceJsonCodec::SerializeSection / TryDeserializeSection: the same
// members and rules as its wire mapping.

#include "features/economy/shared/economy_records.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"

namespace Quorvane::Pellowick::Features::Economy::Shared {

void WriteSaveJson(Json::Writer& writer, const EconomyStoreSaveDto& value);
// Raises Persistence::Serialization::SaveJsonError when the JSON does not fit the record.
void ReadSaveJson(const Json::Value& json, EconomyStoreSaveDto& value);

}  // namespace Quorvane::Pellowick::Features::Economy::Shared
