/*
 * Converts the staged operation and the departure evidence to and from JSON through one field map
 * per record, and checks the staged operation's values. The tag argument selects the map. Reading
 * and validating are separate steps: ReadPendingOperation establishes that the JSON fits the
 * record, while ranges and identifiers are checked only by ValidatePendingOperation. JSON null and
 * an empty optional stand for each other in both directions.
 */
#include "features/personal/storage/personal_session_records.hpp"

#include "core/crypto/hashing.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {

const Mapping::RecordMap<PendingPersonalOperation>& WireMapping(Mapping::Tag<PendingPersonalOperation>) {
    using T = PendingPersonalOperation;
    // Built on the first call and kept for the life of the program, so returning a reference is
    // sound. The strings are the stored keys; renaming one changes the format.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::CommandTypeId>("CommandTypeId")
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::Payload>("Payload")
                                .Add<&T::StoreKey>("StoreKey")
                                .Add<&T::Sequence>("Sequence");
    return map;
}

const Mapping::RecordMap<PersonalDepartureEvidence>& WireMapping(Mapping::Tag<PersonalDepartureEvidence>) {
    using T = PersonalDepartureEvidence;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Version>("Version")
                                .Add<&T::AccountId>("AccountId")
                                .Add<&T::StoreKey>("StoreKey")
                                .Add<&T::Command>("Command")
                                .Add<&T::AppliedCommand>("AppliedCommand")
                                .Add<&T::AwaitVideoRequest>("AwaitVideoRequest")
                                .Add<&T::Ticket>("Ticket")
                                .Add<&T::VideoFinished>("VideoFinished")
                                .Add<&T::VideoVerified>("VideoVerified")
                                .Add<&T::AppliedRevision>("AppliedRevision");
    return map;
}

void ValidatePendingOperation(const PendingPersonalOperation& o) {
    if (o.CommandTypeId == 0 || o.Sequence == 0 ||
        !Multiplayer::Core::NetworkIdentityRules::IsValidStableId(o.RequestId) || !Crypto::IsSha256Hex(o.StoreKey) ||
        o.Payload.empty() || o.Payload.size() > 65'536) {
        throw Foundation::ArgumentError("Invalid pending personal operation.", "operation");
    }
}

std::optional<PendingPersonalOperation> ReadPendingOperation(const Json::Value& json) {
    if (json.IsNull()) return std::nullopt;
    PendingPersonalOperation operation;
    std::string error;
    if (!Mapping::FromJsonValue(json, operation, error)) {
        throw Foundation::InvalidDataError("Invalid pending personal operation: " + error);
    }
    return operation;
}

Json::Value PendingOperationValue(const std::optional<PendingPersonalOperation>& operation) {
    // The map produces text, so the record is written out and parsed again to obtain a value.
    return operation ? *Json::Read(Mapping::ToJsonText(*operation)).Root : Json::Value();
}

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
