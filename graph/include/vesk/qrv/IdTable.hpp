#pragma once

#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace vesk::qrv {

// Handles by id: open addressing with linear probing over one array of slots, each the id's 16
// bytes beside where its handle is, so that a probe reads contiguous memory. The handles stay in
// place in a list of their own: a caller may keep an entry while others join, as with a node-based
// map. A slot whose key is the nil id is free; an entry under the nil id itself is kept apart.
// Entries go only all at once.
template <class T> class IdTable {
public:
    // The entry's handle, null when there is no entry; valid until the next clear.
    T* find(const boost::uuids::uuid& key) noexcept {
        if (isNil(key))
            return nil ? &*nil : nullptr;
        if (used == 0)
            return nullptr;
        const Slot& s = slots[probe(key)];
        return isNil(s.key) ? nullptr : s.value;
    }

    // The entry under the key, made holding `value` when there was none, and whether it was made.
    std::pair<T*, bool> emplace(const boost::uuids::uuid& key, T value) {
        if (isNil(key)) {
            const bool made = !nil;
            if (made)
                nil = std::move(value);
            return {&*nil, made};
        }
        std::size_t i = slots.empty() ? 0 : probe(key);
        if (!slots.empty() && slots[i].key == key)
            return {slots[i].value, false};
        // At most three quarters full: a miss, which ends at a free slot, stays a short scan.
        if (4 * (used + 1) > 3 * slots.size()) {
            rehash(std::max<std::size_t>(16, slots.size() * 3 / 2));
            i = probe(key);
        }
        T* made = &values.emplace_back(std::move(value));
        slots[i] = Slot{key, made};
        ++used;
        return {made, true};
    }

    // Room for n entries without growing.
    void reserve(std::size_t n) {
        const std::size_t capacity = std::max<std::size_t>(16, (4 * n + 2) / 3);
        if (capacity > slots.size())
            rehash(capacity);
    }

    void clear() {
        std::vector<Slot>().swap(slots);
        std::deque<T>().swap(values);
        used = 0;
        nil.reset();
    }

private:
    struct Slot {
        boost::uuids::uuid key{};
        T* value = nullptr;
    };

    static bool isNil(const boost::uuids::uuid& key) noexcept {
        std::uint64_t w[2];
        std::memcpy(w, key.data, sizeof w);
        return (w[0] | w[1]) == 0;
    }

    // Ids are mostly name-based and well mixed, but those of tests and tools need not be: both words
    // go into a Fibonacci hash, whose high bits place the key over a table of any size.
    std::size_t home(const boost::uuids::uuid& key) const noexcept {
        std::uint64_t w[2];
        std::memcpy(w, key.data, sizeof w);
        const std::uint64_t h = (w[0] ^ std::rotl(w[1], 32)) * 0x9E3779B97F4A7C15ULL;
        __extension__ using Wide = unsigned __int128;
        return static_cast<std::size_t>((static_cast<Wide>(h) * slots.size()) >> 64);
    }
    std::size_t next(std::size_t i) const noexcept { return i + 1 == slots.size() ? 0 : i + 1; }
    // The slot holding the key, else the free slot that ends its run (the table is never full).
    std::size_t probe(const boost::uuids::uuid& key) const noexcept {
        std::size_t i = home(key);
        while (!isNil(slots[i].key) && slots[i].key != key)
            i = next(i);
        return i;
    }

    void rehash(std::size_t capacity) {
        std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(capacity));
        for (Slot& s : old) {
            if (isNil(s.key))
                continue;
            std::size_t i = home(s.key);
            while (!isNil(slots[i].key))
                i = next(i);
            slots[i] = std::move(s);
        }
    }

    std::vector<Slot> slots;
    // Where the handles are; a deque grows without moving them.
    std::deque<T> values;
    std::size_t used = 0;
    std::optional<T> nil;
};

} // namespace vesk::qrv
