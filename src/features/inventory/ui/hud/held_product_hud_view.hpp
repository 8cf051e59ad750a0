#pragma once

// The HUD line naming what the local player holds: the product and the units
// left in the held box, or the flyers in hand. The store-day wiring opens and
// closes it (HeldProductHudFeed does so from the mirrored inventory).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/object_ref.hpp"
#include "engine/ui/text_label.hpp"
#include "presentation/ui/ui_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

class HeldProductHudView final : public Ui::UiView {
public:
    // Template
    void SetProductText(Engine::TextLabel* text) noexcept { _productText = text; }

    // name + " ×" + quantity, or name + " · 空箱" for an empty box; nothing when the name and quantity are the
    // ones shown last (the empty-box flag alone does not rewrite the text).
    void Present(std::string_view productName, std::int32_t quantity, bool emptyBox);

    const std::string& LastName() const noexcept { return _lastName; }
    std::int32_t LastQuantity() const noexcept { return _lastQuantity; }

    // The standard layout: a text line at the bottom centre of the HUD layer.
    static std::shared_ptr<const Ui::UiViewTemplate> Template();

private:
    Engine::ObjectRef<Engine::TextLabel> _productText;
    std::string _lastName;
    std::int32_t _lastQuantity = -1;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
