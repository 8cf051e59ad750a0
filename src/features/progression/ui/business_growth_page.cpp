/*
 * Shows a tree of business projects, opens a drawer for the chosen node and sends the purchase
 * request. SetParts must come before Bind, which ties the authored nodes, the client and the
 * replica to the page; Unbind undoes it. Clicks, replica changes and context changes end in
 * Refresh, which redraws nodes and drawer from one captured state. Submit keeps the request id in
 * _pending until OnCompleted or ClearPending drops it, while a project turns completed on screen
 * through the replica, not through the answer.
 */
#include "features/progression/ui/business_growth_page.hpp"

#include <algorithm>
#include <cstdio>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "presentation/ui/widgets/ui_button_feedback.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {
namespace {

using DataTables::BusinessProjectData;
using Engine::Vec2;
using Engine::Vec3;
using Engine::Vec4;

constexpr Vec4 White{1.0f, 1.0f, 1.0f, 1.0f};

Vec4 Lighter(Vec4 color, float share) {
    for (int i = 0; i < 3; ++i) {
        color[i] += (1.0f - color[i]) * share;
    }
    color.a = 1.0f;
    return color;
}

// Share 0 gives `from`, share 1 gives `to`; alpha is then forced to 1.
Vec4 Between(Vec4 from, Vec4 to, float share) {
    Vec4 color = from + (to - from) * share;
    color.a = 1.0f;
    return color;
}

// Null both when the child is missing and when it lacks the component, so callers can skip
// optional decorations with one test.
template <class T>
T* ChildComponent(Engine::SceneObject& object, std::string_view path) {
    auto* child = object.FindChild(path);
    return child != nullptr ? child->GetComponent<T>() : nullptr;
}

void SetShown(Engine::SceneObject* object, bool shown) {
    if (object != nullptr) {
        object->SetActive(shown);
    }
}

}  // namespace

// Stores the parts without checking them; Bind does that, and Unbind keeps them for the next Bind.
void BusinessGrowthPage::SetParts(const BusinessGrowthPageParts& parts) {
    _parts = parts;
    _partsSet = true;
}

Engine::SceneObject* BusinessGrowthPage::Node(std::string_view id) const {
    const auto found = _nodes.find(id);
    // The stored handle is tested as well as the entry, since an entry alone does not guarantee a
    // button to dereference.
    return found != _nodes.end() && found->second ? &found->second->Object() : nullptr;
}

// The drawer's own active flag is the state, so there is no second flag to keep in step.
bool BusinessGrowthPage::DrawerOpen() const {
    return _parts.Drawer != nullptr && _parts.Drawer->Object().ActiveSelf();
}

// Null when the page has no purchase button.
Engine::RectTransform* BusinessGrowthPage::GuidanceTarget() const {
    return _parts.Accept != nullptr ? _parts.Accept->Object().GetComponent<Engine::RectTransform>() : nullptr;
}

