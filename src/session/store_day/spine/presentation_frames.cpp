/*
 * Chooses one source of frame ticks and connects at most one presenter to it. Without a player, an
 * engine subscription feeds the object's own event, so callers subscribe the same way in both
 * cases.
 */
#include "session/store_day/spine/presentation_frames.hpp"

#include <utility>

#include "engine/core/engine_instance.hpp"
#include "features/player/root/player_feature_root.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

Foundation::Event<float>& PresentationFrames::Follow(Features::Player::Client::PlayerFeatureRoot* player,
                                                     Engine::EngineInstance& engine) {
    _frame = {};
    if (player != nullptr) {
        return player->PresentationTicked();
    }
    auto* instance = &engine;
    // The callback holds this object and the engine by address, so both must stay in place until
    // the subscription is dropped.
    _frame = instance->Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this, instance] {
        _frames.Raise(static_cast<float>(instance->Time().UnscaledDeltaTime()));
    });
    return _frames;
}

void PresentationFrames::Present(Features::Player::Client::PlayerFeatureRoot* player, Engine::EngineInstance& engine,
                                 std::function<void(float)> present) {
    // Dropped before Follow changes the source, so the old and new presenters are never subscribed
    // together.
    _present = {};
    _present = Follow(player, engine).Subscribe(std::move(present));
}

void PresentationFrames::Reset() {
    _present = {};
    _frame = {};
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
