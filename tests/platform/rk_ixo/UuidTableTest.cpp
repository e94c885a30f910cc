#include <rk/ixo/detail/UuidTable.hpp>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>

namespace {

using rk::ixo::Uuid;

// What the table asks of an element: its uuid.
struct Element {
    Uuid uuid;
    const Uuid& getUuid() const { return uuid; }
};
using UuidTable = rk::ixo::detail::UuidTableOf<Element>;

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
        std::deque<Element> elements; // the one made at each step
        std::map<std::uint64_t, std::uint64_t> reference;
        for (int step = 0; step < 20000; ++step) {
            const std::uint64_t k = random() % 3000;
            elements.push_back(Element{uuidOf(k)});
            if (random() % 3 == 0) {
                EXPECT_EQ(table.erase(uuidOf(k)), reference.erase(k) == 1);
            } else {
                const bool fresh = reference.emplace(k, step).second;
                EXPECT_EQ(table.insert(uuidOf(k), &elements.back()), fresh);
            }
            if (step % 997 == 0) {
                ASSERT_EQ(table.size(), reference.size());
                for (std::uint64_t q = 0; q < 3000; ++q) {
                    const auto it = reference.find(q);
                    ASSERT_EQ(table.find(uuidOf(q)), it == reference.end() ? nullptr : &elements[it->second])
                        << q;
                }
            }
        }
        std::size_t visited = 0;
        table.forEach([&](const Uuid& uuid, Element* e) {
            EXPECT_EQ(uuid, e->uuid);
            ++visited;
        });
        EXPECT_EQ(visited, reference.size());
        UuidTable other;
        other.swap(table);
        EXPECT_TRUE(table.empty());
        EXPECT_EQ(other.size(), reference.size());
    }
}

} // namespace
