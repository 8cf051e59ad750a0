/*
 * Turns a progress profile into JSON text and back, and keeps the revisions of its parts in step.
 * Writing runs from ProfileJson into WriteProfile, which emits the members one by one; reading
 * runs from ReadProfileJson into ReadProfileJsonValue, which lays the members it finds over a
 * default record. Most members go through the record mappings, while the two hash lists take their
 * own packed form in both directions. A new profile member needs a line in both WriteProfile and
 * ReadProfileJsonValue, or it is lost in a round trip.
 */
#include "features/personal/shared/profile.hpp"

#include <limits>

#include "core/crypto/base64.hpp"
#include "core/crypto/hashing.hpp"
#include "core/foundation/hex_digit.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

namespace {

template <class V>
void Put(Json::Writer& writer, std::string_view name, const V& value) {
    writer.Key(name);
    Mapping::WriteValue(value, writer);
}

// An absent member returns with `value` untouched, so the default set by the record's own
// initializer stands. A member that is present but does not fit throws, and the half-filled
// profile, a local of the reader, is discarded with it.
template <class V>
void Take(const Json::Value& json, std::string_view name, V& value) {
    const auto* member = json.Find(name);
    if (member == nullptr) {
        return;
    }
    Mapping::ReadContext context;
    if (!Mapping::ReadValue(*member, value, context)) {
        // The path from the context continues the member name, less its first character. Describe
        // must return at least one character here, because substr(1) on an empty string throws
        // std::out_of_range instead.
        throw PersonalJsonError("Invalid personal progress JSON: " + std::string(name) +
                                context.Describe().substr(1));
    }
}

}  // namespace

std::int32_t PersonalProgressProfile::Experience(std::string_view outfitId) const {
    for (const auto& career : Careers) {
        if (career.OutfitId == outfitId) {
            return career.Experience;
        }
    }
    // A caller cannot tell a missing career from one that stands at 0.
    return 0;
}

void PersonalProgressProfile::SetRevision(std::uint64_t revision) {
    // Checked before the first assignment, so a refused revision leaves the profile, wardrobe and
    // coupons as they were.
    if (revision > MaximumProfileRevision) {
        throw Foundation::OverflowError();
    }
    Revision = revision;
    if (Wardrobe) {
        Wardrobe->Revision = revision;
    }
    if (Coupons) {
        // The cast cannot turn negative: the limit above is the largest std::int64_t.
        Coupons->Revision = static_cast<std::int64_t>(revision);
    }
}

const Mapping::RecordMap<CareerExperience>& WireMapping(Mapping::Tag<CareerExperience>) {
    using T = CareerExperience;
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid. The quoted names are the stored form: renaming a C++ member is free,
    // but changing "i" or "x" leaves existing JSON unread.
    static const auto map = Mapping::RecordMap<T>().Add<&T::OutfitId>("i").Add<&T::Experience>("x");
    return map;
}

const Mapping::RecordMap<CareerStoreLedger>& WireMapping(Mapping::Tag<CareerStoreLedger>) {
    using T = CareerStoreLedger;
    // "x" holds a list here and a number inside each entry: {"i":"outfit-chef","x":12} within the
    // "x" of a store.
    static const auto map =
        Mapping::RecordMap<T>().Add<&T::Key>("k").Add<&T::Day>("d").Add<&T::Earned>("x");
    return map;
}

const Mapping::RecordMap<PersonalOperationReceipt>& WireMapping(Mapping::Tag<PersonalOperationReceipt>) {
    using T = PersonalOperationReceipt;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Sequence>("Sequence")
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::Fingerprint>("Fingerprint");
    return map;
}

const Mapping::RecordMap<PersonalProgressStatistics>& WireMapping(Mapping::Tag<PersonalProgressStatistics>) {
    using T = PersonalProgressStatistics;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::LaborExperience>("LaborExperience")
                                .Add<&T::TrainingExperience>("TrainingExperience")
                                .Add<&T::DuplicateExperience>("DuplicateExperience")
                                .Add<&T::TrainingCoupons>("TrainingCoupons");
    return map;
}

// Picks one form for the whole list. Packing keeps the byte values but not the letter case, and
// Read always unpacks to lower case, so a single upper-case digit sends the list out as plain text
// to come back unchanged. An empty list has no such digit and takes the packed form.
Json::Value PersonalHashArray::Write(const std::vector<std::string>& hashes) {
    if (hashes.size() > MaximumCount) {
        throw PersonalJsonError("Hash history is too large.");
    }
    bool upper = false;
    for (const auto& hash : hashes) {
        for (const char c : hash) {
            upper = upper || (c >= 'A' && c <= 'F');
        }
    }
    if (upper) {
        std::vector<Json::Value> items;
        items.reserve(hashes.size());
        for (const auto& hash : hashes) {
            items.push_back(Json::Value::String(hash));
        }
        return Json::Value::Array(std::move(items));
    }
    Crypto::Bytes packed;
    packed.reserve(hashes.size() * 32);
    for (const auto& hash : hashes) {
        if (hash.size() != 64) {
            throw PersonalJsonError("Invalid SHA256 history.");
        }
        // Two digits make one byte: "3f" gives 3 * 16 + 15 = 63, so 64 digits shrink to 32 bytes.
        for (std::size_t i = 0; i < 64; i += 2) {
            const int high = Foundation::Text::HexDigitValue(hash[i]);
            const int low = Foundation::Text::HexDigitValue(hash[i + 1]);
            if (high < 0 || low < 0) {
                throw PersonalJsonError("Invalid SHA256 history.");
            }
            packed.push_back(static_cast<std::uint8_t>(high * 16 + low));
        }
    }
    return Json::Value::String(Crypto::Base64Encode(packed));
}

