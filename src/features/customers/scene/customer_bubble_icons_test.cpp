// The bubbles' icons: every face a line can name is in the set the bubble's label draws from.

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/ui/text_label.hpp"
#include "features/customers/scene/customer_bubble_icons.hpp"
#include "features/customers/scene/customer_bubble_view.hpp"
#include "features/customers/scene/rules/customer_bubble_phrases.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

// Supplies the _engine that the bubble is instantiated in.
class CustomerBubbleIconsTest : public Engine::Testing::EngineTest {};

// Goes from the names to the shapes, then through a real bubble, so a name without a face and a
// label bound to another set both fail.
TEST_F(CustomerBubbleIconsTest, TheBubblesLabelDrawsFromASetWithAFaceForEveryIconALineNames) {
    const auto set = CustomerBubbleIcons::Set();
    ASSERT_NE(set, nullptr);
    for (const auto name : CustomerBubbleEmoji::Names) {
        const auto* shapes = set->Find(name);
        ASSERT_NE(shapes, nullptr) << name;
        EXPECT_GE(shapes->size(), 3u) << name << ": a face, its eyes and its mouth";
    }
    auto& bubble = _engine.Instantiate(*CustomerBubbleView::Template(), _engine.Scenes().ActiveScene());
    auto* view = bubble.GetComponent<CustomerBubbleView>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Label(), nullptr);
    // Set() hands out one shared object, so this compares identity, not equal contents.
    EXPECT_EQ(view->Label()->InlineSprites(), set);
    // The tag has to come out of the label as a sprite run of its own, whose name the set can
    // find; text runs do not count.
    view->Show("想买的商品没货了。 <sprite=3>");
    bool sad = false;
    for (const auto& run : view->Label()->Runs()) {
        sad = sad || (run.Kind == Engine::TextRunKind::Sprite && set->Find(run.SpriteName) != nullptr);
    }
    EXPECT_TRUE(sad) << "the line's icon is one the set draws";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
