#pragma once

// The save protection of the game: one SaveFileProtection built from the two
// save keys of the installation (see SaveKeySettings). Every save codec of the
// game is built with it; files sealed with one pair of keys open only with
// the same pair.

#include <memory>

#include "content/persistence/serialization/save_payload_protection.hpp"

namespace Quorvane::Pellowick::Game::Persistence {

class GameSaveProtection {
public:
    // Built once, on first use, from the process environment and the settings
    // file; immutable afterwards. Raises InvalidOperationError with the reason
    // when the keys are missing or malformed (and tries again on the next call).
    static std::shared_ptr<const Quorvane::Pellowick::Persistence::Serialization::SaveFileProtection> Instance();
};

}  // namespace Quorvane::Pellowick::Game::Persistence
