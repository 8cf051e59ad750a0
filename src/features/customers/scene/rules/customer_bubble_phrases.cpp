/*
 * Supplies the built-in wording for customer feedback together with the ranking facts the bubble
 * schedule needs. The schedule asks Priority and IsStanding when it queues and orders feedback,
 * and takes the text from Lines when a bubble opens and no themed text was provided. FontTexts
 * walks the reasons through the same Lines and strips the icon tags with WithoutIcons, so a line
 * added to an existing table reaches the font texts too. Nothing here holds mutable state.
 */
#include "features/customers/scene/rules/customer_bubble_phrases.hpp"

#include <cstddef>

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Shared::CustomerFeedbackReason;

// The schedule picks lines by index, starting at the speaker's seed modulo the line count, so
// reordering a table changes who says what: with five lines, seed 7 starts at index 2. The
// declared size must match the number of lines, because a larger one still compiles and leaves
// empty views at the end that would be picked as blank bubbles.
constexpr std::array<std::string_view, 5> OutOfStock = {"想买的商品没货了。 <sprite=3>", "这件已经卖完了。",
                                                        "这件没货，买别的吧。 <sprite=3>", "这件商品该补货了。",
                                                        "可惜，这件没货了。 <sprite=7>"};
constexpr std::array<std::string_view, 5> PriceRejected = {"这件太贵，不买了。 <sprite=4>", "这个价格我接受不了。",
                                                           "这件比我想的贵。 <sprite=2>", "卖这么贵，还是算了。",
                                                           "这个价我不想买。 <sprite=6>"};
constexpr std::array<std::string_view, 5> BudgetInsufficient = {"我剩下的钱不够了。 <sprite=3>", "今天带的钱不够了。",
                                                                "这件我钱不够买。 <sprite=3>", "我的预算不够买这件。",
                                                                "剩下这点钱买不了。 <sprite=6>"};
constexpr std::array<std::string_view, 5> Impatient = {"结账等得有点久。 <sprite=1>", "怎么结账要等这么久？",
                                                       "还要多久才能结完账？ <sprite=1>", "结账能快一点吗？",
                                                       "我等结账等好久了。 <sprite=10>"};
constexpr std::array<std::string_view, 5> UnstaffedCheckout = {"这台没人收银吗？ <sprite=5>", "谁来帮我结一下账？",
                                                               "这台还没人来收银。 <sprite=1>", "老板，来收银啦！",
                                                               "我在这台等人收银。 <sprite=1>"};
constexpr std::array<std::string_view, 5> NoCheckout = {"找不到可用的收银台。 <sprite=5>", "没有能结账的收银台。",
                                                        "收银台都用不了吗？ <sprite=5>", "哪有能用的收银台？",
                                                        "得有收银台才能结账啊。 <sprite=6>"};
constexpr std::array<std::string_view, 5> PurchaseCompleted = {"结好账了，回家！ <sprite=0>", "买好了，谢谢！",
                                                               "东西买好了，走啦。 <sprite=8>", "付完钱，可以回家了。",
                                                               "买好东西回家啦。 <sprite=0>"};
constexpr std::array<std::string_view, 5> EmptyHanded = {
    "这次什么也没买到。 <sprite=3>", "今天空手回去了。", "没买到东西，下次再来。 <sprite=3>",
    "逛了一圈，什么也没买到。", "没买到东西，只好走了。 <sprite=3>"};
constexpr std::array<std::string_view, 5> ProductInaccessible = {
    "这件商品拿不到。 <sprite=5>", "这件没法拿，先买别的。", "这里的商品没法拿取。 <sprite=5>",
    "想买这件，可是拿不到。", "这件暂时没法拿。 <sprite=1>"};
constexpr std::array<std::string_view, 5> Unpriced = {"这件还没标价。 <sprite=5>", "没标价格，先不买了。",
                                                      "老板，这件忘了标价。 <sprite=2>", "这件没定价，买不了。",
                                                      "先给这件标个价吧。 <sprite=5>"};
// The length differs from the other tables, which the index arithmetic allows for: seed 14 starts
// at index 5 here but at index 4 in a table of five.
constexpr std::array<std::string_view, 9> Attacked = {"哎哟！谁打我！ <sprite=2>",
                                                      "为什么打我！",
                                                      "别拿扫帚打我！ <sprite=11>",
                                                      "有话好好说，别动手！",
                                                      "别打人，疼啊！ <sprite=10>",
                                                      "对，对，就是这个劲儿！",
                                                      "别停啊！我刚有感觉！",
                                                      "啊！好爽！ <sprite=0>",
                                                      "别停！我还要！"};
constexpr std::array<std::string_view, 5> DirtyStore = {"店里地上有垃圾。 <sprite=9>", "地上怎么这么脏？",
                                                        "地上的垃圾该扫了。 <sprite=4>", "店里的卫生不太好。",
                                                        "垃圾没清理，太脏了。 <sprite=6>"};
