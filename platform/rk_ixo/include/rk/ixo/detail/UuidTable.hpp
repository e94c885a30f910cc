#pragma once

#include <rk/ixo/ModelElement.hpp>
#include <rk/ixo/Uuid.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace rk::ixo::detail {

// Elements by their uuid: open addressing with linear probing over one array of slots, so that a
// lookup is one probe of contiguous memory in the usual case and no entry is a node of its own. A
// slot holds the uuid's hash and the element, which knows its uuid: a hit is confirmed there, and a
// million elements cost 16 bytes a slot rather than 24. Erasing shifts the following entries back,
// so there are no tombstones. An element's uuid must not change while it is in the table.
template <class Element> class UuidTableOf {
public:
    using Value = Element*;

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    // The value under the uuid, or null.
    Value find(const Uuid& key) const noexcept {
        if (size_ == 0)
            return nullptr;
        const std::uint64_t h = hash(key);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.value == nullptr)
                return nullptr;
            if (s.hash == h && s.value->getUuid() == key)
                return s.value;
        }
    }

    // False, changing nothing, when the uuid is there already. The value must not be null.
    bool insert(const Uuid& key, Value value) {
        if ((size_ + 1) * 10 > slots_.size() * 7)
            rehash(slots_.empty() ? 16 : slots_.size() * 2);
        const std::uint64_t h = hash(key);
        std::size_t i = h & mask_;
        for (; slots_[i].value != nullptr; i = (i + 1) & mask_)
            if (slots_[i].hash == h && slots_[i].value->getUuid() == key)
                return false;
        slots_[i] = Slot{h, value};
        ++size_;
        return true;
    }

    bool erase(const Uuid& key) noexcept {
        if (size_ == 0)
            return false;
        const std::uint64_t h = hash(key);
        std::size_t i = h & mask_;
        for (; slots_[i].value != nullptr && !(slots_[i].hash == h && slots_[i].value->getUuid() == key);
             i = (i + 1) & mask_) {
        }
        if (slots_[i].value == nullptr)
            return false;
        // Each entry after the hole moves into it unless its home lies between the hole and it.
        for (std::size_t j = (i + 1) & mask_; slots_[j].value != nullptr; j = (j + 1) & mask_) {
            const std::size_t k = slots_[j].hash & mask_;
            const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!stays) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = Slot{};
        --size_;
        return true;
    }

    void reserve(std::size_t n) {
        std::size_t capacity = 16;
        while (n * 10 > capacity * 7)
            capacity *= 2;
        if (capacity > slots_.size())
            rehash(capacity);
    }

    // Calls f(uuid, value) for every entry; f must not change the table.
    template <class F> void forEach(F&& f) const {
        for (const Slot& s : slots_)
            if (s.value != nullptr)
                f(s.value->getUuid(), s.value);
    }
    std::vector<Value> values() const {
        std::vector<Value> out;
        out.reserve(size_);
        forEach([&](const Uuid&, Value v) { out.push_back(v); });
        return out;
    }

    void swap(UuidTableOf& other) noexcept {
        slots_.swap(other.slots_);
        std::swap(size_, other.size_);
        std::swap(mask_, other.mask_);
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        Value value = nullptr;
    };

    // Element uuids are mostly random, but those of tests and name-based ones are not: the two words
    // are mixed, and the slot is taken from the mix.
    static std::uint64_t hash(const Uuid& key) noexcept {
        std::uint64_t w[2];
        std::memcpy(w, key.data, sizeof w);
        std::uint64_t h = w[0] ^ (w[1] * 0x9E3779B97F4A7C15ULL);
        h ^= h >> 31;
        h *= 0xD6E8FEB86659FD93ULL;
        h ^= h >> 29;
        return h;
    }

    void rehash(std::size_t capacity) {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
        mask_ = capacity - 1;
        size_ = 0;
        for (const Slot& s : old)
            if (s.value != nullptr) {
                std::size_t i = s.hash & mask_;
                while (slots_[i].value != nullptr)
                    i = (i + 1) & mask_;
                slots_[i] = s;
                ++size_;
            }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    std::size_t mask_ = 0;
};

using UuidTable = UuidTableOf<ModelElementImpl>;

} // namespace rk::ixo::detail
