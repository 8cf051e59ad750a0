/*
 * Turns the store's personal progress state and save into JSON and back, and names the JSON fields
 * of the request, chunk, signal, checkpoint, fact, patch and delta records. Writing runs from
 * SaveJson or StateJson into WriteState, which hands each profile to WriteProfile. Reading runs
 * from ReadSaveJson or ReadStateJson through ReadText to ReadStateJsonValue, with Take fetching
 * the simple members. Both directions spell the member names out separately, so a name has to
 * change in both. A member that is absent keeps the value its record already holds.
 */
#include "features/personal/shared/wire_records.hpp"

#include "core/json/reader.hpp"
#include "core/json/writer.hpp"

#include <utility>

namespace Quorvane::Pellowick::Features::Personal::Shared {

namespace {

// Short name for the rule given to fields that are left out of the JSON while they hold their
// default.
constexpr auto Omit = Mapping::FieldRule::OmitWhenDefault;

// Writes one member of the object the writer has open. The value goes through the shared mapping
// code, so strings, numbers and lists of strings need no code of their own here.
template <class V>
void Put(Json::Writer& writer, std::string_view name, const V& value) {
    writer.Key(name);
    Mapping::WriteValue(value, writer);
}

// Reads one member into value. A missing member is no error and leaves value alone, so whatever
// the caller put there beforehand acts as the default. A member that is present but does not fit
// throws PersonalJsonError.
template <class V>
void Take(const Json::Value& json, std::string_view name, V& value) {
    const auto* member = json.Find(name);
    if (member == nullptr) {
        return;
    }
    Mapping::ReadContext context;
    if (!Mapping::ReadValue(*member, value, context)) {
        // The first character of the described path is dropped and the member's name stands in its
        // place. Describe has to return at least one character, as substr(1) throws
        // std::out_of_range on an empty string.
        throw PersonalJsonError("Invalid personal progress JSON: " + std::string(name) + context.Describe().substr(1));
    }
}

// Parses a whole text and turns a parse failure into the PersonalJsonError that callers of this
// file's readers expect. The root is moved out, since the local result is destroyed on return
// anyway.
Json::Value ReadText(std::string_view text) {
    auto read = Json::Read(text);
    if (!read.Ok()) {
        throw PersonalJsonError("Invalid personal progress JSON: " + read.Detail);
    }
    return std::move(*read.Root);
}

}  // namespace

// Linear search that returns the first match, or nullptr when no profile has the id. The pointer
// goes into Profiles, so adding or removing profiles can invalidate it.
const PersonalProgressProfile* PersonalProgressState::Find(std::string_view playerId) const {
    for (const auto& profile : Profiles) {
        if (profile.PlayerId == playerId) {
            return &profile;
        }
    }
    return nullptr;
}

PersonalProgressProfile* PersonalProgressState::Find(std::string_view playerId) {
    // std::as_const selects the const overload; without it this method would call itself forever.
    // Casting const away is valid because this overload runs only on a state that is not const.
    return const_cast<PersonalProgressProfile*>(std::as_const(*this).Find(playerId));
}

// All fields are written on each request, whichever command it serves, because none has the Omit
// rule.
const Mapping::RecordMap<PersonalProgressRequest>& WireMapping(Mapping::Tag<PersonalProgressRequest>) {
    using T = PersonalProgressRequest;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::OutfitId>("OutfitId")
                                .Add<&T::ProfileData>("ProfileData")
                                .Add<&T::GiftId>("GiftId")
                                .Add<&T::SessionId>("SessionId")
                                .Add<&T::ExpectedRevision>("ExpectedRevision")
                                .Add<&T::OperationSequence>("OperationSequence")
                                .Add<&T::ExpectedExperience>("ExpectedExperience");
    return map;
}

const Mapping::RecordMap<PersonalProgressChunk>& WireMapping(Mapping::Tag<PersonalProgressChunk>) {
    using T = PersonalProgressChunk;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::UploadId>("UploadId")
                                .Add<&T::Checksum>("Checksum")
                                .Add<&T::Data>("Data")
                                .Add<&T::Index>("Index")
                                .Add<&T::Count>("Count");
    return map;
}

// The fields for the possible operations all have the Omit rule, so a signal carries the actor and
// just the operation that was set. A field for a new operation needs the rule too, or it would
// show up in every signal.
const Mapping::RecordMap<PersonalOperationSignal>& WireMapping(Mapping::Tag<PersonalOperationSignal>) {
    using T = PersonalOperationSignal;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ActorPlayerId>("ActorPlayerId")
                                .Add<&T::ImportedProfile>("ImportedProfile", Omit)
                                .Add<&T::Training>("Training", Omit)
                                .Add<&T::Receipt>("Receipt", Omit)
                                .Add<&T::MarkTrialHint>("MarkTrialHint", Omit)
                                .Add<&T::Gift>("Gift", Omit);
    return map;
}

// No field has the Omit rule, so a count of 0 is written out as well.
const Mapping::RecordMap<PersonalAdCheckpoint>& WireMapping(Mapping::Tag<PersonalAdCheckpoint>) {
    using T = PersonalAdCheckpoint;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Watched>("Watched")
                                .Add<&T::Balance>("Balance")
                                .Add<&T::TrainingCoupons>("TrainingCoupons")
                                .Add<&T::LaborExperience>("LaborExperience")
                                .Add<&T::TrainingExperience>("TrainingExperience")
                                .Add<&T::DuplicateExperience>("DuplicateExperience")
                                .Add<&T::FirstVideoDate>("FirstVideoDate")
                                .Add<&T::OwnedCareers>("OwnedCareers")
                                .Add<&T::OwnedOutfits>("OwnedOutfits")
                                .Add<&T::OwnedHeadwear>("OwnedHeadwear")
                                .Add<&T::MaxedCareers>("MaxedCareers")
                                .Add<&T::TopCareerExperience>("TopCareerExperience")
                                .Add<&T::SecondCareerExperience>("SecondCareerExperience");
    return map;
}

// Only the optional fields have the Omit rule. Numbers such as Amount or Stage are written even
// when they are 0, whatever the Kind.
const Mapping::RecordMap<PersonalProgressFact>& WireMapping(Mapping::Tag<PersonalProgressFact>) {
    using T = PersonalProgressFact;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ActorPlayerId>("ActorPlayerId")
                                .Add<&T::Kind>("Kind")
                                .Add<&T::Id>("Id", Omit)
                                .Add<&T::OutfitId>("OutfitId", Omit)
                                .Add<&T::Source>("Source", Omit)
                                .Add<&T::ProfileRevision>("ProfileRevision")
                                .Add<&T::Amount>("Amount")
                                .Add<&T::Experience>("Experience")
                                .Add<&T::BeforeExperience>("BeforeExperience")
                                .Add<&T::AfterExperience>("AfterExperience")
                                .Add<&T::Date>("Date")
                                .Add<&T::Stage>("Stage")
                                .Add<&T::Rarity>("Rarity")
                                .Add<&T::DuplicateExperience>("DuplicateExperience")
                                .Add<&T::DuplicateCashCents>("DuplicateCashCents")
                                .Add<&T::Checkpoint>("Checkpoint", Omit);
    return map;
}

// PlayerId, SessionImport and Revision are in every patch; everything else is left out when unset,
// which keeps a patch down to what it changes.
const Mapping::RecordMap<PersonalProgressPatch>& WireMapping(Mapping::Tag<PersonalProgressPatch>) {
    using T = PersonalProgressPatch;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::PlayerId>("PlayerId")
                                .Add<&T::SessionId>("SessionId", Omit)
                                .Add<&T::SessionImport>("SessionImport")
                                .Add<&T::Revision>("Revision")
                                .Add<&T::FullData>("FullData", Omit)
                                .Add<&T::Wardrobe>("Wardrobe", Omit)
                                .Add<&T::Coupons>("Coupons", Omit)
                                .Add<&T::Careers>("Careers", Omit)
                                .Add<&T::Ledger>("Ledger", Omit)
                                .Add<&T::BoostDate>("BoostDate", Omit)
                                .Add<&T::BoostsToday>("BoostsToday", Omit)
                                .Add<&T::HasManualCheckout>("HasManualCheckout", Omit)
                                .Add<&T::TrialHintShown>("TrialHintShown", Omit)
                                .Add<&T::Statistics>("Statistics", Omit)
                                .Add<&T::OperationSequence>("OperationSequence", Omit)
                                .Add<&T::Receipt>("Receipt", Omit)
                                .Add<&T::Notice>("Notice", Omit);
    return map;
}

const Mapping::RecordMap<PersonalProgressDelta>& WireMapping(Mapping::Tag<PersonalProgressDelta>) {
    using T = PersonalProgressDelta;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Removed>("Removed")
                                .Add<&T::Patches>("Patches")
                                .Add<&T::Facts>("Facts");
    return map;
}

// Writes the state as one object. A snapshot keeps the keys Pending and LaborReceipts but with
// empty arrays, while Recoveries is left out entirely.
void WriteState(const PersonalProgressState& state, bool snapshot, Json::Writer& writer) {
    writer.BeginObject();
    Put(writer, "Revision", state.Revision);
    Put(writer, "StoreKey", state.StoreKey);
    writer.Key("Profiles").BeginArray();
    for (const auto& profile : state.Profiles) {
        WriteProfile(profile, writer);
    }
    writer.EndArray();
    writer.Key("Pending").BeginArray();
    // The array is opened and closed outside this test, so the key is present in both forms.
    if (!snapshot) {
        for (const auto& award : state.Pending) {
            writer.BeginObject();
            Put(writer, "Key", award.Key);
            // LaborJson returns text, so it is parsed again and written as a nested object;
            // writing the text itself would store a quoted string. ReadStateJsonValue does the
            // reverse with ToCompactText.
            writer.Key("Labor").Write(ReadText(LaborJson(award.Labor)));
            writer.EndObject();
        }
    }
    writer.EndArray();
    // The empty vector gives both branches one type. Outside a snapshot the receipts are copied
    // for this call.
    Put(writer, "LaborReceipts", snapshot ? std::vector<std::string>{} : state.LaborReceipts);
    Put(writer, "ReceiptDay", state.ReceiptDay);
    // A state without recovery records has no Recoveries key, which the reader takes as an empty
    // list.
    if (!snapshot && !state.Recoveries.empty()) {
        writer.Key("Recoveries").BeginArray();
        for (const auto& recovery : state.Recoveries) {
            writer.BeginObject();
            Put(writer, "PlayerId", recovery.PlayerId);
            Put(writer, "ProfileData", recovery.ProfileData);
            writer.EndObject();
        }
        writer.EndArray();
    }
    writer.EndObject();
}

std::string StateJson(const PersonalProgressState& state, bool snapshot) {
    Json::Writer writer;
    WriteState(state, snapshot, writer);
    return writer.Take();
}

// Rebuilds a state from parsed JSON, starting from a default one, so {} gives revision 0 and empty
// lists. An error in a profile or a pending award throws and no partial state is returned. This
// function does not itself call PersonalProgressWire::Validate.
PersonalProgressState ReadStateJsonValue(const Json::Value& json) {
    if (!json.IsObject()) {
        throw PersonalJsonError("Invalid personal progress JSON: expected a state object.");
    }
    PersonalProgressState state;
    Take(json, "Revision", state.Revision);
    Take(json, "StoreKey", state.StoreKey);
    if (const auto* profiles = json.Find("Profiles"); profiles && !profiles->IsNull()) {
        for (const auto& item : profiles->Items()) {
            state.Profiles.push_back(ReadProfileJsonValue(item));
        }
        if (!profiles->IsArray()) {
            throw PersonalJsonError("Invalid personal progress JSON: Profiles is not an array.");
        }
    }
    // An absent or null Pending means no awards; any other value that is not an array throws.
    if (const auto* pending = json.Find("Pending"); pending && !pending->IsNull()) {
        if (!pending->IsArray()) {
            throw PersonalJsonError("Invalid personal progress JSON: Pending is not an array.");
        }
        for (const auto& item : pending->Items()) {
            PendingCareerAward award;
            Take(item, "Key", award.Key);
            const auto* labor = item.Find("Labor");
            // The nested object is turned back into text because TryReadLabor takes text. One
            // award that cannot be read fails the whole state instead of being dropped.
            if (!item.IsObject() || labor == nullptr || !TryReadLabor(Json::ToCompactText(*labor), award.Labor)) {
                throw PersonalJsonError("Invalid personal progress JSON: a pending award does not fit.");
            }
            state.Pending.push_back(std::move(award));
        }
    }
    Take(json, "LaborReceipts", state.LaborReceipts);
    Take(json, "ReceiptDay", state.ReceiptDay);
    // More lenient than Pending: a Recoveries value that is not an array is passed over without an
    // error.
    if (const auto* recoveries = json.Find("Recoveries"); recoveries && recoveries->IsArray()) {
        for (const auto& item : recoveries->Items()) {
            PersonalRecoveryRecord record;
            Take(item, "PlayerId", record.PlayerId);
            Take(item, "ProfileData", record.ProfileData);
            state.Recoveries.push_back(std::move(record));
        }
    }
    return state;
}

PersonalProgressState ReadStateJson(std::string_view text) { return ReadStateJsonValue(ReadText(text)); }

std::string SaveJson(const PersonalProgressSave& save) {
    Json::Writer writer;
    writer.BeginObject();
    Put(writer, "Format", save.Format);
    writer.Key("Progress");
    // A save without progress gets an explicit null, which ReadSaveJson turns back into an unset
    // Progress. The false asks for the full state, so pending awards, labour receipts and recovery
    // records survive the save.
    if (save.Progress) {
        WriteState(*save.Progress, false, writer);
    } else {
        writer.Null();
    }
    writer.EndObject();
    return writer.Take();
}

// Reads the save object and leaves judging Format to the caller: an unfamiliar number is returned
// as it stands, and Progress is still read under the same rules.
PersonalProgressSave ReadSaveJson(std::string_view text) {
    const auto json = ReadText(text);
    if (!json.IsObject()) {
        throw PersonalJsonError("Invalid personal progress JSON: expected a save object.");
    }
    PersonalProgressSave save;
    // PersonalProgressSave starts with Format 4, so without this line a text that lacks Format
    // would pass for a current save. With it, such a text reads as 0.
    save.Format = 0;
    Take(json, "Format", save.Format);
    if (const auto* progress = json.Find("Progress"); progress && !progress->IsNull()) {
        save.Progress = ReadStateJsonValue(*progress);
    }
    return save;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
