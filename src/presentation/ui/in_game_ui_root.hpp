#pragma once

// The UI root of one UI scene: five layer roots, views created from registered
// templates on first use, one stack of views per layer (Panel and Modal are back
// stacks: showing a view closes the one below it, closing the top reopens the
// one below), exclusive and full-screen visibility sessions that hide
// everything but tips and restore it afterwards, tips, and whether open views
// block gameplay input.
//
// Walks over all layers go Hud, GameplayControls, Panel, Modal, Toast.
// GameplayInputBlockingChanged is raised only when the blocking state changes,
// and not while a session restores its views. Main thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <typeindex>
#include <vector>

#include "presentation/audio/audio_services.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/ui/rect_transform.hpp"
#include "core/foundation/event.hpp"
#include "presentation/ui/ui_layer.hpp"
#include "presentation/ui/ui_tips.hpp"
#include "presentation/ui/ui_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Ui {

class InGameUiRoot;

// An exclusive or full-screen session; disposing it (or destroying it) restores
// the views it hid. Only the root's active session restores anything.
class UiVisibilitySession {
public:
    // Raises ArgumentNullError naming "root".
    UiVisibilitySession(InGameUiRoot* root, std::vector<std::type_index> restoreTypes);
    UiVisibilitySession(const UiVisibilitySession&) = delete;
    UiVisibilitySession& operator=(const UiVisibilitySession&) = delete;
    ~UiVisibilitySession();

    const std::vector<std::type_index>& RestoreTypes() const noexcept { return _restoreTypes; }
    bool IsDisposed() const noexcept { return !_root; }
    // Once; forgets the root first.
    void Dispose();

private:
    Engine::ObjectRef<Engine::Component> _root;
    std::vector<std::type_index> _restoreTypes;
};

class InGameUiRoot : public Engine::Component {
public:
    using CatalogList = std::vector<std::shared_ptr<const UiViewCatalog>>;

    InGameUiRoot();
    ~InGameUiRoot() override;

    // Scene set-up: the parent of each layer's views.
    void SetLayerRoot(UiLayer layer, Engine::RectTransform* root);
    Engine::RectTransform* LayerRoot(UiLayer layer) const;

    // Registers every catalog's templates and shows the startup views; nothing
    // when initialised already. Raises InvalidOperationError without all five
    // layer roots, for a missing catalog and for the catalogs' faults; a failure
    // leaves the root uninitialised.
    void Initialize(const CatalogList& catalogs);
    // A catalog of views another part of the scene opens (a feature bound to the scene before or after the
    // root is initialised): kept, and registered by every Initialize after the given catalogs (Release keeps
    // it); when the root is initialised already, registered at once. Raises ArgumentNullError naming "catalog",
    // and InvalidOperationError for a startup view or a view type already registered (nothing is kept then).
    void AddCatalog(std::shared_ptr<const UiViewCatalog> catalog);

    // Creates the view on first use and opens it on top of its layer. While a
    // full-screen view is up, a view that does not allow it (and is not on Toast)
    // is returned unopened. Raises InvalidOperationError before Initialize and
    // KeyNotFoundError for a type without a template.
    UiView& Show(std::type_index viewType);
    template <class T>
    T& Show() {
        return static_cast<T&>(Show(typeid(T)));
    }
    // True when the view was stacked and is now closed, or when it is the
    // full-screen view (whose session then ends).
    bool Close(std::type_index viewType);
    template <class T>
    bool Close() {
        return Close(typeid(T));
    }
    // The created view of the type, if any; never creates one.
    UiView* Find(std::type_index viewType) const;
    template <class T>
    bool TryGet(T*& view) const {
        view = static_cast<T*>(Find(typeid(T)));
        return view != nullptr;
    }

    // Queues a tip on the tip view; false when uninitialised, for blank text or
    // without a registered UiTipQueueView.
    bool Notify(std::string_view message, UiTipKind kind = UiTipKind::Normal);
    void CloseAllTransientViews();

