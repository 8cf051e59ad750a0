/*
 * Turns incoming pose samples into a small table of player names. Observe runs its cheap checks
 * first, then parses the payload, and writes the entry in a single last step, so a sample turned
 * down on the way leaves the table as it was. The sequence stored with each name decides whether
 * that player's next sample counts.
 */
#include "session/store_day/wiring/social/social_chat_names.hpp"

#include <limits>

#include "core/foundation/text.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/ephemeral_batch_protocol.hpp"
#include "features/player/shared/player_display_name.hpp"
#include "features/player/shared/player_pose_frame.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Player::Shared::PlayerDisplayName;
using Features::Player::Shared::PlayerPoseFrame;
using Features::Player::Shared::PlayerPoseSchemas;

namespace {

// A cleaned name; one that cleans to nothing is the fallback player label.
std::string CleanName(std::string_view name) {
    auto cleaned = PlayerDisplayName::Normalize(name);
    return cleaned.empty() ? std::string(PlayerDisplayName::Fallback) : cleaned;
}

}  // namespace

std::optional<std::string> ChatNameCache::Get(std::string_view playerId) const {
    const auto found = _entries.find(playerId);
    if (found == _entries.end()) {
        return std::nullopt;
    }
    return found->second.Name;
}

void ChatNameCache::Forget(std::string_view playerId) {
    // Dropping the entry drops its sequence too: a player cached at 7 who comes back counting from
    // 1 would otherwise be ignored as stale.
    if (const auto found = _entries.find(playerId); found != _entries.end()) {
        _entries.erase(found);
    }
}

void ChatNameCache::Observe(const Networking::Protocol::EphemeralMessage& state) {
    if (state.StateTypeId != PlayerPoseSchemas::StateTypeId ||
        !PlayerPoseSchemas::IsSupported(state.StateSchemaVersion) ||
        state.Sequence > std::numeric_limits<std::uint32_t>::max() ||
        Foundation::Text::IsNullOrWhiteSpace(state.EntityId) ||
        !Networking::Protocol::EphemeralBatchProtocol::IsValidEntityId(state.EntityId)) {
        return;
    }
    const auto sequence = static_cast<std::uint32_t>(state.Sequence);
    const auto known = _entries.find(state.EntityId);
    if (known != _entries.end() ? !PlayerPoseFrame::IsSequenceNewer(sequence, known->second.Sequence)
                                : _entries.size() >= Capacity) {
        return;
    }
    const auto read = Json::Read(state.Payload);
    if (!read.Ok() || !read.Root->IsObject()) {
        return;
    }
    const Json::Value* member = read.Root->Find("n");
    if (member != nullptr && !member->IsString() && !member->IsNull()) {
        return;
    }
    // Starts from the cached name, so a schema 2 sample whose "n" is absent or null keeps it while
    // the sequence moves on. For a new player there is no name to keep: the entry is stored
    // unnamed, takes one of the four places, and Get returns nothing for it.
    Entry entry{known != _entries.end() ? known->second.Name : std::nullopt, sequence};
    if (member != nullptr && member->IsString()) {
        entry.Name = CleanName(*member->AsString());
    } else if (state.StateSchemaVersion == PlayerPoseSchemas::Legacy) {
        entry.Name = CleanName({});
    }
    _entries.insert_or_assign(state.EntityId, std::move(entry));
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
