/*
 * Tests the product and shelf catalogs, the product definition and the balance arithmetic against
 * default and deliberately broken tables. A product catalog joins JSON rows with resource bindings
 * on first access, so most failure cases first arrange the catalog and then trigger the error by
 * reading it. Broken tables are made by editing a copy of the default text, which leaves the other
 * columns at their default values. Error texts are compared exactly, so rewording a message in the
 * catalogs means changing it here too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/data_tables/table_documents_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {
namespace {

using DataTables::Testing::Child;
using DataTables::Testing::DefaultText;
using DataTables::Testing::Edited;
using DataTables::Testing::Number;
using DataTables::Testing::Row;
using DataTables::Testing::Set;
using Testing::BindingsFor;
using Testing::DefaultProductCatalog;
using Testing::DefaultShelfCatalog;
using Testing::ProductCatalogForTests;
using Testing::ProductIdsOf;
using Testing::ShelfCatalogForTests;

// The message of the error `action` raises; fails the test when none or another kind is raised.
template <class E>
std::string ErrorOf(const std::function<void()>& action) {
    // The handler for E is listed first, so an E that also derives from std::exception is not
    // counted as unexpected. Both failure paths record a non-fatal failure and return an empty
    // string, and the caller's own comparison then runs against that.
    try {
        action();
    } catch (const E& error) {
        return error.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected error kind: " << error.what();
        return {};
    }
    ADD_FAILURE() << "no error raised";
    return {};
}

// A "products" table of two rows with these ids and values.
std::string TwoProducts(const std::string& first = "product.a", const std::string& second = "product.b") {
    return Edited("products", [&](Json::Value& document) {
        auto& rows = Child(document, "rows").Items();
        // Only the ids are rewritten; the other columns keep the default values of the first two
        // rows. Row 0 therefore still has 24 units per box, which later tests rely on.
        rows.resize(2);
        Set(rows[0], "ProductId", Json::Value::String(first));
        Set(rows[1], "ProductId", Json::Value::String(second));
    });
}

TEST(ProductCatalogTest, DefaultTablesResolveInRowOrderWithEveryValueBound) {
    const std::string text = DefaultText("products");
    auto catalog = DefaultProductCatalog();
    const auto ids = ProductIdsOf(text);
    const auto& products = catalog->Products();
    ASSERT_EQ(products.size(), ids.size());
    // With a single row the order comparison below could not fail.
    ASSERT_GT(products.size(), 1u);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(products[i]->ProductId(), ids[i]);
        EXPECT_EQ(products[i]->Data().ProductId, ids[i]);
    }
    EXPECT_EQ(products[0]->ProductId(), "product.cola");
    EXPECT_EQ(products[0]->DisplayName(), "可乐");
    EXPECT_EQ(products[0]->UnitsPerBox(), 24);
    EXPECT_EQ(products[0]->UnitCostCents(), 150);
    EXPECT_EQ(products[0]->MarketPriceCents(), 350);
    EXPECT_EQ(products[0]->ShelfCapacity(), 24);
    EXPECT_EQ(products[0]->Positioning(), ProductPositioning::HighMargin);
    // Compares addresses, not contents: a second access must hand back the same vector.
    EXPECT_EQ(&catalog->Products(), &products) << "resolved once and cached";

    // The leftover entry shows that collecting replaces the caller's list and does not append to
    // it.
    std::vector<std::string> messages{"stale"};
    catalog->CollectValidationMessages(messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_NO_THROW(catalog->ValidateData());
}

TEST(ProductCatalogTest, ProductsFollowTheTableOrderAndBindTheBindingObjects) {
    auto catalog = ProductCatalogForTests(TwoProducts());
    // The bindings are given in the opposite order to the rows, so following binding order would
    // put product.b first.
    auto bindings = BindingsFor({"product.b", "product.a"});
    catalog->SetBindings(bindings);
    const auto& products = catalog->Products();
    ASSERT_EQ(products.size(), 2u);
    // Pointer equality shows that the catalog hands out the binding objects themselves. Row 0 is
    // product.a, which is bindings[1].
    EXPECT_EQ(products[0].get(), bindings[1].get());
    EXPECT_EQ(products[1].get(), bindings[0].get());
    // Resolving writes the row into the shared definition, so the caller's own pointer sees it as
    // bound.
    EXPECT_TRUE(bindings[0]->IsBound());
}

TEST(ProductCatalogTest, TryGetIsOrdinalAndFalseForUnknownIds) {
    auto catalog = DefaultProductCatalog();
    std::shared_ptr<const ProductDefinition> found;
    ASSERT_TRUE(catalog->TryGet("product.water", found));
    EXPECT_EQ(found->ProductId(), "product.water");
    // The id differs only in letter case. The output still holds the water product from the hit
    // above, so the null check that follows shows that a miss clears it.
    EXPECT_FALSE(catalog->TryGet("Product.Water", found));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(catalog->TryGet("", found));
}

// One way to spoil a valid catalog, with the error that the first read must then raise. Arrange
// only changes the inputs and does not read the products itself.
struct InconsistentCatalogCase {
    const char* Name;
    std::function<void(ProductCatalog&)> Arrange;
    std::string Message;  // the whole message, or the start of it when it ends with "…"
};

TEST(ProductCatalogTest, InconsistentTablesOrBindingsAreRefusedOnFirstAccess) {
    const auto bindTable = [](const std::string& text) {
        // The text is captured by value because this closure is stored in the case list and runs
        // later, when the edited string passed in is gone.
        return [text](ProductCatalog& catalog) {
            catalog.BindJson(DataTables::MakeTableText("products.json", text));
            // Most of the edited tables keep their default ids, such as product.cola, which have
            // no binding here. The expected messages are still table errors, so table checks have
            // to come before the matching of rows to bindings.
            catalog.SetBindings(BindingsFor({"product.a", "product.b"}));
        };
    };
    // The edits start from a first row with 24 units per box and capacity 24. Setting 6 units
    // breaks the rule that one box fills one lane, and a threshold of 24 is not below 24. Setting
    // 0 units also differs from 24, yet the minimum error is expected, so column ranges are
    // checked before the rules that compare columns.
    const std::vector<InconsistentCatalogCase> cases = {
        {"row without binding", [](ProductCatalog& catalog) { catalog.SetBindings(BindingsFor({"product.a"})); },
         "ProductCatalog: missing resource binding product.b"},
        {"duplicate binding id",
         [](ProductCatalog& catalog) {
             catalog.SetBindings(BindingsFor({"product.a", "product.b", "product.a"}));
         },
         "ProductCatalog: duplicate/empty product resource ID"},
        {"blank binding id",
         [](ProductCatalog& catalog) {
             // A space and a tab count as an empty id, so the id check has to look past
             // whitespace.
             catalog.SetBindings(BindingsFor({"product.a", "product.b", " \t"}));
         },
         "ProductCatalog: duplicate/empty product resource ID"},
        {"missing binding",
         [](ProductCatalog& catalog) {
             auto bindings = BindingsFor({"product.a", "product.b"});
             // A null entry must be refused with the same message as a blank or repeated id, not
             // dereferenced.
             bindings.push_back(nullptr);
             catalog.SetBindings(bindings);
         },
         "ProductCatalog: duplicate/empty product resource ID"},
        {"no JSON bound", [](ProductCatalog& catalog) { catalog.BindJson(nullptr); },
         "ProductCatalog: missing products JSON reference"},
        {"no rows", bindTable(Edited("products", [](Json::Value& d) { Child(d, "rows").Items().clear(); })),
         "products: too few rows"},
        {"repeated product id", bindTable(TwoProducts("product.a", "product.a")),
         "products.rows[1].ProductId: duplicate ID"},
        {"units per box below 1",
         bindTable(Edited("products", [](Json::Value& d) { Set(Row(d, 0), "UnitsPerBox", Number("0")); })),
         "products.rows[0].UnitsPerBox: below minimum"},
        {"market price below 1",
         bindTable(Edited("products", [](Json::Value& d) { Set(Row(d, 0), "MarketPriceCents", Number("0")); })),
         "products.rows[0].MarketPriceCents: below minimum"},
        {"shelf capacity below 1",
         bindTable(Edited("products", [](Json::Value& d) { Set(Row(d, 0), "ShelfCapacity", Number("0")); })),
         "products.rows[0].ShelfCapacity: below minimum"},
        {"box size differs from the lane capacity",
         bindTable(Edited("products", [](Json::Value& d) { Set(Row(d, 0), "UnitsPerBox", Number("6")); })),
         "products.product.cola: one box must fill one shelf lane"},
        {"low-stock threshold at the capacity",
         bindTable(Edited("products", [](Json::Value& d) { Set(Row(d, 0), "LowStockThreshold", Number("24")); })),
         "products.product.cola: low-stock threshold must be below capacity"},
        {"undefined storage type",
         bindTable(Edited("products", [](Json::Value& d) { Set(Row(d, 0), "ShelfStorageType", Number("3")); })),
         "products.rows[0].ShelfStorageType: undefined enum value"},
        {"missing column",
         bindTable(Edited("products", [](Json::Value& d) { DataTables::Testing::Remove(Row(d, 0), "DemandWeight"); })),
         "products.rows[0].DemandWeight: required field is missing"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.Name);
        // Each case gets a fresh catalog that would resolve as it stands, so the refusal comes
        // from Arrange alone.
        auto catalog = ProductCatalogForTests(TwoProducts());
        testCase.Arrange(*catalog);
        std::string message;
        try {
            (void)catalog->Products();
            ADD_FAILURE() << "no error raised";
        } catch (const Foundation::Error& error) {
            message = error.what();
        }
        // The message is still empty if nothing was raised, so this comparison fails as well and
        // shows which text was expected.
        EXPECT_EQ(message, testCase.Message);
        // Nothing was cached: every access raises again, TryGet included.
        std::shared_ptr<const ProductDefinition> found;
        EXPECT_THROW(catalog->TryGet("product.a", found), Foundation::Error);
        // Validation reports the same error as its only message.
        std::vector<std::string> messages;
        catalog->CollectValidationMessages(messages);
        EXPECT_EQ(messages, std::vector<std::string>{testCase.Message});
    }
}

TEST(ProductCatalogTest, ValidationReportsMissingModelsAndBindingsWithoutRows) {
    auto catalog = ProductCatalogForTests(TwoProducts());
    auto bindings = BindingsFor({"product.a", "product.b", "product.unused"});
    // This binding has a shelf model but no unit model. The fallback runs only from shelf to unit,
    // so the shelf model does not make up for the missing one.
    bindings[1]->SetUnitDisplayModel(nullptr);
    bindings[1]->SetShelfDisplayModel(Testing::UnitModelForTests("shelf only"));
    catalog->SetBindings(bindings);

    // A binding without a row does not stop resolution, unlike a row without a binding. It only
    // shows up as a validation message.
    ASSERT_EQ(catalog->Products().size(), 2u) << "a binding without a row is left out";
    std::vector<std::string> messages;
    catalog->CollectValidationMessages(messages);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "product.b: missing display prefab",
                            "Remove resource bindings whose IDs are absent from products.json.",
                        }));
    // ValidateData raises one error with the messages joined by line breaks, in the order they
    // were collected and with no break at the end.
    EXPECT_EQ(ErrorOf<Foundation::InvalidOperationError>([&] { catalog->ValidateData(); }),
              "product.b: missing display prefab\n"
              "Remove resource bindings whose IDs are absent from products.json.");
}

TEST(ProductCatalogTest, InvalidateAndRebindResolveAgainWithFreshRows) {
    auto catalog = ProductCatalogForTests(TwoProducts());
    // Copies the list of shared pointers, so the same definition objects can be bound again after
    // the catalog has moved on.
    const auto bindings = catalog->Bindings();
    ASSERT_EQ(catalog->Products()[0]->UnitsPerBox(), 24);

    // Only the JSON changes here; the existing bindings stay. Units per box and capacity go to 6
    // together because a box must fill a lane, and the threshold goes to 2 to stay below 6. The
    // ids also swap places, so row order changes along with the values.
    catalog->BindJson(DataTables::MakeTableText("products.json", Edited("products", [](Json::Value& d) {
                                                    auto& rows = Child(d, "rows").Items();
                                                    rows.resize(2);
                                                    Set(rows[0], "ProductId", Json::Value::String("product.b"));
                                                    Set(rows[0], "UnitsPerBox", Number("6"));
                                                    Set(rows[0], "ShelfCapacity", Number("6"));
                                                    Set(rows[0], "LowStockThreshold", Number("2"));
                                                    Set(rows[1], "ProductId", Json::Value::String("product.a"));
                                                })));
    const auto& products = catalog->Products();
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0]->ProductId(), "product.b");
    EXPECT_EQ(products[0]->UnitsPerBox(), 6) << "the bound row is replaced on every resolution";
    EXPECT_EQ(products[0]->ShelfCapacity(), 6);

    catalog->OnEdited();
    // Only product.a is bound now, while the table still lists product.b first. The raise below
    // shows that the list resolved earlier is not returned again.
    catalog->SetBindings({bindings[0]});
    EXPECT_EQ(ErrorOf<Foundation::InvalidOperationError>([&] { (void)catalog->Products(); }),
              "ProductCatalog: missing resource binding product.b");
}

TEST(ProductCatalogTest, ValidateDataRunsTheSchemaCheckFirst) {
    // The constructor argument replaces the class name at the start of the message. The text also
    // differs from the one Products() gives without JSON, which shows that a separate check runs
    // first.
    ProductCatalog catalog("Catalog/Products");
    EXPECT_EQ(ErrorOf<Foundation::InvalidOperationError>([&] { catalog.ValidateData(); }),
              "Catalog/Products: missing JSON reference");
    // With JSON present but no rows, the error kind changes from InvalidOperationError to
    // InvalidDataError.
    catalog.BindJson(DataTables::MakeTableText("products.json", "{\"schemaVersion\":1,\"rows\":[]}"));
    EXPECT_EQ(ErrorOf<Foundation::InvalidDataError>([&] { catalog.ValidateData(); }), "products: too few rows");
}

TEST(ProductDefinitionTest, UnboundValuesRaiseAndTheShelfModelFallsBackToTheUnitModel) {
    ProductDefinition unbound("product.x");
    EXPECT_FALSE(unbound.IsBound());
    const std::string expected = "Product is not bound to JSON: product.x";
    // Reading any of these four values before a row is bound raises the same message, which
    // carries the product id.
    EXPECT_EQ(ErrorOf<Foundation::InvalidOperationError>([&] { (void)unbound.Data(); }), expected);
    EXPECT_EQ(ErrorOf<Foundation::InvalidOperationError>([&] { (void)unbound.DisplayName(); }), expected);
    EXPECT_EQ(ErrorOf<Foundation::InvalidOperationError>([&] { (void)unbound.ShelfCapacity(); }), expected);
    EXPECT_EQ(ErrorOf<Foundation::InvalidOperationError>([&] { (void)unbound.UnlockTier(); }), expected);

    const auto unit = Testing::UnitModelForTests("unit");
    const auto shelf = Testing::UnitModelForTests("shelf");
    // Display models are not part of the JSON row, so they can be set and read while the product
    // is unbound.
    unbound.SetUnitDisplayModel(unit);
    EXPECT_EQ(unbound.ShelfDisplayModel(), unit);
    unbound.SetShelfDisplayModel(shelf);
    EXPECT_EQ(unbound.ShelfDisplayModel(), shelf);
    // Setting the shelf model must not overwrite the unit model it used to fall back on.
    EXPECT_EQ(unbound.UnitDisplayModel(), unit);

    unbound.SetShelfDisplay(0.25f, Engine::Vec3(0.0f, 90.0f, 0.0f));
    EXPECT_EQ(unbound.ShelfDisplayMaxDimension(), 0.25f);
    EXPECT_EQ(unbound.ShelfDisplayEuler(), Engine::Vec3(0.0f, 90.0f, 0.0f));
    // The negative size is refused before it is stored, so the dimension is still 0 afterwards.
    EXPECT_THROW(unbound.SetCheckoutDisplay(-0.01f, Engine::Vec3(0.0f)), Foundation::ArgumentOutOfRangeError);
    EXPECT_EQ(unbound.CheckoutDisplayMaxDimension(), 0.0f);
}

TEST(ProductDefinitionTest, TheValueConstructorBindsItsOwnRow) {
    // The numbers begin with units per box 12, unit cost 150 and price 200, and end with low-stock
    // threshold 3, demand weight 4 and unlock tier 2. They are neighbouring integers, so swapping
    // two of them would still compile.
    const ProductDefinition product("product.tea", "茶", ProductCategory::Drinks, ShelfStorageType::Refrigerated,
                                    ProductPositioning::Premium, 12, 150, 200, 10, 3, 4, 2);
    ASSERT_TRUE(product.IsBound());
    EXPECT_EQ(product.Data().ProductId, "product.tea");
    EXPECT_EQ(product.DisplayName(), "茶");
    EXPECT_EQ(product.ShelfStorageType(), ShelfStorageType::Refrigerated);
    EXPECT_EQ(product.UnitsPerBox(), 12);
    EXPECT_EQ(product.LowStockThreshold(), 3);
    EXPECT_EQ(product.DemandWeight(), 4);
    EXPECT_EQ(product.UnlockTier(), 2);
    // The consumption group is not a constructor argument; a row built this way gets Everyday.
    EXPECT_EQ(product.Data().ConsumptionGroup, Customers::Shared::ProductConsumptionGroup::Everyday);
}

TEST(ProductBalanceMathTest, ProfitCostAndMargin) {
    // The parameters run cost, price, units per box, while the constructor wants units per box
    // first, so the lambda reorders them.
    const auto make = [](std::int32_t unitCost, std::int32_t price, std::int32_t unitsPerBox) {
        return ProductDefinition("p", "p", ProductCategory::Snacks, ShelfStorageType::Ambient,
                                 ProductPositioning::Standard, unitsPerBox, unitCost, price, 10, 0, 1, 0);
    };
    // Profit is 200 - 150 = 50, a box costs 150 * 12 = 1800, and the margin is 50 / 200 = 0.25,
    // taken on the price and not on the cost.
    const auto regular = make(150, 200, 12);
    EXPECT_EQ(ProductBalanceMath::UnitProfitCents(regular), 50);
    EXPECT_EQ(ProductBalanceMath::BoxCostCents(regular), 1800);
    EXPECT_FLOAT_EQ(ProductBalanceMath::GrossMargin(regular), 0.25f);

    // A price of 0 gives a margin of 0 in place of a division by zero, while the profit is still
    // reported as a loss of 150.
    EXPECT_EQ(ProductBalanceMath::GrossMargin(make(150, 0, 1)), 0.0f);
    EXPECT_EQ(ProductBalanceMath::UnitProfitCents(make(150, 0, 1)), -150);
    // 2147483647 is the largest 32-bit signed value, so doubling it overflows. In the next line -2
    // - 2147483647 is -2147483649, one below the smallest value; a price of -1 would still fit.
    // Both must raise and not wrap.
    EXPECT_THROW(ProductBalanceMath::BoxCostCents(make(2147483647, 1, 2)), Foundation::OverflowError);
    EXPECT_THROW(ProductBalanceMath::UnitProfitCents(make(2147483647, -2, 1)), Foundation::OverflowError);
    EXPECT_THROW(ProductBalanceMath::GrossMargin(ProductDefinition("unbound")), Foundation::InvalidOperationError);
}

TEST(ShelfCatalogTest, DefaultShelvesAndProductAcceptance) {
    auto catalog = DefaultShelfCatalog();
    ASSERT_FALSE(catalog->Shelves().empty());
    const ShelfDefinition* row = nullptr;
    ASSERT_TRUE(catalog->TryGet("shelf.ambient.produce", row));
    EXPECT_EQ(row->StorageType, ShelfStorageType::Ambient);
    // The pointer still refers to the produce row here, so the null check shows that a miss clears
    // it.
    EXPECT_FALSE(catalog->TryGet("Shelf.Ambient.Produce", row));
    EXPECT_EQ(row, nullptr);

    // The product id is not looked up in any product table; a shelf with an empty list accepts
    // even a string that is no id.
    EXPECT_TRUE(catalog->AcceptsProduct("shelf.ambient.basic", "anything at all")) << "empty list: any product";
    EXPECT_TRUE(catalog->AcceptsProduct("shelf.ambient.produce", "product.apple"));
    EXPECT_FALSE(catalog->AcceptsProduct("shelf.ambient.produce", "Product.Apple"));
    EXPECT_FALSE(catalog->AcceptsProduct("shelf.ambient.produce", "product.cola"));
    // An unknown shelf is answered with false, not with an error.
    EXPECT_FALSE(catalog->AcceptsProduct("shelf.unknown", "product.apple"));

    std::vector<std::string> messages{"stale"};
    catalog->CollectValidationMessages(messages);
    EXPECT_TRUE(messages.empty());
}

TEST(ShelfCatalogTest, InconsistentTablesAreReported) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Edited("shelves", [](Json::Value& d) { Child(d, "rows").Items().clear(); }), "shelves: too few rows"},
        {Edited("shelves", [](Json::Value& d) { Set(Row(d, 0), "ShelfDefinitionId", Json::Value::String("")); }),
         "shelves.rows[0].ShelfDefinitionId: must not be empty"},
        {Edited("shelves", [](Json::Value& d) { DataTables::Testing::Remove(Row(d, 0), "AllowedProductIds"); }),
         "shelves.rows[0].AllowedProductIds: required field is missing"},
        {Edited("shelves", [](Json::Value& d) { Set(Row(d, 0), "StorageType", Number("7")); }),
         "shelves.rows[0].StorageType: undefined enum value"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(expected);
        auto catalog = ShelfCatalogForTests(text);
        std::vector<std::string> messages;
        catalog->CollectValidationMessages(messages);
        EXPECT_EQ(messages, std::vector<std::string>{expected});
        // One bad row makes the whole table unusable. On the default table this query is accepted,
        // because the basic shelf has an empty product list, so the raise comes from the table
        // alone.
        EXPECT_THROW(catalog->AcceptsProduct("shelf.ambient.basic", "product.cola"), Foundation::InvalidDataError);
    }
    // A catalog without JSON reports the missing reference as a message; collecting does not
    // raise.
    ShelfCatalog unbound;
    std::vector<std::string> messages;
    unbound.CollectValidationMessages(messages);
    EXPECT_EQ(messages, std::vector<std::string>{"ShelfCatalog: missing shelves JSON reference"});
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
