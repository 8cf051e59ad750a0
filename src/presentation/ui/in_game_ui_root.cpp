/*
 * Creates views from registered templates on first use, keeps one instance per type, and opens and
 * closes them through one stack per layer. Show and Close change the stacks and then recompute
 * whether gameplay input is blocked, raising an event when that changes. A visibility session
 * clears every layer but the toasts and remembers what was there; disposing it brings those views
 * back, and full-screen mode is such a session with one view placed over the modal layer.
 * Initialize must come before Show, and Release undoes everything so the root can be initialised
 * again.
 */
#include "presentation/ui/in_game_ui_root.hpp"

#include <algorithm>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "presentation/ui/type_names.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"
#include "presentation/ui/widgets/ui_button_feedback.hpp"

namespace Quorvane::Pellowick::Ui {

namespace {

// Every walk over all layers uses this order.
constexpr std::array<UiLayer, UiLayerCount> kStackOrder = {UiLayer::Hud, UiLayer::GameplayControls, UiLayer::Panel,
                                                           UiLayer::Modal, UiLayer::Toast};

// The enum value is used as an array index without a check, so callers have to pass a defined
// layer.
std::size_t Index(UiLayer layer) { return static_cast<std::size_t>(layer); }

}  // namespace

// UiVisibilitySession

UiVisibilitySession::UiVisibilitySession(InGameUiRoot* root, std::vector<std::type_index> restoreTypes)
    : _restoreTypes(std::move(restoreTypes)) {
    if (root == nullptr) {
        throw Foundation::ArgumentNullError("root");
    }
    // Held as a reference that notices destruction, so a session that outlives its root does
    // nothing when disposed.
    _root = static_cast<Engine::Component*>(root);
}

// An exception leaving a destructor would end the program, so errors are swallowed on this path.
UiVisibilitySession::~UiVisibilitySession() {
    try {
        Dispose();
    } catch (...) {
        // Owners dispose explicitly to see restore errors; this is the fallback.
    }
}

void UiVisibilitySession::Dispose() {
    auto* root = static_cast<InGameUiRoot*>(_root.Get());
    // Cleared before the restore starts, so a second or nested Dispose finds no root and returns.
    _root.Reset();
    if (root != nullptr) {
        root->RestoreVisibilitySession(*this, _restoreTypes);
    }
}

// FullScreenLayout

InGameUiRoot::FullScreenLayout InGameUiRoot::FullScreenLayout::Capture(const Engine::RectTransform& rect) {
    // Covers the values BeginFullScreen overwrites on the rect. The parent and sibling position
    // are kept separately in the root.
    FullScreenLayout layout;
    layout.AnchorMin = rect.AnchorMin();
    layout.AnchorMax = rect.AnchorMax();
    layout.Pivot = rect.Pivot();
    layout.SizeDelta = rect.SizeDelta();
    layout.Position = rect.AnchoredPosition3D();
    layout.Scale = rect.GetTransform().LocalScale();
    layout.Rotation = rect.GetTransform().LocalRotation();
    return layout;
}

// To be called once the view is back under its old parent, since these values are relative to the
// parent.
void InGameUiRoot::FullScreenLayout::Restore(Engine::RectTransform& rect) const {
    rect.SetAnchorMin(AnchorMin);
    rect.SetAnchorMax(AnchorMax);
    rect.SetPivot(Pivot);
    rect.SetSizeDelta(SizeDelta);
    rect.SetAnchoredPosition3D(Position);
    rect.GetTransform().SetLocalScale(Scale);
    rect.GetTransform().SetLocalRotation(Rotation);
}

// InGameUiRoot

InGameUiRoot::InGameUiRoot()
    : _gameplayInputBlockingChanged(std::make_shared<Foundation::Event<bool>>()),
      _viewCreated(std::make_shared<Foundation::Event<UiView&>>()) {}

InGameUiRoot::~InGameUiRoot() = default;

void InGameUiRoot::SetLayerRoot(UiLayer layer, Engine::RectTransform* root) {
    if (!IsDefined(layer)) {
        throw Foundation::ArgumentOutOfRangeError("layer", layer, "Unknown UI layer.");
    }
    // Null is accepted here; Initialize is what refuses a missing root.
    _layerRoots[Index(layer)] = root;
}

Engine::RectTransform* InGameUiRoot::LayerRoot(UiLayer layer) const {
    // Gives null for an unknown layer or missing root, where GetLayerRoot throws.
    return IsDefined(layer) ? _layerRoots[Index(layer)].Get() : nullptr;
}

Engine::RectTransform& InGameUiRoot::GetLayerRoot(UiLayer layer) const {
    if (!IsDefined(layer)) {
        throw Foundation::ArgumentOutOfRangeError("layer", layer, "Unknown UI layer.");
    }
    // Looked up again at each use, because a layer root can be destroyed after Initialize has
    // checked it.
    Engine::RectTransform* root = _layerRoots[Index(layer)].Get();
    if (root == nullptr) {
        throw Foundation::InvalidOperationError("In-game UI root requires all five layer roots.");
    }
    return *root;
}

// Drops destroyed views first, so callers can use the entries straight away. This can erase
// elements, so do not call it for a layer whose stack is being iterated.
InGameUiRoot::Stack_& InGameUiRoot::StackOf(UiLayer layer) {
    auto& stack = _stacks[Index(layer)];
    std::erase_if(stack, [](const Engine::ObjectRef<UiView>& view) { return !view; });
    return stack;
}

// Being const it cannot prune the stack, so it skips destroyed views while copying. The order is
// bottom to top, with the current view last.
std::vector<UiView*> InGameUiRoot::Stack(UiLayer layer) const {
    std::vector<UiView*> views;
    if (IsDefined(layer)) {
        for (const auto& view : _stacks[Index(layer)]) {
            if (UiView* alive = view.Get()) {
                views.push_back(alive);
            }
        }
    }
    return views;
}

// Counts closed views as well. Entries of destroyed views stay in the map, hence the alive check.
std::int32_t InGameUiRoot::InstantiatedViewCount() const noexcept {
    return static_cast<std::int32_t>(
        std::count_if(_instances.begin(), _instances.end(), [](const auto& entry) { return entry.second.IsAlive(); }));
}

void InGameUiRoot::Initialize(const CatalogList& catalogs) {
    // A repeated call is ignored, even with other catalogs, until Release has run.
    if (_initialized) {
        return;
    }
    for (const auto& root : _layerRoots) {
        if (!root) {
            throw Foundation::InvalidOperationError("In-game UI root requires all five layer roots.");
        }
    }
    // Collected in locals first, so a missing or refused catalog throws before the root's own
    // state has changed.
    std::map<std::type_index, UiViewRegistration> registrations;
    std::vector<std::type_index> startup;
    for (std::size_t index = 0; index < catalogs.size(); ++index) {
        if (!catalogs[index]) {
            throw Foundation::InvalidOperationError("UI catalog " + std::to_string(index) + " is missing.");
        }
        catalogs[index]->AddRegistrations(registrations, startup);
    }
    // These were added earlier through AddCatalog, which refuses startup views, so they add
    // nothing to `startup`.
    for (const auto& added : _addedCatalogs) {
        added->AddRegistrations(registrations, startup);
    }
    _registrations = std::move(registrations);
    for (auto& stack : _stacks) {
        stack.clear();
    }
    // Must be set before the startup views open, because Show throws on an uninitialised root.
    _initialized = true;
    try {
        for (const auto& type : startup) {
            Show(type);
        }
    } catch (...) {
        // One failing startup view undoes the whole initialisation, so no half-opened set of views
        // remains.
        Release();
        throw;
    }
}

void InGameUiRoot::AddCatalog(std::shared_ptr<const UiViewCatalog> catalog) {
    if (!catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    // Checked against what is registered now (or against the other added catalogs before Initialize).
    std::map<std::type_index, UiViewRegistration> registrations;
    // The new catalog is tried on a copy, so if it is refused the live registrations stay as they
    // were.
    if (_initialized) {
        registrations = _registrations;
    } else {
        std::vector<std::type_index> ignored;
        for (const auto& added : _addedCatalogs) {
            added->AddRegistrations(registrations, ignored);
        }
    }
    std::vector<std::type_index> startup;
    catalog->AddRegistrations(registrations, startup);
    // Startup views open during Initialize, so one arriving through this path would not be opened.
    if (!startup.empty()) {
        throw Foundation::InvalidOperationError("UI catalog '" + catalog->Name() +
                                                "' is added to a root and cannot open a startup view.");
    }
    if (_initialized) {
        _registrations = std::move(registrations);
    }
    // Kept even when already registered: Release clears the registrations but not this list, so
    // the next Initialize includes the catalog again.
    _addedCatalogs.push_back(std::move(catalog));
}

UiView* InGameUiRoot::Find(std::type_index viewType) const {
    const auto found = _instances.find(viewType);
    // Null both for a type never created and for one whose view was destroyed. In the second case
    // GetOrCreate builds a new view and overwrites the old entry.
    return found != _instances.end() ? found->second.Get() : nullptr;
}

UiView& InGameUiRoot::GetOrCreate(std::type_index viewType) {
    if (UiView* existing = Find(viewType)) {
        return *existing;
    }
    const auto registration = _registrations.find(viewType);
    if (registration == _registrations.end()) {
        throw Foundation::KeyNotFoundError("No UI view template is registered for '" + FullTypeName(viewType) + "'.");
    }
    const UiViewTemplate& viewTemplate = *registration->second.Template;
    Engine::RectTransform& layerRoot = GetLayerRoot(viewTemplate.Layer());
    UiView& view = viewTemplate.Instantiate(GetEngine(), layerRoot.GetTransform());
    try {
        view.Initialize(this);
    } catch (...) {
        // The view is not recorded yet, so it is removed at once and the next Show starts afresh.
        view.Object().DestroyImmediate();
        throw;
    }
    BindTipReceivers(view, true);
    _instances[viewType] = &view;
    _creationOrder.emplace_back(view);
    // The local copy keeps the event alive while it is raised, even if a handler calls Release,
    // which replaces the member.
    const auto created = _viewCreated;
    created->Raise(view);
    return view;
}

UiView& InGameUiRoot::Show(std::type_index viewType) {
    if (!_initialized) {
        throw Foundation::InvalidOperationError("In-game UI root must be initialized by a scene binding before use.");
    }
    UiView& view = GetOrCreate(viewType);
    // During full screen the view is created but stays closed and off the stack. Callers get a
    // reference either way and should not assume that it is open.
    if (_fullScreenView && !view.AllowDuringFullScreen() && view.Layer() != UiLayer::Toast) {
        return view;
    }
    Stack_& stack = StackOf(view.Layer());
    // An exclusive layer has one open view. The previous top is closed but keeps its place:
    // showing A then B leaves [A, B] with B open, and closing B opens A again. Showing the current
    // top again returns without another Open.
    if (IsExclusive(view.Layer()) && !stack.empty()) {
        UiView* top = stack.back().Get();
        if (top == &view) {
            return view;
        }
        top->Close();
    }
    // A view already lower in the stack is moved, not entered twice: with [A, B], showing A gives
    // [B, A].
    std::erase_if(stack, [&view](const Engine::ObjectRef<UiView>& entry) { return entry.Get() == &view; });
    stack.emplace_back(view);
    // The last sibling is drawn over the others, so the drawing order follows the stack.
    view.GetTransform().SetAsLastSibling();
    view.Open();
    RefreshGameplayInputBlocking();
    return view;
}

bool InGameUiRoot::Close(std::type_index viewType) {
    // The full-screen view is not closed through a stack. Closing it ends its session, which
    // restores the earlier views and layout.
    if (UiView* fullScreen = _fullScreenView.Get();
        fullScreen != nullptr && std::type_index(typeid(*fullScreen)) == viewType) {
        if (_activeVisibilitySession != nullptr) {
            _activeVisibilitySession->Dispose();
        }
        return true;
    }
    if (!_initialized) {
        return false;
    }
    UiView* view = Find(viewType);
    if (view == nullptr) {
        return false;
    }
    Stack_& stack = StackOf(view->Layer());
    // Has to be read before the erase, which would make another view the top.
    const bool wasTop = !stack.empty() && stack.back().Get() == view;
    const auto found = std::find_if(stack.begin(), stack.end(),
                                    [view](const Engine::ObjectRef<UiView>& e) { return e.Get() == view; });
    // Covers a view that exists but is already closed, so closing twice returns false.
    if (found == stack.end()) {
        return false;
    }
    stack.erase(found);
    view->Close();
    // Uncovers the view beneath, but just when the top was closed. Removing a lower entry leaves
    // the open top alone.
    if (wasTop && IsExclusive(view->Layer()) && !stack.empty()) {
        stack.back()->Open();
    }
    RefreshGameplayInputBlocking();
    return true;
}

void InGameUiRoot::CloseLayer(UiLayer layer) {
    Stack_& stack = StackOf(layer);
    // Iterates over a copy, top first, so a stack changed during a Close does not disturb the
    // loop. Gameplay input blocking is not recomputed here; callers do that after their last
    // layer.
    const auto views = stack;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if (UiView* view = it->Get()) {
            view->Close();
        }
    }
    _stacks[Index(layer)].clear();
}

void InGameUiRoot::CloseAllTransientViews() {
    if (!_initialized) {
        return;
    }
    // HUD, gameplay controls and toasts stay open.
    CloseLayer(UiLayer::Modal);
    CloseLayer(UiLayer::Panel);
    RefreshGameplayInputBlocking();
}

bool InGameUiRoot::Notify(std::string_view message, UiTipKind kind) {
    // Without a registered tip queue this returns false, where Show would throw.
    if (!_initialized || Foundation::Text::IsNullOrWhiteSpace(message) ||
        !_registrations.contains(typeid(UiTipQueueView))) {
        return false;
    }
    return Show<UiTipQueueView>().Enqueue(message, kind, 0.0f);
}

std::unique_ptr<UiVisibilitySession> InGameUiRoot::BeginExclusiveVisibility() {
    if (!_initialized) {
        throw Foundation::InvalidOperationError(
            "In-game UI root must be initialized before opening a visibility session.");
    }
    if (_activeVisibilitySession != nullptr) {
        throw Foundation::InvalidOperationError("Only one exclusive UI visibility session can be active.");
    }
    // Lists types bottom to top within each layer, including views closed beneath an exclusive
    // top. Showing them again in this order rebuilds the same stacks with the same view on top.
    std::vector<std::type_index> restore;
    for (UiLayer layer : kStackOrder) {
        if (layer == UiLayer::Toast) {
            continue;
        }
        for (const auto& view : StackOf(layer)) {
            restore.push_back(view->ViewType());
        }
    }
    auto session = std::make_unique<UiVisibilitySession>(this, std::move(restore));
    // A plain pointer to an object the caller owns. It does not dangle, because the session's
    // destructor disposes it and the restore clears this field.
    _activeVisibilitySession = session.get();
    for (UiLayer layer : {UiLayer::Modal, UiLayer::Panel, UiLayer::GameplayControls, UiLayer::Hud}) {
        CloseLayer(layer);
    }
    RefreshGameplayInputBlocking();
    return session;
}

std::unique_ptr<UiVisibilitySession> InGameUiRoot::BeginFullScreen(UiView* view) {
    if (view == nullptr) {
        throw Foundation::ArgumentNullError("view");
    }
    if (!_initialized) {
        throw Foundation::InvalidOperationError("UI root must be initialized before use.");
    }
    if (_activeVisibilitySession != nullptr) {
        throw Foundation::InvalidOperationError("An exclusive UI session is already active.");
    }
    auto* rect = view->Object().GetComponent<Engine::RectTransform>();
    if (rect == nullptr) {
        throw Foundation::ArgumentError("Full-screen views need a RectTransform.", "view");
    }
    // The view may come from elsewhere and never have passed through GetOrCreate, so the
    // initialisation and tip binding done there are done here.
    view->Initialize(this);
    BindTipReceivers(*view, true);

    // Layout, parent and sibling position must be read before the view is moved below.
    _fullScreenOriginalLayout = FullScreenLayout::Capture(*rect);
    // Set before the session starts, so the refresh inside it already counts the full-screen view.
    // Otherwise input could be reported free for a moment while the layers are empty.
    _fullScreenView = view;
    Engine::SceneObject* parent = view->Object().Parent();
    _fullScreenOriginalParent = parent;
    // Tells a view that had no parent from one whose parent is destroyed in the meantime; both
    // give a null reference later.
    _fullScreenHadParent = parent != nullptr;
    _fullScreenOriginalSibling = static_cast<std::int32_t>(view->GetTransform().SiblingIndex());

    // Gathered now because starting the session closes the whole HUD layer.
    std::vector<std::type_index> allowedHud;
    for (const auto& hud : StackOf(UiLayer::Hud)) {
        if (hud->IsOpen() && hud->AllowDuringFullScreen()) {
            allowedHud.push_back(hud->ViewType());
        }
    }
    // From here on a throw destroys the local session, whose destructor puts the views and layout
    // back.
    auto session = BeginExclusiveVisibility();

    // Placed under the modal root but not on the modal stack, so CloseLayer does not touch it and
    // modals shown later appear above it.
    view->GetTransform().SetParent(&GetLayerRoot(UiLayer::Modal).GetTransform(), false);
    view->GetTransform().SetLocalScale(Engine::Vec3(1.0f));
    view->GetTransform().SetLocalRotation(Engine::IdentityRotation());
    rect->SetAnchors(Engine::Vec2(0.0f), Engine::Vec2(1.0f));
    rect->SetPivot(Engine::Vec2(0.5f));
    rect->SetSizeDelta(Engine::Vec2(0.0f));
    rect->SetAnchoredPosition3D(Engine::Vec3(0.0f));
    view->Open();
    for (const auto& type : allowedHud) {
        Show(type);
    }
    return session;
}

void InGameUiRoot::RestoreVisibilitySession(UiVisibilitySession& session,
                                            const std::vector<std::type_index>& restoreTypes) {
    // Ignores a session that is no longer the active one, so it cannot disturb a newer one.
    if (&session != _activeVisibilitySession) {
        return;
    }
    UiView* fullScreen = _fullScreenView.Get();
    // Reset before anything is shown again, since Show leaves most views closed while a
    // full-screen view is set.
    _fullScreenView.Reset();
    if (fullScreen != nullptr) {
        fullScreen->Close();
        Engine::SceneObject* parent = _fullScreenOriginalParent.Get();
        // If the old parent was destroyed, the view stays under the modal root and does not become
        // a top-level object.
        if (parent != nullptr || !_fullScreenHadParent) {
            fullScreen->GetTransform().SetParent(parent != nullptr ? &parent->GetTransform() : nullptr, false);
            fullScreen->GetTransform().SetSiblingIndex(static_cast<std::size_t>(_fullScreenOriginalSibling));
        }
        if (auto* rect = fullScreen->Object().GetComponent<Engine::RectTransform>()) {
            _fullScreenOriginalLayout.Restore(*rect);
        }
    }
    _fullScreenOriginalParent.Reset();
    // Removes whatever was opened during the session, so the saved views return to empty stacks.
    for (UiLayer layer : {UiLayer::Modal, UiLayer::Panel, UiLayer::GameplayControls, UiLayer::Hud}) {
        CloseLayer(layer);
    }
    // Cleared before the views are shown, so a Show that throws does not leave the root stuck in a
    // finished session.
    _activeVisibilitySession = nullptr;
    // Holds back the refresh in every Show, so listeners hear at most one change, after the last
    // view is back.
    _restoringVisibility = true;
    try {
        for (const auto& type : restoreTypes) {
            Show(type);
        }
    } catch (...) {
        _restoringVisibility = false;
        throw;
    }
    _restoringVisibility = false;
    RefreshGameplayInputBlocking();
}

void InGameUiRoot::RefreshGameplayInputBlocking() {
    if (_restoringVisibility) {
        return;
    }
    UiView* fullScreen = _fullScreenView.Get();
    if (fullScreen != nullptr) {
        // An open modal that hides the full-screen view marks it as covered; closing that modal
        // clears the mark at the next refresh.
        bool covered = false;
        for (const auto& view : StackOf(UiLayer::Modal)) {
            covered = covered || (view->IsOpen() && view->OccludesFullScreen());
        }
        fullScreen->SetCovered(covered);
    }
    // A full-screen view blocks input by itself, whatever its own setting. Toasts are skipped
    // below and so never block.
    bool blocked = fullScreen != nullptr;
    for (UiLayer layer : kStackOrder) {
        if (layer == UiLayer::Toast) {
            continue;
        }
        for (const auto& view : StackOf(layer)) {
            blocked = blocked || (view->IsOpen() && view->BlocksGameplayInput());
        }
    }
    if (blocked != _gameplayInputBlocked) {
        _gameplayInputBlocked = blocked;
        // Copied for the same reason as in GetOrCreate: a handler may release the root during the
        // call.
        const auto changed = _gameplayInputBlockingChanged;
        changed->Raise(blocked);
    }
}

bool InGameUiRoot::IsGuidanceVisible(const Engine::SceneObject* target, const UiView* ownerOverride) const {
    if (target == nullptr || !target->ActiveInHierarchy()) {
        return false;
    }
    // Without an override, the owner is the view the target sits in. A target outside any view has
    // a null owner and is hidden whenever a modal or panel is on its stack.
    const UiView* owner = ownerOverride != nullptr ? ownerOverride : target->GetComponentInParent<UiView>(true);
    // The highest occupied layer decides alone: with no modal and panels [A, B], just targets in B
    // are visible. A HUD target shows when both stacks are empty and input is not blocked.
    for (UiLayer layer : {UiLayer::Modal, UiLayer::Panel}) {
        const auto views = Stack(layer);
        if (!views.empty()) {
            return views.back() == owner;
        }
    }
    return !_gameplayInputBlocked;
}

void InGameUiRoot::BindAudio(Audio::IAudioPlayback* audio) {
    _audioPlayback = audio;
    // Release also gets here from OnDestroy, so the object is checked before its components are
    // walked.
    if (IsAlive()) {
        for (auto* component : Object().GetComponentsInChildren<Engine::Component>(true)) {
            if (auto* receiver = dynamic_cast<Audio::IAudioPlaybackReceiver*>(component)) {
                receiver->BindAudio(audio);
            }
            // The three checks are independent, so a component that fits several of them is bound
            // through each.
            if (auto* view = dynamic_cast<UiView*>(component)) {
                view->BindAudio(audio);
            }
            if (auto* feedback = dynamic_cast<UiButtonFeedback*>(component)) {
                feedback->BindAudio(audio);
            }
        }
    }
    if (UiView* fullScreen = _fullScreenView.Get()) {
        fullScreen->BindAudio(audio);
    }
}

void InGameUiRoot::BindTipReceivers(UiView& view, bool bind) {
    // The callbacks capture this reference and not `this`, so a receiver that outlives the root
    // gets false from its tips.
    Engine::ObjectRef<Engine::Component> self(this);
    for (auto* component : view.Object().GetComponentsInChildren<Engine::Component>(true)) {
        // A component with both interfaces is bound through the typed one alone, which preserves
        // the tip's kind. With `bind` false the callback stays empty, and passing it on removes
        // the earlier binding.
        if (auto* typed = dynamic_cast<IUiTypedTipReceiver*>(component)) {
            UiTypedTipCallback callback;
            if (bind) {
                callback = [self](std::string_view message, UiTipKind kind) {
                    auto* root = static_cast<InGameUiRoot*>(self.Get());
                    return root != nullptr && root->Notify(message, kind);
                };
            }
            typed->BindTypedTips(std::move(callback));
        } else if (auto* plain = dynamic_cast<IUiTipReceiver*>(component)) {
            UiTipCallback callback;
            if (bind) {
                callback = [self](std::string_view message) {
                    auto* root = static_cast<InGameUiRoot*>(self.Get());
                    return root != nullptr && root->Notify(message, UiTipKind::Normal);
                };
            }
            plain->BindTips(std::move(callback));
        }
    }
}

void InGameUiRoot::Release() {
    if (!_initialized) {
        // Reached after an earlier Release or when Initialize never ran; audio may still have been
        // bound.
        BindAudio(nullptr);
        return;
    }
    std::vector<std::exception_ptr> errors;
    // Each step runs under its own catch, so one failing view does not keep the others from being
    // closed and destroyed.
    auto guarded = [&errors](auto&& step) {
        try {
            step();
        } catch (...) {
            errors.push_back(std::current_exception());
        }
    };
    // Copied first, because disposing the session resets the member while the view still has to be
    // unbound afterwards.
    Engine::ObjectRef<UiView> fullScreen = _fullScreenView;
    if (_activeVisibilitySession != nullptr) {
        guarded([this] { _activeVisibilitySession->Dispose(); });
        // Cleared by hand as well, in case Dispose threw before the restore got that far.
        _activeVisibilitySession = nullptr;
        _fullScreenView.Reset();
    }
    // The borrowed view loses its audio and tips but is not destroyed here; the loop over
    // _creationOrder destroys just the views this root created.
    if (UiView* borrowed = fullScreen.Get()) {
        guarded([&] {
            borrowed->BindAudio(nullptr);
            BindTipReceivers(*borrowed, false);
        });
    }
    // All views are closed before any is released, so no view is still open when another is
    // destroyed.
    for (UiLayer layer : kStackOrder) {
        for (const auto& view : _stacks[Index(layer)]) {
            if (UiView* alive = view.Get()) {
                guarded([alive] { alive->Close(); });
            }
        }
        _stacks[Index(layer)].clear();
    }
    guarded([this] { BindAudio(nullptr); });
    for (const auto& view : _creationOrder) {
        if (UiView* alive = view.Get()) {
            guarded([&] { BindTipReceivers(*alive, false); });
            guarded([alive] { alive->Release(); });
            guarded([alive] { alive->Object().Destroy(); });
        }
    }
    _instances.clear();
    _creationOrder.clear();
    _registrations.clear();
    _initialized = false;
    // Listeners that stopped gameplay input are told it is free again. This must happen before the
    // event is replaced below.
    if (_gameplayInputBlocked) {
        _gameplayInputBlocked = false;
        const auto changed = _gameplayInputBlockingChanged;
        guarded([&changed] { changed->Raise(false); });
    }
    _gameplayInputBlocked = false;
    // New event objects drop all subscribers, so anyone who still wants these events must
    // subscribe again after a Release.
    _gameplayInputBlockingChanged = std::make_shared<Foundation::Event<bool>>();
    _viewCreated = std::make_shared<Foundation::Event<UiView&>>();
    // The state is already reset when an error is reported. A single error keeps its own type;
    // several are gathered into one.
    if (errors.size() == 1) {
        std::rethrow_exception(errors.front());
    }
    if (!errors.empty()) {
        throw Foundation::AggregateError("Releasing the in-game UI root failed.", std::move(errors));
    }
}

// After an explicit Release this just unbinds the audio.
void InGameUiRoot::OnDestroy() { Release(); }

}  // namespace Quorvane::Pellowick::Ui
