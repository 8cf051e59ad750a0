#include "app/controller/recording_mode_touches.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::App::Controller {

using Pellowick::Runtime::BuildModes::RecordingFrameInput;
using Pellowick::Runtime::BuildModes::TouchSample;

RecordingFrameInput RecordingModeTouches::Sample(const Engine::EngineInstance& engine) {
    const auto& input = engine.Input();
    // An input update is taken in once, however often the frame samples it.
    if (input.UpdateCount() != _lastUpdate) {
        _lastUpdate = input.UpdateCount();
        for (const Engine::PointerInputEvent& event : input.FramePointerEvents()) {
            if (event.PointerId < 0) continue;  // the mouse
            const auto held = std::find_if(_held.begin(), _held.end(),
                                           [&](const TouchSample& touch) { return touch.TouchId == event.PointerId; });
            const Pellowick::Runtime::BuildModes::ScreenPoint at{event.Position.x, event.Position.y};
            switch (event.Phase) {
                case Engine::PointerPhase::Down:
                    if (held == _held.end()) {
                        _held.push_back({event.PointerId, at, true});
                    } else {
                        held->Position = at;
                    }
                    break;
                case Engine::PointerPhase::Move:
                    if (held != _held.end()) held->Position = at;
                    break;
                case Engine::PointerPhase::Up:
                case Engine::PointerPhase::Cancel:
                    if (held != _held.end()) _held.erase(held);
                    break;
            }
        }
    }
    RecordingFrameInput frame;
    // Touches lifted while another window had the focus never report their release.
    if (!engine.App().HasFocus()) _held.clear();
    frame.RealTimeSeconds = engine.Time().RealtimeSinceStartup();
    frame.HasFocus = engine.App().HasFocus();
    // A device without touches reports none, which the gesture reads as no hold.
    frame.HasTouchScreen = true;
    frame.Touches = _held;
    frame.ScreenWidth = static_cast<float>(engine.Screen().Width());
    frame.ScreenHeight = static_cast<float>(engine.Screen().Height());
    return frame;
}

}  // namespace Quorvane::Pellowick::App::Controller
