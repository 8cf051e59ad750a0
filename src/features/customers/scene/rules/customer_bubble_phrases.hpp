#pragma once

// What customers say: the built-in lines of every feedback reason, the names
// of the icons the lines show, and the two properties of a reason the bubble
// schedule ranks by (its priority and whether it is a standing complaint that
// repeats). An icon is written "<sprite=N>", N an index into
// CustomerBubbleEmoji::Names.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "features/customers/shared/customer_entity_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerBubbleEmoji {
public:
    CustomerBubbleEmoji() = delete;
    // The bubble's icon set holds these, in this order.
    static constexpr std::array<std::string_view, 12> Names = {"happy", "waiting",   "shocked",  "sad",
                                                               "angry", "confused",  "sweating", "crying",
                                                               "smug",  "disgusted", "dizzy",    "panicked"};
};

class CustomerBubblePhrases {
public:
    CustomerBubblePhrases() = delete;

    // The lines of a reason, in order; none for None and for values above ThiefFleeing.
    static std::span<const std::string_view> Lines(Shared::CustomerFeedbackReason reason) noexcept;
    // 3 for Attacked and ThiefCaught, 2 for DirtyStore and ThiefFleeing, 0 for None, PurchaseCompleted and
    // EmptyHanded, 1 for every other value (unknown ones included).
    static int Priority(Shared::CustomerFeedbackReason reason) noexcept;
    // Impatient, UnstaffedCheckout and NoCheckout repeat while they stand.
    static bool IsStanding(Shared::CustomerFeedbackReason reason) noexcept;

    // Every built-in line with its icon tags taken out: the texts a font must hold.
    static std::vector<std::string> FontTexts();
    // `text` without its "<sprite=N>" tags and the blanks before them.
    static std::string WithoutIcons(std::string_view text);
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
