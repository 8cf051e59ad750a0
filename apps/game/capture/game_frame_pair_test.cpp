#include "capture/game_frame_pair.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "capture/game_look_capture.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

constexpr int FrameWidth = 4;
constexpr int FrameHeight = 3;
constexpr int FrameThreshold = 30;

std::vector<std::uint8_t> FrameOfGrey() { return std::vector<std::uint8_t>(FrameWidth * FrameHeight * 4, 100); }

void SetChannel(std::vector<std::uint8_t>& frame, int x, int y, int channel, std::uint8_t value) {
    frame[(static_cast<std::size_t>(y) * FrameWidth + x) * 4 + channel] = value;
}

// A pixel changes when a colour channel moves by more than the threshold either way; alpha never counts, and the
// region's edges belong to it.
TEST(GameFramePair, CountsChangedPixelsInsideAndOutsideTheRegion) {
    const GameScreenRegion region{1, 1, 2, 2};
    struct Case {
        const char* What;
        int X, Y, Channel;
        std::uint8_t Value;
        long Inside, Outside;
    };
    const Case cases[] = {
        {"a move of exactly the threshold", 1, 1, 0, 100 + FrameThreshold, 0, 0},
        {"one more than the threshold", 1, 1, 0, 100 + FrameThreshold + 1, 1, 0},
        {"downwards, in the blue channel", 2, 2, 2, 100 - FrameThreshold - 1, 1, 0},
        {"alpha alone", 1, 1, 3, 255, 0, 0},
        {"the region's far corner", 2, 2, 1, 0, 1, 0},
        {"just right of the region", 3, 2, 1, 0, 0, 1},
        {"just above the region", 1, 0, 1, 0, 0, 1},
    };
    for (const auto& test : cases) {
        auto with = FrameOfGrey();
        SetChannel(with, test.X, test.Y, test.Channel, test.Value);
        const auto difference =
            GameFramePair::Compare(FrameOfGrey(), with, FrameWidth, FrameHeight, region, FrameThreshold);
        ASSERT_TRUE(difference.has_value()) << test.What;
        EXPECT_EQ(difference->Inside, test.Inside) << test.What;
        EXPECT_EQ(difference->Outside, test.Outside) << test.What;
    }
}

// A pumpkin's rind counts in the event's dark night as in daylight; what lies round a head does not.
TEST(GameLookCapture, RindColouredTellsTheRindFromWhatLiesRoundAHead) {
    struct Case {
        const char* What;
        std::uint8_t Red, Green, Blue;
        bool Rind;
    };
    const Case cases[] = {
        {"the rind in the event's night", 17, 12, 4, true},
        {"its side away from the light", 14, 9, 3, true},
        {"the rind in daylight", 242, 128, 25, true},
        {"the night's street", 15, 20, 36, false},
        {"a head's skin at night", 13, 13, 18, false},
        {"a head's skin in daylight", 230, 180, 140, false},
        {"a red shirt", 200, 30, 30, false},
        {"a dark red shirt", 120, 20, 12, false},
        {"the stem", 77, 115, 38, false},
        {"nearly black", 6, 3, 0, false},
    };
    for (const auto& test : cases) {
        const std::uint8_t pixel[4] = {test.Red, test.Green, test.Blue, 255};
        EXPECT_EQ(GameLookCapture::RindColoured(pixel), test.Rind) << test.What;
    }
}

