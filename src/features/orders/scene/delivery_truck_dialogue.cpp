/*
 * Turns a truck's style and speech code into the line its bubble shows. Get picks the column and
 * hands it to Line, which makes both indices valid before reading the table, while StyleAtBirth
 * supplies a repeatable row from 0 to 4.
 */
#include "features/orders/scene/delivery_truck_dialogue.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::Scene {
namespace {

constexpr std::string_view Lines[DeliveryTruckDialogue::Styles][DeliveryTruckDialogue::LinesPerStyle] = {
    {"这条街我一天跑八趟。", "老板催得紧，借个道！", "前面怎么不走了？", "老板，出来搭把手！", "走了啊，下趟见！",
     "你歇着，这趟我送！", "哎哎哎！我车！"},
    {"这趟送完，还有一趟。", "加钱的时候怎么不早说。", "堵着也好，歇会儿。", "货到了，我饭还没吃。", "下一家又催了。",
     "行，你的活也归我了。", "这算出差还是工伤？"},
    {"放心，闭着眼都认识路。", "坐稳了，看我抄个近道。", "也就是这儿不好超车。", "怎么样，没耽误吧？",
     "有急活还找我！", "让你看看什么叫送货！", "没事！落地还能开！"},
    {"老板，今天生意不错啊！", "您都加钱了，那必须快！", "别急，马上就到您家！", "货齐了，您点点！",
     "下回还找我，随叫随到！", "这车也算我的业绩吧？", "老板，这趟得加钱啊！"},
    {"今天这路，还挺平。", "货应该坐稳了。", "看来大家都不急。", "到了，比预计完整。", "回去看看少了什么。",
     "现在就一车了。", "这段路没走过。"},
};

}  // namespace

std::string_view DeliveryTruckDialogue::Line(std::int32_t style, std::int32_t index) {
    // The second modulo brings a negative style into range: -1 % 5 is -1, which becomes 4.
    const auto s = ((style % Styles) + Styles) % Styles;
    const auto i = index < 0 || index >= LinesPerStyle ? 0 : index;
    return Lines[s][i];
}

std::string_view DeliveryTruckDialogue::Get(std::int32_t style, std::int32_t speech, bool express) {
    if (speech >= 1 && speech <= 5) {
        return Line(style, speech + 1);
    }
    return Line(style, express ? 1 : 0);
}

std::int32_t DeliveryTruckDialogue::StyleAtBirth(std::int64_t truckId, std::int64_t departAt) {
    std::uint64_t x = static_cast<std::uint64_t>(truckId) ^
                      (static_cast<std::uint64_t>(departAt) + 0x9E3779B97F4A7C15ull);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    // This divisor has to match Styles: with a larger one, Line would wrap the extra values and
    // favour the first rows.
    return static_cast<std::int32_t>(x % 5u);
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client::Scene
