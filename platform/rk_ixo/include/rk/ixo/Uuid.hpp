#pragma once

#include <boost/functional/hash.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace rk::ixo {

using Uuid = boost::uuids::uuid;

// Hash of the 16 bytes, the one every uuid-keyed container of the framework uses.
struct UuidHash {
    std::size_t operator()(const Uuid& u) const noexcept { return boost::hash<Uuid>()(u); }
};

// The order of boost's operator<, the bytes' lexicographic order, compared as two big-endian words:
// ordered maps of uuids spend most of their time comparing keys.
struct UuidLess {
    bool operator()(const Uuid& a, const Uuid& b) const noexcept {
        std::uint64_t x[2];
        std::uint64_t y[2];
        std::memcpy(x, a.data, sizeof x);
        std::memcpy(y, b.data, sizeof y);
        if (x[0] != y[0])
            return __builtin_bswap64(x[0]) < __builtin_bswap64(y[0]);
        return __builtin_bswap64(x[1]) < __builtin_bswap64(y[1]);
    }
};

// A fresh random (version 4) uuid; each thread has its own generator.
Uuid newRandomUuid();

// A name-based (version 5, SHA-1) uuid of the bytes under a namespace uuid.
Uuid nameUuid(const Uuid& nameSpace, std::string_view bytes);

} // namespace rk::ixo
