#pragma once

// Runs an engine in real time without a window (the headless host and the
// development session processes). Tests step the engine by hand instead.

#include <stop_token>

namespace Quorvane::Pellowick::Engine {

class EngineInstance;

// Steps `engine` until it has quit or `stop` is requested. Each frame's delta is
// the measured time since the previous frame (0 for the first); the loop sleeps
// so that at most `targetFrameRate` frames run per second. Raises
// ArgumentOutOfRangeError naming "targetFrameRate" unless it is finite and positive.
void RunRealtime(EngineInstance& engine, double targetFrameRate, std::stop_token stop = {});

}  // namespace Quorvane::Pellowick::Engine
