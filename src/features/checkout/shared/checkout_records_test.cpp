/*
 * Pins the JSON form of the checkout records, since host and clients depend on the exact text.
 * Most tests hand a record, its expected members and its required keys to ExpectContract, which
 * uses Object to build the full text and then variants with one key missing or null. The remaining
 * tests cover input that round trips do not reach: numbers out of range, null and malformed
 * documents, the saved form of the stations, and the format of lease ids.
 */
#include "features/checkout/shared/checkout_records.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/checkout/server/checkout_stations_save_dto.hpp"
#include "features/checkout/shared/checkout_json.hpp"
#include "features/checkout/shared/checkout_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// {"k1":v1,...} from keys and JSON value texts; `skip` leaves one member out, `nullKey` writes it as null.
std::string Object(const Members& members, const std::string& skip = {}, const std::string& nullKey = {}) {
    // Values are inserted as they are, so callers pass finished JSON, with quotes around strings.
    // That also lets a nested object be passed as a value.
    std::string text = "{";
    for (const auto& [key, value] : members) {
        // An empty skip or nullKey matches no member, because no key in these tests is empty.
        if (key == skip) {
            continue;
        }
        // Tests the text length instead of the position, because the first member may be the one
        // skipped; a comma is due once something follows the brace.
        if (text.size() > 1) {
            text += ",";
        }
        text += "\"" + key + "\":" + (key == nullKey ? "null" : value);
    }
    return text + "}";
}

// The record written as `members` (in order), read back equal, and refused whenever a required key is missing
// or null; other keys may be left out (and then keep their defaults).
template <class T>
void ExpectContract(const T& record, const Members& members, const std::vector<std::string>& required) {
    const std::string canonical = Object(members);
    // Comparing the whole text fixes key order and spacing as well as the values.
    EXPECT_EQ(CheckoutJson::Write(record), canonical);
    std::optional<T> read;
    // A failed ASSERT leaves this helper at once, so the optional is not dereferenced when nothing
    // was read.
    ASSERT_TRUE(CheckoutJson::TryRead(canonical, read));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, record);
    for (const auto& [key, value] : members) {
        const bool isRequired = std::find(required.begin(), required.end(), key) != required.end();
        std::string error;
        // Leaving out an optional key must still succeed, so the expected result flips with
        // isRequired.
        EXPECT_EQ(CheckoutJson::TryRead(Object(members, key), read, &error), !isRequired) << "missing " << key;
        if (isRequired) {
            // The error text has to contain the key, so that a refused message can be traced to
            // its member.
            EXPECT_NE(error.find(key), std::string::npos) << error;
            EXPECT_FALSE(CheckoutJson::TryRead(Object(members, {}, key), read, &error)) << "null " << key;
            EXPECT_NE(error.find(key), std::string::npos) << error;
        }
    }
}

TEST(CheckoutRecordsTest, StationStateAndSnapshot) {
    const CheckoutStationStateDto held{"checkout.2", false, 7, "p1", "0123456789abcdef0123456789abcdef"};
    ExpectContract(held,
                   {{"station", "\"checkout.2\""},
                    {"removed", "false"},
                    {"revision", "7"},
                    {"owner", "\"p1\""},
                    {"lease", "\"0123456789abcdef0123456789abcdef\""}},
                   {"station", "revision", "owner", "lease"});

    // The second station is default-built, which shows that default values are written too,
    // including "removed":false and the empty owner and lease.
    const CheckoutStationsSnapshotDto snapshot{9, {held, CheckoutStationStateDto{}}};
    ExpectContract(
        snapshot,
        {{"revision", "9"},
         {"stations", "[" + CheckoutJson::Write(held) + "," + CheckoutJson::Write(CheckoutStationStateDto{}) + "]"}},
        {"revision", "stations"});

    // Defaults: the default station, free, not removed; unknown keys ignored.
    std::optional<CheckoutStationStateDto> read;
    // Leaves out "removed" and adds a key "x" holding an array, so both rules are tried in one
    // document.
    ASSERT_TRUE(CheckoutJson::TryRead(R"({"station":"s","revision":1,"owner":"","lease":"","x":[1]})", read));
    EXPECT_FALSE(read->Removed);
    EXPECT_EQ(CheckoutStationStateDto{}.StationId, "checkout.initial");
    // A revision beyond 32 bits is refused.
    EXPECT_FALSE(CheckoutJson::TryRead(R"({"station":"s","revision":4294967296,"owner":"","lease":""})", read));
}

