#include "content/persistence/game/game_save_protection.hpp"

#include <mutex>

#include "content/persistence/game/save_key_settings.hpp"

namespace Quorvane::Pellowick::Game::Persistence {

using Quorvane::Pellowick::Persistence::Serialization::SaveFileProtection;

std::shared_ptr<const SaveFileProtection> GameSaveProtection::Instance() {
    static std::mutex mutex;
    static std::shared_ptr<const SaveFileProtection> instance;
    std::lock_guard lock(mutex);
    if (!instance) {
        instance = SaveKeySettings::Load(SaveKeySettings::ProcessEnvironment());
    }
    return instance;
}

}  // namespace Quorvane::Pellowick::Game::Persistence
