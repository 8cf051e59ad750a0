/*
 * Keeps the phone lines in a static table keyed by topic id and turns a call into the texts to
 * show. Lines walks the call's topics in order, finds each one through Topic and fills the
 * placeholders in a copy of every line, so the table stays unchanged. Minutes supplies the
 * duration text for that. LineDuration measures the text it is handed, so a filled line and its
 * template can give different times.
 */
#include "features/progression/guidance/shared/boss_phone_script.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Shared {
namespace {

using Script = std::map<std::string_view, std::vector<std::string_view>, std::less<>>;

// Built on the first call and kept for the rest of the run. The views point at string literals, so
// what Topic returns stays valid without copying.
const Script& Topics() {
    static const Script script = {
        {"intro",
         {"喂，到了吧？我是老板。这老店先交你们练手。我在外面弄个大项目，启动资金给过了。省着点花，别糟蹋钱。",
          "先把货架和收银台摆好，再进货、上架、定价。弄完去店门旁的玻璃窗，把营业牌翻到OPEN。",
          "今天没别的要求，先给我做成一笔生意。这店交你们时开着，我回来时也得开着。干吧，有事我打电话。"}},
        {"board",
         {"杂物间那块黑板去看一眼，我把接下来要办的事都写上面了。先把上面的采购协议签了，那玩意儿不花钱。",
          "早点弄完，早点省进货钱，别大手大脚。后面的慢慢来，手头宽裕了再搞。"}},
        {"claw",
         {"街对面的服装娃娃机开了。抓到的衣服能换上，有的还能帮你们干活。先把店里活干完再去摸鱼。",
          "就当是置办工作服了。但要是爪子不争气，啥也没抓着，别找我报销啊。"}},
        {"cleaning",
         {"店里卫生上点心，总有人进门乱扔东西。杂物间墙上有扫帚，看见垃圾就顺手扫了。",
          "别等人都走了再装模作样。咱们是卖货的，不是卖踩一脚黏糊糊的体验。"}},
        {"thief",
         {"最近街上有小偷，盯紧点。看见顺东西的，抄起扫帚就拦，别让人带着货跑了。",
          "看准了再动手，别把掏钱慢的顾客当贼打。"}},
        {"curbside",
         {"路边会有开车来拿货的。车停稳了，空手过去领订单箱。照清单把货装齐，再交回车旁。",
          "看好倒计时，手脚麻利点。人家是来拿货的，不是来考停车证的。"}},
        {"cashier",
         {"现在能招收银员了，缺人手就去管理里的员工页看看。能帮忙扫码收钱，你们也能腾出手。",
          "别光让人家干活，自己偷懒。招人得花钱，每天还得发工资，别拿人家当家具摆设。"}},
        {"restocker",
         {"补货员也能招了，还是去员工页。把有货的箱子放进货箱架，他会自己取货，补到货架上。",
          "剩下的货会连箱子放回去。你们也别把箱子全堆地上，给谁下绊子呢？"}},
        {"cleaner",
         {"清洁工可以招了，员工页里有。忙不过来就招一个，专门收拾垃圾，别等顾客嫌脏了才想起来扫地。",
          "地干净是本分，别以为弄干净了就是高档装修。"}},
        {"guard",
         {"现在能招保安了，去员工页找旺财。它能帮忙盯小偷，店里忙起来，多双眼睛没坏处。",
          "但说好了，发工资得给钱，别拿零食糊弄它。"}},
        {"rescue.first",
         {"我查过账了，钱不够，货也断了。你们打算把Pellowick改出租屋？按说亏钱你们自己扛。……算了，招牌还挂我名。",
          "给你们一次乞讨时间，出去要饭，把本捞回来。接下来累计{时长}营业时间，乞讨收入变成原来的{倍率}倍。这次不收钱。",
          "没摊位就去建造里免费弄一个，开门营业再去讨。先把本捞回来，别扯什么商业计划。"}},
        {"rescue.again",
         {"又没钱了？你们这赔钱真是一波接一波啊。救还能救，但这次得割肉了。",
          "再换一次乞讨时间，累计{时长}营业时间，乞讨收入变成原来的{倍率}倍。",
          "要干就干，不干自己想办法。店还在呢，别先把自己给打烊了。"}},
        {"rescue.continued",
         {"昨天没缓过来？行，今天还能再给一次乞讨时间。这老店不能折你们手里。",
          "条件不变，你们得出力。这回挣了钱，先拿去买货。别急着搞门面，货架空着可不行。"}},
    };
    return script;
}

// The search goes on behind the inserted text, so a replacement that contains the placeholder is
// not replaced again. The placeholder must not be empty: an empty one matches at every position
// and the loop would not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

const std::vector<std::string_view>& BossPhoneScript::Topic(std::string_view id) {
    const auto& script = Topics();
    const auto found = script.find(id);
    if (found == script.end()) {
        throw Foundation::ArgumentError("Unknown phone topic", "id");
    }
    return found->second;
}

std::string BossPhoneScript::Minutes(std::int32_t milliseconds) {
    const float minutes = static_cast<float>(milliseconds) / 60000.0F;
    // Works in whole tenths: 100,000 ms is 1.667 minutes, 16.67 tenths, rounded to 17, which
    // splits into 1 and 7.
    const auto tenths = static_cast<std::int64_t>(std::round(static_cast<double>(minutes) * 10.0));
    const std::int64_t whole = tenths / 10;
    const std::int64_t digit = std::abs(tenths % 10);
    // A whole part of 0 loses the sign, so it is added by hand: -30,000 ms is -5 tenths and gives
    // "-0.5".
    std::string text = (tenths < 0 && whole == 0 ? "-" : "") + std::to_string(whole);
    if (digit != 0) {
        text += "." + std::to_string(digit);
    }
    return text;
}

std::vector<std::string> BossPhoneScript::Lines(const PhoneCall& call, std::int32_t durationMilliseconds,
                                                std::int32_t multiplier, std::int32_t cost) {
    const std::string duration = Minutes(durationMilliseconds) + "分钟";
    std::vector<std::string> lines;
    // The result is one flat list, so a line's index runs on across topics. An unknown topic
    // throws out of the whole call and no partial list is returned.
    for (const auto& topic : call.Topics) {
        for (const auto line : Topic(topic)) {
            std::string filled(line);
            ReplaceAll(filled, "{时长}", duration);
            ReplaceAll(filled, "{倍率}", std::to_string(multiplier));
            ReplaceAll(filled, "{券数}", std::to_string(cost));
            lines.push_back(std::move(filled));
        }
    }
    return lines;
}

std::int32_t BossPhoneScript::LineDuration(std::string_view text) {
    const auto units = static_cast<std::int64_t>(Foundation::Text::Utf16Length(text));
    // The floor holds up to 18 units (65 * 18 + 1,800 = 2,970); 19 units give 3,035. The cap is
    // applied in 64 bits, before the value is narrowed.
    return static_cast<std::int32_t>(std::min<std::int64_t>(
        std::numeric_limits<std::int32_t>::max(), std::max<std::int64_t>(3000, CharacterMilliseconds * units + 1800)));
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Shared
