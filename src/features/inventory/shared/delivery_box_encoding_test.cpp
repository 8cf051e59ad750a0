/*
 * Tests the compact JSON form of delivery boxes. A box that matches an earlier untouched box is
 * written as a tuple of template index, id, column, x, y and z; other boxes are written as full
 * objects. The tests build boxes with small helpers, compare the exact text, and read it back to
 * confirm that nothing is lost. Malformed input must be refused with an error that names the array
 * element.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/inventory/shared/inventory_json_for_tests.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {
namespace {

using Testing::Decode;
using Testing::Encode;

// An untouched delivered box, as the authority creates it.
ProductBoxStateDto Delivered(const std::string& id, std::int32_t column, float y, std::int32_t quantity = 24) {
    ProductBoxStateDto box;
    box.DeliveryColumn = column;
    box.ProductId = "product.cola";
    box.StorageType = InventoryStorageType::Ambient;
    box.RemainingQuantity = quantity;
    box.Capacity = 24;
    box.Revision = 1;
    box.SetBoxEntityId(id);
    box.SetPhysicsOwnershipEpoch(1);
    // X follows from the column and z is fixed: column 4 gives x = 2, so its tuple ends in 2, y,
    // -3.25.
    box.SetPosition(PhysicsPositionDto{0.5f * static_cast<float>(column), y, -3.25f});
    return box;
}

InventorySnapshotDto SnapshotOf(std::vector<ProductBoxStateDto> boxes) {
    InventorySnapshotDto snapshot;
    snapshot.Boxes = std::move(boxes);
    return snapshot;
}

// The "boxes" array of a snapshot's JSON text.
std::string BoxesJson(const std::vector<ProductBoxStateDto>& boxes) {
    const std::string json = Encode(SnapshotOf(boxes));
    // The 8 is the length of the searched key with its quotes and colon. The cut ends where the
    // products member starts, so this helper depends on products being written directly after
    // boxes.
    const auto begin = json.find("\"boxes\":") + 8;
    const auto end = json.find(",\"products\":");
    return json.substr(begin, end - begin);
}

// Reads a snapshot whose "boxes" member is `boxesJson`; the error is empty on success.
std::string ReadBoxes(const std::string& boxesJson, std::vector<ProductBoxStateDto>* boxes = nullptr) {
    std::string error;
    const auto snapshot = Decode<InventorySnapshotDto>(R"({"boxes":)" + boxesJson + "}", &error);
    // The caller's vector is written only on success, so after an error it still holds its earlier
    // boxes.
    if (snapshot && boxes != nullptr) {
        *boxes = snapshot->Boxes;
    }
    return snapshot ? std::string() : error;
}

TEST(DeliveryBoxEncodingTest, TenUntouchedBoxesWriteOneObjectAndNineTuples) {
    std::vector<ProductBoxStateDto> boxes;
    for (int i = 0; i < 10; ++i) {
        // Columns alternate between 3 and 4, and the integer division i / 2 raises y by 0.5 after
        // each pair. Box 2 thus has column 3, x 1.5 and y 1.5.
        boxes.push_back(Delivered("box." + std::to_string(i), 3 + i % 2, 1.0f + 0.5f * static_cast<float>(i / 2)));
    }
    ASSERT_TRUE(IsDeliveryTemplate(boxes[0]));
    const std::string json = BoxesJson(boxes);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test on
    // the full first box and the first two tuples.
    EXPECT_EQ(json.rfind("[" + Encode(boxes[0]) + R"(,[0,"box.1",4,2,1,-3.25],[0,"box.2",3,1.5,1.5,-3.25],)", 0), 0u)
        << json;

    std::vector<ProductBoxStateDto> back;
    ASSERT_EQ(ReadBoxes(json, &back), "");
    EXPECT_EQ(back, boxes);
}

TEST(DeliveryBoxEncodingTest, BoxesThatAreNotTemplatesOrHaveNoTemplateAreWrittenInFull) {
    // Starting from an untouched box, the variants below each break a condition for the tuple
    // form. A tuple has no room for these fields, so shortening such a box would lose the change.
    // Even a rotation of 0.0001 counts.
    auto rotated = Delivered("box.r", 2, 0.19f);
    rotated.SetRotation(PhysicsRotationDto{0.0f, 0.0001f, 0.0f, 1.0f});
    auto pickedUp = Delivered("box.p", 2, 0.19f);
    pickedUp.Revision = 2;
    auto open = Delivered("box.o", 2, 0.19f);
    open.IsOpen = true;
    auto stored = Delivered("box.s", 0, 0.19f);
    stored.BoxStorageSlotId = "rack.1.slot.1";
    auto owned = Delivered("box.w", 2, 0.19f);
    owned.SetPhysicsOwnerPlayerId("player.1");
    auto epochTwo = Delivered("box.e", 2, 0.19f);
    epochTwo.SetPhysicsOwnershipEpoch(2);
    auto unnatural = Delivered("box.n", 2, 0.19f);
    unnatural.CareerNatural = false;
    // This box differs from box.t in its quantity, 23 against 24. The quantity is not in the
    // tuple, so box.t cannot serve as its template.
    auto otherQuantity = Delivered("box.q", 2, 0.57f, 23);

    const std::vector<ProductBoxStateDto> boxes = {
        Delivered("box.t", 1, 0.19f), rotated, pickedUp, open, stored, owned, epochTwo, unnatural, otherQuantity};
    const std::string json = BoxesJson(boxes);
    std::string expected = "[";
    for (const auto& box : boxes) {
        expected += (expected.size() > 1 ? "," : "") + Encode(box);
    }
    EXPECT_EQ(json, expected + "]");

    std::vector<ProductBoxStateDto> back;
    ASSERT_EQ(ReadBoxes(json, &back), "");
    EXPECT_EQ(back, boxes);
}

TEST(DeliveryBoxEncodingTest, ABoxOfAnotherKindStartsItsOwnTemplate) {
    auto other = Delivered("box.b0", 5, 0.19f, 12);
    auto otherNext = Delivered("box.b1", 5, 0.57f, 12);
    // The two kinds alternate, so box.a1 has to refer back past box.b0 to element 0. Keeping only
    // the latest template would not be enough.
    const std::vector<ProductBoxStateDto> boxes = {Delivered("box.a0", 1, 0.19f), other, Delivered("box.a1", 1, 0.57f),
                                                   otherNext};
    const std::string json = BoxesJson(boxes);
    EXPECT_NE(json.find(R"([0,"box.a1",1,)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"([1,"box.b1",5,)"), std::string::npos) << json;
    std::vector<ProductBoxStateDto> back;
    ASSERT_EQ(ReadBoxes(json, &back), "");
    EXPECT_EQ(back, boxes);
}

TEST(DeliveryBoxEncodingTest, MalformedArraysAndTuplesAreRefused) {
    const std::string templ = Encode(Delivered("box.0", 1, 0.19f));
    // Column 0 makes this a valid box but not a template, so a tuple that points at it is refused.
    const std::string full = Encode(Delivered("box.x", 0, 0.19f));
    struct Case {
        std::string Boxes;
        std::string Error;
    };
    // A tuple needs exactly six elements, and its index must name an earlier element: index 1 at
    // position 1 is the tuple itself. 4294967296 is 2 to the power 32 and fits no 32-bit column,
    // so the tuple is malformed. Columns 0, 33 and -1 do parse but are refused once the box is
    // rebuilt.
    const std::vector<Case> cases = {
        {R"({"eid":"box.0"})", "$.boxes: Expected inventory box array."},
        {R"("boxes")", "$.boxes: Expected inventory box array."},
        {"[" + templ + R"(,[0,"box.1",1,0,0]])", "$.boxes[1]: Invalid delivery box tuple."},
        {"[" + templ + R"(,[0,"box.1",1,0,0,0,0]])", "$.boxes[1]: Invalid delivery box tuple."},
        {"[" + templ + R"(,["0","box.1",1,0,0,0]])", "$.boxes[1]: Invalid delivery box tuple."},
        {"[" + templ + R"(,[0.5,"box.1",1,0,0,0]])", "$.boxes[1]: Invalid delivery box tuple."},
        {"[" + templ + R"(,[0,7,1,0,0,0]])", "$.boxes[1]: Invalid delivery box tuple."},
        {"[" + templ + R"(,[0,"box.1",null,0,0,0]])", "$.boxes[1]: Invalid delivery box tuple."},
        {"[" + templ + R"(,[0,"box.1",4294967296,0,0,0]])", "$.boxes[1]: Invalid delivery box tuple."},
        {R"([[1,"box.1",1,0,0,0],)" + templ + "]", "$.boxes[0]: Invalid delivery box template."},
        {"[" + templ + R"(,[1,"box.1",1,0,0,0]])", "$.boxes[1]: Invalid delivery box template."},
        {"[" + templ + R"(,[-1,"box.1",1,0,0,0]])", "$.boxes[1]: Invalid delivery box template."},
        {"[" + full + R"(,[0,"box.1",1,0,0,0]])", "$.boxes[1]: Invalid delivery box template."},
        {"[" + templ + R"(,[0,"box.1",1,"0",0,0]])", "$.boxes[1]: Invalid delivery box position."},
        {"[" + templ + R"(,[0,"box.1",1,0,null,0]])", "$.boxes[1]: Invalid delivery box position."},
        {"[" + templ + R"(,[0,"box.1",0,0,0,0]])", "$.boxes[1]: Invalid reconstructed delivery box."},
        {"[" + templ + R"(,[0,"box.1",33,0,0,0]])", "$.boxes[1]: Invalid reconstructed delivery box."},
        {"[" + templ + R"(,[0,"box.1",-1,0,0,0]])", "$.boxes[1]: Invalid reconstructed delivery box."},
        {"[" + templ + R"(,null])", "$.boxes[1]: expected an object, found null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadBoxes(c.Boxes), c.Error) << c.Boxes;
    }
}

TEST(DeliveryBoxEncodingTest, TuplesRebuildTheBoxFromTheirTemplate) {
    std::vector<ProductBoxStateDto> back;
    // A quantity of 20 in the template, with the capacity still 24, shows that the rebuilt box
    // takes its quantity from there.
    const std::string templ = Encode(Delivered("box.0", 1, 0.19f, 20));
    ASSERT_EQ(ReadBoxes("[" + templ + R"(,[0,"box.1",32,1,2.5,-7]])", &back), "");
    ASSERT_EQ(back.size(), 2u);
    auto expected = Delivered("box.1", 32, 2.5f, 20);
    // Column 32 is the highest one accepted, and the helper would put x at 16 for it. The tuple
    // says 1, so the position must come from the tuple and not from the column.
    expected.SetPosition(PhysicsPositionDto{1.0f, 2.5f, -7.0f});
    EXPECT_EQ(back[1], expected);
    // The id has to reach the nested physics state as well as the box.
    EXPECT_EQ(back[1].Physics->EntityId, "box.1");
    EXPECT_TRUE(back[1].Physics->Sleeping);
    EXPECT_TRUE(IsDeliveryTemplate(back[1]));

    // A tuple may name a rebuilt box as its template; null and empty arrays read as no boxes.
    ASSERT_EQ(ReadBoxes("[" + templ + R"(,[0,"box.1",2,0,0,0],[1,"box.2",3,0,0,0]])", &back), "");
    // Index 1 names box.1, which was itself a tuple, so indexes count array elements and not only
    // full objects.
    EXPECT_EQ(back[2].DeliveryColumn, 3);
    // The vector still holds three boxes here, so the empty result shows that it was replaced.
    ASSERT_EQ(ReadBoxes("null", &back), "");
    EXPECT_TRUE(back.empty());
    ASSERT_EQ(ReadBoxes("[]", &back), "");
    EXPECT_TRUE(back.empty());
}

TEST(DeliveryBoxEncodingTest, TheSaveUsesTheSameEncoding) {
    InventoryStoreSaveDto save;
    save.Boxes = {Delivered("box.0", 1, 0.19f), Delivered("box.1", 1, 0.57f)};
    const std::string json = Encode(save);
    // The closing brackets in the pattern show that the tuple is the last element, so the second
    // box was not also written in full.
    EXPECT_NE(json.find(R"(,[0,"box.1",1,0.5,0.57,-3.25]])"), std::string::npos) << json;
    const auto back = Decode<InventoryStoreSaveDto>(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Boxes, save.Boxes);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
