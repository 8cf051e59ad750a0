#include "game_frame_pair.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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
