#pragma once

// The begging stall's cardboard sign: the text rule, the sixteen preset signs and the per-stall deck that deals
// them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Features::Begging::Shared {

struct BeggingSignText {
    BeggingSignText() = delete;

    static constexpr std::size_t MaximumLength = 48;  // UTF-16 code units
    static constexpr std::size_t MaximumBytes = 192;  // UTF-8
    static constexpr bool CustomEditingEnabled = true;
    static constexpr std::array<std::string_view, 16> Lines = {
        "本人创业失败\nv我50\n东山再起还你5万！",
        "梦想开连锁\n现实摆地摊\n差一位天使投资人",
        "不是不想上班\n是这碗\n更有性价比",
        "老板暂时掉线\n钱包急需充电\n感谢路过的股东",
        "Pellowick还在\n资金不在\n求一笔启动资金",
        "今天你投一块\n明天我开分店\n后天再来摆摊",
        "创业第一课\n先学会低头\n再学会伸手",
        "货架比脸干净\n钱包比碗还空\n欢迎投资",
        "商业计划很大\n启动资金很小\n就差你这一票",
        "本人潜力股\n目前跌停中\n欢迎抄底",
        "东山还没找到\n先在这里蹲蹲\n感谢支持",
        "我负责画饼\n你负责投币\n一起做大做强",
        "别看我在摆摊\n我是在进行\n街头融资",
        "Pellowick老板体验卡\n余额不足\n请帮忙续费",
        "别人融资靠路演\n我融资\n靠路人",
        "路过都是客\n投币都是股东\n祝你今天发财",
    };
    static constexpr std::string_view Default = Lines[0];

    // 1 to 48 UTF-16 units and at most 192 UTF-8 bytes of valid UTF-8 with visible content, at most three lines
    // ("\n"), no other control character and no "<" or ">".
    static bool Valid(std::string_view text);
};

// A per-stall deck of the preset signs: each preset once per deck of sixteen, and a new deck never starts with
// the sign just shown.
class BeggingSignPool {
public:
    // Seeds 0 and 1 give the same deck.
    explicit BeggingSignPool(std::uint32_t seed);

    // Xorshift32 step; the new state modulo max (the state itself for 0).
    std::uint32_t Next(std::uint32_t max);
    // The next preset sign, refilling the deck when it is empty.
    std::string Draw(std::string_view previous);
    BeggingSignPool Copy() const { return *this; }

    const std::vector<std::int32_t>& Remaining() const noexcept { return _remaining; }
    std::uint32_t State() const noexcept { return _state; }

private:
    std::vector<std::int32_t> _remaining;
    std::uint32_t _state;
};

}  // namespace Quorvane::Pellowick::Features::Begging::Shared