void BusinessGrowthPage::Bind(IBusinessGrowthRequests* client, std::shared_ptr<BusinessGrowthReplica> replica,
                              std::shared_ptr<const Shared::BusinessGrowthRules> rules, ContextFunction context,
                              CashFunction cash, ManagementFunction canManage) {
    // Comes before the checks, so a refused Bind leaves the page unbound rather than tied to its
    // former client.
    Unbind();
    // These parts are used later without a null test. The remaining ones, such as Accept or
    // Balance, are optional and tested at each use.
    if (!_partsSet || _parts.Drawer == nullptr || _parts.DismissDetails == nullptr || _parts.List == nullptr ||
        _parts.List->Content() == nullptr || client == nullptr || !replica || !rules || !context || !cash ||
        !canManage) {
        throw Foundation::InvalidOperationError("Missing business tree page controls.");
    }
    _client = client;
    _replica = std::move(replica);
    _rules = std::move(rules);
    _context = std::move(context);
    _cash = std::move(cash);
    _canManage = std::move(canManage);

    auto& content = _parts.List->Content()->Object();
    // Each project needs a child of the list content named exactly like its id and carrying a
    // button. A missing one undoes the bindings made so far before raising the error.
    for (const auto& row : _rules->Data().Projects) {
        auto* node = content.FindChild(row.Id);
        auto* button = node != nullptr ? node->GetComponent<Engine::Button>() : nullptr;
        if (button == nullptr) {
            Unbind();
            throw Foundation::InvalidOperationError("Missing authored tree node: " + row.Id);
        }
        _nodes.emplace(row.Id, button);
        const std::string id = row.Id;
        _bindings.push_back(Ui::UiButtonBinding::Bind(button, [this, id] {
            // Selection and drawer come before the redraw because a node is marked as focused only
            // if it is selected while the drawer is open.
            SelectNode(id);
            OpenDrawer();
            Refresh();
        }, true));
    }
    if (_parts.Accept != nullptr) {
        _bindings.push_back(Ui::UiButtonBinding::Bind(_parts.Accept, [this] { Submit(); }, true));
    }
    if (_parts.CloseDrawer != nullptr) {
        _bindings.push_back(Ui::UiButtonBinding::Bind(_parts.CloseDrawer, [this] { CloseDrawer(); }, true));
    }
    _bindings.push_back(Ui::UiButtonBinding::Bind(_parts.DismissDetails, [this] { CloseDrawer(); }, false));
    _replicaChanged = _replica->Changed().Subscribe([this] { Refresh(); });
    _completed = _client->CommandCompleted().Subscribe(
        [this](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
            OnCompleted(notification);
        });
    _cleared = _client->PendingCommandsCleared().Subscribe([this] { ClearPending(); });
    // Applies the audio the page already has to its buttons.
    BindAudio(BoundAudio());
    _parts.List->SetHorizontalNormalizedPosition(0.0f);
    // Goes last because it ends in Refresh, the first draw, which needs all fields set.
    CloseDrawer();
}

// Also serves as cleanup for a Bind that failed half way, so it must cope with fields that were
// never set. Subscriptions are dropped first, so that no callback meets a half-cleared page.
void BusinessGrowthPage::Unbind() {
    _replicaChanged.Reset();
    _completed.Reset();
    _cleared.Reset();
    for (auto& binding : _bindings) {
        binding->Dispose();
    }
    _bindings.clear();
    // Must precede clearing _nodes, through which it resets the scale of the nodes.
    ClearNodeTweens();
    _nodes.clear();
    _completedNodes.clear();
    // Makes the next first draw record completed projects without animating them.
    _hasRendered = false;
    _tween.Kill();
    // Hidden directly, not through CloseDrawer, which would redraw.
    if (_parts.Drawer != nullptr) {
        _parts.Drawer->Object().SetActive(false);
    }
    if (_parts.DismissDetails != nullptr) {
        _parts.DismissDetails->Object().SetActive(false);
    }
    _client = nullptr;
    _replica.reset();
    _rules.reset();
    _context = nullptr;
    _cash = nullptr;
    _canManage = nullptr;
    // Bind starts with Unbind, so a value set before Bind is lost; set it afterwards.
    _capacityDetails = nullptr;
    _pending.reset();
    _selected.clear();
    _lastContext.clear();
}

void BusinessGrowthPage::BindAudio(Audio::IAudioPlayback* audio) {
    ManagementTabletPage::BindAudio(audio);
    for (auto* button : Object().GetComponentsInChildren<Engine::Button>(true)) {
        // The dismiss control gets no button feedback.
        if (button != _parts.DismissDetails) {
            Ui::UiButtonFeedback::Ensure(*button).BindAudio(audio);
        }
    }
}

// Catches up on changes that Refresh skipped while the page was not visible.
void BusinessGrowthPage::OnEnable() { Refresh(); }

