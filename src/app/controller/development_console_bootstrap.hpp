#pragma once

// The development console's place in a scene: a scene component that the scene's scope binds with the
// application's recording mode when it binds the scene and releases when the scope goes. Development builds put
// one in the store scene; a packaged build has none. The console defines no commands in this build: while bound
// it only holds the recording mode it would hide itself for while filming. Main thread only.

#include "core/runtime/build_modes/recording_mode.hpp"
#include "engine/core/component.hpp"

namespace Quorvane::Pellowick::App::Controller {

class DevelopmentConsoleBootstrap final : public Engine::Component {
public:
    // Binds (again) to `recording`, which outlives the binding.
    void Bind(Pellowick::Runtime::BuildModes::RecordingMode& recording) noexcept { _recording = &recording; }
    // Forgets the recording mode; nothing when unbound.
    void Release() noexcept { _recording = nullptr; }
    // The recording mode while bound, else null.
    Pellowick::Runtime::BuildModes::RecordingMode* Recording() const noexcept { return _recording; }

private:
    Pellowick::Runtime::BuildModes::RecordingMode* _recording = nullptr;
};

}  // namespace Quorvane::Pellowick::App::Controller
