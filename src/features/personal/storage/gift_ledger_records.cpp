// The gift ledger's records as JSON, and the ledgers of a snapshot read and written as records.

#include "core/json/reader.hpp"
#include "features/personal/storage/gift_ledger.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

// Turns the JSON arrays a snapshot stores into typed gift records and back, with the WireMapping
// tables naming the JSON keys for both directions. Read and Write go through ReadRecords and
// WriteRecords for the two ledgers; ReadJournal and JournalValue do the same for a single optional
// journal. Reading is all or nothing: one item that does not map throws, and no partial ledger is
// returned. Limits, conflicts and account ownership are not checked here.
std::vector<AccountGiftRecord> ReadRecords(const Json::Value& array) {
    std::vector<AccountGiftRecord> records;
    for (const auto& item : array.Items()) {
        AccountGiftRecord record;
        std::string error;
        if (!Mapping::FromJsonValue(item, record, error)) {
            throw Foundation::InvalidDataError("Invalid account gift record: " + error);
        }
        records.push_back(std::move(record));
    }
    return records;
}

Json::Value WriteRecords(const std::vector<AccountGiftRecord>& records) {
    auto array = Json::Value::Array();
    // The mapping yields text, so a record is serialised and parsed again to get a tree node. The
    // temporary read result lives until the end of the statement, long enough for push_back.
    for (const auto& record : records) array.Items().push_back(*Json::Read(GiftJson(record)).Root);
    return array;
}

}  // namespace

// The static empty string keeps the returned reference valid when there is no journal, so a caller
// cannot tell a missing journal from an empty id.
const std::string& AccountGiftRecord::RequestId() const {
    static const std::string none;
    return Journal ? Journal->RequestId : none;
}

const Mapping::RecordMap<GiftJournal>& WireMapping(Mapping::Tag<GiftJournal>) {
    using T = GiftJournal;
    // Built once, on the first call. The quoted names are the stored format: a member can be
    // renamed freely, a string cannot.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::PlayerId>("PlayerId")
                                .Add<&T::StoreKey>("StoreKey")
                                .Add<&T::CodeHash>("CodeHash")
                                .Add<&T::ActivityId>("ActivityId")
                                .Add<&T::Response>("Response")
                                .Add<&T::RequestedUtc>("RequestedUtc")
                                .Add<&T::ReceivedUtc>("ReceivedUtc")
                                .Add<&T::Reward>("Reward");
    return map;
}

const Mapping::RecordMap<AccountGiftRecord>& WireMapping(Mapping::Tag<AccountGiftRecord>) {
    using T = AccountGiftRecord;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Journal>("Journal")
                                .Add<&T::PersonalClaimed>("PersonalClaimed")
                                .Add<&T::StoreClaimed>("StoreClaimed")
                                .Add<&T::Rejected>("Rejected")
                                .Add<&T::Conflict>("Conflict")
                                .Add<&T::BoundStoreKey>("BoundStoreKey")
                                .Add<&T::BoundStoreTitle>("BoundStoreTitle")
                                .Add<&T::Message>("Message")
                                .Add<&T::PreviousAttempts>("PreviousAttempts", Mapping::FieldRule::OmitWhenDefault)
                                .Add<&T::ConflictingEvidence>("ConflictingEvidence");
    return map;
}

std::string GiftJson(const GiftJournal& journal) { return Mapping::ToJsonText(journal); }
std::string GiftJson(const AccountGiftRecord& record) { return Mapping::ToJsonText(record); }

GiftLedgers GiftLedger::Read(const PersonalProgressSnapshot& snapshot) {
    return {ReadRecords(snapshot.Gifts), ReadRecords(snapshot.FailedGiftAttempts)};
}

// Replaces both arrays whole, so a caller changing one ledger must pass the other as it was read,
// or its records are lost.
void GiftLedger::Write(PersonalProgressSnapshot& snapshot, const GiftLedgers& ledgers) {
    snapshot.Gifts = WriteRecords(ledgers.Gifts);
    snapshot.FailedGiftAttempts = WriteRecords(ledgers.Failed);
}

std::optional<GiftJournal> GiftLedger::ReadJournal(const Json::Value& json) {
    // Null means no journal and is not an error; a value that is present but does not map is.
    if (json.IsNull()) return std::nullopt;
    GiftJournal journal;
    std::string error;
    if (!Mapping::FromJsonValue(json, journal, error)) throw Foundation::InvalidDataError("Invalid gift journal.");
    return journal;
}

Json::Value GiftLedger::JournalValue(const std::optional<GiftJournal>& journal) {
    return journal ? *Json::Read(GiftJson(*journal)).Root : Json::Value();
}

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