// Hides the drawer without a redraw. The selection and a pending request survive, so the page
// returns to the same node with the drawer closed.
void BusinessGrowthPage::OnDisable() {
    ClearNodeTweens();
    _tween.Kill();
    SetShown(_parts.Drawer != nullptr ? &_parts.Drawer->Object() : nullptr, false);
    SetShown(_parts.DismissDetails != nullptr ? &_parts.DismissDetails->Object() : nullptr, false);
}

void BusinessGrowthPage::OnDestroy() { Unbind(); }

// Usable on an unbound page too: missing functions count as no cash, no right and a default
// context. Ready needs both the client and the replica.
BusinessViewer BusinessGrowthPage::Viewer() const {
    BusinessViewer viewer;
    viewer.Pending = _pending.has_value();
    viewer.Ready = _client != nullptr && _client->IsReady() && _replica && _replica->IsReady();
    viewer.CanManage = _canManage && _canManage();
    viewer.Cash = _cash ? _cash() : 0;
    viewer.Context = _context ? _context() : Shared::BusinessContext{};
    return viewer;
}

void BusinessGrowthPage::RefreshContext() {
    if (_client == nullptr || !IsVisible()) {
        return;
    }
    const auto context = _context();
    char key[128];
    // Day, level, cash, right and readiness are joined into a key such as "3/2/1000000/1/1", and
    // the page is redrawn only when the key differs from the last one. This makes frequent calls
    // cheap.
    std::snprintf(key, sizeof key, "%d/%d/%lld/%d/%d", context.Day, context.Level,
                  static_cast<long long>(_cash()), _canManage() ? 1 : 0, _client->IsReady() ? 1 : 0);
    if (_lastContext != key) {
        _lastContext = key;
        Refresh();
    }
}

void BusinessGrowthPage::SelectNode(const std::string& id) { _selected = id; }

// An id without a node is ignored.
void BusinessGrowthPage::FocusNode(std::string_view id) {
    if (Node(id) == nullptr) {
        return;
    }
    SelectNode(std::string(id));
    _parts.List->StopMovement();
    // Only the root moves the list, to its left end; other nodes leave the scroll position as it
    // is.
    if (id == "tree.root") {
        _parts.List->SetHorizontalNormalizedPosition(0.0f);
    }
    OpenDrawer();
    Refresh();
}

void BusinessGrowthPage::EndInteraction() {
    if (_parts.List != nullptr) {
        _parts.List->StopMovement();
    }
    ClearNodeTweens();
    CloseDrawer();
}

void BusinessGrowthPage::OpenDrawer() {
    // Read before the drawer is activated, or it would always be true and the slide would never
    // play.
    const bool wasOpen = DrawerOpen();
    _parts.List->StopMovement();
    _parts.DismissDetails->Object().SetActive(true);
    _parts.Drawer->Object().SetActive(true);
    if (auto* scroll = _parts.DetailsScroll) {
        scroll->StopMovement();
        if (_parts.Details != nullptr) {
            if (auto* rect = _parts.Details->Object().GetComponent<Engine::RectTransform>()) {
                // Returns the text to its top, so that a newly chosen node does not open at the
                // previous one's scroll position.
                rect->SetAnchoredPosition(Vec2(0.0f));
            }
        }
    }
    // Choosing another node while the drawer is open changes its content without sliding it in
    // again.
    if (!wasOpen) {
        _tween.Kill();
        auto* drawer = _parts.Drawer;
        // Starts 32 units off its resting place and glides to 0. The tween holds the bare drawer
        // pointer, so CloseDrawer, OnDisable and Unbind kill it.
        drawer->SetAnchoredPosition(Vec2(32.0f, 0.0f));
        _tween = GetEngine()
                     .Tweens()
                     .To([drawer] { return drawer->AnchoredPosition(); },
                         [drawer](Vec2 position) { drawer->SetAnchoredPosition(position); }, Vec2(0.0f), 0.18)
                     .SetUnscaled()
                     .SetLink(*this);
    }
}

