#pragma once

#include <cstdint>
#include <vector>

namespace vesk::qrv {

// A set of elements by identity, open addressing over their addresses: a walk asks it about every
// item it reaches. Emptied all at once only.
class ElementSet {
public:
    // The element is not null.
    void insert(const void* element);
    bool contains(const void* element) const;
    void clear();

private:
    std::size_t slotOf(const void* element) const {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(element) * 0x9e3779b97f4a7c15ULL) >>
                                        shift);
    }
    void grow();

    std::vector<const void*> slots;
    std::size_t used = 0;
    unsigned shift = 64;
};

} // namespace vesk::qrv
