#include <vesk/qrv/MembershipTable.hpp>

namespace vesk::qrv {

// Flags of a made entry carry kOccupied beside the caller's bits, so that an entry given no flag of
// its own still holds its slot.
MembershipTable::Entry& MembershipTable::at(const Key& key) {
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

const MembershipTable::Entry* MembershipTable::find(const Key& key) const {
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

void MembershipTable::clear() {
    slots.clear();
    used = 0;
    shift = 64;
}

void MembershipTable::grow() {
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

} // namespace vesk::qrv
