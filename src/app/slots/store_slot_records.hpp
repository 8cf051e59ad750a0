#pragma once

// The records of the store slots: a slot's identity (also the payload of its cloud copy), the metadata kept on
// the device, the cards of the store page and the selection handed to the runtime. JSON member names are the
// record's own member names, written in declaration order.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "content/persistence/storage/save_repository.hpp"

namespace Quorvane::Pellowick::App::Slots {

struct StoreSlotRecord {
    std::int32_t Version = 1;
    std::int32_t Slot = 0;
    std::string Generation = "persistent1";
    std::string Owner;
    std::string SaveId;
    std::string Title;
    bool Deleted = false;
    std::int64_t ChangedAt = 0;
    std::int64_t CreatedAtUnixMilliseconds = 0;
    // The store's checkpoint in the codec's unprotected envelope form; never written to the metadata file.
    std::optional<std::vector<std::uint8_t>> Checkpoint;

    friend bool operator==(const StoreSlotRecord&, const StoreSlotRecord&) = default;
};

struct StoreSlotMetadata {
    StoreSlotRecord Record;
    std::string CloudHash;         // the hash on which device and cloud last agreed
    std::string PendingCloudHash;  // an upload started and not yet confirmed
    bool HasCheckpoint = false;    // a missing checkpoint file then means loss

    friend bool operator==(const StoreSlotMetadata&, const StoreSlotMetadata&) = default;
};

struct StoreSlotCard {
    std::int32_t Slot = 0;
    std::int32_t Day = 0;
    std::string Title;
    std::string Status;
    std::optional<std::string> Error;
    std::int64_t Money = 0;
    std::int64_t SavedAt = 0;
    bool Empty = true;
    bool Conflict = false;
    bool CanDeleteIncompatible = false;
    std::optional<StoreSlotRecord> Local;
    std::optional<StoreSlotRecord> Remote;
};

struct StoreSlotSelection {
    std::string Owner;
    std::string SaveId;
    std::string Title;
    std::int64_t NamedAt = 0;
    std::int64_t CreatedAtUnixMilliseconds = 0;
    std::shared_ptr<const Persistence::Storage::SaveRepository> Repository;
    bool RequiresCheckpoint = false;
};

// Save-JSON mapping (found by argument-dependent lookup); reading raises SaveJsonError.
void WriteSaveJson(Json::Writer& writer, const StoreSlotRecord& value);
void ReadSaveJson(const Json::Value& json, StoreSlotRecord& value);
void WriteSaveJson(Json::Writer& writer, const StoreSlotMetadata& value);
void ReadSaveJson(const Json::Value& json, StoreSlotMetadata& value);

}  // namespace Quorvane::Pellowick::App::Slots
