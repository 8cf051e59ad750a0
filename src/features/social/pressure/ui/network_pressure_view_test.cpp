/*
 * Checks the monitor through the widgets its template builds, and the graph through the mesh it
 * draws. Most tests make two traffic snapshots some seconds apart, pass each through the rates
 * calculator and then present it. The order matters: Apply writes the verdict and rates into the
 * sample, and Present shows what it finds there. Child objects are looked up by the names the
 * template gives them, so renaming one there breaks the lookups here.
 */
#include "features/social/pressure/ui/network_pressure_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "features/social/pressure/ui/network_pressure_view_template.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Social::Pressure::UI {
namespace {

using Networking::Transport::WireTransportSnapshot;

// Every test gets its own fixture, hence a new view and a calculator with no earlier snapshot.
// Within one test the calculator remembers the last sample it was given.
class NetworkPressureViewTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        // The catalog has to be registered before Show can build the view from it.
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Pressure", std::vector<Ui::UiViewCatalog::Entry>{{NetworkPressureViewTemplate()}})});
        view = &_root->Show<NetworkPressureView>();
    }

    std::string Text(std::string_view path) const {
        return view->Object().FindChild(path)->GetComponent<Engine::TextLabel>()->Text();
    }
    Engine::TextLabel& Status() const {
        return *view->Object().FindChild("Card/Status")->GetComponent<Engine::TextLabel>();
    }
    // Reads the fill amount of queue i's bar, where 0 is empty and 1 is full.
    float Fill(int i) const {
        return view->Object()
            .FindChild("Card/Expanded/Queue Track " + std::to_string(i) + "/Bar")
            ->GetComponent<Engine::Image>()
            ->FillAmount();
    }

    // A producer's sample over a snapshot at `seconds`; rates fills in the rest.
    NetworkPressureSample Sample(double seconds, std::int64_t sends, std::int64_t received, double budget,
                                 std::int32_t producerSeverity = 2) {
        // Sends and received are running totals, not rates. Each send counts 512 bytes and each
        // received packet 1024, so 3 more sends in a second come to 1536 bytes, or 1.5 KiB/s. The
        // default severity of 2 is deliberately the worst, so a quiet verdict proves that Apply
        // replaced it.
        NetworkPressureSample sample;
        sample.Connection = "房主 · 已连接";
        sample.Runtime = "host";
        sample.Details = "延迟 12 ms";
        sample.Available = true;
        sample.Budget = budget;
        sample.Status = "等待采样";
        sample.Severity = producerSeverity;
        WireTransportSnapshot traffic;
        traffic.TimestampSeconds = seconds;
        traffic.SendAttempts = sends;
        traffic.SentUtf8Bytes = sends * 512;
        traffic.ReceivedPackets = received;
        traffic.ReceivedUtf8Bytes = received * 1024;
        sample.Traffic = traffic;
        return sample;
    }

    NetworkPressureView* view = nullptr;
    NetworkPressureRates rates;
};