// Accepts both forms that Write produces and tells them apart by JSON kind. Array entries are
// taken as they stand, with their letter case; packed ones are rebuilt as lower-case hexadecimal.
std::vector<std::string> PersonalHashArray::Read(const Json::Value& json) {
    if (json.IsArray()) {
        if (json.Items().size() > MaximumCount) {
            throw PersonalJsonError("Hash history is too large.");
        }
        std::vector<std::string> hashes;
        for (const auto& item : json.Items()) {
            const auto* text = item.AsString();
            if (text == nullptr) {
                throw PersonalJsonError("Invalid packed SHA256 history.");
            }
            hashes.push_back(*text);
        }
        return hashes;
    }
    const auto* text = json.AsString();
    // The fullest list, 256 hashes of 32 bytes, is 8,192 bytes or 10,924 Base64 characters. One
    // character more is refused before any decoding work.
    if (text == nullptr || text->size() >= 10'925) {
        throw PersonalJsonError("Invalid packed SHA256 history.");
    }
    const auto bytes = Crypto::TryBase64Decode(*text);
    if (!bytes) {
        throw PersonalJsonError("Invalid packed SHA256 history.");
    }
    // Digests carry no separators, so a length that is not a multiple of 32 would leave a cut-off
    // last entry.
    if (bytes->size() % 32 != 0 || bytes->size() > 8'192) {
        throw PersonalJsonError("Invalid packed SHA256 history length.");
    }
    std::vector<std::string> hashes;
    for (std::size_t at = 0; at < bytes->size(); at += 32) {
        hashes.push_back(Crypto::ToLowerHex(Crypto::ByteView(bytes->data() + at, 32)));
    }
    return hashes;
}

void WriteProfile(const PersonalProgressProfile& p, Json::Writer& writer) {
    writer.BeginObject();
    Put(writer, "Format", p.Format);
    writer.Key("PlayerId");
    // Null stands for an empty id; the reader turns it back into an empty string.
    if (p.PlayerId.empty()) {
        writer.Null();
    } else {
        writer.String(p.PlayerId);
    }
    Put(writer, "Branch", p.Branch);
    // Leaving this out at 0, and the session while absent, loses nothing: both are the defaults a
    // missing member gets on reading.
    if (p.RecoveryPolicy != 0) {
        Put(writer, "RecoveryPolicy", p.RecoveryPolicy);
    }
    if (p.SessionId) {
        Put(writer, "SessionId", *p.SessionId);
    }
    writer.Key("Ancestors").Write(PersonalHashArray::Write(p.Ancestors));
    Put(writer, "Revision", p.Revision);
    Put(writer, "OperationSequence", p.OperationSequence);
    Put(writer, "Wardrobe", p.Wardrobe);
    Put(writer, "Coupons", p.Coupons);
    Put(writer, "Careers", p.Careers);
    Put(writer, "Stores", p.Stores);
    Put(writer, "BoostDate", p.BoostDate);
    Put(writer, "BoostsToday", p.BoostsToday);
    Put(writer, "HasManualCheckout", p.HasManualCheckout);
    Put(writer, "TrialHintShown", p.TrialHintShown);
    Put(writer, "Statistics", p.Statistics);
    Put(writer, "Receipts", p.Receipts);
    writer.Key("GiftReceipts").Write(PersonalHashArray::Write(p.GiftReceipts));
    Put(writer, "Notice", p.Notice);
    writer.EndObject();
}

std::string ProfileJson(const PersonalProgressProfile& profile) {
    Json::Writer writer;
    WriteProfile(profile, writer);
    return writer.Take();
}

PersonalProgressProfile ReadProfileJsonValue(const Json::Value& json) {
    if (!json.IsObject()) {
        throw PersonalJsonError("Invalid personal progress JSON: expected an object.");
    }
    PersonalProgressProfile p;
    Take(json, "Format", p.Format);
    // Read through an optional because the writer emits null for an empty id.
    std::optional<std::string> playerId;
    Take(json, "PlayerId", playerId);
    p.PlayerId = playerId.value_or(std::string());
    Take(json, "Branch", p.Branch);
    Take(json, "RecoveryPolicy", p.RecoveryPolicy);
    Take(json, "SessionId", p.SessionId);
    // Bypasses Take, as the hash list has two JSON forms and its own error messages. A missing
    // member leaves the list empty; a null is refused.
    if (const auto* ancestors = json.Find("Ancestors")) {
        p.Ancestors = PersonalHashArray::Read(*ancestors);
    }
    Take(json, "Revision", p.Revision);
    Take(json, "OperationSequence", p.OperationSequence);
    Take(json, "Wardrobe", p.Wardrobe);
    Take(json, "Coupons", p.Coupons);
    Take(json, "Careers", p.Careers);
    Take(json, "Stores", p.Stores);
    Take(json, "BoostDate", p.BoostDate);
    Take(json, "BoostsToday", p.BoostsToday);
    Take(json, "HasManualCheckout", p.HasManualCheckout);
    Take(json, "TrialHintShown", p.TrialHintShown);
    Take(json, "Statistics", p.Statistics);
    Take(json, "Receipts", p.Receipts);
    if (const auto* gifts = json.Find("GiftReceipts")) {
        p.GiftReceipts = PersonalHashArray::Read(*gifts);
    }
    Take(json, "Notice", p.Notice);
    return p;
}

PersonalProgressProfile ReadProfileJson(std::string_view text) {
    auto read = Json::Read(text);
    // A parse failure comes back as a result, not an exception, so it is turned into
    // PersonalJsonError here, before Root is dereferenced.
    if (!read.Ok()) {
        throw PersonalJsonError("Invalid personal progress JSON: " + read.Detail);
    }
    return ReadProfileJsonValue(*read.Root);
}

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
