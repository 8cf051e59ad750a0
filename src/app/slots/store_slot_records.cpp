/*
 * Converts slot records and slot metadata to and from save JSON. Metadata nests its record through
 * the record's own overloads, so a change to the record's members affects both forms. Writer and
 * reader share member names by hand, and the two sides must change together.
 */
#include "app/slots/store_slot_records.hpp"

#include "core/crypto/base64.hpp"
#include "content/persistence/serialization/save_json.hpp"

namespace Quorvane::Pellowick::App::Slots {

using Persistence::Serialization::SaveJsonError;
namespace SaveJson = Persistence::Serialization::SaveJson;

// Writes every member, even without a checkpoint, which becomes null. An empty checkpoint is
// written as text instead, so the two stay distinct in the document.
void WriteSaveJson(Json::Writer& writer, const StoreSlotRecord& value) {
    writer.BeginObject();
    writer.Key("Version").Int(value.Version);
    writer.Key("Slot").Int(value.Slot);
    writer.Key("Generation").String(value.Generation);
    writer.Key("Owner").String(value.Owner);
    writer.Key("SaveId").String(value.SaveId);
    writer.Key("Title").String(value.Title);
    writer.Key("Deleted").Bool(value.Deleted);
    writer.Key("ChangedAt").Int(value.ChangedAt);
    writer.Key("CreatedAtUnixMilliseconds").Int(value.CreatedAtUnixMilliseconds);
    writer.Key("Checkpoint");
    if (value.Checkpoint) {
        writer.String(Crypto::Base64Encode(*value.Checkpoint));
    } else {
        writer.Null();
    }
    writer.EndObject();
}

// Every member but Checkpoint is required. Fields are filled one after another, so an exception
// leaves the value partly overwritten and the caller should discard it. Only presence and type are
// checked here, not whether slot, owner or version fit.
void ReadSaveJson(const Json::Value& json, StoreSlotRecord& value) {
    SaveJson::RequireObject(json, "StoreSlotRecord");
    value.Version = SaveJson::RequiredInteger<std::int32_t>(json, "Version");
    value.Slot = SaveJson::RequiredInteger<std::int32_t>(json, "Slot");
    value.Generation = SaveJson::RequiredString(json, "Generation");
    value.Owner = SaveJson::RequiredString(json, "Owner");
    value.SaveId = SaveJson::RequiredString(json, "SaveId");
    value.Title = SaveJson::RequiredString(json, "Title");
    const auto deleted = SaveJson::Required(json, "Deleted").AsBool();
    if (!deleted) {
        throw SaveJsonError("Member \"Deleted\" is not a boolean.");
    }
    value.Deleted = *deleted;
    value.ChangedAt = SaveJson::RequiredInteger<std::int64_t>(json, "ChangedAt");
    value.CreatedAtUnixMilliseconds = SaveJson::RequiredInteger<std::int64_t>(json, "CreatedAtUnixMilliseconds");
    // Cleared first, because the value passed in may already hold a checkpoint, and a missing or
    // null member must end as none.
    value.Checkpoint.reset();
    if (const auto* checkpoint = json.Find("Checkpoint"); checkpoint != nullptr && !checkpoint->IsNull()) {
        const auto* text = checkpoint->AsString();
        // A member that is not a string and a string that does not decode both end as no bytes,
        // and so raise the same error.
        auto bytes = text == nullptr ? std::nullopt : Crypto::TryBase64Decode(*text);
        if (!bytes) {
            throw SaveJsonError("Member \"Checkpoint\" is not Base64 text.");
        }
        value.Checkpoint = std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    }
}

void WriteSaveJson(Json::Writer& writer, const StoreSlotMetadata& value) {
    writer.BeginObject();
    writer.Key("Record");
    WriteSaveJson(writer, value.Record);
    writer.Key("CloudHash").String(value.CloudHash);
    writer.Key("PendingCloudHash").String(value.PendingCloudHash);
    writer.Key("HasCheckpoint").Bool(value.HasCheckpoint);
    writer.EndObject();
}

void ReadSaveJson(const Json::Value& json, StoreSlotMetadata& value) {
    SaveJson::RequireObject(json, "StoreSlotMetadata");
    ReadSaveJson(SaveJson::Required(json, "Record"), value.Record);
    // The hashes may be missing, unlike the nested record, without which reading fails.
    value.CloudHash = SaveJson::OptionalString(json, "CloudHash");
    value.PendingCloudHash = SaveJson::OptionalString(json, "PendingCloudHash");
    const auto* has = json.Find("HasCheckpoint");
    // A missing flag reads as false, while one that is present with another type is an error, so
    // damage is not taken for a store without progress.
    const auto flag = has == nullptr ? std::optional<bool>(false) : has->AsBool();
    if (!flag) {
        throw SaveJsonError("Member \"HasCheckpoint\" is not a boolean.");
    }
    value.HasCheckpoint = *flag;
}

}  // namespace Quorvane::Pellowick::App::Slots
