#pragma once

// The host's networked sound and visual-effect sinks, implemented by the
// session router. The authority entry only holds and exposes them for feature
// host code; their playback operations belong to the audio and visual-effect
// areas and are added there.

namespace Quorvane::Pellowick::Audio {

class IServerAudio {
public:
    virtual ~IServerAudio() = default;
};

}  // namespace Quorvane::Pellowick::Audio

namespace Quorvane::Pellowick::VisualEffects {

class IServerVisualEffects {
public:
    virtual ~IServerVisualEffects() = default;
};

}  // namespace Quorvane::Pellowick::VisualEffects
