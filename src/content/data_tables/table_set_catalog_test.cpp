/*
 * Tests the catalog's hash and error messages, and the canonical JSON text the hash is built on.
 * Hash cases replace one table's text in the default manifest and compare the result with the
 * unedited hash, so each shows the effect of a single change. Manifest cases damage a copy of the
 * entry list and compare the exact message. The CanonicalJson cases leave the catalog out and
 * compare text directly.
 */
#include "content/data_tables/table_set_catalog.hpp"

#include "content/data_tables/all_row_records.hpp"
#include "content/data_tables/canonical_json.hpp"
#include "content/data_tables/table_documents_for_tests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace Quorvane::Pellowick::DataTables {
namespace {

using namespace Testing;
using Json::Value;

// The default manifest with one table's text replaced.
TableSetCatalog WithTable(std::string_view tableId, std::string text) {
    // Works on a copy of the entries, so the default catalog stays intact for other tests. An id
    // without an entry changes nothing.
    std::vector<TableSetCatalog::Entry> entries = *DefaultCatalog().Tables();
    for (auto& entry : entries) {
        if (entry.Id == tableId) {
            entry.Json = MakeTableText(entry.Json->Name, std::move(text));
        }
    }
    return TableSetCatalog(std::move(entries));
}

std::string HashWith(std::string_view tableId, const std::function<void(Value&)>& edit) {
    return WithTable(tableId, Edited(tableId, edit)).ComputeHash();
}

// Reverses the members of objects at every depth but leaves arrays in order, because array order
// is part of the content.
void ReverseMembers(Value& value) {
    if (value.IsObject()) {
        std::reverse(value.Members().begin(), value.Members().end());
        for (auto& member : value.Members()) {
            ReverseMembers(member.Value);
        }
    } else if (value.IsArray()) {
        for (auto& item : value.Items()) {
            ReverseMembers(item);
        }
    }
}

TEST(TableSetCatalog, HashIgnoresLayoutButNotContent) {
    const std::string original = DefaultCatalog().ComputeHash();
    // SHA-256 gives 32 bytes, hence 64 hexadecimal digits.
    ASSERT_EQ(original.size(), 64u);
    EXPECT_EQ(original.find_first_not_of("0123456789abcdef"), std::string::npos);

    // Member order, indentation (the edited text is compact) and 1.50 against 1.5 do not count.
    EXPECT_EQ(HashWith("customers", [](Value&) {}), original);
    EXPECT_EQ(HashWith("store", ReverseMembers), original);
    // This and the next case hold only while the default table has 1.2 in that place: 1.20 and
    // 12e-1 are other spellings of it.
    EXPECT_EQ(HashWith("customers", [](Value& d) { Set(Row(d), "BaseWalkSpeed", Number("1.20")); }), original);
    EXPECT_EQ(HashWith("customers", [](Value& d) { Set(Row(d), "BaseWalkSpeed", Number("12e-1")); }), original);

    // Row order and 2 against 2.0 do.
    EXPECT_NE(HashWith("products", [](Value& d) { std::swap(Row(d, 0), Row(d, 1)); }), original);
    // An integer token stays 2 in the canonical text, while 2.0 and 2.00 both become 2.0, so the
    // hashed bytes differ only between the first and the other two.
    const std::string integral = HashWith("customers", [](Value& d) { Set(Row(d), "BaseWalkSpeed", Number("2")); });
    const std::string fraction = HashWith("customers", [](Value& d) { Set(Row(d), "BaseWalkSpeed", Number("2.0")); });
    EXPECT_NE(integral, fraction);
    EXPECT_EQ(fraction, HashWith("customers", [](Value& d) { Set(Row(d), "BaseWalkSpeed", Number("2.00")); }));
}

TEST(TableSetCatalog, ManifestErrors) {
    // Returning "no error" when nothing is thrown turns a missing exception into a readable
    // mismatch.
    const auto message = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    std::vector<TableSetCatalog::Entry> entries = *DefaultCatalog().Tables();

    auto missing = entries;
    // The remaining tables all validate, so the error comes from the final comparison with the
    // schema's ids. The list needs at least four entries for this.
    missing.erase(missing.begin() + 3);
    EXPECT_EQ(message([&] { TableSetCatalog(missing).ComputeHash(); }), "Incomplete balance table manifest");

    auto unknown = entries;
    // The borrowed text does not matter: the id is unknown to the schema, and validation reports
    // that before the set is compared.
    unknown.push_back({"aisles", entries[0].Json});
    EXPECT_EQ(message([&] { TableSetCatalog(unknown).ComputeHash(); }), "Unknown table: aisles");

    auto duplicate = entries;
    // After sorting, the two equal ids are neighbours and the second insert into the seen set
    // fails. Load instead counts two matches, and throws before the row type comes into play.
    duplicate.push_back(entries[1]);
    EXPECT_EQ(message([&] { TableSetCatalog(duplicate).ComputeHash(); }), "Invalid balance table manifest");
    EXPECT_EQ(message([&] { TableSetCatalog(duplicate).Load<Features::Inventory::Shared::ShelfDefinition>(entries[1].Id); }),
              "Missing or duplicate table: " + entries[1].Id);

    auto unbound = entries;
    // The entry still counts as one match, but without a text, so Find gives the same message as
    // for a missing id.
    unbound[0].Json = nullptr;
    EXPECT_EQ(message([&] { TableSetCatalog(unbound).ComputeHash(); }), "Invalid balance table manifest");
    EXPECT_EQ(message([&] { TableSetCatalog(unbound).Load<StoreBalanceData>(entries[0].Id); }),
              "Missing or duplicate table: " + entries[0].Id);

    // A default-built catalog has no manifest at all, which is a different state from an empty
    // list; that would be reported as incomplete.
    EXPECT_EQ(message([] { TableSetCatalog().ComputeHash(); }), "Missing balance table manifest");
    EXPECT_EQ(message([] { TableSetCatalog().Load<StoreBalanceData>("store"); }), "Missing balance table manifest");

    // A table that fails validation fails the hash with its own error.
    EXPECT_EQ(message([] { WithTable("store", Edited("store", [](Value& d) { Remove(Row(d), "Dog"); })).ComputeHash(); }),
              "store.rows[0].Dog: required field is missing");
}

TEST(CanonicalJson, SortsMembersInUtf16OrderAndEscapesAsSpecified) {
    // The keys starting with EF and F0 tell the two orders apart. By UTF-8 bytes EF comes first,
    // but a four-byte character is a surrogate pair in UTF-16, and its leading unit is below the
    // single unit of a character whose bytes start with EF.
    const Value document = Parse(
        "{\"\xEF\xBD\x9E\":1,\"\xF0\x9F\x98\x80\":2,\"b\":[3,1.50,\"q\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u007f\\u0085\\u2028\\u2029\xE5\xA5\xBD\"],"
        "\"a\":{\"y\":true,\"x\":null}}");
    // The expected text writes U+007F as a raw byte but escapes U+0085, U+2028 and U+2029; the
    // final three-byte character passes through unchanged.
    EXPECT_EQ(CanonicalText(document),
              "{\"a\":{\"x\":null,\"y\":true},\"b\":[3,1.5,\"q\\\"\\\\\\b\\t\\n\\f\\r\\u0001\x7f\\u0085\\u2028\\u2029\xE5\xA5\xBD\"],"
              "\"\xF0\x9F\x98\x80\":2,\"\xEF\xBD\x9E\":1}");
    EXPECT_EQ(CanonicalText(Parse(R"({"rows":[],"schemaVersion":1})")), CanonicalText(Parse(R"({"schemaVersion":1,"rows":[]})")));
}

TEST(CanonicalJson, FractionsUseTheShortestRoundTripText) {
    // Fraction tokens go through a double: 12345678901234567.0 lies midway between two doubles and
    // rounds to the one ending in 568. Its 17 digits reach the units place, so it stays plain,
    // while 1e15 would need filler zeros and gets an exponent. Integer tokens keep all their
    // digits, even 18446744073709551616, which is one more than 64 unsigned bits can hold.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1.50", "1.5"}, {"2.0", "2.0"}, {"1e2", "100.0"}, {"-0.25", "-0.25"}, {"0.1", "0.1"},
        {"0.0001", "0.0001"}, {"0.00001", "1E-05"}, {"1.5e-7", "1.5E-07"}, {"1e14", "100000000000000.0"},
        {"1e15", "1E+15"}, {"1.2345e15", "1.2345E+15"}, {"12345678901234567.0", "12345678901234568.0"},
        {"1.2345678901234568e17", "1.2345678901234568E+17"}, {"3.4028234663852886e38", "3.4028234663852886E+38"},
        {"0.0", "0.0"}, {"-0.0", "-0.0"}, {"7", "7"}, {"-12", "-12"}, {"18446744073709551616", "18446744073709551616"}};
    for (const auto& [token, expected] : cases) {
        EXPECT_EQ(CanonicalText(Number(token)), expected) << token;
    }
}

// The content of the shipped tables. Update on purpose when the default content changes.
TEST(TableSetCatalog, DefaultContentHashIsPinned) {
    // The digest also moves when the canonical text form or the set of table ids changes, not only
    // when a table's values do.
    EXPECT_EQ(DefaultCatalog().ComputeHash(), "ea4c4cc9ec45aab280fcbf76683820d6fdf5bd743083b19e21b2d20c6fa7f767");
}

}  // namespace
}  // namespace Quorvane::Pellowick::DataTables
