#pragma once

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vesk::qrv {

// Open addressing over element uuids, for a result that asks about every element it is given: which
// of its collections hold the element, and where the element stands in one of its lists. Entries
// are never removed one by one, only all at once.
class MembershipTable {
public:
    // A uuid as two big-endian words: ordered as its bytes are.
    struct Key {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        friend bool operator==(const Key&, const Key&) = default;
        friend bool operator<(const Key& a, const Key& b) {
            return a.high != b.high ? a.high < b.high : a.low < b.low;
        }
    };
    struct Entry {
        Key key;
        std::uint32_t flags;
        std::uint32_t position;
    };
    static constexpr std::uint32_t kNoPosition = ~std::uint32_t{0};

    static Key keyOf(const boost::uuids::uuid& uuid) {
        std::uint64_t w[2];
        std::memcpy(w, uuid.data, sizeof w);
        return {__builtin_bswap64(w[0]), __builtin_bswap64(w[1])};
    }

    // The key's entry, made without flags when it was missing; valid until the next call of at.
    Entry& at(const Key& key);
    // Null when missing.
    const Entry* find(const Key& key) const;
    std::size_t size() const { return used; }
    void clear();

private:
    static constexpr std::uint32_t kOccupied = 1U << 31;

    std::size_t slotOf(const Key& key) const {
        return static_cast<std::size_t>(((key.high ^ key.low) * 0x9e3779b97f4a7c15ULL) >> shift);
    }
    void grow();

    std::vector<Entry> slots;
    std::size_t used = 0;
    unsigned shift = 64;
};

} // namespace vesk::qrv