constexpr std::array<std::string_view, 5> ThiefCaught = {"别打了，我还东西！ <sprite=11>", "偷的东西还你，别打了！",
                                                         "偷东西被发现了！ <sprite=2>", "我不该偷东西，别打了！",
                                                         "东西还你，我错了！ <sprite=7>"};
constexpr std::array<std::string_view, 5> ThiefFleeing = {"不敢再偷了，赶紧跑！ <sprite=11>", "偷东西被抓，快跑！",
                                                          "被发现偷东西了，快走！ <sprite=2>", "我再也不偷了，别追！",
                                                          "偷东西被打了，快跑！ <sprite=11>"};

}  // namespace

// The spans point at constexpr tables with static storage, so callers may keep them.
std::span<const std::string_view> CustomerBubblePhrases::Lines(CustomerFeedbackReason reason) noexcept {
    switch (reason) {
        case CustomerFeedbackReason::OutOfStock:
            return OutOfStock;
        case CustomerFeedbackReason::PriceRejected:
            return PriceRejected;
        case CustomerFeedbackReason::BudgetInsufficient:
            return BudgetInsufficient;
        case CustomerFeedbackReason::Impatient:
            return Impatient;
        case CustomerFeedbackReason::UnstaffedCheckout:
            return UnstaffedCheckout;
        case CustomerFeedbackReason::NoCheckout:
            return NoCheckout;
        case CustomerFeedbackReason::PurchaseCompleted:
            return PurchaseCompleted;
        case CustomerFeedbackReason::EmptyHanded:
            return EmptyHanded;
        case CustomerFeedbackReason::ProductInaccessible:
            return ProductInaccessible;
        case CustomerFeedbackReason::Unpriced:
            return Unpriced;
        case CustomerFeedbackReason::Attacked:
            return Attacked;
        case CustomerFeedbackReason::DirtyStore:
            return DirtyStore;
        case CustomerFeedbackReason::ThiefCaught:
            return ThiefCaught;
        case CustomerFeedbackReason::ThiefFleeing:
            return ThiefFleeing;
        // A new reason without its own case also ends here; the schedule then uses up the queued
        // reason and starts the cooldown without showing a bubble.
        default:
            return {};
    }
}

// The schedule compares these numbers in two places: a higher one cuts short the line on show, and
// an equal or higher one replaces the queued reason. Only the order of the values matters, not
// their distance.
int CustomerBubblePhrases::Priority(CustomerFeedbackReason reason) noexcept {
    switch (reason) {
        case CustomerFeedbackReason::None:
        case CustomerFeedbackReason::PurchaseCompleted:
        case CustomerFeedbackReason::EmptyHanded:
            return 0;
        case CustomerFeedbackReason::DirtyStore:
        case CustomerFeedbackReason::ThiefFleeing:
            return 2;
        case CustomerFeedbackReason::Attacked:
        case CustomerFeedbackReason::ThiefCaught:
            return 3;
        // For example, OutOfStock (1) cuts short a PurchaseCompleted line (0) but waits for a
        // DirtyStore line (2) to end.
        default:
            return 1;
    }
}

// A standing reason is queued again by the schedule's Tick after the cooldown, and is dropped from
// display and queue as soon as the feedback becomes something else.
bool CustomerBubblePhrases::IsStanding(CustomerFeedbackReason reason) noexcept {
    return reason == CustomerFeedbackReason::Impatient || reason == CustomerFeedbackReason::UnstaffedCheckout ||
           reason == CustomerFeedbackReason::NoCheckout;
}

// Copies the text between tags piece by piece. Two words separated by a tag with a blank on either
// side keep one blank between them: the blank before the tag is removed, the one after it stays.
std::string CustomerBubblePhrases::WithoutIcons(std::string_view text) {
    std::string plain;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto tag = text.find("<sprite=", at);
        if (tag == std::string_view::npos) {
            plain.append(text.substr(at));
            break;
        }
        const auto close = text.find('>', tag);
        if (close == std::string_view::npos) {
            // An unclosed tag is ordinary text, so the copy starts at `at` and not at `tag`;
            // otherwise the words before the tag would be lost.
            plain.append(text.substr(at));
            break;
        }
        plain.append(text.substr(at, tag - at));
        // Trimming works on the whole result so far, so it must follow the append. It stops at an
        // empty string when the text opens with a tag, and it removes only ASCII blanks.
        while (!plain.empty() && plain.back() == ' ') {
            plain.pop_back();
        }
        at = close + 1;
    }
    return plain;
}

std::vector<std::string> CustomerBubblePhrases::FontTexts() {
    std::vector<std::string> texts;
    // Relies on ThiefFleeing being the highest value that has lines: a reason numbered above it
    // would be left out of the font texts. Values without lines, such as None, add nothing.
    for (int reason = 0; reason <= static_cast<int>(CustomerFeedbackReason::ThiefFleeing); ++reason) {
        for (const auto line : Lines(static_cast<CustomerFeedbackReason>(reason))) {
            texts.push_back(WithoutIcons(line));
        }
    }
    return texts;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
