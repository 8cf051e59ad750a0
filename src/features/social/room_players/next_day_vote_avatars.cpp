/*
 * Fills a fixed row of slots from a list of voters, the voter at index i going to slot i. Each
 * visible slot owns a loader that is created when first needed and polled on every Present, so a
 * picture appears in a later call once its download is done. Releasing a slot returns its widgets
 * to the placeholder state and drops the loader.
 */
#include "features/social/room_players/next_day_vote_avatars.hpp"

#include <algorithm>

#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {

void NextDayVoteAvatars::SetSlots(std::vector<SlotParts> slots) {
    // Must come before the clear: it takes the textures off the old portraits, which the slots can
    // no longer reach afterwards.
    ReleaseAll();
    _slots.clear();
    for (const SlotParts& parts : slots) {
        if (parts.Root == nullptr) continue;
        Slot slot;
        slot.Root = parts.Root;
        slot.Portrait = parts.Portrait;
        slot.Placeholder = parts.Placeholder;
        slot.Background = parts.Background;
        _slots.push_back(std::move(slot));
    }
}

void NextDayVoteAvatars::Present(const std::vector<std::string>& voters, const std::vector<std::string>& votes,
                                 const std::vector<Shared::RoomPlayerInfo>& profiles) {
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        Slot& slot = _slots[i];
        Engine::SceneObject* root = slot.Root.Get();
        // The root may have been destroyed since SetSlots; the slot then stays in the list, so
        // later voters keep their positions.
        if (root == nullptr) continue;
        const bool shown = i < voters.size();
        root->SetActive(shown);
        if (!shown) {
            Release(slot);
            continue;
        }
        const std::string& voter = voters[i];
        const auto profile = std::find_if(profiles.begin(), profiles.end(),
                                          [&](const Shared::RoomPlayerInfo& p) { return p.PlayerId == voter; });
        const bool voted = std::find(votes.begin(), votes.end(), voter) != votes.end();
        // The loader takes the source set at this moment. One that already exists keeps its own
        // until the slot is released.
        if (!slot.Loader) slot.Loader = std::make_unique<RoomPlayerAvatarImage>(_source, true);
        const auto colour = slot.Loader->Present(voter, profile != profiles.end() ? profile->AvatarUrl : "");
        if (Engine::RawImage* portrait = slot.Portrait.Get()) {
            portrait->SetTexture(voted ? colour : slot.Loader->GrayscaleTexture());
            // Colour and grayscale textures are made together, so the colour one decides for both
            // whether there is a picture.
            portrait->SetEnabled(colour != nullptr);
            const float tint = voted ? 1.0f : WaitingTint;
            portrait->SetColor({tint, tint, tint, 1.0f});
        }
        if (RoomPlayerIcon* placeholder = slot.Placeholder.Get()) {
            placeholder->SetEnabled(colour == nullptr);
            placeholder->SetColor(voted ? VotedPlaceholder() : WaitingPlaceholder());
        }
        if (Engine::Image* background = slot.Background.Get()) {
            background->SetColor(voted ? VotedBackground() : WaitingBackground());
        }
    }
}

// Gives null for an index past the row and for a slot whose loader has not been made or was
// released.
const RoomPlayerAvatarImage* NextDayVoteAvatars::Loader(std::size_t slot) const {
    return slot < _slots.size() ? _slots[slot].Loader.get() : nullptr;
}

void NextDayVoteAvatars::Release(Slot& slot) {
    if (Engine::RawImage* portrait = slot.Portrait.Get()) {
        portrait->SetTexture(nullptr);
        portrait->SetEnabled(false);
    }
    if (RoomPlayerIcon* placeholder = slot.Placeholder.Get()) placeholder->SetEnabled(true);
    slot.Loader.reset();
}

void NextDayVoteAvatars::ReleaseAll() {
    for (Slot& slot : _slots) Release(slot);
}

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
