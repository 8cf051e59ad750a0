/*
 * Converts wardrobe data between its working and stored forms. PersonalWardrobeWire packs one
 * player's wardrobe into a short text and unpacks it, undoing the steps in reverse order, while
 * WardrobeSave copies a whole snapshot into a flat record and back. Both decoding paths end in a
 * validation, so callers receive checked state or an ArgumentError.
 */
#include "features/personal/shared/wardrobe_records.hpp"

#include "core/crypto/base64.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/codec/gzip.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

namespace {

constexpr const char* Damaged = "无效个人衣柜同步数据";
constexpr const char* Oversize = "个人衣柜同步数据过大";

}  // namespace

std::string PersonalWardrobeWire::Encode(const PersonalWardrobeProfile& profile) {
    ValidateWardrobeProfile(profile);
    const auto json = Networking::Protocol::Mapping::RecordJson::Write(profile);
    // Measured before compression, the same quantity that Decode limits when inflating.
    if (json.size() > MaximumBytes) {
        throw Foundation::ArgumentError(Oversize, "profile");
    }
    return Crypto::Base64Encode(Networking::Protocol::Codec::GzipCompress(Crypto::AsBytes(json)));
}

PersonalWardrobeProfile PersonalWardrobeWire::Decode(std::string_view text) {
    if (text.empty() || text.size() > MaximumBytes) {
        throw Foundation::ArgumentError(Damaged, "text");
    }
    const auto compressed = Crypto::TryBase64Decode(text);
    // A gzip stream has at least a 10-byte header and an 8-byte trailer. The check also keeps the
    // four-byte read below inside the buffer.
    if (!compressed || compressed->size() < 18) {
        throw Foundation::ArgumentError(Damaged, "text");
    }
    // Gzip ends with the uncompressed length, low byte first: 00 80 00 00 states 32,768 and
    // passes, 01 80 00 00 states 32,769 and is refused. Widening each byte before the shift keeps
    // the top one out of the sign bit of an int.
    const auto* tail = compressed->data() + compressed->size() - 4;
    const std::uint32_t stated = static_cast<std::uint32_t>(tail[0]) | (static_cast<std::uint32_t>(tail[1]) << 8) |
                                 (static_cast<std::uint32_t>(tail[2]) << 16) | (static_cast<std::uint32_t>(tail[3]) << 24);
    if (stated > MaximumBytes) {
        throw Foundation::ArgumentError(Oversize, "text");
    }
    // The stated length is merely a claim of the input, so inflation gets the bound as well.
    const auto json = Networking::Protocol::Codec::TryGunzip(*compressed, MaximumBytes);
    PersonalWardrobeProfile profile;
    if (!json || !Networking::Protocol::Mapping::RecordJson::TryReadObject(Crypto::AsText(*json), profile)) {
        throw Foundation::ArgumentError(Damaged, "text");
    }
    // Parsing settles the shape alone; the profile rules still have to hold.
    ValidateWardrobeProfile(profile);
    return profile;
}

WardrobeSave WardrobeSave::From(const WardrobeSnapshot& s) {
    // Designated initializers must follow the declaration order of the members, so reordering the
    // struct means reordering this list. Partial and Removed are not saved.
    return {.Revision = s.Revision,
            .ReceivedCustomers = s.Customers,
            .ObservedDay = s.Day,
            .ObservedCustomers = s.Seen,
            .Unlocked = s.Owned,
            .PlayerLooks = s.Looks,
            .PersonalProfiles = s.Profiles};
}

WardrobeSnapshot WardrobeSave::Decode() const {
    WardrobeSnapshot snapshot{.Revision = Revision,
                              .Customers = ReceivedCustomers,
                              .Day = ObservedDay,
                              .Seen = ObservedCustomers,
                              .Owned = Unlocked,
                              .Looks = PlayerLooks,
                              .Profiles = PersonalProfiles,
                              .Partial = false,
                              .Removed = {}};
    ValidateWardrobe(snapshot);
    return snapshot;
}

const Mapping::RecordMap<WardrobeSave>& WireMapping(Mapping::Tag<WardrobeSave>) {
    using T = WardrobeSave;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::ReceivedCustomers>("ReceivedCustomers")
                                .Add<&T::ObservedDay>("ObservedDay")
                                .Add<&T::ObservedCustomers>("ObservedCustomers")
                                .Add<&T::Unlocked>("Unlocked")
                                .Add<&T::PlayerLooks>("PlayerLooks")
                                .Add<&T::PersonalProfiles>("PersonalProfiles");
    return map;
}

const Mapping::RecordMap<WardrobeRequest>& WireMapping(Mapping::Tag<WardrobeRequest>) {
    using T = WardrobeRequest;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::SessionId>("SessionId")
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::ItemId>("ItemId")
                                .Add<&T::Gender>("Gender")
                                .Add<&T::Profile>("Profile")
                                .Add<&T::ProfileData>("ProfileData");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