TEST(CheckoutRecordsTest, CommandPayloads) {
    // Enumerations travel as numbers: Renew is written as 2.
    const CheckoutLeaseRequestDto lease{"checkout.2", "r1", "l1", CheckoutLeaseAction::Renew};
    ExpectContract(lease,
                   {{"station", "\"checkout.2\""}, {"requestId", "\"r1\""}, {"leaseId", "\"l1\""}, {"action", "2"}},
                   {"station", "requestId", "leaseId", "action"});

    // A payment TryValidate would accept: 1234 billed, 2000 given and 770 back. The entered amount
    // of 0 is still written.
    const CheckoutPaymentDto payment{CheckoutPaymentMethod::Cash, 1234, 0, 2000, 770};
    const Members paymentMembers = {
        {"method", "2"}, {"bill", "1234"}, {"entered", "0"}, {"given", "2000"}, {"change", "770"}};
    ExpectContract(payment, paymentMembers, {"method", "bill", "entered", "given", "change"});

    const CheckoutCustomerRequestDto checkout{"l1", payment, "r2", "customer-1"};
    ExpectContract(checkout,
                   {{"leaseId", "\"l1\""},
                    {"payment", Object(paymentMembers)},
                    {"requestId", "\"r2\""},
                    {"customerEntityId", "\"customer-1\""}},
                   {"leaseId", "payment", "requestId", "customerEntityId"});

    const CheckoutScanRequestDto scan{"r3", "l1", "customer-1", 4};
    ExpectContract(
        scan, {{"requestId", "\"r3\""}, {"leaseId", "\"l1\""}, {"customerEntityId", "\"customer-1\""}, {"itemId", "4"}},
        {"requestId", "leaseId", "customerEntityId", "itemId"});

    // Open is true here because false is the default, and a value lost in reading would then go
    // unnoticed.
    const CheckoutPaymentInteractionDto interaction{"r4", "l1", "customer-1", true};
    ExpectContract(
        interaction,
        {{"requestId", "\"r4\""}, {"leaseId", "\"l1\""}, {"customerEntityId", "\"customer-1\""}, {"open", "true"}},
        {"requestId", "leaseId", "customerEntityId", "open"});

    // A payment nested in a request must be complete; enumerations are one byte.
    std::optional<CheckoutCustomerRequestDto> read;
    // The outer keys are all present and only "change" is missing inside the payment, so the
    // refusal must come from the nested record.
    EXPECT_FALSE(CheckoutJson::TryRead(Object({{"leaseId", "\"\""},
                                               {"payment", Object(paymentMembers, "change")},
                                               {"requestId", "\"r\""},
                                               {"customerEntityId", "\"c\""}}),
                                       read));
    std::optional<CheckoutLeaseRequestDto> leaseRead;
    // 256 is the first value a byte cannot hold; cut down to 8 bits it would become 0.
    EXPECT_FALSE(CheckoutJson::TryRead(R"({"station":"s","requestId":"r","leaseId":"l","action":256})", leaseRead));
    // A number in quotes is not converted, even though 1 is a valid action.
    EXPECT_FALSE(CheckoutJson::TryRead(R"({"station":"s","requestId":"r","leaseId":"l","action":"1"})", leaseRead));
}

TEST(CheckoutRecordsTest, BasketItemHasNoRequiredKeys) {
    // Every member differs from its default, so one that is dropped or swapped breaks the round
    // trip.
    const CheckoutItemDto item{"shelf-1", "lane-2", true, 3, "product.milk", 450, 200, 5, true};
    ExpectContract(item,
                   {{"sourceShelf", "\"shelf-1\""},
                    {"sourceLane", "\"lane-2\""},
                    {"returned", "true"},
                    {"id", "3"},
                    {"product", "\"product.milk\""},
                    {"price", "450"},
                    {"cost", "200"},
                    {"slot", "5"},
                    {"scanned", "true"}},
                   {});
    std::optional<CheckoutItemDto> read;
    // An empty object is a complete item; its slot must come back as -1, not 0.
    ASSERT_TRUE(CheckoutJson::TryRead("{}", read));
    EXPECT_EQ(read->SlotIndex, -1);
    EXPECT_EQ(*read, CheckoutItemDto{});
}

TEST(CheckoutRecordsTest, NullAndMalformedDocuments) {
    std::optional<CheckoutLeaseRequestDto> read;
    // The text null reads successfully but yields no record, so callers must check the optional as
    // well as the returned flag.
    EXPECT_TRUE(CheckoutJson::TryRead("null", read));
    EXPECT_FALSE(read.has_value());
    // Covers no text, an unclosed object, the wrong kinds of JSON value, and extra text after an
    // object.
    for (const char* text : {"", "{", "[]", "\"x\"", "{\"station\":\"s\"} trailing"}) {
        EXPECT_FALSE(CheckoutJson::TryRead(text, read)) << text;
        EXPECT_FALSE(read.has_value());
    }
}

TEST(CheckoutRecordsTest, SavedStationsUseFieldNames) {
    // The outer record uses its field names as keys, Revision and Stations, while the stations
    // inside keep their short lower-case keys. Renaming those fields would therefore change the
    // saved text.
    const Server::CheckoutStationsSaveDto save{4, {CheckoutStationStateDto{"checkout.initial", false, 2, "", ""}}};
    EXPECT_EQ(CheckoutJson::Write(save),
              R"({"Revision":4,"Stations":[{"station":"checkout.initial","removed":false,"revision":2,)"
              R"("owner":"","lease":""}]})");
    std::optional<Server::CheckoutStationsSaveDto> read;
    ASSERT_TRUE(CheckoutJson::TryRead(CheckoutJson::Write(save), read));
    EXPECT_EQ(*read, save);
    // A save without Stations loads as an empty list, but an explicit null is refused.
    ASSERT_TRUE(CheckoutJson::TryRead(R"({"Revision":4})", read));
    EXPECT_TRUE(read->Stations.empty());
    EXPECT_FALSE(CheckoutJson::TryRead(R"({"Revision":4,"Stations":null})", read));
}

TEST(CheckoutRecordsTest, LeaseIdsAreThirtyTwoHexDigits) {
    // Digits and both letter cases are accepted. The refused texts are empty, one digit short, one
    // digit long, of the right length but ending in g, and written with dashes.
    EXPECT_TRUE(CheckoutStationWireContract::IsValidLeaseId("0123456789abcdef0123456789ABCDEF"));
    for (const char* text : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                             "0123456789abcdef0123456789abcdeg", "01234567-89ab-cdef-0123-456789abcdef"}) {
        EXPECT_FALSE(CheckoutStationWireContract::IsValidLeaseId(text)) << text;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Shared