void BusinessGrowthPage::CloseDrawer() {
    _tween.Kill();
    if (_parts.Drawer != nullptr) {
        _parts.Drawer->Object().SetActive(false);
    }
    if (_parts.DismissDetails != nullptr) {
        _parts.DismissDetails->Object().SetActive(false);
    }
    // Redraws after hiding, so the selected node loses its focus mark. The selection itself is
    // kept.
    Refresh();
}

void BusinessGrowthPage::ClearNodeTweens() {
    for (auto& [id, tween] : _nodeTweens) {
        tween.Kill();
    }
    _nodeTweens.clear();
    for (auto& [id, button] : _nodes) {
        if (auto* node = button.Get()) {
            // A pulse killed half way would leave its node enlarged, so the scale goes back to 1.
            node->GetTransform().SetLocalScale(Vec3(1.0f));
        }
    }
}

// Drops the waiting request when the client reports its pending commands cleared, so the page does
// not stay on the busy text.
void BusinessGrowthPage::ClearPending() {
    _pending.reset();
    Refresh();
}

void BusinessGrowthPage::ScrollToward(const std::string& id) {
    auto* node = Node(id);
    auto* content = _parts.List->Content();
    auto* viewport = _parts.List->Viewport();
    if (node == nullptr || content == nullptr || viewport == nullptr) {
        return;
    }
    const float viewportWidth = viewport->Rect().Width;
    // The distance the list can scroll, 0 when the content fits the viewport.
    const float w = std::max(0.0f, content->Rect().Width - viewportWidth);
    const auto* rect = node->GetComponent<Engine::RectTransform>();
    const float x = rect != nullptr ? rect->AnchoredPosition().x : 0.0f;
    // Aims to put the node in the middle: with a viewport of 800, content of 2000 and x at 1000,
    // (1000 - 400) / 1200 gives 0.5. Nodes near an end are clamped, and a distance of 0 is handled
    // apart to avoid dividing by it.
    _parts.List->SetHorizontalNormalizedPosition(w == 0.0f ? 0.0f : std::clamp((x - viewportWidth * 0.5f) / w, 0.0f, 1.0f));
}

// Does nothing while unbound or not visible, so callers need not check.
void BusinessGrowthPage::Refresh() {
    if (_client == nullptr || !_replica || !IsVisible()) {
        return;
    }
    const auto state = _replica->Capture();
    const auto& data = _rules->Data();
    const auto viewer = Viewer();
    // Picks a node only if none is selected yet: the one with the smallest key, the earlier row on
    // a tie. Scrolling happens in this branch alone, so later redraws leave the player's scroll
    // position untouched.
    if (_selected.empty() && !data.Projects.empty()) {
        const auto* best = &data.Projects.front();
        auto bestKey = SelectionKey(*_rules, state, *best, viewer);
        for (const auto& row : data.Projects) {
            const auto key = SelectionKey(*_rules, state, row, viewer);
            if (key < bestKey) {
                best = &row;
                bestKey = key;
            }
        }
        _selected = best->Id;
        ScrollToward(_selected);
    }
    if (_parts.Balance != nullptr) {
        _parts.Balance->SetText("店铺余额  " + BusinessMoney(viewer.Cash));
    }
    std::size_t completed = 0;
    for (const auto& project : state.Projects) {
        // Completed projects whose id the rules do not know are left out, because the total beside
        // this count comes from the rules.
        completed += project.Completed && _rules->Project(project.Id) != nullptr ? 1 : 0;
    }
    if (_parts.Progress != nullptr) {
        _parts.Progress->SetText(std::to_string(completed) + " / " + std::to_string(data.Projects.size()));
    }
    if (_parts.Status != nullptr) {
        // A pending request takes precedence over the sync text; the label is empty when the
        // client is ready.
        _parts.Status->SetText(_pending ? "处理中…" : _client->IsReady() ? "" : "同步中…");
    }
    for (const auto& row : data.Projects) {
        if (Node(row.Id) != nullptr) {
            RenderNode(row, state, viewer.Context);
        }
    }
    // Set after the nodes are drawn, so projects already completed at the first draw do not pulse.
    _hasRendered = true;
    if (const auto* row = _rules->Project(_selected)) {
        RenderDrawer(*row, state);
    }
}

