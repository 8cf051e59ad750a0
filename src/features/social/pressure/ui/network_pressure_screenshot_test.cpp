// The network pressure monitor with a busy sample in a real window (run by the social_pressure_ui.Screenshot ctest
// entry under a virtual display; skipped in the ordinary headless run): its labels are drawn with baked Chinese
// glyphs, and the graph draws its lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "features/social/pressure/ui/network_pressure_view.hpp"
#include "features/social/pressure/ui/network_pressure_view_template.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Social::Pressure::UI {
namespace {

// Adds nothing to the base fixture; it gives the test its own suite name.
class NetworkPressureScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {};

// Feeds thirty one-second samples through the real calculator into the view, lets the engine run,
// then checks the saved frame both through the labels' glyphs and through the pixels.
TEST_F(NetworkPressureScreenshot, TheMonitorShowsABusySampleInChineseGlyphs) {
    auto options = WindowOptions();
    options.Fonts.Texts = Engine::Desktop::PreviewLabels();
    // The characters the monitor will show are added before the options are moved into OpenWindow;
    // a text added to the view needs its characters here too.
    options.Fonts.Texts.insert(
        options.Fonts.Texts.end(),
        {"房主 · 本机房间", "发送繁忙", "发 包/秒 收 KiB/s", "最近60次采样 · 上限", "绿：发送尝试 蓝：接收 黄：配置预算",
         "控制经营快照姿态 包 最老", "1秒采样 · 仅本机外网 · 不含SDK协议头", "发送成功≠对端应用；等待时间不是Ping",
         "收起展开复制", "主机运行中", "延迟 毫秒", "0123456789./—"});
    OpenWindow(std::move(options), "the social_pressure_ui.Screenshot test");
    // A skip or fatal failure inside a helper returns only from that helper, so the test has to
    // stop itself before it uses the engine.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    auto& canvas = _engine->CreateObject("UI");
    auto& root = Ui::UiSceneBuilders::BuildRoot(canvas);
    root.Initialize({std::make_shared<Ui::UiViewCatalog>(
        "Pressure", std::vector<Ui::UiViewCatalog::Entry>{{NetworkPressureViewTemplate()}})});
    auto& view = root.Show<NetworkPressureView>();
    NetworkPressureRates rates;
    // The first sample only sets the baseline, so the graph receives 29 points and draws 28
    // segments in each series.
    for (int second = 0; second < 30; ++second) {
        NetworkPressureSample sample;
        sample.Connection = "房主 · 本机房间";
        sample.Runtime = "主机运行中";
        sample.Details = "延迟 12 毫秒";
        sample.Available = true;
        sample.Budget = 12.0;
        Networking::Transport::WireTransportSnapshot traffic;
        traffic.TimestampSeconds = second;
        // The remainder makes the line uneven: most steps add 12 sends, but each wrap, as from
        // second 24 to 25, adds 11 - 4 = 7. The last step adds 12, above 0.85 x 12 = 10.2, which
        // gives the busy verdict expected below.
        traffic.SendAttempts = second * 11 + (second % 5);
        traffic.SentUtf8Bytes = traffic.SendAttempts * 700;
        traffic.ReceivedPackets = second * 6;
        traffic.ReceivedUtf8Bytes = traffic.ReceivedPackets * 300;
        traffic.Queued = {2, 9, 30, 1};
        traffic.QueuedBytes = {512, 4096, 30000, 200};
        // The longest queue wait is 0.8 s, under the 1 s limit, so the busy verdict comes from the
        // send rate.
        traffic.OldestQueuedSeconds = {0.1, 0.4, 0.8, 0.0};
        sample.Traffic = traffic;
        rates.Apply(sample);
        view.Present(sample, 64);
    }
    Engine::Desktop::WidgetTreeDrawer widgets(*_engine, _backend->Ui(), _backend->Renderer());
    // Half a second of engine time passes before the frame is read.
    for (int i = 0; i < 30; ++i) {
        _engine->Step(1.0 / 60.0);
    }
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "network-pressure.png");
    int chinese = 0;
    const auto shown = ExpectBakedGlyphs(view.Object(), chinese);
    EXPECT_TRUE(shown.contains("发送繁忙"));
    EXPECT_GE(chinese, 30);
    for (const char* name : {"Card/Status", "Card/Connection", "Card/Expanded/Footer"}) {
        ExpectRealGlyphs(frame, *view.Object().FindChild(name)->GetComponent<Engine::TextLabel>());
    }
    // The sent series is drawn in its green somewhere in the graph.
    const int green = CountPixels(frame, [](int r, int g, int b) { return r < 90 && g > 200 && b > 130 && b < 190; });
    // SentColor times 255 is about 64, 230, 161, inside the window counted above.
    EXPECT_GT(green, 50);
    root.Release();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Social::Pressure::UI
