#include <rk/ixo/detail/UuidTable.hpp>

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

using rk::ixo::Uuid;
using rk::ixo::detail::UuidTable;

rk::ixo::ModelElementImpl* valueOf(std::uint64_t n) {
    return reinterpret_cast<rk::ixo::ModelElementImpl*>(static_cast<std::uintptr_t>(n * 16 + 16));
}

// Random inserts and erases against a reference map, with uuids that share most of their bytes
// (as tests' and name-based ones do) and random ones, so that probe runs wrap and erases shift.
TEST(UuidTable, AnswersAsAMapThroughInsertsAndErases) {
    for (const bool alike : {true, false}) {
        SCOPED_TRACE(alike ? "alike uuids" : "random uuids");
        std::mt19937_64 random(alike ? 5 : 6);
        const auto uuidOf = [&](std::uint64_t k) {
            Uuid u{};
            if (alike) {
                u.data[15] = static_cast<std::uint8_t>(k);
                u.data[14] = static_cast<std::uint8_t>(k >> 8);
            } else {
                std::mt19937_64 g(k);
                for (auto& b : u.data)
                    b = static_cast<std::uint8_t>(g());
            }
            return u;
        };
        UuidTable table;
        std::map<std::uint64_t, std::uint64_t> reference;
        for (int step = 0; step < 20000; ++step) {
            const std::uint64_t k = random() % 3000;
            if (random() % 3 == 0) {
                EXPECT_EQ(table.erase(uuidOf(k)), reference.erase(k) == 1);
            } else {
                const bool fresh = reference.emplace(k, step).second;
                EXPECT_EQ(table.insert(uuidOf(k), valueOf(step)), fresh);
            }
            if (step % 997 == 0) {
                ASSERT_EQ(table.size(), reference.size());
                for (std::uint64_t q = 0; q < 3000; ++q) {
                    const auto it = reference.find(q);
                    ASSERT_EQ(table.find(uuidOf(q)), it == reference.end() ? nullptr : valueOf(it->second))
                        << q;
                }
            }
        }
        std::size_t visited = 0;
        table.forEach([&](const Uuid&, rk::ixo::ModelElementImpl*) { ++visited; });
        EXPECT_EQ(visited, reference.size());
        UuidTable other;
        other.swap(table);
        EXPECT_TRUE(table.empty());
        EXPECT_EQ(other.size(), reference.size());
    }
}

} // namespace
