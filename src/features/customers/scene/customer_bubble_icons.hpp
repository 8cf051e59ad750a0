#pragma once

// The speech bubbles' icon set: our twelve flat faces, one for each of CustomerBubbleEmoji::Names (a yellow face,
// its eyes and mouth telling the mood), drawn in a bubble's text where a line has <sprite=N>.

#include <memory>

#include "engine/ui/inline_sprite_set.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

struct CustomerBubbleIcons {
    CustomerBubbleIcons() = delete;
    // The set, built once and shared by every bubble (it is never changed).
    static std::shared_ptr<const Engine::InlineSpriteSet> Set();
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
