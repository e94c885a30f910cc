#pragma once

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace vesk::qrv {

// Open addressing over element uuids, for a result that asks about every element it is given: which
// of its collections hold the element, and where the element stands in one of its lists. Entries
// are never removed one by one, only all at once. Header-only: it is a member of QueryResult, whose
// header callers include, and nothing of it is exported.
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
    // Flags of a made entry carry kOccupied beside the caller's bits, so that an entry given no flag
    // of its own still holds its slot.
    Entry& at(const Key& key) {
        // At most three quarters full: probes stay short.
        if (4 * (used + 1) > 3 * slots.size())
            grow();
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = slotOf(key);; i = (i + 1) & mask) {
            Entry& e = slots[i];
            if (e.flags == 0) {
                e = Entry{key, kOccupied, kNoPosition};
                ++used;
                return e;
            }
            if (e.key == key)
                return e;
        }
    }
    // Null when missing.
    const Entry* find(const Key& key) const {
        if (used == 0)
            return nullptr;
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = slotOf(key);; i = (i + 1) & mask) {
            const Entry& e = slots[i];
            if (e.flags == 0)
                return nullptr;
            if (e.key == key)
                return &e;
        }
    }
    std::size_t size() const { return used; }
    void clear() {
        slots.clear();
        used = 0;
        shift = 64;
    }

private:
    static constexpr std::uint32_t kOccupied = 1U << 31;

    std::size_t slotOf(const Key& key) const {
        return static_cast<std::size_t>(((key.high ^ key.low) * 0x9e3779b97f4a7c15ULL) >> shift);
    }
    void grow() {
        std::vector<Entry> old = std::move(slots);
        const std::size_t size = old.empty() ? 16 : 2 * old.size();
        slots.assign(size, Entry{{}, 0, kNoPosition});
        shift = 64 - static_cast<unsigned>(__builtin_ctzll(size));
        const std::size_t mask = size - 1;
        for (const Entry& e : old) {
            if (e.flags == 0)
                continue;
            std::size_t i = slotOf(e.key);
            while (slots[i].flags != 0)
                i = (i + 1) & mask;
            slots[i] = e;
        }
    }

    std::vector<Entry> slots;
    std::size_t used = 0;
    unsigned shift = 64;
};

} // namespace vesk::qrv