// What the view shows per verdict, the rates calculator deciding it from two snapshots as the GM tools do.
TEST_F(NetworkPressureViewTest, EachVerdictShowsItsTextAndColour) {
    struct Case {
        const char* Name;
        std::function<void(NetworkPressureSample&)> Second;  // changes the second snapshot
        double Budget;
        std::string Status;
        std::int32_t Severity;
    };
    // Unless a case changes it, the second snapshot has 2 more sends after 2 seconds, a rate of 1
    // per second. 8 + 16 gives 16 / 2 = 8 per second, still quiet against a budget of 10, while 8
    // + 17 gives 8.5 and counts as busy, so the limit lies between them. A budget of 0 stands for
    // none.
    const std::vector<Case> cases{
        {"quiet, the producer's severity 2 reset", [](auto&) {}, 10.0, "暂无明显发送积压", 0},
        {"8 sends a second against a budget of 10", [](auto& s) { s.Traffic->SendAttempts = 8 + 16; }, 10.0,
         "暂无明显发送积压", 0},
        {"one failed send at a low rate", [](auto& s) { s.Traffic->SendFailed = 1; }, 10.0, "发送异常 / 等待过长", 2},
        {"a queue overflow", [](auto& s) { s.Traffic->QueueOverflows = 1; }, 0.0, "发送异常 / 等待过长", 2},
        {"a 3 s wait", [](auto& s) { s.Traffic->OldestQueuedSeconds[2] = 3.0; }, 0.0, "发送异常 / 等待过长", 2},
        {"a 1 s wait without a budget", [](auto& s) { s.Traffic->OldestInFlightSeconds = 1.0; }, 0.0, "发送繁忙", 1},
        {"8.5 sends a second against a budget of 10", [](auto& s) { s.Traffic->SendAttempts = 8 + 17; }, 10.0,
         "发送繁忙", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Without the reset, the previous case's snapshot at 12 s would be the predecessor of this
        // first one at 10 s, and the first sample would not be treated as a first.
        rates.Reset();
        auto first = Sample(10.0, 8, 4, c.Budget);
        rates.Apply(first);
        view->Present(first, 64);
        EXPECT_EQ(Text("Card/Rates"), "采样中…") << "the first sample has no rate";
        EXPECT_EQ(Status().Text(), "等待采样");

        auto second = Sample(12.0, 8 + 2, 4 + 6, c.Budget);
        // The change has to go in before Apply, which derives the verdict from the snapshot.
        c.Second(second);
        rates.Apply(second);
        view->Present(second, 64);
        EXPECT_EQ(Status().Text(), c.Status);
        EXPECT_EQ(Status().Color(), NetworkPressureView::SeverityColor(c.Severity));
        EXPECT_EQ(second.Severity, c.Severity);
    }
    EXPECT_EQ(NetworkPressureView::SeverityColor(2), Engine::Vec4(1.0f, 0.4f, 0.36f, 1.0f));
    EXPECT_EQ(NetworkPressureView::SeverityColor(1), Engine::Vec4(1.0f, 0.76f, 0.3f, 1.0f));
    // A severity outside the known ones, such as 7, gets the green colour.
    EXPECT_EQ(NetworkPressureView::SeverityColor(7), Engine::Vec4(0.35f, 0.9f, 0.65f, 1.0f));
}

TEST_F(NetworkPressureViewTest, RatesQueuesAndTheReport) {
    EXPECT_EQ(view->Report(), "尚无采样");
    auto first = Sample(10.0, 100, 50, 12.0);
    rates.Apply(first);
    view->Present(first, 64);
    // One second later with 3 more sends and 7 more packets received, so the differences are the
    // rates themselves: 3.0 and 7.0 per second, 1.5 and 7.0 KiB/s.
    auto second = Sample(11.0, 103, 57, 12.0);
    // The four entries are the four queues. Against the capacity of 64 they cover nearly empty,
    // empty, exactly full and over capacity.
    second.Traffic->Queued = {1, 0, 64, 80};
    second.Traffic->QueuedBytes = {2048, 0, 0, 0};
    second.Traffic->OldestQueuedSeconds = {0.5, 0.0, 0.0, 0.0};
    rates.Apply(second);
    view->Present(second, 64);
    EXPECT_EQ(Text("Card/Rates"), "发 3.0 / 12 包/秒    收 7.0 包/秒\n发 1.5 KiB/s    收 7.0 KiB/s");
    EXPECT_EQ(Text("Card/Expanded/Queue 0"), "控制  1/64 包 · 2.0 KiB · 最老 0.5s");
    // The graph's upper limit of 15 is the budget of 12 plus a quarter, since both rates are lower
    // than that.
    EXPECT_EQ(Text("Card/Expanded/Graph Label"),
              "最近60次采样  ·  上限 15 包/秒\n绿：发送尝试   蓝：接收   黄：配置预算");
    EXPECT_FLOAT_EQ(Fill(0), 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(Fill(2), 1.0f);
    EXPECT_FLOAT_EQ(Fill(3), 1.0f) << "an overfull queue fills the bar, no more";
    EXPECT_EQ(view->Graph()->History().Count(), 1) << "only the sample with a rate extends the graph";
    const std::string& report = view->Report();
    // Searching backwards from position 0 can match only at the start, so this compares the
    // report's opening lines.
    EXPECT_EQ(report.rfind("房主 · 已连接\n暂无明显发送积压\n发 3.0", 0), 0u) << report;
    EXPECT_NE(report.find("姿态  80/64 包"), std::string::npos);
    EXPECT_NE(report.find("host\n延迟 12 ms\n1秒采样"), std::string::npos);

    // A capacity of 0 or 1 fills a bar at the first queued message; no traffic shows dashes.
    second.Traffic->Queued = {1, 0, 0, 0};
    // Presented again without Apply: the rates stay as they were, and only the queue counts and
    // the capacity differ.
    view->Present(second, 0);
    EXPECT_FLOAT_EQ(Fill(0), 1.0f);
    // A default sample carries no traffic, so the view has to replace the numbers and empty the
    // bars left by the sample before.
    NetworkPressureSample offline;
    rates.Apply(offline);
    view->Present(offline, 64);
    EXPECT_EQ(Text("Card/Rates"), "外网收发 —    当前无可用外网统计");
    EXPECT_EQ(Text("Card/Expanded/Queue 1"), "经营 —");
    EXPECT_FLOAT_EQ(Fill(0), 0.0f);

    // Copy puts the report on the clipboard until the next sample; compact hides the rest of the card.
    ASSERT_TRUE(_driver.Click(*view->Object().FindChild("Card/Copy")->GetComponent<Engine::Button>()));
    EXPECT_EQ(_engine.Device().ClipboardText(), view->Report());
    EXPECT_EQ(Text("Card/Expanded/Footer"), NetworkPressureView::Copied);
    ASSERT_TRUE(_driver.Click(*view->Object().FindChild("Card/Compact")->GetComponent<Engine::Button>()));
    EXPECT_TRUE(view->IsCompact());
    EXPECT_FALSE(view->Object().FindChild("Card/Expanded")->ActiveSelf());
    // 185 is also the offset at which the template places the Expanded part, so the compact card
    // ends where the hidden part began.
    EXPECT_EQ(view->Object().FindChild("Card")->GetComponent<Engine::RectTransform>()->SizeDelta().y, 185.0f);
    EXPECT_EQ(Text("Card/Compact/Label"), "展开");

    // Close puts the monitor away.
    ASSERT_TRUE(_driver.Click(*view->Object().FindChild("Card/Close")->GetComponent<Engine::Button>()));
    EXPECT_FALSE(view->IsOpen());
}

TEST(NetworkPressureGraphGeometry, GridBudgetAndSeries) {
    Engine::UiMesh mesh;
    // A horizontal segment of thickness 2 becomes a quad reaching 1 unit to either side of it.
    // Vertices 0 and 1 lie at the start and 2 and 3 at the end; the two triangles share the
    // diagonal from 0 to 2.
    NetworkPressureGraph::Line(mesh, Engine::Vec2(0.0f), Engine::Vec2(10.0f, 0.0f), Engine::Vec4(1.0f), 2.0f);
    ASSERT_EQ(mesh.Vertices.size(), 4u);
    EXPECT_EQ(mesh.Vertices[0].Position, Engine::Vec3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(mesh.Vertices[1].Position, Engine::Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(mesh.Vertices[2].Position, Engine::Vec3(10.0f, 1.0f, 0.0f));
    EXPECT_EQ(mesh.Indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(NetworkPressureViewTest, TheGraphDrawsSeriesOnlyFromTwoSamples) {
    auto& graph = *view->Graph();
    graph.Append(4.0f, 2.0f, 10.0f);
    // Each line is a quad of 4 vertices: 5 grid lines and 1 budget line make 24. A second sample
    // adds one segment for sent and one for received, 8 quads or 32 vertices.
    EXPECT_EQ(graph.Mesh().Vertices.size(), (5u + 1u) * 4u) << "one sample: grid and budget only";
    graph.Append(30.0f, 2.0f, 10.0f);
    const auto& mesh = graph.Mesh();
    ASSERT_EQ(mesh.Vertices.size(), (5u + 1u + 2u) * 4u);
    const auto area = graph.Rect()->Rect();
    const float top = std::round(area.Y) + std::round(area.Height);
    // 33 is the highest rate, 30, plus a tenth, so the peak stays just under the top edge.
    EXPECT_FLOAT_EQ(graph.Scale(), 33.0f) << "a rate far above the budget sets the scale";
    // The newest sent point sits on the right edge, under the top.
    const auto& sentEnd = mesh.Vertices[6 * 4 + 2].Position;
    EXPECT_NEAR(sentEnd.x, std::round(area.X) + std::round(area.Width), 1.5f);
    EXPECT_LT(sentEnd.y, top + 1.5f);
    EXPECT_EQ(mesh.Vertices[6 * 4].Color, NetworkPressureGraph::SentColor);
    EXPECT_EQ(mesh.Vertices[7 * 4].Color, NetworkPressureGraph::ReceivedColor);
    view->ResetHistory();
    // Clearing the history removes both series but leaves the 6 quads of grid and budget.
    EXPECT_EQ(graph.Mesh().Vertices.size(), 6u * 4u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Social::Pressure::UI