    // Raises InvalidOperationError before Initialize or while a session is active.
    std::unique_ptr<UiVisibilitySession> BeginExclusiveVisibility();
    // Shows a view the caller owns over the whole Modal layer while everything
    // else but tips and the HUD views that allow it is hidden. Raises
    // ArgumentNullError naming "view", InvalidOperationError before Initialize or
    // while a session is active, and ArgumentError when the view has no RectTransform.
    std::unique_ptr<UiVisibilitySession> BeginFullScreen(UiView* view);

    // Whether a UI element used as a guidance target is visible to the player now.
    bool IsGuidanceVisible(const Engine::SceneObject* target, const UiView* ownerOverride = nullptr) const;

    void BindAudio(Audio::IAudioPlayback* audio);
    Audio::IAudioPlayback* AudioPlayback() const noexcept { return _audioPlayback; }
    // Hands the view's tip receivers a callback into Notify, or takes it back.
    void BindTipReceivers(UiView& view, bool bind);
    // Closes everything, destroys the created views and forgets the catalogs;
    // the root may be initialised again. Drops every subscriber of both events.
    void Release();

    bool IsInitialized() const noexcept { return _initialized; }
    bool IsGameplayInputBlocked() const noexcept { return _gameplayInputBlocked; }
    bool HasExclusiveVisibility() const noexcept { return _activeVisibilitySession != nullptr; }
    bool HasFullScreenView() const noexcept { return _fullScreenView.IsAlive(); }
    UiView* FullScreenView() const noexcept { return _fullScreenView.Get(); }
    std::int32_t InstantiatedViewCount() const noexcept;
    // The views of a layer's stack, oldest first (the last is the top).
    std::vector<UiView*> Stack(UiLayer layer) const;

    Foundation::Event<bool>& GameplayInputBlockingChanged() noexcept { return *_gameplayInputBlockingChanged; }
    Foundation::Event<UiView&>& ViewCreated() noexcept { return *_viewCreated; }

protected:
    void OnDestroy() override;

private:
    friend class UiVisibilitySession;

    struct FullScreenLayout {
        Engine::Vec2 AnchorMin{0.0f};
        Engine::Vec2 AnchorMax{0.0f};
        Engine::Vec2 Pivot{0.0f};
        Engine::Vec2 SizeDelta{0.0f};
        Engine::Vec3 Position{0.0f};
        Engine::Vec3 Scale{1.0f};
        Engine::Quat Rotation = Engine::IdentityRotation();

        static FullScreenLayout Capture(const Engine::RectTransform& rect);
        void Restore(Engine::RectTransform& rect) const;
    };
    using Stack_ = std::vector<Engine::ObjectRef<UiView>>;

    Engine::RectTransform& GetLayerRoot(UiLayer layer) const;
    UiView& GetOrCreate(std::type_index viewType);
    Stack_& StackOf(UiLayer layer);
    void CloseLayer(UiLayer layer);
    void RefreshGameplayInputBlocking();
    void RestoreVisibilitySession(UiVisibilitySession& session, const std::vector<std::type_index>& restoreTypes);

    std::array<Engine::ObjectRef<Engine::RectTransform>, UiLayerCount> _layerRoots;
    std::map<std::type_index, UiViewRegistration> _registrations;
    CatalogList _addedCatalogs;
    std::map<std::type_index, Engine::ObjectRef<UiView>> _instances;
    std::vector<Engine::ObjectRef<UiView>> _creationOrder;
    std::array<Stack_, UiLayerCount> _stacks;
    bool _initialized = false;
    bool _gameplayInputBlocked = false;
    UiVisibilitySession* _activeVisibilitySession = nullptr;
    Engine::ObjectRef<UiView> _fullScreenView;
    Engine::ObjectRef<Engine::SceneObject> _fullScreenOriginalParent;
    bool _fullScreenHadParent = false;
    std::int32_t _fullScreenOriginalSibling = 0;
    bool _restoringVisibility = false;
    FullScreenLayout _fullScreenOriginalLayout;
    Audio::IAudioPlayback* _audioPlayback = nullptr;
    std::shared_ptr<Foundation::Event<bool>> _gameplayInputBlockingChanged;
    std::shared_ptr<Foundation::Event<UiView&>> _viewCreated;
};

}  // namespace Quorvane::Pellowick::Ui
