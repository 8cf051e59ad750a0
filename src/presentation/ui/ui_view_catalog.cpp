/*
 * Builds views from templates and enters catalog entries in the tables a UI root works from.
 * Registration takes entries in list order and stops at the first bad one; building checks that
 * the finished object carries the declared view. Both go by the exact concrete type.
 */
#include "presentation/ui/ui_view_catalog.hpp"

#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Ui {

UiViewTemplate::UiViewTemplate(std::type_index type, std::string typeName, UiLayer layer, bool concrete,
                               std::shared_ptr<const Engine::ObjectTemplate> objectTemplate)
    : _viewType(type),
      _viewTypeName(std::move(typeName)),
      _layer(layer),
      _concrete(concrete),
      _objectTemplate(std::move(objectTemplate)) {}

UiView& UiViewTemplate::Instantiate(Engine::EngineInstance& engine, Engine::Transform& parent) const {
    Engine::SceneObject& root = engine.Instantiate(*_objectTemplate, parent, false);
    for (UiView* view : root.GetComponents<UiView>()) {
        // typeid of the dereferenced view gives its dynamic type, so a subclass of the declared
        // view does not match.
        if (std::type_index(typeid(*view)) == _viewType) {
            return *view;
        }
    }
    // Removes the tree just built, so the error leaves no stray object under the parent.
    root.DestroyImmediate();
    throw Foundation::InvalidOperationError("The template '" + Name() + "' did not build its " + _viewTypeName + ".");
}

UiViewCatalog::UiViewCatalog(std::string name, std::vector<Entry> entries)
    : _name(std::move(name)), _entries(std::move(entries)) {}

void UiViewCatalog::AddRegistrations(std::map<std::type_index, UiViewRegistration>& registrations,
                                     std::vector<std::type_index>& startupViewTypes) const {
    // Local to the call, so the limit holds per catalog: two catalogs with one startup view each
    // add two types.
    bool startupSeen = false;
    for (std::size_t index = 0; index < _entries.size(); ++index) {
        const Entry& entry = _entries[index];
        if (!entry.View) {
            throw Foundation::InvalidOperationError("UI catalog entry " + std::to_string(index) +
                                                    " has no view template.");
        }
        if (!entry.View->IsConcreteView()) {
            throw Foundation::InvalidOperationError("UI view template '" + entry.View->Name() +
                                                    "' must use a concrete UiView type.");
        }
        const std::type_index type = entry.View->ViewType();
        if (registrations.contains(type)) {
            throw Foundation::InvalidOperationError("UI view type '" + entry.View->ViewTypeName() +
                                                    "' is registered more than once.");
        }
        // Comes before the startup check, so a second startup entry is already in the map when its
        // error is raised.
        registrations.emplace(type, UiViewRegistration{entry.View});
        if (entry.OpenOnInitialize) {
            if (startupSeen) {
                throw Foundation::InvalidOperationError("UI catalog '" + _name + "' marks more than one startup view.");
            }
            startupSeen = true;
            startupViewTypes.push_back(type);
        }
    }
}

}  // namespace Quorvane::Pellowick::Ui
