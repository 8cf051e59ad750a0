// The router's pooled records: a released record's memory serves the next one, each record is made afresh, and a
// record may outlive the owner of its pool.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/runtime/multiplayer/router/router_block_pool.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer::RouterRecords {
namespace {

struct Record {
    std::string Text = "fresh";
    int Count = 0;
};

TEST(RouterBlockPoolTest, AReleasedRecordsMemoryServesTheNextFreshRecord) {
    auto pool = std::make_shared<BlockPool>();
    auto first = MakePooled<Record>(pool);
    first->Text = "used";
    first->Count = 7;
    const void* block = first.get();
    first.reset();
    EXPECT_EQ(pool->FreeBlocks(), 1U);

    const auto second = MakePooled<Record>(pool);
    EXPECT_EQ(static_cast<const void*>(second.get()), block) << "the kept block is taken again";
    EXPECT_EQ(second->Text, "fresh") << "the record is constructed afresh";
    EXPECT_EQ(second->Count, 0);
    EXPECT_EQ(pool->FreeBlocks(), 0U);
}

TEST(RouterBlockPoolTest, ARecordOutlivesTheOwnerOfItsPool) {
    std::shared_ptr<Record> kept;
    {
        auto pool = std::make_shared<BlockPool>();
        kept = MakePooled<Record>(pool);
        const auto other = MakePooled<Record>(pool);
    }
    kept->Text = "still here";
    EXPECT_EQ(kept->Text, "still here");
    kept.reset();  // gives its block back to the pool its allocator kept alive
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Multiplayer::RouterRecords
