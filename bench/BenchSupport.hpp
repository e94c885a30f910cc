#pragma once

#include "support/ScratchDir.hpp"

#include <rk/ixo/Uuid.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

namespace bench {

// Hands the C library's allocator what earlier figures freed, before a figure is timed: small blocks
// freed by the million (a peer's 10^6-item document) wait unmerged until some large request merges
// them all at once, which would bill the next figure's first allocation for seconds of work that
// is not its own.
inline void settleHeap() {
    malloc_trim(0);
}

// What a SQLite peer runs on opening: the settings the store itself uses, so that a ratio measures
// the work and not the configuration.
inline constexpr const char* kPeerSettings =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-524288;";

// The largest size a benchmark runs, from `from` up to `limit`: BENCH_MAX from the environment
// (e.g. 1e5 for a quick run) caps it.
inline std::int64_t maxSize(std::int64_t from, std::int64_t limit) {
    const char* text = std::getenv("BENCH_MAX");
    const double wanted = text != nullptr ? std::strtod(text, nullptr) : 0;
    return wanted >= 1 ? std::clamp(static_cast<std::int64_t>(wanted), from, limit) : limit;
}

// For Benchmark::Apply: sizes ten times apart from From to maxSize(From, Limit).
template <std::int64_t From, std::int64_t Limit> void decades(benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(10)->Range(From, maxSize(From, Limit));
}

// The powers of ten from `from` to maxSize(from, limit).
inline std::vector<std::int64_t> sizes(std::int64_t from, std::int64_t limit) {
    std::vector<std::int64_t> all;
    for (std::int64_t n = from; n <= maxSize(from, limit); n *= 10)
        all.push_back(n);
    return all;
}

// Ids in a fixed random order, the same in every run.
inline std::vector<rk::ixo::Uuid> shuffledIds(std::size_t n, unsigned seed = 7) {
    std::vector<rk::ixo::Uuid> ids(n);
    std::mt19937_64 gen(seed);
    for (auto& id : ids)
        for (auto& b : id.data)
            b = static_cast<std::uint8_t>(gen());
    return ids;
}

inline std::vector<rk::ixo::Uuid> shuffled(std::vector<rk::ixo::Uuid> ids, unsigned seed = 11) {
    std::shuffle(ids.begin(), ids.end(), std::mt19937_64(seed));
    return ids;
}

// A folder for store files, removed when the program ends.
inline const vesk::qrv::test::ScratchDir& scratch() {
    static const vesk::qrv::test::ScratchDir dir("vesk_bench");
    return dir;
}

} // namespace bench
