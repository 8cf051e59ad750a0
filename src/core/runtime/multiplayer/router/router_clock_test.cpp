// A room whose devices read a clock that moves on between two readings of one
// frame, as a real device clock does: the host's own client and every guest
// still reach Ready.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Foundation::Scheduling::FakeMonotonicClock;
using Foundation::Scheduling::IMonotonicClock;

constexpr double FrameSeconds = 1.0 / 60.0;

// Each reading within a frame is `step` later than the one before, up to
// `limit` past the frame's start, so readings never pass the next frame's.
class ReadDriftingClock final : public IMonotonicClock {
public:
    ReadDriftingClock(std::shared_ptr<FakeMonotonicClock> frames, double step, double limit)
        : _frames(std::move(frames)), _step(step), _limit(limit) {}

    double ElapsedSeconds() const override {
        const double frameStart = _frames->ElapsedSeconds();
        if (frameStart != _frameStart) {
            _frameStart = frameStart;
            _reads = 0;
        }
        ++_reads;
        return frameStart + std::min(_limit, _step * static_cast<double>(_reads));
    }

private:
    std::shared_ptr<FakeMonotonicClock> _frames;
    double _step;
    double _limit;
    mutable double _frameStart = -1.0;
    mutable std::int64_t _reads = 0;
};

// Runs one room to Ready and one command each from the host and a guest; ""
// when all went through, otherwise where the room got stuck.
std::string RunRoom(double secondsPerReading, double frameStartOffset) {
    RouterRoom room(FrameSeconds, [secondsPerReading](const std::shared_ptr<FakeMonotonicClock>& frames) {
        return std::make_shared<ReadDriftingClock>(frames, secondsPerReading, FrameSeconds / 2.0);
    });
    room.Bench().Advance(frameStartOffset);  // before any device clock exists, so none reads back
    auto& host = room.AddHost();
    room.AddGuest("guest1");
    room.AddGuest("guest2");
    room.Start();

    if (!room.StepUntil([&] { return room.HostReady(); }, 10.0)) {
        return "host not Ready";
    }
    std::string refusal;
    if (!host.Router().TryStartGameplay("StorePrototype", refusal)) {
        return "gameplay start refused: " + refusal;
    }
    room.Join("guest1");
    room.Join("guest2");
    if (!room.StepUntil([&] { return room.AllReady(); }, 10.0)) {
        return "guests not Ready";
    }
    if (!room.Submit("guest1", 2) || !room.Submit("host", 3)) {
        return "a command was refused";
    }
    const bool committed = room.StepUntil(
        [&] {
            return host.Replica.Value == 5 && room.Member("guest1").Replica.Value == 5 &&
                   room.Member("guest2").Replica.Value == 5;
        },
        5.0);
    return committed ? "" : "commands not committed everywhere";
}

TEST(RouterClockTest, HostAndGuestsReachReadyWhenTheClockMovesWithinAFrame) {
    // From 30 to 960 microseconds a reading, with frames that start at varied
    // fractions of a millisecond: the readings of one frame land at many
    // offsets past its start, across millisecond boundaries.
    std::string stuck;
    for (std::int32_t seed = 0; seed < 32; ++seed) {
        const std::string result = RunRoom(30e-6 * (seed + 1), 173e-6 * seed);
        if (!result.empty()) {
            stuck += "\n  seed " + std::to_string(seed) + ": " + result;
        }
    }
    EXPECT_EQ(stuck, "");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
