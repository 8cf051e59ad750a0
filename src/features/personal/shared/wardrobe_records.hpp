#pragma once

// The wardrobe's save section (160) and the payload of its commands (300 to 303).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/personal/shared/wardrobe_wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

struct WardrobeSave {
    std::uint32_t Revision = 0;
    std::int64_t ReceivedCustomers = 0;
    std::int32_t ObservedDay = 0;
    std::int32_t ObservedCustomers = 0;
    std::vector<std::string> Unlocked;
    std::vector<WardrobeLook> PlayerLooks;
    std::vector<PersonalWardrobeProfile> PersonalProfiles;

    static WardrobeSave From(const WardrobeSnapshot& snapshot);
    // The state it holds. ArgumentError from the wire checks.
    WardrobeSnapshot Decode() const;

    friend bool operator==(const WardrobeSave&, const WardrobeSave&) = default;
};

struct WardrobeRequest {
    std::string SessionId;
    std::string RequestId;
    std::string ItemId;
    std::optional<std::int32_t> Gender;
    std::optional<PersonalWardrobeProfile> Profile;
    std::optional<std::string> ProfileData;

    friend bool operator==(const WardrobeRequest&, const WardrobeRequest&) = default;
};

// The compact transfer form of one personal wardrobe: JSON, gzip, Base64, each side bounded to 32,768.
struct PersonalWardrobeWire {
    static constexpr std::size_t MaximumBytes = 32'768;
    // ArgumentError "个人衣柜同步数据过大" past the bound, or from the profile checks.
    static std::string Encode(const PersonalWardrobeProfile& profile);
    // ArgumentError "无效个人衣柜同步数据" for a damaged text, "个人衣柜同步数据过大" for one inflating past the
    // bound, or from the profile checks.
    static PersonalWardrobeProfile Decode(std::string_view text);
};

const Mapping::RecordMap<WardrobeSave>& WireMapping(Mapping::Tag<WardrobeSave>);
const Mapping::RecordMap<WardrobeRequest>& WireMapping(Mapping::Tag<WardrobeRequest>);

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
