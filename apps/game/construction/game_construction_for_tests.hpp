#pragma once

// Drives construction mode in the window as a player would, through the engine's input: the left mouse button
// dragging the preview onto a grid point (grabbed inside its footprint, above the placement controls under it).

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/engine_instance.hpp"
#include "features/construction/mode/construction_mode_controller.hpp"
#include "construction/game_construction.hpp"

namespace Quorvane::Pellowick::Apps::Game::Testing {

// `frame` runs one frame of the window (and whatever else the test steps with it).
inline void DragPreviewTo(Engine::EngineInstance& engine, Construction::Mode::ConstructionModeController& mode,
                          Construction::Mode::WorldPoint to, const std::function<void()>& frame) {
    const auto [from, release] = PreviewDragTo(mode, to);
    ASSERT_TRUE(engine.Ui().Raycast({from.X, from.Y}).empty()) << "the grab point is under the UI";
    const auto mouse = [&](Engine::PointerPhase phase, Construction::Mode::ScreenPoint point) {
        engine.Input().QueuePointer({Engine::MousePointerId, phase, Engine::PointerButton::Left, {point.X, point.Y}});
        frame();
    };
    mouse(Engine::PointerPhase::Down, from);
    mouse(Engine::PointerPhase::Move, release);
    mouse(Engine::PointerPhase::Up, release);
}

}  // namespace Quorvane::Pellowick::Apps::Game::Testing
