#pragma once

// One product line of the inventory page: icon, name, shelf and box units and
// the stock status, a select button and the automatic-purchase icon.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "core/foundation/event.hpp"
#include "features/inventory/shared/product_definition.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

struct InventoryOverviewRowParts {
    Engine::Image* Icon = nullptr;
    Engine::Button* SelectButton = nullptr;
    Engine::SceneObject* AutomaticIcon = nullptr;
    Engine::TextLabel* Name = nullptr;
    Engine::TextLabel* Shelf = nullptr;
    Engine::TextLabel* Boxes = nullptr;
    Engine::TextLabel* Status = nullptr;
};

class InventoryOverviewRow final : public Engine::Component {
public:
    using SelectionCallback = std::function<void(const std::string& productId)>;

    static constexpr Engine::Vec4 SelectedColor{0.85f, 0.91f, 0.76f, 1.0f};
    static constexpr Engine::Vec4 UnselectedColor{0.98f, 0.98f, 0.95f, 1.0f};

    // Template
    void SetParts(const InventoryOverviewRowParts& parts);

    // Shelf and box texts are units + " 件"; status text and colour from the stock state.
    void Present(const Shared::ProductDefinition& product, std::int64_t shelfUnits, std::int64_t boxedUnits,
                 std::int32_t lanes, bool low);
    // Keeps the callback; the first call wires the select button to it.
    void BindSelection(SelectionCallback callback);
    void SetSelected(bool selected);
    void SetAutomatic(bool on);

    const std::string& ProductId() const noexcept { return _productId; }

private:
    Engine::ObjectRef<Engine::Image> _icon;
    Engine::ObjectRef<Engine::Button> _selectButton;
    Engine::ObjectRef<Engine::SceneObject> _automaticIcon;
    Engine::ObjectRef<Engine::TextLabel> _name;
    Engine::ObjectRef<Engine::TextLabel> _shelf;
    Engine::ObjectRef<Engine::TextLabel> _boxes;
    Engine::ObjectRef<Engine::TextLabel> _status;
    std::string _productId;
    SelectionCallback _selection;
    bool _wired = false;
    Foundation::Subscription _click;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
