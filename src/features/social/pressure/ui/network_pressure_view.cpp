/*
 * Shows completed samples as labels, queue bars, a line graph and a text report. Present is the
 * way in for data: it writes the parts handed over by SetParts, extends the graph's history when
 * the sample has a rate, and stores the report that CopyReport later puts on the clipboard. The
 * graph turns its history into geometry only when its mesh is populated. Opening, presenting,
 * toggling and resizing all end in FitToSafeArea, which depends on the compact flag. Parts are
 * looked up at each use and skipped when absent.
 */
#include "features/social/pressure/ui/network_pressure_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::Social::Pressure::UI {
namespace {

using Engine::Vec2;

// Text is cut to the 255 bytes that fit. snprintf returns the length it wanted, or a negative
// number on an error, so the clamp keeps the string inside the buffer and turns an error into an
// empty text.
template <class... Args>
std::string Format(const char* format, Args... args) {
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof buffer) - 1)));
}

void SetText(const Engine::ObjectRef<Engine::TextLabel>& label, std::string_view text) {
    if (auto* target = label.Get()) {
        target->SetText(text);
    }
}

constexpr std::string_view FooterText = "1秒采样 · 仅本机外网 · 不含SDK协议头\n发送成功≠对端应用；等待时间不是Ping";

}  // namespace

// ---- graph --------------------------------------------------------------------------------------------------

void NetworkPressureGraph::ClearHistory() {
    _history.Clear();
    SetVerticesDirty();
}

// The history changes at once, the geometry only when OnPopulateMesh next runs, which the dirty
// mark asks for.
void NetworkPressureGraph::Append(float sent, float received, float budget) {
    _history.Append(sent, received, budget);
    SetVerticesDirty();
}

void NetworkPressureGraph::Line(Engine::UiMesh& mesh, Vec2 from, Vec2 to, Engine::Vec4 color, float width) {
    Vec2 normal(-(to.y - from.y), to.x - from.x);
    const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y);
    // A segment of no length keeps a zero normal: nothing is divided by zero and its quad has no
    // area.
    if (length > 0.0f) {
        normal /= length;
    }
    // From (0, 0) to (10, 0) at width 2 the normal is (0, 1), giving the corners (0, -1), (0, 1),
    // (10, 1) and (10, -1).
    const Vec2 offset = normal * (width * 0.5f);
    // Taken before the vertices are added, since the mesh already holds earlier segments and the
    // triangle indices count from its start.
    const auto first = static_cast<std::uint32_t>(mesh.Vertices.size());
    for (const Vec2 corner : {from - offset, from + offset, to + offset, to - offset}) {
        mesh.Vertices.push_back({Engine::Vec3(corner.x, corner.y, 0.0f), color, Vec2(0.0f)});
    }
    mesh.AddTriangle(first, first + 1, first + 2);
    mesh.AddTriangle(first, first + 2, first + 3);
}

void NetworkPressureGraph::OnPopulateMesh(Engine::UiMesh& mesh) {
    // The mesh is rebuilt whole: grid first, then the budget line, then the series, so that the
    // later lines lie over the earlier ones.
    mesh.Clear();
    auto* rect = Rect();
    if (!rect) {
        return;
    }
    const auto area = rect->Rect();
    const float xMin = std::round(area.X);
    const float yMin = std::round(area.Y);
    const float w = std::round(area.Width);
    const float h = std::round(area.Height);
    const float xMax = xMin + w;
    // Five lines, at 0, 25, 50, 75 and 100 % of the height.
    for (int k = 0; k <= 4; ++k) {
        const float y = yMin + h * static_cast<float>(k) * 0.25f;
        Line(mesh, Vec2(xMin, y), Vec2(xMax, y), GridColor, 2.0f);
    }
    const float scale = _history.Scale();
    // With a budget of 12 and no large rate the scale is 15, so the line lies at 0.8 of the
    // height. The clamp keeps a negative budget on the bottom edge.
    const float budgetY = yMin + h * std::clamp(_history.Budget() / scale, 0.0f, 1.0f);
    Line(mesh, Vec2(xMin, budgetY), Vec2(xMax, budgetY), BudgetColor, 3.0f);
    const auto points = _history.Points();  // oldest first
    const auto count = static_cast<std::int32_t>(points.size());
    // A segment needs two points, so an empty history or a single point draws no series.
    for (std::int32_t j = 0; j + 1 < count; ++j) {
        // Sixty points span 59 gaps, so this divisor is Capacity - 1 and must change with it. With
        // three points the first starts 2/59 of the width left of the right edge, and the last
        // segment ends on that edge.
        const float x0 = xMax - w * static_cast<float>(count - 1 - j) / 59.0f;
        const float x1 = x0 + w / 59.0f;
        const auto& a = points[static_cast<std::size_t>(j)];
        const auto& b = points[static_cast<std::size_t>(j + 1)];
        // Needs no clamp at the top, because the scale is at least 1.1 times every rate held.
        Line(mesh, Vec2(x0, yMin + h * a.Sent / scale), Vec2(x1, yMin + h * b.Sent / scale), SentColor, 2.5f);
        Line(mesh, Vec2(x0, yMin + h * a.Received / scale), Vec2(x1, yMin + h * b.Received / scale), ReceivedColor,
             2.5f);
    }
}