// The caller must have checked that the row has a node.
void BusinessGrowthPage::RenderNode(const BusinessProjectData& row, const Shared::BusinessGrowthState& state,
                                    const Shared::BusinessContext& context) {
    auto& node = *Node(row.Id);
    const auto* progress = state.FindProject(row.Id);
    // Judged from state and day context without the viewer, so cash and management right do not
    // change a node's look; those reach the drawer's button through PageError.
    const auto reason = _rules->NodeError(state, context, &row);
    const bool unlocked = progress != nullptr && progress->Completed;
    if (auto* label = ChildComponent<Engine::RichTextLabel>(node, "State")) {
        label->SetText(NodeStateText(*_rules, row, progress, reason));
        label->SetColor(reason ? ReasonText : AvailableText);
    }
    if (auto* label = ChildComponent<Engine::TextLabel>(node, "Label")) {
        label->SetText(row.DisplayName);
        label->SetColor(LabelText);
    }
    // The insert must stand before _hasRendered: the first draw then records the completed ids
    // without a pulse. The other way round, they would all pulse at the second draw.
    if (unlocked && _completedNodes.insert(row.Id).second && _hasRendered) {
        if (auto found = _nodeTweens.find(row.Id); found != _nodeTweens.end()) {
            found->second.Kill();
        }
        auto& transform = node.GetTransform();
        // A killed pulse may have stopped at any size, so the new one starts from 1.
        transform.SetLocalScale(Vec3(1.0f));
        auto& tweens = GetEngine().Tweens();
        auto pulse = tweens.CreateSequence();
        // Grows to 1.07 in 0.13, then returns to 1 in 0.16.
        pulse.Append(tweens.LocalScale(transform, Vec3(1.07f), 0.13)).Append(tweens.LocalScale(transform, Vec3(1.0f), 0.16));
        pulse.SetUnscaled().SetLink(*this);
        _nodeTweens[row.Id] = pulse;
    }
    const Vec4 accent = Lighter(BusinessTreeVisualCatalog::Accent(row.Route), 0.45f);
    const bool selected = row.Id == _selected && DrawerOpen();
    if (auto* circle = node.GetComponent<BusinessTreeCircle>()) {
        // The first match wins: selected, completed, blocked, and otherwise available.
        circle->SetColor(selected   ? SelectedCircle
                         : unlocked ? Lighter(accent, 0.33f)
                         : reason   ? Lighter(accent, 0.66f)
                                    : AvailableCircle);
    }
    if (auto* surface = ChildComponent<BusinessTreeCircle>(node, "Surface")) {
        surface->SetColor(unlocked ? Between(SurfaceBase, accent, 0.27f) : reason ? SurfaceBase : AvailableSurface);
    }
    if (auto* icon = ChildComponent<Engine::Image>(node, "Icon")) {
        icon->SetColor(unlocked ? White : accent);
    }
    SetShown(node.FindChild("Focus"), selected);
    SetShown(node.FindChild("Check"), unlocked);
    if (auto* content = node.Parent()) {
        // The edge is a sibling of the node, found by name, such as "Edge.tree.root/Fill"; it
        // fills once the project it is named after is completed.
        SetShown(content->FindChild("Edge." + row.Id + "/Fill"), unlocked);
    }
    if (auto* ring = node.FindChild("Progress/Fill")) {
        // Hides the whole ring through its parent. It shows only for a project with a task that
        // has some progress and is not completed.
        SetShown(ring->Parent(), progress != nullptr && !unlocked && row.TaskKind > 0 && progress->Progress > 0);
        if (auto* fill = ring->GetComponent<BusinessTreeCircle>()) {
            fill->SetFillAmount(TaskFill(row, progress));
        }
    }
}

