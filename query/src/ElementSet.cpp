/*
 * Remembers addresses in an open-addressed table whose size is a power of two; null marks an empty
 * slot, so it cannot be an element.
 */
#include <vesk/qrv/ElementSet.hpp>

namespace vesk::qrv {

void ElementSet::insert(const void* element) {
    // At most half full: a miss, the common answer, ends at the first empty slot.
    if (2 * (used + 1) > slots.size())
        grow();
    const std::size_t mask = slots.size() - 1;
    std::size_t i = slotOf(element);
    for (; slots[i] != nullptr; i = (i + 1) & mask)
        if (slots[i] == element)
            return;
    slots[i] = element;
    ++used;
}

bool ElementSet::contains(const void* element) const {
    // Without slots there is no mask: size minus one would wrap around.
    if (used == 0)
        return false;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = slotOf(element); slots[i] != nullptr; i = (i + 1) & mask)
        if (slots[i] == element)
            return true;
    return false;
}

void ElementSet::clear() {
    slots.clear();
    used = 0;
    shift = 64;
}

// A ninth element does not fit 16 slots: the 8 there go into 32, where insert has room and does
// not grow again.
void ElementSet::grow() {
    std::vector<const void*> old = std::move(slots);
    const std::size_t size = old.empty() ? 16 : 2 * old.size();
    slots.assign(size, nullptr);
    shift = 64 - static_cast<unsigned>(__builtin_ctzll(size));
    used = 0;
    for (const void* element : old)
        if (element != nullptr)
            insert(element);
}

} // namespace vesk::qrv
