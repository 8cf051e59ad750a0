#pragma once

// The network pressure monitor of the GM tools: one sample at a time (the connection, the verdict in its colour,
// the send and receive rates against the budget, a graph of the last 60 rates, the four outbound queues with
// their fill, the details) and a copyable text report. Only development builds open it. Main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/object_ref.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_behaviour.hpp"
#include "features/social/pressure/network_pressure_history.hpp"
#include "features/social/pressure/network_pressure_rates.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::Social::Pressure::UI {

// The rate graph: grid, budget line and the sent (green) and received (blue) series over its rectangle; the
// newest point on the right edge. Rebuilt only after Append, ClearHistory or a size change.
class NetworkPressureGraph final : public Engine::Graphic {
public:
    static constexpr Engine::Vec4 GridColor{0.25f, 0.36f, 0.39f, 0.6f};
    static constexpr Engine::Vec4 BudgetColor{1.0f, 0.72f, 0.3f, 1.0f};
    static constexpr Engine::Vec4 SentColor{0.25f, 0.9f, 0.63f, 1.0f};
    static constexpr Engine::Vec4 ReceivedColor{0.35f, 0.72f, 1.0f, 1.0f};

    void ClearHistory();
    void Append(float sent, float received, float budget);
    const NetworkPressureHistory& History() const noexcept { return _history; }
    float Scale() const noexcept { return _history.Scale(); }

    // One thick segment: a quad of four vertices (from − offset, from + offset, to + offset, to − offset, the
    // offset the unit normal times width / 2) and two triangles.
    static void Line(Engine::UiMesh& mesh, Engine::Vec2 from, Engine::Vec2 to, Engine::Vec4 color, float width);

protected:
    void OnPopulateMesh(Engine::UiMesh& mesh) override;

private:
    NetworkPressureHistory _history;
};

// Fits the monitor's card again whenever the view's rectangle changes size (on the view's root).
class NetworkPressureFit final : public Engine::UiBehaviour {
protected:
    void OnRectTransformDimensionsChange() override;
};

class NetworkPressureView final : public Ui::UiView {
public:
    static constexpr float CardWidth = 700.0f;
    static constexpr float ExpandedHeight = 870.0f;
    static constexpr float CompactHeight = 185.0f;
    static constexpr float Margin = 48.0f;
    // The card's top edge below the view's top: room for the HUD's button column above it.
    static constexpr float TopClearance = 230.0f;
    static constexpr std::array<std::string_view, 4> Names{"控制", "经营", "快照", "姿态"};
    static constexpr std::string_view Copied = "诊断摘要已复制（不含身份或消息正文）";

    struct Parts {
        Engine::TextLabel* Connection = nullptr;
        Engine::TextLabel* Status = nullptr;
        Engine::TextLabel* Rates = nullptr;
        Engine::TextLabel* GraphLabel = nullptr;
        Engine::TextLabel* Details = nullptr;
        Engine::TextLabel* Footer = nullptr;
        std::array<Engine::TextLabel*, 4> Queues{};
        std::array<Engine::Image*, 4> QueueBars{};  // filled images
        NetworkPressureGraph* Graph = nullptr;
        Engine::Button* Compact = nullptr;  // with a "Label" text child
        Engine::Button* Copy = nullptr;
        Engine::Button* Close = nullptr;  // closes the monitor
        Engine::SceneObject* Expanded = nullptr;  // hidden in compact form
        Engine::RectTransform* Card = nullptr;
    };
    void SetParts(Parts parts);

    // The colour of a verdict: 2 red, 1 amber, anything else green.
    static Engine::Vec4 SeverityColor(std::int32_t severity) noexcept;

    // Shows one sample (a sample with a rate also extends the graph) and rebuilds the report.
    void Present(const NetworkPressureSample& sample, std::int32_t queueCapacity);
    void ResetHistory();
    // Scales the card evenly to fit the view's rectangle below the top clearance, less the margins (at most 1).
    void FitToSafeArea();
    void ToggleCompact();
    // Puts the report on the device clipboard.
    void CopyReport();

    const std::string& Report() const noexcept { return _report; }
    bool IsCompact() const noexcept { return _compact; }
    NetworkPressureGraph* Graph() const noexcept { return _graph.Get(); }

protected:
    void OnInitialized() override;
    void OnOpened() override { FitToSafeArea(); }

private:
    Engine::ObjectRef<Engine::TextLabel> _connection;
    Engine::ObjectRef<Engine::TextLabel> _status;
    Engine::ObjectRef<Engine::TextLabel> _rates;
    Engine::ObjectRef<Engine::TextLabel> _graphLabel;
    Engine::ObjectRef<Engine::TextLabel> _details;
    Engine::ObjectRef<Engine::TextLabel> _footer;
    std::array<Engine::ObjectRef<Engine::TextLabel>, 4> _queues;
    std::array<Engine::ObjectRef<Engine::Image>, 4> _queueBars;
    Engine::ObjectRef<NetworkPressureGraph> _graph;
    Engine::ObjectRef<Engine::Button> _compactButton;
    Engine::ObjectRef<Engine::Button> _copy;
    Engine::ObjectRef<Engine::Button> _close;
    Engine::ObjectRef<Engine::SceneObject> _expanded;
    Engine::ObjectRef<Engine::RectTransform> _card;
    std::string _report = "尚无采样";
    bool _compact = false;
};

}  // namespace Quorvane::Pellowick::Features::Social::Pressure::UI
