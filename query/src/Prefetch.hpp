#pragma once

#include <rk/ixo/ModelElement.hpp>

#include <cstddef>

namespace vesk::qrv {

// A pass over many elements misses the cache on each one: asking for the elements a few places
// ahead lets the misses overlap instead of following one another.
inline constexpr std::size_t kPrefetchAhead = 8;

// For reading what is at the address. An asm statement, as GCC 12 drops a __builtin_prefetch of
// some loops it transforms without a word.
inline void prefetchRead(const void* address) {
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
}

// For reading fields: the first and the last line of the element's bytes.
inline void prefetchFields(const rk::ixo::ModelElementImpl* element, std::size_t bytes) {
    if (element == nullptr)
        return;
    const char* first = reinterpret_cast<const char*>(element);
    __builtin_prefetch(first);
    __builtin_prefetch(first + bytes - 1);
}

// For taking or giving back a reference, which writes only the count.
inline void prefetchCount(const rk::ixo::ModelElementImpl* element) {
    if (element != nullptr)
        __builtin_prefetch(element->referenceCountAddress(), 1);
}

} // namespace vesk::qrv
