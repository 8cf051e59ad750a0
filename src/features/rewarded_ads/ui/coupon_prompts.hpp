#pragma once

// Two small coupon views of the store: the customer promotion poster players use to open the promotion
// ("开业推广", "招揽顾客"), and the prompt that offers a timed employee trial for coupons.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "presentation/ui/ui_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

class CustomerPromotionPoster final : public Engine::Component, public Interaction::IInteractionAction {
public:
    void Bind(std::function<bool()> ready, std::function<bool()> open);
    void Unbind();

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return "开业推广"; }
    std::string ActionText() const override { return "招揽顾客"; }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }

private:
    std::function<bool()> _ready;
    std::function<bool()> _open;
};

struct TrialPromptTexts {
    std::string Title;        // role + "试用"
    std::string Description;  // minutes with at most two decimals + " 分钟"
    std::string Price;        // cost + "  试用"

    static TrialPromptTexts For(const std::string& role, std::int32_t seconds, std::int32_t cost);
};

class EmployeeTrialPromptView final : public Ui::UiView {
public:
    Engine::TextLabel* Title = nullptr;
    Engine::TextLabel* Description = nullptr;
    Engine::TextLabel* PriceLabel = nullptr;
    Engine::Image* RoleIcon = nullptr;
    Engine::Button* Accept = nullptr;
    Engine::Button* Dismiss = nullptr;

    // The offer of a role's trial; the icon is hidden when the role has none.
    void Present(const std::string& role, std::int32_t seconds, std::int32_t cost,
                 std::shared_ptr<const Engine::Sprite> icon, std::function<void()> accept);
    // Closes the view, then runs the offered trial.
    void AcceptTrial();

protected:
    void OnInitialized() override;
    void OnClosing() override { _accept = nullptr; }

private:
    std::function<void()> _accept;
};

// The prompt's code-built layout on the Modal layer: role icon, title, description, price, accept and dismiss.
std::shared_ptr<const Pellowick::Ui::UiViewTemplate> EmployeeTrialPromptTemplate();

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
