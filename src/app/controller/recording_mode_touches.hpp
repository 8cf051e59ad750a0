#pragma once

// The touches the recording mode's exit gesture reads each frame: the engine reports touches as pointer events
// (ids 0 and up), so this keeps the pressed ones, in the order they went down, with their latest positions.

#include <cstdint>
#include <vector>

#include "core/runtime/build_modes/recording_mode.hpp"
#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::App::Controller {

class RecordingModeTouches final {
public:
    // Takes in this frame's pointer events and returns what RecordingMode.Tick reads: the pressed touches, the
    // engine's real time, the focus and the screen size.
    Pellowick::Runtime::BuildModes::RecordingFrameInput Sample(const Engine::EngineInstance& engine);

    // The touches held after the latest Sample, in press order.
    const std::vector<Pellowick::Runtime::BuildModes::TouchSample>& Held() const noexcept { return _held; }

private:
    std::vector<Pellowick::Runtime::BuildModes::TouchSample> _held;
    std::int64_t _lastUpdate = -1;
};

}  // namespace Quorvane::Pellowick::App::Controller
