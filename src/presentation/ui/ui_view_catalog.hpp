#pragma once

// View templates and the catalogs that register them with a UI root.
//
// A UiViewTemplate builds one view's object tree: it adds the view component
// of its type TView on the root object, sets the layer, and hands both to the
// builder for the rest. Catalogs list templates; at most one entry per catalog
// opens when the root initialises.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/assets.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "presentation/ui/type_names.hpp"
#include "presentation/ui/ui_layer.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
class Transform;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Ui {

class UiViewTemplate final {
public:
    template <class TView>
    using Builder = std::function<void(Engine::SceneObject& root, TView& view)>;

    template <class TView>
    requires std::derived_from<TView, UiView>
    static std::shared_ptr<const UiViewTemplate> Create(std::string name, UiLayer layer, Builder<TView> build = {});

    const std::string& Name() const noexcept { return _objectTemplate->Name(); }
    std::type_index ViewType() const noexcept { return _viewType; }
    const std::string& ViewTypeName() const noexcept { return _viewTypeName; }
    UiLayer Layer() const noexcept { return _layer; }
    // False for UiView itself: catalogs take templates of concrete view types only.
    bool IsConcreteView() const noexcept { return _concrete; }
    const std::shared_ptr<const Engine::ObjectTemplate>& ObjectTemplate() const noexcept { return _objectTemplate; }

    // Builds a copy under `parent` (keeping the template's local values) and returns its view.
    UiView& Instantiate(Engine::EngineInstance& engine, Engine::Transform& parent) const;

private:
    UiViewTemplate(std::type_index type, std::string typeName, UiLayer layer, bool concrete,
                   std::shared_ptr<const Engine::ObjectTemplate> objectTemplate);

    std::type_index _viewType;
    std::string _viewTypeName;
    UiLayer _layer;
    bool _concrete;
    std::shared_ptr<const Engine::ObjectTemplate> _objectTemplate;
};

// The template registered for one view type.
struct UiViewRegistration {
    std::shared_ptr<const UiViewTemplate> Template;
};

class UiViewCatalog final : public Engine::Asset {
public:
    struct Entry {
        std::shared_ptr<const UiViewTemplate> View;
        bool OpenOnInitialize = false;
    };

    explicit UiViewCatalog(std::string name, std::vector<Entry> entries = {});

    const std::string& Name() const noexcept { return _name; }
    const std::vector<Entry>& Entries() const noexcept { return _entries; }

    // Registers every entry and appends this catalog's startup view type, raising
    // InvalidOperationError at the first entry without a template, with a template
    // of UiView itself, with a type already in `registrations`, or at a second
    // startup entry. Entries before the fault stay registered.
    void AddRegistrations(std::map<std::type_index, UiViewRegistration>& registrations,
                          std::vector<std::type_index>& startupViewTypes) const;

private:
    std::string _name;
    std::vector<Entry> _entries;
};

template <class TView>
requires std::derived_from<TView, UiView> std::shared_ptr<const UiViewTemplate> UiViewTemplate::Create(
    std::string name, UiLayer layer, Builder<TView> build) {
    static_assert(!std::is_abstract_v<TView>, "View templates need a concrete view type.");
    auto objectTemplate = std::make_shared<const Engine::ObjectTemplate>(
        name, [layer, build = std::move(build)](Engine::SceneObject& root) {
            auto& view = root.AddComponent<TView>();
            view.SetLayer(layer);
            if (build) {
                build(root, view);
            }
        });
    return std::shared_ptr<const UiViewTemplate>(new UiViewTemplate(
        typeid(TView), FullTypeName(typeid(TView)), layer, !std::is_same_v<TView, UiView>, std::move(objectTemplate)));
}

}  // namespace Quorvane::Pellowick::Ui
