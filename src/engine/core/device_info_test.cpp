/*
 * Checks the calendar conversion, the switch between in-memory and routed clipboard, and the
 * clamping of quality levels. The objects are built directly, without an engine, and the clipboard
 * test passes a fixed offset so the machine's time zone plays no part.
 */
#include "engine/core/device_info.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine_time.hpp"
#include "engine/core/graphics_settings.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

TEST(DeviceInfoTest, LocalDatesFollowTheCalendarAndTheOffset) {
    struct Case {
        std::int64_t Milliseconds;
        std::int32_t Offset;
        LocalDateTime Expected;
    };
    // The second row lies one millisecond before the epoch and must round down to the previous
    // day. The last two share one instant with offsets 18 hours apart, which puts them on
    // different dates.
    const std::vector<Case> cases = {
        {0, 0, {1970, 1, 1, 0, 0, 0, 4}},
        {-1, 0, {1969, 12, 31, 23, 59, 59, 3}},
        {951782400000, 0, {2000, 2, 29, 0, 0, 0, 2}},        // a leap day
        {1700000000000, 480, {2023, 11, 15, 6, 13, 20, 3}},  // UTC+8
        {1700000000000, -600, {2023, 11, 14, 12, 13, 20, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToLocalDateTime(c.Milliseconds, c.Offset), c.Expected) << c.Milliseconds << " " << c.Offset;
    }
}

TEST(DeviceInfoTest, TheClipboardIsInMemoryUntilASystemClipboardIsRouted) {
    EngineTime time(0);
    DeviceInfo device(time, 0);
    device.SetClipboardText("房间 4821");
    EXPECT_EQ(device.ClipboardText(), "房间 4821");

    std::string system = "from another app";
    // Both functions capture the local string by reference, so a routed write can be observed in
    // it directly.
    device.UseSystemClipboard([&] { return system; },
                              [&](std::string_view text) {
                                  system = std::string(text);
                                  return true;
                              });
    EXPECT_EQ(device.ClipboardText(), "from another app");
    device.SetClipboardText("pwk-analytics-42");
    EXPECT_EQ(system, "pwk-analytics-42");

    device.UseSystemClipboard({}, {});
    EXPECT_EQ(device.ClipboardText(), "房间 4821");  // the in-memory text was never overwritten
}

TEST(GraphicsSettingsTest, QualityLevelsAreClampedAndCounted) {
    GraphicsSettings graphics({"Low", "High"});
    EXPECT_EQ(graphics.QualityLevel(), 1);
    // With two levels, 5 is clamped to 1, the current level, so no change is counted; -3 below
    // becomes 0 and counts as one.
    graphics.SetQualityLevel(5, true);
    EXPECT_EQ(graphics.QualityChangeCount(), 0);
    graphics.SetQualityLevel(-3, false);
    EXPECT_EQ(graphics.QualityLevel(), 0);
    EXPECT_EQ(graphics.QualityChangeCount(), 1);
    EXPECT_FALSE(graphics.LastChangeAppliedExpensiveChanges());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
