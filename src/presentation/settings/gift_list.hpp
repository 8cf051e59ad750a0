#pragma once

// The claimable gifts the settings panel lists, and the row that shows one.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Settings {

struct GiftListItem {
    std::string Id;
    std::string Label;  // the row title
    std::string Detail;
    std::string Confirmation;  // the question shown before claiming
    // 0 the main list, 1 the group "已到账", 2 the group "需要处理"; others count as the nearest.
    std::int32_t Category = 0;
    bool CanClaim = false;
    friend bool operator==(const GiftListItem&, const GiftListItem&) = default;
};

class GiftRewardRowView : public Engine::Component {
public:
    GiftRewardRowView() = default;

    // Template
    void SetParts(Engine::TextLabel* title, Engine::TextLabel* detail, Engine::Button* claim);

    // The claim button calls `claim` with the shown item's id.
    void Bind(std::function<void(const std::string&)> claim);
    void Present(const GiftListItem& item);
    const std::string& ItemId() const noexcept { return _itemId; }
    Engine::Button* ClaimButton() const noexcept { return _claim.Get(); }

private:
    Engine::ObjectRef<Engine::TextLabel> _title;
    Engine::ObjectRef<Engine::TextLabel> _detail;
    Engine::ObjectRef<Engine::Button> _claim;
    std::string _itemId;
    Foundation::Subscription _claimListener;
};

}  // namespace Quorvane::Pellowick::Settings