// ---- view ---------------------------------------------------------------------------------------------------

void NetworkPressureFit::OnRectTransformDimensionsChange() {
    if (auto* view = Object().GetComponent<NetworkPressureView>()) {
        view->FitToSafeArea();
    }
}

// Has to run before OnInitialized, which binds only the buttons it finds among these parts.
void NetworkPressureView::SetParts(Parts parts) {
    _connection = parts.Connection;
    _status = parts.Status;
    _rates = parts.Rates;
    _graphLabel = parts.GraphLabel;
    _details = parts.Details;
    _footer = parts.Footer;
    for (std::size_t i = 0; i < 4; ++i) {
        _queues[i] = parts.Queues[i];
        _queueBars[i] = parts.QueueBars[i];
    }
    _graph = parts.Graph;
    _compactButton = parts.Compact;
    _copy = parts.Copy;
    _close = parts.Close;
    _expanded = parts.Expanded;
    _card = parts.Card;
}

Engine::Vec4 NetworkPressureView::SeverityColor(std::int32_t severity) noexcept {
    switch (severity) {
        case 2:
            return {1.0f, 0.4f, 0.36f, 1.0f};
        case 1:
            return {1.0f, 0.76f, 0.3f, 1.0f};
        default:
            return {0.35f, 0.9f, 0.65f, 1.0f};
    }
}

void NetworkPressureView::OnInitialized() {
    if (auto* compact = _compactButton.Get()) {
        // The handlers capture this view as a plain pointer, so they must not be called after it
        // is gone.
        BindButton(compact, [this] { ToggleCompact(); });
    }
    if (auto* copy = _copy.Get()) {
        BindButton(copy, [this] { CopyReport(); });
    }
    if (auto* close = _close.Get()) {
        BindButton(close, [this] { CloseSelf(); });
    }
    FitToSafeArea();
}

void NetworkPressureView::ResetHistory() {
    if (auto* graph = _graph.Get()) {
        graph->ClearHistory();
    }
}

