/*
 * Checks the recipes built from the source tables, the pixels drawn from a recipe, and the set
 * that mixes pictures read from disk with pictures drawn on the spot. The first test looks at
 * recipe data alone, the second samples the drawn pixels, and the third writes PNG files to a
 * temporary folder, loads the set from it and compares its sprites with fresh drawings. Two small
 * helpers turn picture bytes into colours on 0..1 and compare them with a tolerance.
 */
#include "presentation/icons/game_icons.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/ui/font_file.hpp"

namespace Quorvane::Pellowick::Icons {
namespace {

// Four bytes make a pixel and rows follow each other, so in a 96 wide picture (48, 14) starts at
// byte (14 * 96 + 48) * 4 = 5568. The index is not checked: x and y must lie inside the picture.
Engine::Vec4 PixelAt(const Engine::Texture2D& picture, int x, int y) {
    const auto at = static_cast<std::size_t>((y * picture.Width() + x) * 4);
    const auto& p = picture.Pixels();
    return Engine::Vec4(p[at], p[at + 1], p[at + 2], p[at + 3]) / 255.0F;
}

bool Near(Engine::Vec4 a, Engine::Vec4 b) {
    // 0.02 is about five steps of a byte channel, well over the half step lost in rounding. Alpha
    // has to match too.
    return glm::all(glm::lessThan(glm::abs(a - b), Engine::Vec4(0.02F)));
}

TEST(GameIconsTest, TheDefaultTablesGiveEveryProductAndEventAnIconOfItsOwn) {
    const auto recipes = GameIcons::FromTables(PWK_SOURCE_TABLES_DIR);
    std::set<std::string> ids;
    for (const auto& recipe : recipes) {
        // insert reports false for an id already seen, so a duplicate is named in the failure.
        EXPECT_TRUE(ids.insert(recipe.Id).second) << recipe.Id;
    }
    struct Case {
        std::string Id;
        IconShape Shape;
        std::string Glyph;
    };
    const std::vector<Case> cases = {
        {GameIcons::ProductIconId("product.cola"), IconShape::Tile, "可"},
        {GameIcons::ProductIconId("product.water"), IconShape::Tile, "矿"},
        {GameIcons::EventIconId("special.halloween"), IconShape::Badge, "万"},
        {GameIcons::EventIconId("event.thief"), IconShape::Badge, "贼"},
        {GameIcons::EventIconId(""), IconShape::Badge, "平"},
        {std::string(GameIcons::CoinId), IconShape::Coin, "¥"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.Id);
        const auto found = std::find_if(recipes.begin(), recipes.end(),
                                        [&](const IconRecipe& recipe) { return recipe.Id == expected.Id; });
        // Ends the whole test when the recipe is absent, before the end iterator would be
        // dereferenced.
        ASSERT_NE(found, recipes.end());
        EXPECT_EQ(found->Shape, expected.Shape);
        EXPECT_EQ(found->Glyph, expected.Glyph);
    }
    const auto cola = std::find_if(recipes.begin(), recipes.end(), [](const IconRecipe& recipe) {
        return recipe.Id == GameIcons::ProductIconId("product.cola");
    });
    // Dereferencing is fine here: the cola case in the loop above would have ended the test had
    // the recipe been absent.
    EXPECT_EQ(cola->Colour, ProductColour("product.cola"));
    EXPECT_EQ(GameIcons::FileName(cola->Id), "product_product.cola.png");
}

TEST(GameIconsTest, AnIconIsItsShapeInItsColourWithItsGlyphOnATransparentSurround) {
    struct Case {
        IconShape Shape;
        Engine::Vec4 Fill;  // between the glyph and the edge
        Engine::Vec4 Ink;   // the glyph's colour
    };
    const Engine::Vec4 red{0.86F, 0.22F, 0.2F, 1.0F};
    const std::vector<Case> cases = {
        {IconShape::Tile, red, {1.0F, 1.0F, 1.0F, 1.0F}},
        {IconShape::Badge, red, {1.0F, 1.0F, 1.0F, 1.0F}},
        {IconShape::Coin, red, {0.5F, 0.31F, 0.04F, 1.0F}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(static_cast<int>(each.Shape));
        const auto picture = RenderIcon({"test", each.Shape, each.Fill, "国"});
        ASSERT_EQ(picture->Width(), IconPixels);
        ASSERT_EQ(picture->Height(), IconPixels);
        EXPECT_EQ(PixelAt(*picture, 0, 0).a, 0.0F) << "the corner is transparent";
        // Row 14 lies below the 4 px surround and the widest rim (6 px more, to row 10) and just
        // above the coin's engraved ring, which begins at about row 15.
        EXPECT_TRUE(Near(PixelAt(*picture, IconPixels / 2, 14), each.Fill)) << "the fill above the glyph";
        if (Engine::UiFontFile() == nullptr) {
            continue;
        }
        int inked = 0;
        // Counts ink in the middle half, 24 to 71 both ways. Its corners are about 34 px from the
        // centre, so the white ring of a badge, 39 px out or more, cannot pass for ink.
        for (int y = IconPixels / 4; y < IconPixels * 3 / 4; ++y) {
            for (int x = IconPixels / 4; x < IconPixels * 3 / 4; ++x) {
                inked += Near(PixelAt(*picture, x, y), each.Ink) ? 1 : 0;
            }
        }
        EXPECT_GT(inked, IconPixels) << "the glyph is drawn in the middle";
    }
}

TEST(GameIconsTest, TheSetReadsTheForgedFilesAndDrawsWhatIsMissingOrWrong) {
    const auto directory = std::filesystem::path(testing::TempDir()) / "pwk-icon-set";
    // A file left by an earlier run would be read as a forged icon and change the counts below.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const std::vector<IconRecipe> recipes = {{"product/a", IconShape::Tile, {0.2F, 0.55F, 0.9F, 1.0F}, "A"},
                                             {"product/b", IconShape::Tile, {0.3F, 0.75F, 0.35F, 1.0F}, "B"},
                                             {"coin", IconShape::Coin, GameIcons::CoinColour, "¥"}};
    // a: forged as the tool writes it; b: missing; coin: a picture of another size.
    const auto write = [&](const std::string& id, const Engine::Texture2D& picture) {
        const auto bytes = EncodePng(picture);
        ASSERT_FALSE(bytes.empty());
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the set is loaded.
        std::ofstream(directory / GameIcons::FileName(id), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("product/a", *RenderIcon(recipes[0]));
    // 4 * 4 pixels of 4 bytes are the 64 bytes: a readable picture whose size is the one thing
    // wrong with it.
    write("coin", Engine::Texture2D(4, 4, std::vector<std::uint8_t>(64, 255)));

    const auto set = IconSet::Load(directory, recipes);
    EXPECT_EQ(set.FromFiles(), 1);
    EXPECT_EQ(set.Drawn(), 2);
    for (const auto& recipe : recipes) {
        SCOPED_TRACE(recipe.Id);
        const auto sprite = set.Find(recipe.Id);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->Name(), recipe.Id);
        ASSERT_NE(sprite->Picture(), nullptr);
        // For product/a this shows that the pixels survive the trip through PNG; for the coin,
        // that the white 4 by 4 picture was not used.
        EXPECT_EQ(sprite->Picture()->Pixels(), RenderIcon(recipe)->Pixels());
        EXPECT_EQ(sprite->Size(), Engine::Vec2(static_cast<float>(IconPixels)));
    }
    EXPECT_EQ(set.Find("product/none"), nullptr);
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Icons
