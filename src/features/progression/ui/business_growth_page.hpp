#pragma once

// The business tree screen ("经营树") drawn on the in-store board: a horizontally scrolling tree of authored node
// objects (named by node id, each with a button, a circle and the children "Label", "State", "Surface", "Icon",
// "Focus", "Check" and optionally "Progress/Fill"; "State" is rich text for the price's coin; links "Edge.<id>" with a "Fill"), the balance, the count of
// unlocked nodes and a status line, and a details drawer with the button that buys or claims the selected node.
// Requests go through the business growth client; the page mirrors the host's answers from the replica and keeps
// one request pending at a time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/progression/client/business_growth_replica.hpp"
#include "features/progression/client/business_growth_texts.hpp"
#include "features/progression/ui/business_tree_graphics.hpp"
#include "features/progression/ui/management_tablet_page.hpp"
#include "presentation/ui/widgets/ui_button_binding.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {

struct BusinessGrowthPageParts {
    Engine::ScrollRect* List = nullptr;  // the tree: node and link objects under its content
    Engine::Button* Accept = nullptr;
    Engine::TextLabel* AcceptLabel = nullptr;
    Engine::TextLabel* Progress = nullptr;
    Engine::RichTextLabel* Balance = nullptr;
    Engine::RichTextLabel* Details = nullptr;
    Engine::ScrollRect* DetailsScroll = nullptr;  // optional
    Engine::TextLabel* Status = nullptr;
    Engine::RectTransform* Drawer = nullptr;  // holds "Hero" (a circle) with its "Icon"
    Engine::Button* CloseDrawer = nullptr;
    Engine::Button* DismissDetails = nullptr;  // carries the tree's dismiss filter
};

class BusinessGrowthPage final : public Progression::Client::UI::ManagementTabletPage {
public:
    using ContextFunction = std::function<Shared::BusinessContext()>;
    using CashFunction = std::function<std::int64_t()>;
    using ManagementFunction = std::function<bool()>;
    using CapacityDetailsFunction = std::function<std::string(const DataTables::BusinessProjectData&)>;

    static constexpr Engine::Vec4 SelectedCircle{0.83f, 0.64f, 0.27f, 1.0f};
    static constexpr Engine::Vec4 AvailableCircle{0.86f, 0.70f, 0.35f, 1.0f};
    static constexpr Engine::Vec4 AvailableSurface{0.16f, 0.14f, 0.08f, 1.0f};
    static constexpr Engine::Vec4 SurfaceBase{0.04f, 0.05f, 0.045f, 1.0f};
    static constexpr Engine::Vec4 ReasonText{0.68f, 0.74f, 0.70f, 1.0f};
    static constexpr Engine::Vec4 AvailableText{0.94f, 0.78f, 0.44f, 1.0f};
    static constexpr Engine::Vec4 LabelText{0.91f, 0.93f, 0.88f, 1.0f};

    void SetParts(const BusinessGrowthPageParts& parts);

    // InvalidOperationError "Missing authored tree node: <id>" for a row without its node object, "Missing
    // business tree page controls." without the drawer or the dismiss button.
    void Bind(IBusinessGrowthRequests* client, std::shared_ptr<BusinessGrowthReplica> replica,
              std::shared_ptr<const Shared::BusinessGrowthRules> rules, ContextFunction context, CashFunction cash,
              ManagementFunction canManage);
    void Unbind();
    void BindAudio(Audio::IAudioPlayback* audio) override;
    void SetCapacityDetails(CapacityDetailsFunction details) { _capacityDetails = std::move(details); }

    // Redraws when day, level, cash, management right or readiness changed since the last refresh.
    void RefreshContext();
    // Selects a bound node and opens its drawer ("tree.root" also scrolls the tree to its start).
    void FocusNode(std::string_view id);
    // Stops scrolling, ends the pulses and closes the drawer.
    void EndInteraction();
    void CloseDrawer();
    // The accept button's action.
    void Submit();
    void Refresh();
    Engine::RectTransform* GuidanceTarget() const;

    const std::string& Selected() const noexcept { return _selected; }
    const std::optional<std::string>& Pending() const noexcept { return _pending; }
    bool DrawerOpen() const;
    Engine::SceneObject* Node(std::string_view id) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void SelectNode(const std::string& id);
    void OpenDrawer();
    void ClearNodeTweens();
    void ClearPending();
    void RenderNode(const DataTables::BusinessProjectData& row, const Shared::BusinessGrowthState& state,
                    const Shared::BusinessContext& context);
    void RenderDrawer(const DataTables::BusinessProjectData& row, const Shared::BusinessGrowthState& state);
    void ScrollToward(const std::string& id);
    BusinessViewer Viewer() const;
    void OnCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);

    BusinessGrowthPageParts _parts;
    bool _partsSet = false;
    std::vector<std::unique_ptr<Ui::UiButtonBinding>> _bindings;
    std::map<std::string, Engine::ObjectRef<Engine::Button>, std::less<>> _nodes;
    IBusinessGrowthRequests* _client = nullptr;
    std::shared_ptr<BusinessGrowthReplica> _replica;
    std::shared_ptr<const Shared::BusinessGrowthRules> _rules;
    ContextFunction _context;
    CashFunction _cash;
    ManagementFunction _canManage;
    CapacityDetailsFunction _capacityDetails;
    std::string _selected;
    std::optional<std::string> _pending;
    std::string _lastContext;
    Engine::Tween _tween;
    std::map<std::string, Engine::Tween> _nodeTweens;
    std::set<std::string> _completedNodes;
    bool _hasRendered = false;
    Foundation::Subscription _replicaChanged;
    Foundation::Subscription _completed;
    Foundation::Subscription _cleared;
    std::mt19937_64 _random{std::random_device{}()};
};

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
