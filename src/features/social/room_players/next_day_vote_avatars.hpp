#pragma once

// The day summary's row of next-day voters: one slot per player who may vote for the next business day, their
// avatar in colour once they voted and as its grayscale copy (tinted darker) while they have not; the person
// placeholder while there is no picture. The store-day summary calls Present each frame it shows the row. A
// hidden slot lets go of its picture; disabling or destroying the component lets go of all. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "features/social/room_players/room_player_avatar_image.hpp"
#include "features/social/room_players/room_player_icon.hpp"
#include "features/social/shared/room_player_rules.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {

class NextDayVoteAvatars final : public Engine::Component {
public:
    struct SlotParts {
        Engine::SceneObject* Root = nullptr;
        Engine::RawImage* Portrait = nullptr;
        RoomPlayerIcon* Placeholder = nullptr;
        Engine::Image* Background = nullptr;
    };

    static Engine::Vec4 VotedPlaceholder() { return {0.22f, 0.48f, 0.34f, 1.0f}; }
    static Engine::Vec4 WaitingPlaceholder() { return {0.53f, 0.53f, 0.53f, 1.0f}; }
    static Engine::Vec4 VotedBackground() { return {0.83f, 0.91f, 0.79f, 1.0f}; }
    static Engine::Vec4 WaitingBackground() { return {0.77f, 0.77f, 0.77f, 1.0f}; }
    static constexpr float WaitingTint = 0.65f;

    // Template: the slots, left to right (a slot without a root is skipped).
    void SetSlots(std::vector<SlotParts> slots);
    // Where the pictures come from; none shows placeholders only.
    void SetAvatarSource(std::shared_ptr<const RoomPlayerAvatarSource> source) { _source = std::move(source); }

    // `voters` in slot order (those beyond the slots are not shown), `votes` the ids of those who voted,
    // `profiles` the room's records (a voter without one gets no picture).
    void Present(const std::vector<std::string>& voters, const std::vector<std::string>& votes,
                 const std::vector<Shared::RoomPlayerInfo>& profiles);

    // The slot's loader, if it has one (tests).
    const RoomPlayerAvatarImage* Loader(std::size_t slot) const;

protected:
    void OnDisable() override { ReleaseAll(); }
    void OnDestroy() override { ReleaseAll(); }

private:
    struct Slot {
        Engine::ObjectRef<Engine::SceneObject> Root;
        Engine::ObjectRef<Engine::RawImage> Portrait;
        Engine::ObjectRef<RoomPlayerIcon> Placeholder;
        Engine::ObjectRef<Engine::Image> Background;
        std::unique_ptr<RoomPlayerAvatarImage> Loader;
    };

    void Release(Slot& slot);
    void ReleaseAll();

    std::vector<Slot> _slots;
    std::shared_ptr<const RoomPlayerAvatarSource> _source;
};

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
