#pragma once

// What to show: one visual effect at a world pose, shared by host code that sends
// it, the session router that carries it and the visual-effect player.

#include <string>
#include <string_view>

#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::VisualEffects {

struct VisualEffectPlaybackRequest {
    std::string EffectId;
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    // A quaternion; it need not be normalised.
    float RotationX = 0.0f;
    float RotationY = 0.0f;
    float RotationZ = 0.0f;
    float RotationW = 1.0f;

    static bool ValidId(std::string_view id) noexcept;

    // A valid effect id, a finite position within 100,000 on each axis, and a
    // rotation whose squared length is finite and at least 0.000001.
    bool IsValid() const noexcept;

    friend bool operator==(const VisualEffectPlaybackRequest&, const VisualEffectPlaybackRequest&) = default;
};

// Hands the effect requests received from the host to presentation code; each
// subscriber gets its own copy.
class IClientVisualEffectSource {
public:
    virtual ~IClientVisualEffectSource() = default;
    virtual Foundation::Event<const VisualEffectPlaybackRequest&>& ClientVisualEffectReceived() = 0;

protected:
    IClientVisualEffectSource() = default;
    IClientVisualEffectSource(const IClientVisualEffectSource&) = default;
    IClientVisualEffectSource& operator=(const IClientVisualEffectSource&) = default;
};

}  // namespace Quorvane::Pellowick::VisualEffects