// Only what turns rind-coloured in the frame with the look counts: not what is so in both frames (a decoration), nor
// what was so only without it (something that moved away), however little or much the other channels moved.
TEST(GameFramePair, CountsPixelsThatGainALookInsideAndOutsideTheRegion) {
    const GameScreenRegion region{1, 1, 2, 2};
    // A head at night all over the frame without it.
    const auto heads = [] {
        std::vector<std::uint8_t> frame(FrameWidth * FrameHeight * 4, 255);
        for (int y = 0; y < FrameHeight; ++y) {
            for (int x = 0; x < FrameWidth; ++x) {
                SetChannel(frame, x, y, 0, 13);
                SetChannel(frame, x, y, 1, 13);
                SetChannel(frame, x, y, 2, 18);
            }
        }
        return frame;
    };
    const auto rind = [](std::vector<std::uint8_t>& frame, int x, int y) {
        SetChannel(frame, x, y, 0, 17);
        SetChannel(frame, x, y, 1, 12);
        SetChannel(frame, x, y, 2, 4);
    };
    auto without = heads();
    auto with = heads();
    rind(with, 1, 1);  // the head, in the region
    rind(with, 2, 1);
    rind(with, 3, 0);     // a stray one outside it
    rind(without, 2, 2);  // a decoration in both
    rind(with, 2, 2);
    rind(without, 1, 2);  // gone in the frame with it
    const auto gained =
        GameFramePair::CompareGained(without, with, FrameWidth, FrameHeight, region, &GameLookCapture::RindColoured);
    ASSERT_TRUE(gained.has_value());
    EXPECT_EQ(gained->Inside, 2);
    EXPECT_EQ(gained->Outside, 1);
    // The same two frames by how far their channels moved: the dark rind over the dark head barely moves them.
    const auto moved = GameFramePair::Compare(without, with, FrameWidth, FrameHeight, region, FrameThreshold);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->Inside, 0);
    EXPECT_FALSE(
        GameFramePair::CompareGained(without, {}, FrameWidth, FrameHeight, region, &GameLookCapture::RindColoured)
            .has_value());
}

// A frame that was never captured (or another size than the window) is not compared.
TEST(GameFramePair, FramesOfAnotherSizeAreNotCompared) {
    const GameScreenRegion region{0, 0, FrameWidth - 1, FrameHeight - 1};
    EXPECT_FALSE(
        GameFramePair::Compare({}, FrameOfGrey(), FrameWidth, FrameHeight, region, FrameThreshold).has_value());
    EXPECT_FALSE(
        GameFramePair::Compare(FrameOfGrey(), {}, FrameWidth, FrameHeight, region, FrameThreshold).has_value());
    EXPECT_FALSE(
        GameFramePair::Compare(FrameOfGrey(), FrameOfGrey(), FrameWidth + 1, FrameHeight, region, FrameThreshold)
            .has_value());
}

// A look's pair counts only when its region changed more than four times as densely as the rest of the frame (the
// failed pair of a slow window: a ghost's 1652 of 14952 pixels beside 35601 of the rest of a 1280x720 frame).
TEST(GameFramePair, DenserWithinAsksFourTimesTheDensityOfTheRest) {
    struct Case {
        const char* What;
        GameFrameDifference Difference;
        long Area, FrameArea;
        bool Denser;
    };
    const Case cases[] = {
        {"nothing else moved", {1000, 0}, 10000, 1000000, true},
        {"just over four times as dense", {1000, 24748}, 10000, 1000000, true},
        {"exactly four times as dense", {1000, 24749}, 10000, 1000000, false},
        {"the other characters walked on", {1652, 35601}, 14952, 1280 * 720, false},
        {"nothing changed", {0, 0}, 10000, 1000000, false},
        {"an empty region", {10, 0}, 0, 1000000, false},
        {"the whole frame", {10, 0}, 1000000, 1000000, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Difference.DenserWithin(c.Area, c.FrameArea), c.Denser) << c.What;
    }
}

// Camera points come from the bottom-left; the region counts rows from the top, round every point by the margin.
TEST(GameFramePair, RegionHoldsProjectedPointsWithTheirMargin) {
    GameScreenRegion region{200, 100, -1, -1};
    EXPECT_EQ(region.Area(), 0);
    region.Include(Engine::Vec3(10.0F, 0.0F, 1.0F), 100, 2);
    region.Include(Engine::Vec3(20.0F, 50.0F, 1.0F), 100, 2);
    EXPECT_EQ(region.Left, 8);
    EXPECT_EQ(region.Right, 22);
    EXPECT_EQ(region.Top, 47);
    EXPECT_EQ(region.Bottom, 101);
    EXPECT_EQ(region.Width(), 15);
    EXPECT_EQ(region.Height(), 55);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
