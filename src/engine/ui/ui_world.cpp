/*
 * Keeps the registered canvases and event systems of an engine, answers which graphics lie under a
 * screen point, and brings layouts and meshes up to date. Both registries hold object references,
 * so entries whose component is gone are skipped on reading and swept out on the next change.
 * CollectRootCanvases sets the drawing order that Raycast and UpdateCanvases both walk; Raycast
 * reverses its result to put the front first. UpdateCanvases must go notice, layout, meshes, since
 * each step can change what the next one reads.
 */
#include "engine/ui/ui_world.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/detail/ui_guard.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/layout_group.hpp"
#include "engine/ui/world_canvas_events.hpp"

namespace Quorvane::Pellowick::Engine {

UiWorld::UiWorld(EngineInstance& engine) : _engine(engine) {}

const FontMetrics& UiWorld::Metrics() const {
    // Setting null metrics empties the pointer, so the next call loads the system default again.
    // The returned reference lasts only while some shared pointer holds the metrics, and
    // SetMetrics lets go of this one.
    if (!_metrics) {
        _metrics = FontMetrics::SystemDefault();
    }
    return *_metrics;
}

void UiWorld::SetMetrics(std::shared_ptr<const FontMetrics> metrics) { _metrics = std::move(metrics); }

void UiWorld::SetSoftKeyboard(std::shared_ptr<const ISoftKeyboard> keyboard) {
    // The pointer is never left null, because SoftKeyboard() dereferences it without a check.
    _softKeyboard = keyboard ? std::move(keyboard) : std::make_shared<NoSoftKeyboard>();
}

void UiWorld::Register(Canvas& canvas) {
    // Removing first avoids a duplicate, and the fresh enable order puts a canvas that registers
    // again above others of equal sorting order.
    Unregister(canvas);
    canvas._enableOrder = NextEnableOrder();
    _canvases.emplace_back(static_cast<Component*>(&canvas));
}

void UiWorld::Unregister(Canvas& canvas) {
    std::erase_if(_canvases, [&canvas](const ObjectRef<Component>& ref) { return !ref || ref.Get() == &canvas; });
}

void UiWorld::Register(EventSystem& system) {
    Unregister(system);
    _eventSystems.emplace_back(static_cast<Component*>(&system));
}

void UiWorld::Unregister(EventSystem& system) {
    std::erase_if(_eventSystems, [&system](const ObjectRef<Component>& ref) { return !ref || ref.Get() == &system; });
}

EventSystem* UiWorld::CurrentEventSystem() const {
    // The newest registration comes last, so the walk goes backwards and passes over systems that
    // are gone or switched off.
    for (auto it = _eventSystems.rbegin(); it != _eventSystems.rend(); ++it) {
        if (auto* system = static_cast<EventSystem*>(it->Get()); system != nullptr && system->IsActiveAndEnabled()) {
            return system;
        }
    }
    return nullptr;
}

std::vector<Canvas*> UiWorld::RootCanvases() const {
    std::vector<Canvas*> roots;
    CollectRootCanvases(roots);
    return roots;
}

void UiWorld::CollectRootCanvases(std::vector<Canvas*>& roots) const {
    // Clearing keeps the capacity, so a list passed in again can be refilled without allocating.
    roots.clear();
    for (const auto& ref : _canvases) {
        auto* canvas = static_cast<Canvas*>(ref.Get());
        if (canvas != nullptr && canvas->IsActiveAndEnabled() && canvas->IsRootCanvas()) {
            roots.push_back(canvas);
        }
    }
    // Each enabling has an order of its own, so the order is total and a plain sort (which needs no buffer, unlike
    // a stable one) gives the same result.
    std::sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        // With pairs of sorting order and enable order, (1, 5), (0, 7) and (1, 6) come out as (0,
        // 7), (1, 5), (1, 6).
        return a->SortingOrder() != b->SortingOrder() ? a->SortingOrder() < b->SortingOrder()
                                                      : a->EnableOrder() < b->EnableOrder();
    });
}

namespace {

// A canvas between the graphic and its root canvas that is switched off hides it.
bool UnderEnabledCanvases(const SceneObject& object, const SceneObject& root) {
    // The walk starts at the graphic's own object and includes the root, so a canvas on either one
    // counts too.
    for (const SceneObject* current = &object; current != nullptr; current = current->Parent()) {
        if (const auto* canvas = current->GetComponent<Canvas>(); canvas != nullptr && !canvas->Enabled()) {
            return false;
        }
        if (current == &root) {
            break;
        }
    }
    return true;
}

}  // namespace

std::vector<UiRaycastHit> UiWorld::Raycast(Vec2 screenPoint) const {
    std::vector<UiRaycastHit> hits;
    // World-space canvases with a camera lie under every screen-space one: they are gathered first, so they come
    // last once the hits are turned front to back.
    std::vector<Canvas*> canvases;
    for (Canvas* canvas : RootCanvases()) {
        if (!canvas->IsScreenSpace()) {
            const auto* events = canvas->Object().GetComponent<WorldCanvasEvents>();
            if (events != nullptr && events->HasCamera()) {
                canvases.push_back(canvas);
            }
        }
    }
    for (Canvas* canvas : RootCanvases()) {
        if (canvas->IsScreenSpace()) {
            canvases.push_back(canvas);
        }
    }
    for (Canvas* canvas : canvases) {
        // Only root canvases are in the list, so graphics below a nested canvas are gathered once,
        // through their root.
        for (Graphic* graphic : canvas->Object().GetComponentsInChildren<Graphic>(false)) {
            SceneObject& object = graphic->Object();
            if (!graphic->IsActiveAndEnabled() || !graphic->RaycastTarget() ||
                !UnderEnabledCanvases(object, canvas->Object()) || !CanvasGroup::AllowsRaycasts(object) ||
                !graphic->IsRaycastLocationValid(screenPoint)) {
                continue;
            }
            hits.push_back({graphic, &object, canvas});
        }
    }
    // Hits were collected back to front: a from a world-space canvas, then b and c from a
    // screen-space one, become c, b, a.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

void UiWorld::UpdateCanvases() {
    try {
        _willRender.Raise();
    } catch (...) {
        // An exception from the notice is logged and goes no further, so layouts and meshes are
        // still updated this frame.
        _engine.Log().Exception("UI", std::current_exception());
    }
    // Collected after the notice, so a canvas that a handler switched on or off is treated
    // correctly in this same frame.
    CollectRootCanvases(_updateRoots);
    for (Canvas* canvas : _updateRoots) {
        canvas->Object().GetComponentsInChildren(_updateGroups, false);
        // Going backwards lays out inner groups ahead of the groups listed before them, so an
        // outer group can use sizes its children have already settled.
        for (auto it = _updateGroups.rbegin(); it != _updateGroups.rend(); ++it) {
            ObjectRef<LayoutGroup> group(*it);
            if (group && group->IsActiveAndEnabled()) {
                detail::GuardedUiCall(*group, [&group] { group->ApplyLayout(); });
            }
        }
        // Meshes wait until this canvas's groups have run, as a layout can resize a graphic and
        // make an earlier mesh stale.
        canvas->Object().GetComponentsInChildren(_updateGraphics, false);
        for (Graphic* graphic : _updateGraphics) {
            if (graphic->IsActiveAndEnabled() && graphic->IsVerticesDirty()) {
                // Mesh() is called for the rebuilding it does; its result is not needed here.
                detail::GuardedUiCall(*graphic, [graphic] { (void)graphic->Mesh(); });
            }
        }
    }
}

}  // namespace Quorvane::Pellowick::Engine
