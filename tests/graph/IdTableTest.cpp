/*
 * Checks a table that maps 16-byte ids to shared handles. The tests fill it through emplace, read
 * it back through find, and compare entry pointers to tell an untouched entry from a replaced one.
 * The nil id is used as an ordinary key throughout, and a null handle counts as a present entry.
 */
#include <vesk/qrv/IdTable.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using boost::uuids::uuid;
using Table = vesk::qrv::IdTable<std::shared_ptr<int>>;

// Ids that differ in one word only, as made-up ids of tests and tools do.
uuid idOf(std::uint64_t high, std::uint64_t low) {
    uuid id{};
    std::memcpy(id.data, &high, sizeof high);
    std::memcpy(id.data + sizeof high, &low, sizeof low);
    return id;
}

TEST(IdTable, EveryEntryIsFoundAgainAfterTheTableGrew) {
    Table table;
    std::vector<uuid> ids{uuid{}};
    // An even i goes into the first word, an odd one into the upper bits of the second: 4 gives
    // idOf(4, 0), 3 gives idOf(0, 3 << 40). 3000 needs 12 bits, so the shift loses none and the
    // ids stay distinct.
    for (std::uint64_t i = 1; i <= 3000; ++i)
        ids.push_back(i % 2 == 0 ? idOf(i, 0) : idOf(0, i << 40));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto [entry, made] = table.emplace(ids[i], std::make_shared<int>(static_cast<int>(i)));
        ASSERT_TRUE(made);
        ASSERT_EQ(**entry, static_cast<int>(i));
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* entry = table.find(ids[i]);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(**entry, static_cast<int>(i));
        const auto [again, made] = table.emplace(ids[i], nullptr);
        EXPECT_FALSE(made) << "an entry there stays";
        EXPECT_EQ(again, entry);
    }
    // No stored id has both words set, and no stored non-zero second word is below 1 << 40, so
    // both lookups must miss.
    EXPECT_EQ(table.find(idOf(1, 1)), nullptr);
    EXPECT_EQ(table.find(idOf(0, 2)), nullptr);
}

// A null handle is an entry like any other, under the nil id too; clearing drops both kinds.
TEST(IdTable, AnEntryWithoutAHandleIsStillAnEntry) {
    Table table;
    for (const uuid& id : {uuid{}, idOf(7, 7)}) {
        table.emplace(id, std::make_shared<int>(1));
        *table.find(id) = nullptr;
        ASSERT_NE(table.find(id), nullptr);
        EXPECT_EQ(*table.find(id), nullptr);
        EXPECT_FALSE(table.emplace(id, std::make_shared<int>(2)).second);
    }
    table.clear();
    EXPECT_EQ(table.find(uuid{}), nullptr);
    EXPECT_EQ(table.find(idOf(7, 7)), nullptr);
}

TEST(IdTable, ReservingKeepsWhatIsThere) {
    Table table;
    table.emplace(idOf(3, 4), std::make_shared<int>(34));
    table.reserve(1000);
    ASSERT_NE(table.find(idOf(3, 4)), nullptr);
    EXPECT_EQ(**table.find(idOf(3, 4)), 34);
}

} // namespace
