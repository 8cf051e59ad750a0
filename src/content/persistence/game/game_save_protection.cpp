/*
 * Loads the installation's save protection on first demand and shares that one object for the rest
 * of the process. DeferredSaveProtection calls its loader at each seal and read, while size
 * questions are answered without it, so a codec can be set up before the keys exist.
 */
#include "content/persistence/game/game_save_protection.hpp"

#include <cstdint>
#include <limits>
#include <mutex>
#include <utility>

#include "content/persistence/game/save_key_settings.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Game::Persistence {

using Quorvane::Pellowick::Persistence::Serialization::ISavePayloadProtection;
using Quorvane::Pellowick::Persistence::Serialization::SaveFileProtection;

std::shared_ptr<const SaveFileProtection> GameSaveProtection::Instance() {
    static std::mutex mutex;
    static std::shared_ptr<const SaveFileProtection> instance;
    std::lock_guard lock(mutex);
    // When Load throws, the pointer stays null and the lock is released, so a later call reads the
    // settings afresh.
    if (!instance) {
        instance = SaveKeySettings::Load(SaveKeySettings::ProcessEnvironment());
    }
    return instance;
}

std::shared_ptr<const ISavePayloadProtection> GameSaveProtection::OnFirstUse() {
    return std::make_shared<const DeferredSaveProtection>(&GameSaveProtection::Instance);
}

DeferredSaveProtection::DeferredSaveProtection(Loader load) : _load(std::move(load)) {
    // An empty std::function would otherwise fail at the first seal, far from the mistake.
    if (!_load) {
        throw Foundation::ArgumentNullError("load");
    }
}

std::size_t DeferredSaveProtection::MaximumEncodedBytes(std::size_t maximumPlainBytes) const {
    // 2,147,483,647 - 74 = 2,147,483,573; comparing before adding keeps the sum within a signed
    // 32-bit size.
    constexpr std::size_t largest =
        static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - SaveFileProtection::MaximumOverhead;
    if (maximumPlainBytes > largest) {
        throw Foundation::OverflowError();
    }
    return maximumPlainBytes + SaveFileProtection::MaximumOverhead;
}

std::vector<std::uint8_t> DeferredSaveProtection::Protect(std::span<const std::uint8_t> plain,
                                                          std::size_t maximumPlainBytes) const {
    // The temporary shared pointer keeps the protection alive until the call returns.
    return _load()->Protect(plain, maximumPlainBytes);
}

std::vector<std::uint8_t> DeferredSaveProtection::UnprotectOrLegacy(std::span<const std::uint8_t> stored,
                                                                    std::size_t maximumPlainBytes,
                                                                    bool& legacy) const {
    return _load()->UnprotectOrLegacy(stored, maximumPlainBytes, legacy);
}

}  // namespace Quorvane::Pellowick::Game::Persistence