// Also runs while the drawer is hidden, so its content is current when it opens.
void BusinessGrowthPage::RenderDrawer(const BusinessProjectData& row, const Shared::BusinessGrowthState& state) {
    const auto* progress = state.FindProject(row.Id);
    const Vec4 accent = Lighter(BusinessTreeVisualCatalog::Accent(row.Route), 0.45f);
    if (auto* hero = _parts.Drawer->Object().FindChild("Hero")) {
        hero->SetActive(true);
        if (auto* circle = hero->GetComponent<BusinessTreeCircle>()) {
            circle->SetColor(Between(SurfaceBase, accent, 0.18f));
        }
        if (auto* icon = ChildComponent<Engine::Image>(*hero, "Icon")) {
            // Relies on Bind having entered a node for each project row. The drawer borrows the
            // icon the node already shows.
            if (auto* nodeIcon = ChildComponent<Engine::Image>(*Node(row.Id), "Icon")) {
                icon->SetSprite(nodeIcon->Sprite());
            }
            icon->SetColor(accent);
        }
    }
    if (_parts.Details != nullptr) {
        _parts.Details->SetText(
            DrawerDetails(*_rules, row, progress, _rules->OperatingEffects(state), _capacityDetails));
    }
    if (_parts.Accept != nullptr) {
        _parts.Accept->Object().SetActive(true);
        const auto error = PageError(*_rules, state, row, Viewer());
        // A blocked purchase keeps the button visible but disabled, and its label gives the
        // reason. A price below 1 cent reads as free.
        _parts.Accept->SetInteractable(!error);
        if (_parts.AcceptLabel != nullptr) {
            _parts.AcceptLabel->SetText(error ? DisplayError(*_rules, row, *error)
                                        : row.PriceCents < 1 ? std::string("免费领取")
                                                             : std::string("购买"));
        }
    }
}

void BusinessGrowthPage::Submit() {
    if (_client == nullptr || !_replica) {
        return;
    }
    const auto* row = _rules->Project(_selected);
    if (row == nullptr) {
        return;
    }
    // Checked again on a fresh capture, as state or cash may have changed since the button was
    // drawn.
    const auto state = _replica->Capture();
    if (const auto error = PageError(*_rules, state, *row, Viewer())) {
        ShowTip(DisplayError(*_rules, *row, *error), Ui::UiTipKind::Warning);
        return;
    }
    char id[33];
    // Two random numbers of 16 hexadecimal digits each make 32 characters; the buffer's last place
    // holds the terminator. Leading zeros keep the length fixed.
    std::snprintf(id, sizeof id, "%016llx%016llx", static_cast<unsigned long long>(_random()),
                  static_cast<unsigned long long>(_random()));
    Shared::BusinessGrowthRequest request;
    request.RequestId = id;
    request.Action = Shared::BusinessAction::StartProject;
    request.Id = _selected;
    // Revision and price state what the purchase was based on at this moment.
    request.ExpectedRevision = state.Revision;
    request.ExpectedPriceCents = row->PriceCents;
    // Set before sending, so an answer that arrived during Submit would still match. If the client
    // does not take the request, it is cleared again.
    _pending = request.RequestId;
    if (!_client->Submit(request)) {
        _pending.reset();
        ShowTip("连接中，请稍后重试", Ui::UiTipKind::Warning);
    }
    Refresh();
}

void BusinessGrowthPage::OnCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
    if (notification.Command.CommandTypeId != Shared::BusinessGrowthWire::Command || !_pending) {
        return;
    }
    Shared::BusinessGrowthRequest request;
    // Results of other requests reach this callback too, so the id inside the payload must equal
    // the pending one; anything else leaves the wait in place.
    if (!Shared::BusinessGrowthJson::TryReadObject(notification.Command.Payload, request) ||
        request.RequestId != *_pending) {
        return;
    }
    _pending.reset();
    // Only a rejection shows a tip.
    if (notification.Result.Status == Networking::Protocol::CommandResultStatus::Rejected) {
        ShowTip(notification.Result.Reason, Ui::UiTipKind::Warning);
    }
    Refresh();
}

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
