#pragma once

// The price label of a shelf lane. Every reference is optional. A blank name
// hides the label; otherwise it shows the name, the icon when there is one and
// the price, or "待定价" for a price below 1 cent (not priced yet).

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text_label.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

class ShelfPriceLabelView final : public Engine::Component {
public:
    static constexpr std::string_view UnpricedText = "待定价";

    // Scene set-up.
    void SetReferences(Engine::SceneObject* content, Engine::TextLabel* nameText, Engine::TextLabel* priceText,
                       Engine::Image* icon, Engine::SceneObject* backplate);

    void Render(std::string_view productName, std::int32_t unitPriceCents, std::shared_ptr<const Engine::Sprite> icon);

    Engine::TextLabel* NameText() const noexcept { return _nameText.Get(); }
    Engine::TextLabel* PriceText() const noexcept { return _priceText.Get(); }
    Engine::Image* IconImage() const noexcept { return _icon.Get(); }
    Engine::SceneObject* Content() const noexcept { return _content.Get(); }

private:
    Engine::ObjectRef<Engine::SceneObject> _content;
    Engine::ObjectRef<Engine::TextLabel> _nameText;
    Engine::ObjectRef<Engine::TextLabel> _priceText;
    Engine::ObjectRef<Engine::Image> _icon;
    Engine::ObjectRef<Engine::SceneObject> _backplate;
};

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
