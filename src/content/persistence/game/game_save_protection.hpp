#pragma once

// The save protection of the game: one SaveFileProtection built from the two
// save keys of the installation (see SaveKeySettings). Every save codec of the
// game is built with it; files sealed with one pair of keys open only with
// the same pair.

#include <functional>
#include <memory>

#include "content/persistence/serialization/save_payload_protection.hpp"

namespace Quorvane::Pellowick::Game::Persistence {

class GameSaveProtection {
public:
    // Built once, on first use, from the process environment and the settings
    // file; immutable afterwards. Raises InvalidOperationError with the reason
    // when the keys are missing or malformed (and tries again on the next call).
    static std::shared_ptr<const Quorvane::Pellowick::Persistence::Serialization::SaveFileProtection> Instance();
    // The same protection, looked up only when a file is sealed or opened: a
    // codec made with it before the keys are read (a host starting a new store)
    // fails its first seal or read with Instance()'s message, not its creation.
    static std::shared_ptr<const Quorvane::Pellowick::Persistence::Serialization::ISavePayloadProtection> OnFirstUse();
};

// A protection that asks its loader for the real one at every seal and read
// (the loader caches; Instance() does). The size bound needs no keys: the
// sealed container's overhead. Safe from any thread when the loader is.
class DeferredSaveProtection final : public Quorvane::Pellowick::Persistence::Serialization::ISavePayloadProtection {
public:
    using Loader =
        std::function<std::shared_ptr<const Quorvane::Pellowick::Persistence::Serialization::SaveFileProtection>()>;

    // ArgumentNullError naming "load" without a loader.
    explicit DeferredSaveProtection(Loader load);

    // The maximum plus 74; OverflowError above 2,147,483,573, as SaveFileProtection.
    std::size_t MaximumEncodedBytes(std::size_t maximumPlainBytes) const override;
    // Both raise what the loader raises, before touching the bytes.
    std::vector<std::uint8_t> Protect(std::span<const std::uint8_t> plain,
                                      std::size_t maximumPlainBytes) const override;
    std::vector<std::uint8_t> UnprotectOrLegacy(std::span<const std::uint8_t> stored, std::size_t maximumPlainBytes,
                                                bool& legacy) const override;

private:
    Loader _load;
};

}  // namespace Quorvane::Pellowick::Game::Persistence
