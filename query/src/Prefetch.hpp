#pragma once

#include <rk/ixo/ModelElement.hpp>

#include <cstddef>
#include <cstdint>

namespace vesk::qrv {

// A pass over many elements misses the cache on each one: asking for the elements a few places
// ahead lets the misses overlap instead of following one another.
inline constexpr std::size_t kPrefetchAhead = 8;

// For reading what is at the address. An asm statement, as GCC 12 drops a __builtin_prefetch of
// some loops it transforms without a word.
inline void prefetchRead(const void* address) {
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
}

// For reading fields: every line of the element's bytes, as the fields a pass reads lie on any of
// them (an element starts at any 16-byte boundary).
inline void prefetchFields(const rk::ixo::ModelElementImpl* element, std::size_t bytes) {
    if (element == nullptr)
        return;
    constexpr std::size_t kLine = 64;
    const char* start = reinterpret_cast<const char*>(element);
    const char* end = start + bytes;
    for (const char* line = start - (reinterpret_cast<std::uintptr_t>(start) & (kLine - 1)); line < end;
         line += kLine)
        prefetchRead(line);
}

// For taking or giving back a reference, which writes only the count.
inline void prefetchCount(const rk::ixo::ModelElementImpl* element) {
    if (element != nullptr)
        __builtin_prefetch(element->referenceCountAddress(), 1);
}

} // namespace vesk::qrv
