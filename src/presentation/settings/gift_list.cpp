/*
 * Fills one gift row and turns a click on its button into a call with the shown item's id.
 * SetParts must run before Bind, which subscribes to the button held at that moment, while Present
 * may run again for each new item without rebinding.
 */
#include "presentation/settings/gift_list.hpp"

#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Settings {

void GiftRewardRowView::SetParts(Engine::TextLabel* title, Engine::TextLabel* detail, Engine::Button* claim) {
    _title = title;
    _detail = detail;
    _claim = claim;
}

void GiftRewardRowView::Bind(std::function<void(const std::string&)> claim) {
    // Dropping the old listener first means that binding again never claims twice, and that an
    // empty `claim` simply unbinds the row.
    _claimListener.Reset();
    Engine::Button* button = _claim.Get();
    if (button == nullptr || !claim) {
        return;
    }
    Engine::ObjectRef<GiftRewardRowView> self(this);
    _claimListener = button->OnClick().Subscribe([self, claim = std::move(claim)] {
        if (GiftRewardRowView* row = self.Get()) {
            // Copied because the callback may present another item in this row and overwrite
            // `_itemId`.
            const std::string id = row->_itemId;
            claim(id);
        }
    });
}

void GiftRewardRowView::Present(const GiftListItem& item) {
    _itemId = item.Id;
    if (Engine::TextLabel* title = _title.Get(); title != nullptr && title->Text() != item.Label) {
        title->SetText(item.Label);
    }
    if (Engine::TextLabel* detail = _detail.Get(); detail != nullptr && detail->Text() != item.Detail) {
        detail->SetText(item.Detail);
    }
    if (Engine::Button* claim = _claim.Get()) {
        claim->Object().SetActive(item.CanClaim);
    }
}

}  // namespace Quorvane::Pellowick::Settings
