/*
 * Checks at compile time that the empty frame equals a default-constructed one.
 */
#include "features/player/input/player_input_frame.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

static_assert(PlayerInputFrame::Empty() == PlayerInputFrame{});

}  // namespace Quorvane::Pellowick::Features::Player::Client
