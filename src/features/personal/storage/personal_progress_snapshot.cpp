/*
 * Converts a snapshot and its cloud bookkeeping to JSON text and back, and derives the snapshot's
 * hash from that text. One function writes the snapshot members for both the bare snapshot and the
 * full contents, so the two forms can't drift apart. The reader checks shapes and throws
 * PersonalJsonError on a mismatch; ranges and the meaning of the journals are left to the store.
 */
#include "features/personal/storage/personal_progress_snapshot.hpp"

#include "core/json/writer.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

using Shared::PersonalJsonError;

// The order written here is part of the format: Hash and the store's comparisons work on the
// resulting text. Reordering members, or writing the optional ones while empty, would give
// unchanged progress a different hash.
void WriteSnapshotMembers(const PersonalProgressSnapshot& snapshot, Json::Writer& writer) {
    writer.Key("Profile");
    Shared::WriteProfile(snapshot.Profile, writer);
    writer.Key("Pending").Write(snapshot.Pending);
    writer.Key("Gift").Write(snapshot.Gift);
    writer.Key("Gifts").Write(snapshot.Gifts);
    if (!snapshot.FailedGiftAttempts.Items().empty())
        writer.Key("FailedGiftAttempts").Write(snapshot.FailedGiftAttempts);
    if (!snapshot.DroneRefundStores.empty()) {
        writer.Key("DroneRefundStores").BeginArray();
        for (const auto& key : snapshot.DroneRefundStores) writer.String(key);
        writer.EndArray();
    }
    writer.Key("SavedAt").Int(snapshot.SavedAt);
}

// Null and object values pass through unread; a string, number or array is refused.
Json::Value ObjectOrNull(const Json::Value& value, const char* name) {
    if (!value.IsNull() && !value.IsObject()) throw PersonalJsonError(std::string("Invalid personal ") + name + ".");
    return value;
}

// A stored null becomes an empty array, so code that reads the ledgers meets one form of
// "nothing".
Json::Value ArrayOrEmpty(const Json::Value& value, const char* name) {
    if (value.IsNull()) return Json::Value::Array();
    if (!value.IsArray()) throw PersonalJsonError(std::string("Invalid personal ") + name + ".");
    return value;
}

}  // namespace

std::string SnapshotJson(const PersonalProgressSnapshot& snapshot) {
    Json::Writer writer;
    writer.BeginObject();
    WriteSnapshotMembers(snapshot, writer);
    writer.EndObject();
    return writer.Take();
}

std::string ContentsJson(const PersonalProgressContents& contents) {
    Json::Writer writer;
    writer.BeginObject();
    WriteSnapshotMembers(contents.Snapshot, writer);
    writer.Key("CloudBase");
    // An absent baseline is written as an explicit null, which ReadContentsJson turns back into an
    // empty optional.
    contents.CloudBase ? writer.String(*contents.CloudBase) : writer.Null();
    writer.Key("CloudKnown").Bool(contents.CloudKnown);
    writer.EndObject();
    return writer.Take();
}

// Clearing SavedAt on a copy makes the save time irrelevant: the same progress saved at 1000 and
// at 2000 has one hash. CloudBase and CloudKnown are outside the snapshot and don't count either.
std::string PersonalProgressSnapshot::Hash() const {
    auto copy = *this;
    copy.SavedAt = 0;
    return Shared::PersonalProgressWire::Hash(SnapshotJson(copy));
}

// True while an operation is staged or a claw attempt still has its id.
bool PersonalProgressSnapshot::Unsettled() const {
    return !Pending.IsNull() || (Profile.Coupons && !Profile.Coupons->ClawAttemptId.empty());
}

PersonalProgressContents ReadContentsJson(const Json::Value& json) {
    if (!json.IsObject()) throw PersonalJsonError("Missing personal progress contents.");
    PersonalProgressContents contents;
    auto& snapshot = contents.Snapshot;
    const auto* profile = json.Find("Profile");
    // The profile is the one required member; there is no default for it.
    if (profile == nullptr || profile->IsNull()) throw PersonalJsonError("Missing personal progress profile.");
    snapshot.Profile = Shared::ReadProfileJsonValue(*profile);
    if (const auto* v = json.Find("Pending")) snapshot.Pending = ObjectOrNull(*v, "pending operation");
    if (const auto* v = json.Find("Gift")) snapshot.Gift = ObjectOrNull(*v, "gift journal");
    if (const auto* v = json.Find("Gifts")) snapshot.Gifts = ArrayOrEmpty(*v, "gift ledger");
    if (const auto* v = json.Find("FailedGiftAttempts")) snapshot.FailedGiftAttempts = ArrayOrEmpty(*v, "gift ledger");
    if (const auto* v = json.Find("DroneRefundStores")) {
        const auto stores = ArrayOrEmpty(*v, "drone refund ledger");
        for (const auto& item : stores.Items()) {
            if (!item.IsString()) throw PersonalJsonError("Invalid personal drone refund ledger.");
            snapshot.DroneRefundStores.push_back(*item.AsString());
        }
    }
    // Only the type is checked here. A negative or too late date gets through and is refused by
    // the store's ValidateSnapshot.
    if (const auto* v = json.Find("SavedAt"); v != nullptr && !v->IsNull()) {
        const auto at = v->AsInteger<std::int64_t>();
        if (!at) throw PersonalJsonError("Invalid personal save date.");
        snapshot.SavedAt = *at;
    }
    // Any string is accepted at this point; the codec's Decode checks for 64 hexadecimal digits
    // after it has updated the baseline.
    if (const auto* v = json.Find("CloudBase"); v != nullptr && !v->IsNull()) {
        if (!v->IsString()) throw PersonalJsonError("Invalid cloud baseline.");
        contents.CloudBase = *v->AsString();
    }
    if (const auto* v = json.Find("CloudKnown"); v != nullptr && !v->IsNull()) {
        const auto known = v->AsBool();
        if (!known) throw PersonalJsonError("Invalid cloud bookkeeping.");
        contents.CloudKnown = *known;
    }
    return contents;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