void NetworkPressureView::Present(const NetworkPressureSample& sample, std::int32_t queueCapacity) {
    SetText(_connection, sample.Connection);
    if (auto* status = _status.Get()) {
        status->SetText(sample.Status);
        status->SetColor(SeverityColor(sample.Severity));
    }
    std::string rates;
    // Checked before HasRate: a device without outward statistics shows that, and not the sampling
    // text, which is for a sample still lacking a baseline.
    if (!sample.Available) {
        rates = "外网收发 —    当前无可用外网统计";
    } else if (sample.HasRate) {
        rates = Format("发 %.1f / %.0f 包/秒    收 %.1f 包/秒\n发 %.1f KiB/s    收 %.1f KiB/s", sample.SendRate,
                       sample.Budget, sample.ReceiveRate, sample.SendKiB, sample.ReceiveKiB);
    } else {
        rates = "采样中…";
    }
    SetText(_rates, rates);
    auto* graph = _graph.Get();
    // A sample without a rate carries zeros, which would draw a false drop in the graph.
    if (graph && sample.HasRate) {
        graph->Append(static_cast<float>(sample.SendRate), static_cast<float>(sample.ReceiveRate),
                      static_cast<float>(sample.Budget));
    }
    // Read after Append, so the label names the scale the new point is drawn at; with no graph it
    // falls back to the default of 15.
    const float scale = graph ? graph->Scale() : NetworkPressureHistory().Scale();
    SetText(_graphLabel, Format("最近60次采样  ·  上限 %.0f 包/秒\n绿：发送尝试   蓝：接收   黄：配置预算",
                                static_cast<double>(scale)));

    std::string report = sample.Connection + "\n" + sample.Status + "\n" + rates + "\n";
    // The index ties each name to the same place in the queue arrays, the labels and the bars, so
    // their order must agree.
    for (std::size_t i = 0; i < Names.size(); ++i) {
        std::string line;
        float fill = 0.0f;
        if (sample.Traffic) {
            const auto& traffic = *sample.Traffic;
            // The name is copied into a std::string because a string_view doesn't promise the
            // closing null that %s needs; the copy lives until the call ends.
            line = Format("%s  %d/%d 包 · %.1f KiB · 最老 %.1fs", std::string(Names[i]).c_str(), traffic.Queued[i],
                          queueCapacity, static_cast<double>(traffic.QueuedBytes[i]) / 1024.0,
                          traffic.OldestQueuedSeconds[i]);
            // 30 packets of 64 fill about 0.47 of the bar. A capacity of 0 or less counts as 1,
            // which avoids dividing by zero, and an overfull queue stops at 1.
            fill = std::clamp(static_cast<float>(traffic.Queued[i]) / static_cast<float>(std::max(queueCapacity, 1)),
                              0.0f, 1.0f);
        } else {
            line = std::string(Names[i]) + " —";
        }
        SetText(_queues[i], line);
        if (auto* bar = _queueBars[i].Get()) {
            bar->SetFillAmount(fill);
        }
        report += line + "\n";
    }
    const std::string details = sample.Runtime + "\n" + sample.Details;
    SetText(_details, details);
    // Also puts the normal footer back after CopyReport has replaced it with its confirmation.
    SetText(_footer, FooterText);
    report += details + "\n" + std::string(FooterText) + "\n";
    _report = std::move(report);
    FitToSafeArea();
}

void NetworkPressureView::ToggleCompact() {
    _compact = !_compact;
    if (auto* expanded = _expanded.Get()) {
        expanded->SetActive(!_compact);
    }
    if (auto* card = _card.Get()) {
        const Vec2 size = card->SizeDelta();
        // Only the height changes; the width stays as laid out.
        card->SetSizeDelta(Vec2(size.x, _compact ? CompactHeight : ExpandedHeight));
    }
    // Runs after the flag is flipped, because the fit divides by the height of the form now shown.
    FitToSafeArea();
    if (auto* button = _compactButton.Get()) {
        if (auto* label = button->Object().FindChild("Label")) {
            // The label names what the next press does: expand when compact, collapse when
            // expanded.
            label->GetComponent<Engine::TextLabel>()->SetText(_compact ? "展开" : "收起");
        }
    }
}

void NetworkPressureView::CopyReport() {
    // Before the first Present this copies the initial placeholder text.
    Object().GetEngine().Device().SetClipboardText(_report);
    SetText(_footer, Copied);
}

void NetworkPressureView::FitToSafeArea() {
    auto* card = _card.Get();
    auto* own = Object().GetComponent<Engine::RectTransform>();
    if (!card || !own) {
        return;
    }
    const auto area = own->Rect();
    // A view 1,080 high leaves 1080 - 230 - 24 = 826, so the expanded card is scaled to 826 / 870,
    // about 0.95, while the compact one stays at 1.
    const float height = area.Height - TopClearance - Margin / 2.0f;
    // A rectangle too small, such as one not laid out yet, would give a zero or negative scale;
    // the card keeps its last one instead.
    if (area.Width <= Margin || height <= 0.0f) {
        return;
    }
    const float scale =
        std::min({1.0f, (area.Width - Margin) / CardWidth, height / (_compact ? CompactHeight : ExpandedHeight)});
    card->Object().GetTransform().SetLocalScale(Engine::Vec3(scale));
}

}  // namespace Quorvane::Pellowick::Features::Social::Pressure::UI
