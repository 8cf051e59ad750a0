/*
 * Checks that a table asset reports a missing binding, serves repeated reads from its cache and
 * parses again only once the cache is dropped. A minimal catalog over the shelves table makes the
 * protected ReadRows callable, and MessageOf turns a failure into a string so that whole messages
 * can be compared. The last test reads the store table through its own catalog.
 */
#include "content/data_tables/json_table_asset.hpp"

#include "content/data_tables/rows/product_rows.hpp"
#include "content/data_tables/store_balance_catalog.hpp"
#include "content/data_tables/table_documents_for_tests.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::DataTables {
namespace {

using namespace Testing;

class ShelfCatalogForTests final : public JsonTableAsset {
public:
    ShelfCatalogForTests() : JsonTableAsset("SO_Shelves") {}
    std::string_view TableId() const override { return "shelves"; }
    const auto& Shelves() { return ReadRows<Features::Inventory::Shared::ShelfDefinition>(); }
};

// A call that succeeds gives "no error", so a match with an expected message also proves that the
// action threw.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

TEST(JsonTableAsset, UnboundAssetsNameThemselvesAndTheTable) {
    ShelfCatalogForTests shelves;
    EXPECT_EQ(MessageOf([&] { shelves.Shelves(); }), "SO_Shelves: missing shelves JSON reference");
    EXPECT_EQ(MessageOf([&] { shelves.ValidateData(); }), "SO_Shelves: missing JSON reference");
    StoreBalanceCatalog store;
    EXPECT_EQ(MessageOf([&] { store.Data(); }), "StoreBalanceCatalog: missing store JSON reference");
}

TEST(JsonTableAsset, CachesRowsUntilInvalidated) {
    ShelfCatalogForTests shelves;
    shelves.BindJson(MakeTableText("shelves.json", DefaultText("shelves")));
    const auto* first = &shelves.Shelves();
    // Equal addresses show that the second call returned the cached vector and not an equal copy
    // of it.
    EXPECT_EQ(&shelves.Shelves(), first);
    EXPECT_EQ(first->front().ShelfDefinitionId, "shelf.ambient.basic");

    // A new binding drops the cache; a failed read caches nothing and the old text is gone.
    shelves.BindJson(MakeTableText("shelves.json", Edited("shelves", [](Json::Value& d) { Remove(Row(d), "StorageType"); })));
    // The pointer in first dangles from here on, because BindJson destroyed the vector it pointed
    // into.
    EXPECT_EQ(MessageOf([&] { shelves.Shelves(); }), "shelves.rows[0].StorageType: required field is missing");
    EXPECT_EQ(MessageOf([&] { shelves.ValidateData(); }), "shelves.rows[0].StorageType: required field is missing");
    EXPECT_EQ(MessageOf([&] { shelves.Shelves(); }), "shelves.rows[0].StorageType: required field is missing");


    // The engine hooks drop the cache: an edited text is read again only after one of them.
    const std::string full = DefaultText("shelves");
    const std::string shorter = Edited("shelves", [](Json::Value& d) { Child(d, "rows").Items().pop_back(); });
    // The test keeps its own handle to the shared resource, so it can change Text underneath the
    // asset without a BindJson call, which would drop the cache.
    const auto text = std::make_shared<TableTextResource>(TableTextResource{"shelves.json", full});
    shelves.BindJson(text);
    const std::size_t count = shelves.Shelves().size();
    // Each pass starts and ends with the full text cached, so every hook is tried from the same
    // state.
    for (auto hook : {&JsonTableAsset::OnEnabled, &JsonTableAsset::OnEdited, &JsonTableAsset::Invalidate}) {
        text->Text = shorter;
        EXPECT_EQ(shelves.Shelves().size(), count);
        (shelves.*hook)();
        EXPECT_EQ(shelves.Shelves().size(), count - 1);
        text->Text = full;
        shelves.Invalidate();
        EXPECT_EQ(shelves.Shelves().size(), count);
    }
}

TEST(StoreBalanceCatalog, ReadsTheSingleStoreRow) {
    StoreBalanceCatalog catalog;
    EXPECT_EQ(catalog.TableId(), "store");
    catalog.BindJson(MakeTableText("store.json", DefaultText("store")));
    const StoreBalanceData& data = catalog.Data();
    EXPECT_GT(data.InitialPrimaryAmountCents, 0);
    EXPECT_FALSE(data.LoanOffers.empty());
    EXPECT_EQ(&catalog.Data(), &data);
}

}  // namespace
}  // namespace Quorvane::Pellowick::DataTables
