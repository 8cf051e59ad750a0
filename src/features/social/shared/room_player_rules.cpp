/*
 * Gives the room player records their JSON member names and enforces their limits. The WireMapping
 * overloads are chosen by record type through the Tag argument and tie member names to fields.
 * Validate throws on a bad permission state, whereas IsValid just answers for a notice; both
 * measure text through WithinUnits.
 */
#include "features/social/shared/room_player_rules.hpp"

#include <algorithm>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_map.hpp"
#include "features/social/shared/social_text.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Shared {

namespace SocialText = ::Quorvane::Pellowick::Features::Social::Shared::SocialText;

const Mapping::RecordMap<RoomPlayerRequest>& WireMapping(Mapping::Tag<RoomPlayerRequest>) {
    using T = RoomPlayerRequest;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The order of the Add calls is the order in the payload.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::PlayerId>("PlayerId")
                                .Add<&T::CanSellBuildings>("CanSellBuildings")
                                .Add<&T::Kick>("Kick");
    return map;
}

const Mapping::RecordMap<RoomPermissionState>& WireMapping(Mapping::Tag<RoomPermissionState>) {
    using T = RoomPermissionState;
    static const auto map = Mapping::RecordMap<T>().Add<&T::Sellers>("Sellers").Add<&T::Kicked>("Kicked");
    return map;
}

const Mapping::RecordMap<RoomOperationNotice>& WireMapping(Mapping::Tag<RoomOperationNotice>) {
    using T = RoomOperationNotice;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::PlayerId>("PlayerId")
                                .Add<&T::DisplayName>("DisplayName")
                                .Add<&T::Operation>("Operation");
    return map;
}

namespace {

bool WithinUnits(std::string_view text, std::size_t limit) {
    // Limits are inclusive and in UTF-16 units, not bytes: 24 Chinese characters take 72 bytes but
    // 24 units.
    return !SocialText::IsBlank(text) && SocialText::Utf16Length(text) <= limit;
}

bool ValidList(const std::vector<std::string>& ids) {
    // Counting first bounds the work below to 128 ids, whatever the size of the list received.
    if (ids.size() > static_cast<std::size_t>(RoomPlayerRules::MaximumRememberedPlayers)) {
        return false;
    }
    std::set<std::string, std::less<>> seen;
    for (const auto& id : ids) {
        // insert reports false for an id already in the set, which is how duplicates are found.
        if (!WithinUnits(id, RoomPlayerRules::MaximumPlayerIdUnits) || !seen.insert(id).second) {
            return false;
        }
    }
    return true;
}

}  // namespace

void RoomPermissionState::Validate() const {
    if (!ValidList(Sellers) || !ValidList(Kicked)) {
        throw Foundation::InvalidOperationError("Invalid room permission state.");
    }
    // Runs after both lists have passed, so it makes at most 128 × 128 comparisons, and a state
    // with both kinds of error reports the list error.
    for (const auto& seller : Sellers) {
        if (std::find(Kicked.begin(), Kicked.end(), seller) != Kicked.end()) {
            throw Foundation::InvalidOperationError("Kicked player cannot sell.");
        }
    }
}

bool RoomOperationNotice::IsValid() const {
    return WithinUnits(PlayerId, RoomPlayerRules::MaximumPlayerIdUnits) &&
           WithinUnits(DisplayName, MaximumDisplayNameUnits) && WithinUnits(Operation, MaximumOperationUnits);
}

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Shared
