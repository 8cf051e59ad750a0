/*
 * Exercises Validate and Load on the default tables and on small edits of them. The table-driven
 * tests pass edited text to ValidationMessage, which reduces the outcome to one string, so refused
 * and accepted documents are compared in the same way. The remaining tests look at the reader's
 * error reasons and at the typed records Load returns or refuses. Expected values depend on the
 * default data, such as product.cola in the first products row, so changing that data can mean
 * changing these cases.
 */
#include "content/data_tables/table_json.hpp"

#include "content/data_tables/all_row_records.hpp"
#include "content/data_tables/table_documents_for_tests.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace Quorvane::Pellowick::DataTables {
namespace {

using namespace Testing;
using Json::Value;
namespace Inventory = Features::Inventory::Shared;

std::string ValidationMessage(std::string_view json, std::string_view tableId) {
    try {
        // The returned document is dropped; what matters is whether and how the call throws.
        TableJson::Validate(json, tableId);
    } catch (const TableJsonReaderError& error) {
        // The derived error must be caught first, or the handler for its base would take it. The
        // prefix lets a test tell a reader failure from a content failure. Exceptions of other
        // types escape and fail the test.
        return std::string("reader: ") + error.what();
    } catch (const Foundation::InvalidDataError& error) {
        return error.what();
    }
    return "valid";
}

// One row of the fault table: which default table to load, how to break it, and the complete
// message expected.
struct FaultCase {
    const char* Table;
    std::function<void(Value&)> Edit;
    const char* Message;
};

Value& Business(Value& store, std::size_t event, std::size_t effect) {
    // Child throws if a member is missing, but the two indexes are not checked, so they must exist
    // in the default store table. The case with event 4 and effect 0 relies on that effect having
    // a Business member.
    return Child(Child(Child(Row(store), "SpecialEvents").Items()[event], "Effects").Items()[effect], "Business");
}

// Returns a reference, so a case can change one entry in place or assign a whole new array.
Value& Phases(Value& customers) { return Child(Row(customers), "TrafficPhases"); }

Value Phase(int phase, int start, int end, int share) {
    return Value::Object({{"Phase", Value::Integer(phase)},
                          {"StartSecond", Value::Integer(start)},
                          {"EndSecond", Value::Integer(end)},
                          {"CustomerSharePercent", Value::Integer(share)}});
}

Value Bands(std::initializer_list<int> tops) {
    std::vector<Value> bands;
    for (int top : tops) {
        // The purchase chance is fixed at 50 because the cases built with this helper vary just
        // the tops.
        bands.push_back(Value::Object({{"MaxEffectivePricePercent", Value::Integer(top)},
                                       {"PurchaseChancePercent", Value::Integer(50)}}));
    }
    return Value::Array(std::move(bands));
}

// Each fault is one edit of a valid default table; the message is the whole error text.
TEST(TableJson, FaultyDocumentsGiveTheirExactMessages) {
    // Where several rules could complain, a case also pins their order. The products document with
    // both an extra member and schemaVersion 2 must report the unknown field, since member names
    // are checked before the version. Several domain cases edit both sides of a comparison, for
    // instance a dog RunSpeed of 1 against a WalkSpeed of 2, so the result does not hang on the
    // default of either one.
    const std::vector<FaultCase> cases = {
        // document shape
        {"products", [](Value& d) { Set(d, "rows", Value::Array()); }, "products: too few rows"},
        {"products", [](Value& d) { Set(d, "extra", Value::Integer(1)); Set(d, "schemaVersion", Value::Integer(2)); },
         "products: unknown document field"},
        {"products", [](Value& d) { Set(d, "schemaVersion", Value::String("1")); }, "products: unsupported schemaVersion"},
        {"products", [](Value& d) { Set(d, "schemaVersion", Number("1.0")); }, "products: unsupported schemaVersion"},
        {"products", [](Value& d) { Remove(d, "schemaVersion"); }, "products: unsupported schemaVersion"},
        {"products", [](Value& d) { Set(d, "rows", Value::Object()); }, "products: rows must be an array"},
        {"store", [](Value& d) { Child(d, "rows").Items().push_back(Row(d)); }, "store: too many rows"},
        // record members
        {"products", [](Value& d) { Remove(Row(d), "DemandWeight"); }, "products.rows[0].DemandWeight: required field is missing"},
        {"products", [](Value& d) { Set(Row(d), "DemandWeight", Value()); },
         "products.rows[0].DemandWeight: required field is missing"},
        {"products", [](Value& d) { Set(Row(d), "Colour", Value()); }, "products.rows[0].Colour: unknown field"},
        {"products", [](Value& d) { Set(Row(d), "productId", Value::String("x")); }, "products.rows[0].productId: unknown field"},
        {"store", [](Value& d) { Remove(Row(d), "Drone"); }, "store.rows[0].Drone: required field is missing"},
        // numbers
        {"products", [](Value& d) { Set(Row(d, 2), "UnitsPerBox", Number("3.0")); },
         "products.rows[2].UnitsPerBox: incorrect numeric type"},
        {"products", [](Value& d) { Set(Row(d), "DemandWeight", Number("2147483648")); },
         "products.rows[0].DemandWeight: int overflow"},
        {"products", [](Value& d) { Set(Row(d), "DemandWeight", Value::String("10")); },
         "products.rows[0].DemandWeight: incorrect numeric type"},
        {"products", [](Value& d) { Set(Row(d), "UnitsPerBox", Value::Integer(0)); },
         "products.rows[0].UnitsPerBox: below minimum"},
        // a market price must be a valid shelf price, which is what a new store's default price becomes
        {"products", [](Value& d) { Set(Row(d), "MarketPriceCents", Value::Integer(1000000)); },
         "products.rows[0].MarketPriceCents: above maximum"},
        {"store", [](Value& d) { Set(Row(d), "InitialPrimaryAmountCents", Number("9223372036854775808")); },
         "store.rows[0].InitialPrimaryAmountCents: long overflow"},
        {"store", [](Value& d) { Set(Row(d), "DeliveryNormalSpeed", Number("3.5e38")); },
         "store.rows[0].DeliveryNormalSpeed: float overflow"},
        {"store", [](Value& d) { Set(Row(d), "DeliveryExpressSpeed", Value::Integer(15)); },
         "store.rows[0].DeliveryExpressSpeed: below minimum"},
        {"store", [](Value& d) { Set(Child(Row(d), "AdCoupons"), "AutoPurchaseReserveCents", Number("99999999901")); },
         "store.rows[0].AdCoupons.AutoPurchaseReserveCents: above maximum"},
        {"store", [](Value& d) { Set(Business(d, 4, 0), "TipPercent", Value::Integer(101)); },
         "store.rows[0].SpecialEvents[4].Effects[0].Business.TipPercent: above maximum"},
        // enums
        {"products", [](Value& d) { Set(Row(d), "Category", Value::String("Drinks")); },
         "products.rows[0].Category: undefined enum value"},
        {"randomEvents", [](Value& d) { Set(Row(d), "Kind", Value::Integer(0)); },
         "randomEvents.rows[0].Kind: undefined enum value"},
        // strings, ids, arrays
        {"products", [](Value& d) { Set(Row(d), "ProductId", Value::String("product.cola ")); },
         "products.rows[0].ProductId: ID must not contain surrounding whitespace"},
        {"store", [](Value& d) {
             // Shows that the whitespace rule for ids also reaches records nested in arrays, and
             // that the path carries both the member names and the entry's index.
             Set(Child(Child(Row(d), "AdCoupons"), "MilestoneRewards").Items()[1], "OutfitId", Value::String("outfit-clown "));
         },
         "store.rows[0].AdCoupons.MilestoneRewards[1].OutfitId: ID must not contain surrounding whitespace"},
        {"products", [](Value& d) { Set(Row(d), "DisplayName", Value::String(" \u3000")); },
         "products.rows[0].DisplayName: must not be empty"},
        {"products", [](Value& d) { Set(Row(d), "DisplayName", Value::Integer(1)); },
         "products.rows[0].DisplayName: expected string"},
        {"wardrobe", [](Value& d) { Set(Row(d), "Available", Value::Integer(1)); },
         "wardrobe.rows[0].Available: expected boolean"},
        {"cleaning", [](Value& d) { Set(Row(d), "Kinds", Value::Array()); }, "cleaning.rows[0].Kinds: too few entries"},
        {"cleaning", [](Value& d) { Set(Row(d), "Kinds", Value::Object()); }, "cleaning.rows[0].Kinds: expected array"},
        {"cleaning", [](Value& d) { Child(Row(d), "Kinds").Items()[0] = Value::Integer(1); },
         "cleaning.rows[0].Kinds[0]: expected object"},
        {"licenses", [](Value& d) { Child(Row(d), "ProductIds").Items()[1] = Value::Integer(7); },
         "licenses.rows[0].ProductIds[1]: expected string"},
        // keys: the later of two rows is reported
        {"products", [](Value& d) { Set(Row(d, 3), "ProductId", *Row(d, 1).Find("ProductId")); },
         "products.rows[3].ProductId: duplicate ID"},
        {"expansions", [](Value& d) { Set(Row(d, 2), "Number", Value::Integer(0)); }, "expansions.rows[2].Number: duplicate ID"},
        // store domain rules
        {"store", [](Value& d) { Set(Child(Row(d), "Begging"), "MaximumDonationCents", Value::Integer(49)); },
         "store: invalid begging donation range"},
        {"store", [](Value& d) { Set(Child(Row(d), "Begging"), "MaximumHitDonationCents", Value::Integer(99)); },
         "store: invalid begging hit donation range"},
        {"store",
         [](Value& d) { Set(Child(Row(d), "Begging"), "LeaseMeters", Value::Integer(2)); Set(Child(Row(d), "Begging"), "InteractionMeters", Value::Integer(3)); },
         "store: begging lease cannot be shorter than interaction range"},
        {"store", [](Value& d) { Set(Child(Row(d), "Flyers"), "ServerInteractionMeters", Number("1.5")); Set(Child(Row(d), "Flyers"), "InteractionMeters", Value::Integer(2)); },
         "store: flyer authority distance must cover local distance"},
        {"store", [](Value& d) { Set(Child(Row(d), "Dog"), "RunSpeed", Value::Integer(1)); Set(Child(Row(d), "Dog"), "WalkSpeed", Value::Integer(2)); },
         "store: dog run speed must cover walk speed"},
        {"store", [](Value& d) { Set(Child(Row(d), "Dog"), "AttackMeters", Value::Integer(2)); Set(Child(Row(d), "Dog"), "DetectionMeters", Number("1.5")); },
         "store: dog detection must cover bite reach"},
        {"store", [](Value& d) { Set(Child(Row(d), "Dog"), "ServerInteractionMeters", Value::Integer(1)); },
         "store: dog authority distance must cover local distance"},
        // product domain rules
        {"products", [](Value& d) { Set(Row(d), "ShelfCapacity", Value::Integer(20)); },
         "products.product.cola: one box must fill one shelf lane"},
        {"products", [](Value& d) { Set(Row(d), "LowStockThreshold", Value::Integer(24)); },
         "products.product.cola: low-stock threshold must be below capacity"},
        {"products",
         [](Value& d) { Set(Row(d, 1), "UnitsPerBox", Value::Integer(2)); Set(Row(d, 1), "ShelfCapacity", Value::Integer(2));
                        // 2 * 1073741824 is 2147483648, the first box cost out of range. The
                        // units, capacity and threshold are changed together because the lane and
                        // threshold rules run earlier and would otherwise report their own
                        // problem.
                        Set(Row(d, 1), "LowStockThreshold", Value::Integer(0)); Set(Row(d, 1), "UnitCostCents", Value::Integer(1073741824)); },
         "products.product.water: box cost exceeds supported range"},
        // customer domain rules
        {"customers", [](Value& d) { Set(Row(d), "MaxDesiredUnitsPerProduct", Value::Integer(1)); Set(Row(d), "BaseDesiredUnitsPerProduct", Value::Integer(2)); },
         "customers: invalid desired units range"},
        {"customers", [](Value& d) { Set(Row(d), "DissatisfiedAfterSeconds", Number("24.5")); }, "customers: invalid patience range"},
        {"customers", [](Value& d) { Set(Row(d), "NeutralThreshold", Value::Integer(71)); }, "customers: invalid satisfaction thresholds"},
        {"customers", [](Value& d) { Set(Child(Row(d), "Archetypes").Items()[1], "Archetype", Value::Integer(0)); },
         "customers: configure each customer archetype exactly once"},
        {"customers", [](Value& d) { Child(Row(d), "Archetypes").Items().pop_back(); },
         "customers: configure each customer archetype exactly once"},
        {"customers", [](Value& d) { Set(Child(Row(d), "Archetypes").Items()[2], "MinDesiredProductTypes", Value::Integer(6)); },
         "customers: invalid desired types range"},
        {"customers", [](Value& d) { Set(Child(Row(d), "Archetypes").Items()[0], "MinBudgetCents", Value::Integer(3001)); },
         "customers: invalid budget range"},
        {"customers", [](Value& d) { Set(Child(Row(d), "Archetypes").Items()[0], "MaxReferenceBudgetPercent", Value::Integer(79)); },
         "customers: invalid reference budget range"},
        {"customers", [](Value& d) { Set(Row(d), "MaximumShoppingGrowthTypes", Value::Integer(12)); },
         "customers: shopping demand exceeds protocol budget"},
        {"customers", [](Value& d) { Phases(d).Items()[2] = Phase(1, 240, 400, 35); }, "customers: duplicate traffic phase"},
        {"customers",
         [](Value& d) { Set(Row(d), "BusinessDayDurationSeconds", Value::Integer(300));
                        // The second phase starts at 120 although the first ends at 100. The day
                        // is set to 300 and the shares sum to 100, so the gap is the one thing
                        // wrong with these phases.
                        Phases(d) = Value::Array({Phase(0, 0, 100, 40), Phase(1, 120, 300, 60)}); },
         "customers: traffic phases must be continuous and ordered"},
        {"customers", [](Value& d) { Set(Phases(d).Items()[3], "CustomerSharePercent", Value::Integer(14)); },
         "customers: traffic phases must cover day and sum to 100%"},
        {"customers", [](Value& d) { Set(Row(d), "BusinessDayDurationSeconds", Value::Integer(481)); },
         "customers: traffic phases must cover day and sum to 100%"},
        {"customers", [](Value& d) { Set(Row(d), "PriceAcceptanceBands", Bands({150, 150, 200})); },
         "customers: price bands must be strictly increasing"},
        {"customers", [](Value& d) { Set(Row(d), "PriceAcceptanceBands", Bands({120, 150, 199})); },
         "customers: price bands must cover 200%"},
    };
    for (const auto& fault : cases) {
        // Prints the expected message with a failure, which identifies the case among the many
        // that share this loop.
        SCOPED_TRACE(fault.Message);
        // Edited starts from the default text on each call, so one case's edit does not leak into
        // the next. EXPECT_EQ lets the loop go on after a mismatch.
        EXPECT_EQ(ValidationMessage(Edited(fault.Table, fault.Edit), fault.Table), fault.Message);
    }
}

// The accepted side of limits tested above: a MarketPriceCents of 999999 passes where 1000000
// fails, and an AutoPurchaseReserveCents of 99999999900 passes where 99999999901 fails. The
// product id that differs from product.cola just in case shows that keys are compared
// case-sensitively.
TEST(TableJson, AcceptsWhatTheRulesAllow) {
    const std::vector<std::pair<const char*, std::function<void(Value&)>>> cases = {
        {"products", [](Value& d) { Set(Row(d, 1), "ProductId", Value::String("product.COLA")); }},
        {"products", [](Value& d) { Set(Row(d), "UnitCostCents", Value::Integer(0)); }},
        {"products", [](Value& d) { Set(Row(d), "MarketPriceCents", Value::Integer(999999)); }},
        {"products",
         [](Value& d) { Set(Row(d, 1), "UnitsPerBox", Value::Integer(1)); Set(Row(d, 1), "ShelfCapacity", Value::Integer(1));
                        // 1 * 2147483647 is the largest box cost the range rule lets through.
                        Set(Row(d, 1), "LowStockThreshold", Value::Integer(0)); Set(Row(d, 1), "UnitCostCents", Value::Integer(2147483647)); }},
        {"store", [](Value& d) { Set(Row(d), "DeliveryNormalSpeed", Value::Integer(15)); }},
        {"store", [](Value& d) { Set(Child(Row(d), "AdCoupons"), "AutoPurchaseReserveCents", Number("99999999900")); }},
        {"store", [](Value& d) { Set(Row(d), "DeliveryTutorialSpeed", Value::Integer(3)); }},  // an integer for a float
        {"store", [](Value& d) {  // optional members absent, or null for a record
             // The reference stays usable during the next call, because Set changes the effect's
             // own members and not the array that holds it.
             Value& effect = Child(Child(Row(d), "SpecialEvents").Items()[0], "Effects").Items()[0];
             // A default Value is null, which the validator treats as an absent optional member.
             Set(effect, "Atmosphere", Value());
             // Nine entries pass since the validator compares an array's size with a minimum
             // alone.
             Set(Business(d, 4, 0), "ThiefWaveSizes", Value::Array(std::vector<Value>(9, Value::Integer(1))));
         }},
        {"employees", [](Value& d) {  // maxItems is carried, not checked
             Value& levels = Child(Row(d), "TrainingLevels");
             // Repeats the last level, which is valid already, until there are 101 entries, so the
             // count is the one thing that could be objected to. The list must not start empty,
             // because back() is read.
             while (levels.Items().size() < 101) {
                 levels.Items().push_back(levels.Items().back());
             }
         }},
        {"products", [](Value& d) { Set(d, "schemaVersion", Value::Integer(1)); }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The accepted cases carry no message of their own, so a failure is traced by its index.
        SCOPED_TRACE(i);
        EXPECT_EQ(ValidationMessage(Edited(cases[i].first, cases[i].second), cases[i].first), "valid");
    }
}

TEST(TableJson, ReaderRefusalsAndTrailingContent) {
    const std::string products = DefaultText("products");
    const auto nested = [](int arrays) {
        // Builds a document whose ProductId is a chain of nested empty arrays, and closes the row,
        // the rows array and the document by hand. It lacks the other product fields, but
        // ProductId's type is reported first.
        return R"({"schemaVersion":1,"rows":[{"ProductId":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}]}";
    };
    // 3 containers around the member: 64 levels in all are read, 65 are refused by the reader.
    EXPECT_EQ(ValidationMessage(nested(61), "products"), "products.rows[0].ProductId: expected string");
    // rfind with position 0 matches at the start alone, making this a prefix test. The rest of the
    // text comes from the JSON reader and is left open.
    EXPECT_EQ(ValidationMessage(nested(62), "products").rfind("reader: ", 0), 0u);
    // The first object is complete and valid, so the second is reported as trailing content and
    // not as a syntax error.
    EXPECT_EQ(ValidationMessage(products + " {}", "products"), "products: trailing JSON content");
    // The empty object has neither schemaVersion nor rows, yet the trailing text is reported,
    // because reading finishes before the shape is checked.
    EXPECT_EQ(ValidationMessage("{} x", "products"), "products: trailing JSON content");
    EXPECT_EQ(ValidationMessage(products + " \n\t", "products"), "valid");
    // Blank text is refused before the reader runs, hence no "reader: " prefix.
    EXPECT_EQ(ValidationMessage("  \n ", "products"), "products: empty JSON");
    // The text itself is valid, so validation gets as far as the table lookup, whose message has
    // no path in front.
    EXPECT_EQ(ValidationMessage(products, "products.all"), "Unknown table: products.all");

    // Returns the reason of a reader error, or None when validation succeeds. A plain
    // InvalidDataError is not caught here and would end the test as a failure.
    const auto reason = [](std::string_view text) {
        try {
            TableJson::Validate(text, "products");
        } catch (const TableJsonReaderError& error) {
            EXPECT_EQ(error.TableId(), "products");
            return error.Reason();
        }
        return Json::ReadError::None;
    };
    // The reader refuses repeated names at both levels tried here, the document and a row, so the
    // validator does not have to look for them.
    EXPECT_EQ(reason(R"({"schemaVersion":1,"schemaVersion":1,"rows":[]})"), Json::ReadError::DuplicateMember);
    EXPECT_EQ(reason(R"({"schemaVersion":1,"rows":[{"ProductId":"a","ProductId":"b"}]})"), Json::ReadError::DuplicateMember);
    EXPECT_EQ(reason(nested(62)), Json::ReadError::DepthExceeded);
    // The array is never closed: the depth goes to 2 at the bracket and back to 1 at the brace, so
    // EndOfObject finds no end and the reader's Syntax error stands.
    EXPECT_EQ(reason(R"({"schemaVersion":1,"rows":[})"), Json::ReadError::Syntax);
    // This text reads without error; the Syntax reason comes from the check in ReadDocument that
    // the root is an object.
    EXPECT_EQ(reason("[]"), Json::ReadError::Syntax);
    // A leading byte order mark has a reason of its own and is not skipped.
    EXPECT_EQ(reason("\xEF\xBB\xBF{}"), Json::ReadError::ByteOrderMark);
}

TEST(TableJson, LoadConvertsRowsInFileOrder) {
    const auto products = TableJson::Load<Inventory::ProductData>(DefaultText("products"), "products");
    // ASSERT stops the test here, because the lines below index the first two records.
    ASSERT_GE(products.size(), 2u);
    EXPECT_EQ(products[0].ProductId, "product.cola");
    EXPECT_EQ(products[0].DisplayName, "可乐");
    EXPECT_EQ(products[0].Positioning, Inventory::ProductPositioning::HighMargin);
    EXPECT_EQ(products[0].UnitsPerBox, 24);
    EXPECT_EQ(products[1].ProductId, "product.water");

    const std::string store = Edited("store", [](Value& d) {
        Value& business = Business(d, 4, 0);
        // Assigning through the reference replaces the whole Business object, leaving TipPercent
        // as its sole member. The other members are then absent when the record is read.
        business = Value::Object({{"TipPercent", Value::Integer(7)}});
        Set(Child(Child(Row(d), "SpecialEvents").Items()[0], "Effects").Items()[0], "Atmosphere", Value());
        // 12.5 has an exact binary form, so the float can be compared for equality below.
        Set(Row(d), "DeliveryTutorialSpeed", Number("12.5"));
    });
    const auto rows = TableJson::Load<StoreBalanceData>(store, "store");
    // Guards the rows[0] accesses that follow.
    ASSERT_EQ(rows.size(), 1u);
    // value() throws if Business was not filled, which would fail the test. The reference points
    // into rows, which lives to the end of the test.
    const SpecialEventBusinessData& business = rows[0].SpecialEvents[4].Effects[0].Business.value();
    EXPECT_EQ(business.TipPercent, 7);
    // An absent number leaves the record at 0, while the absent array on the next line leaves an
    // optional without a value.
    EXPECT_EQ(business.TrafficBonusPercent, 0);
    EXPECT_FALSE(business.ThiefWaveSizes.has_value());
    // The null set above passes validation and arrives as an empty optional.
    EXPECT_FALSE(rows[0].SpecialEvents[0].Effects[0].Atmosphere.has_value());
    EXPECT_EQ(rows[0].DeliveryTutorialSpeed, 12.5f);
}

TEST(TableJson, LoadRefusesAWrongRowTypeAndNullsOfOptionalNumbers) {
    try {
        // The text is valid for products, so the refusal comes from the row type check that Load
        // makes before parsing.
        TableJson::Load<Inventory::ShelfDefinition>(DefaultText("products"), "products");
        // Reached if Load returns normally; without it a missing exception would let the test pass
        // unnoticed.
        FAIL();
    } catch (const Foundation::InvalidDataError& error) {
        EXPECT_STREQ(error.what(),
                     "products: incorrect row type Quorvane.Pellowick.Features.Inventory.Shared.ShelfDefinition");
    }
    // An optional number given as null passes validation but cannot become an int.
    const std::string store = Edited("store", [](Value& d) { Set(Business(d, 4, 0), "TipPercent", Value()); });
    // Confirms that the document gets through validation, so the error below has to come from the
    // conversion step in Load.
    EXPECT_EQ(ValidationMessage(store, "store"), "valid");
    try {
        TableJson::Load<StoreBalanceData>(store, "store");
        FAIL();
    } catch (const TableJsonReaderError& error) {
        // The path runs from the table id down to the member, so a conversion failure can be
        // located as precisely as a validation failure.
        EXPECT_STREQ(error.what(), "store.rows[0].SpecialEvents[4].Effects[0].Business.TipPercent: cannot convert null to int");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::DataTables
