#pragma once

#include <boost/functional/hash.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstddef>
#include <string_view>

namespace rk::ixo {

using Uuid = boost::uuids::uuid;

// Hash of the 16 bytes, the one every uuid-keyed container of the framework uses.
struct UuidHash {
    std::size_t operator()(const Uuid& u) const noexcept { return boost::hash<Uuid>()(u); }
};

// A fresh random (version 4) uuid; each thread has its own generator.
Uuid newRandomUuid();

// A name-based (version 5, SHA-1) uuid of the bytes under a namespace uuid.
Uuid nameUuid(const Uuid& nameSpace, std::string_view bytes);

} // namespace rk::ixo
