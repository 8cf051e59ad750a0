#pragma once

// What feature code plays effects through: by content id at a pose, or by a
// request received from the host. A handle names one playing instance; it stops
// resolving once its slot has been reused.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/math.hpp"
#include "core/playback/visual_effect_playback_request.hpp"

namespace Quorvane::Pellowick::VisualEffects {

struct VisualEffectHandle {
    // The identity of the player that issued it; empty in the invalid handle.
    std::weak_ptr<const void> Owner;
    std::int32_t Index = 0;
    std::uint64_t Generation = 0;

    // Issued by a player (even one since gone) with a non-zero generation.
    bool IsValid() const noexcept;

    friend bool operator==(const VisualEffectHandle& a, const VisualEffectHandle& b) noexcept {
        return a.Index == b.Index && a.Generation == b.Generation && !a.Owner.owner_before(b.Owner) &&
               !b.Owner.owner_before(a.Owner);
    }
};

class IVisualEffects {
public:
    virtual ~IVisualEffects() = default;
    // The invalid handle for an unknown id and every refused play.
    virtual VisualEffectHandle Play(std::string_view effectId, Engine::Vec3 position, Engine::Quat rotation) = 0;
    virtual VisualEffectHandle PlayLocal(const VisualEffectPlaybackRequest& request) = 0;
    // False for a handle that no longer names a playing instance.
    virtual bool Stop(const VisualEffectHandle& handle) = 0;
    virtual void StopAll() = 0;

protected:
    IVisualEffects() = default;
    IVisualEffects(const IVisualEffects&) = default;
    IVisualEffects& operator=(const IVisualEffects&) = default;
};

}  // namespace Quorvane::Pellowick::VisualEffects
