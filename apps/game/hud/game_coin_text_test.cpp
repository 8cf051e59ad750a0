// The window's coin sign: the coin sprite tags of a money text become the yuan sign, nothing else changes, and on
// a label the sign is what is drawn, after a preprocessor the label had before while that one lives.

#include "hud/game_coin_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/progression/ui/progression_page_templates.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

TEST(GameCoinTextTest, CoinTagsBecomeTheSignAndEverythingElseStays) {
    const struct {
        std::string Text;
        std::string Shown;
    } cases[] = {
        {"店铺余额  <sprite name=\"coin\" tint=0> 5,000.00", "店铺余额  ¥ 5,000.00"},
        {"<sprite name=\"coin\" tint=1>1<sprite name=\"coin\">2", "¥1¥2"},
        {"<sprite name=\"coupon\" tint=0> 3", "<sprite name=\"coupon\" tint=0> 3"},  // another sprite
        {"<sprite name=\"coin\" tint=2> 3", "<sprite name=\"coin\" tint=2> 3"},      // not a tag
        {"<sprite name=\"coin\"", "<sprite name=\"coin\""},                          // unterminated
        {"免费领取", "免费领取"},
        {"", ""},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(GameCoinText::Replace(one.Text), one.Shown) << one.Text;
    }
}

class GameCoinTextLabelTest : public Engine::Testing::EngineTest {};

TEST_F(GameCoinTextLabelTest, TheLabelDrawsTheSignAfterItsEarlierPreprocessorWhileThatLives) {
    auto& page = _engine.CreateObject("Page");
    page.AddComponent<Engine::RectTransform>();
    auto& plain = page.CreateChild("Balance").AddComponent<Engine::RichTextLabel>();
    plain.SetText("余额 <sprite name=\"coin\" tint=0> 1.00");
    auto& drawer = page.CreateChild("Drawer");
    auto& details = drawer.CreateChild("Details").AddComponent<Engine::RichTextLabel>();
    details.SetText("<b>价格</b> <sprite name=\"coin\" tint=0> 2.00");
    drawer.AddComponent<Features::Progression::Client::UI::EmphasisMarkupFilter>().Attach(details);
    page.SetActive(false);  // inactive labels are attached too

    GameCoinText::AttachUnder(page);
    GameCoinText::AttachUnder(page);  // once per label
    page.SetActive(true);
    EXPECT_EQ(plain.VisibleText(), "余额 ¥ 1.00");
    EXPECT_EQ(details.VisibleText(), "价格 ¥ 2.00");
    EXPECT_EQ(plain.Object().GetComponents<GameCoinText>().size(), 1U);

    drawer.GetComponent<Features::Progression::Client::UI::EmphasisMarkupFilter>()->DestroyImmediate();
    details.MarkDirty();
    EXPECT_EQ(details.VisibleText(), "<b>价格</b> ¥ 2.00");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
