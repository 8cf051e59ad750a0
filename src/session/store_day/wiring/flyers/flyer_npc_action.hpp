#pragma once

// The hand-a-flyer action on a customer or a passer-by ("客人", "发传单（N）", icon key "flyer_give"): the swing
// offered on the character gives way to it while it can be used. The flyers wiring binds what it asks (whether
// the local player can hand this character a flyer now, the local player's count) and what it does (the Give
// intent for this character); unbound, it can do nothing. It lives with the character's interaction object.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class FlyerNpcAction final : public Engine::Component,
                             public Features::Interaction::IInteractionAction,
                             public Features::Interaction::IInteractionIconAction {
public:
    static constexpr std::string_view Name = "客人";
    static constexpr std::string_view IconKey = "flyer_give";

    void Bind(std::string characterId, std::function<bool(std::string_view characterId)> canGive,
              std::function<bool(std::string_view characterId)> give, std::function<std::int32_t()> count);
    void Unbind();
    const std::string& CharacterId() const noexcept { return _id; }

    bool CanInteract(Features::Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Features::Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return std::string(Name); }
    // "发传单（" + the local player's flyers + "）".
    std::string ActionText() const override;
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override { return std::string(IconKey); }

private:
    std::string _id;
    std::function<bool(std::string_view)> _canGive;
    std::function<bool(std::string_view)> _give;
    std::function<std::int32_t()> _count;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
