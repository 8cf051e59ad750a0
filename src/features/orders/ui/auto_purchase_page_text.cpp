// The automatic purchase panel's texts and numbers: the help text, invariant number reading and the request
// sender over the client entry.

#include <cstdlib>

#include "core/foundation/text.hpp"
#include "features/orders/ui/auto_purchase_page_view.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI {

using Shared::AutoPurchaseWire;

// Accepts surrounding blanks, one leading sign, digits, commas before the point and one point.
// "1,234.5" gives 1234.5, while "1.2,3" and "1e5" give nothing. Commas are dropped wherever they
// stand, without a check that they form groups of three.
std::optional<double> ParseInvariantDecimal(std::string_view text) {
    const auto trimmed = Foundation::Text::Trim(text);
    std::string digits;
    std::size_t i = 0;
    if (i < trimmed.size() && (trimmed[i] == '-' || trimmed[i] == '+')) {
        digits += trimmed[i++];
    }
    bool any = false;
    bool point = false;
    for (; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            any = true;
        } else if (c == ',' && !point) {
            continue;
        } else if (c == '.' && !point) {
            digits += c;
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // Catches an empty text, a lone sign and a lone point.
    if (!any) {
        return std::nullopt;
    }
    return std::strtod(digits.c_str(), nullptr);
}

// Stricter than the decimal reader: digits with an optional sign, no commas and no point.
std::optional<std::int32_t> ParseInvariantInteger(std::string_view text) {
    const auto trimmed = Foundation::Text::Trim(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed[i] == '-' || trimmed[i] == '+')) {
        negative = trimmed[i++] == '-';
    }
    if (i == trimmed.size()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // Stopping here keeps the next multiplication far from the 64-bit limit, however long the
        // text is. 2147483648 itself may pass, because with a minus it is the lowest 32-bit value;
        // without one, the range check after the loop refuses it.
        if (value > 2147483648LL) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value > 2147483647LL || value < -2147483648LL) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// Forwards the ready JSON under the automatic purchase command id and schema; false means the
// client did not take it.
bool ClientEntryAutoPurchaseRequests::TrySubmit(const std::string& payload) {
    return _client.TrySubmitIntent(Pellowick::Client::Entry::ClientIntent{AutoPurchaseWire::Command,
                                                                          AutoPurchaseWire::Schema, payload});
}

// The argument is unused. The worked example in the text follows the same rule as DrawPreview:
// buying starts below the limit and not at it, so 11 units with a target of 24 and 6 per box need
// 3 boxes and end at 29. A change to the rule needs a change here.
std::string AutoPurchasePageView::BuildHelpText(std::int32_t) {
    return "怎么开启？\n在福利中心购买「自动采购」，再到平板的「库存」打开「自动采购」总开关。取得商品许可、贴好货架标签后，"
           "该商品默认会补。选中商品可单独关闭「自动补货」。\n\n什么时候买，买多少？\n想早点买，调高「补货下限」；想多囤货，"
           "调高「补货目标」。例如下限 12 件、目标 24 件：剩 12 件时还不会启动，降到 11 件才开始买。若每箱 6 件，钱和仓位都够，"
           "就会买 3 箱，补到 29 件。\n\n货架空了，为什么还没买？\n货架上的、箱里剩的、已付款还在路上的都算库存。地面或手中的箱子"
           "也算库存。货到了，由你或无人机把箱子放进货箱柜，补货员再从柜里取货上架。\n\n已经低于下限，还在等什么？\n先看齿轮里的"
           "「保留资金」：扣除后要够买一整箱。再看货箱柜：柜外箱和在途箱都要预留空位，不够就腾出柜位或扩建。多种商品缺货会轮流买，"
           "先补售空的，再看货架剩余比例，比例相同先补更久没买的。只在准备和营业期间下单。";
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
