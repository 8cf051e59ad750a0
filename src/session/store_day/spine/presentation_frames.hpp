#pragma once

// The frames a wiring presents on: the local player's presentation tick where the scene has a player root, or on a
// device without one (headless) the engine's presentation frame, raised with its unscaled seconds.

#include <functional>

#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
}

namespace Quorvane::Pellowick::Features::Player::Client {
class PlayerFeatureRoot;
}

namespace Quorvane::Pellowick::Session::StoreDay {

class PresentationFrames {
public:
    // The frames to follow for that scene; a later call replaces the earlier one's engine subscription.
    Foundation::Event<float>& Follow(Features::Player::Client::PlayerFeatureRoot* player, Engine::EngineInstance& engine);
    // Follow, then `present` with each frame's seconds until Reset or the next Present.
    void Present(Features::Player::Client::PlayerFeatureRoot* player, Engine::EngineInstance& engine,
                 std::function<void(float)> present);
    // Stops presenting and following.
    void Reset();

private:
    Foundation::Event<float> _frames;
    Foundation::Subscription _frame;
    Foundation::Subscription _present;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
