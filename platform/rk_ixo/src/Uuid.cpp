#include <rk/ixo/Uuid.hpp>

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/random_generator.hpp>

#include <pthread.h>

#include <atomic>
#include <memory>

namespace rk::ixo {

namespace {
// Bumped in a child after fork, so that the child does not repeat its parent's uuids.
std::atomic<unsigned> forks{0};
} // namespace

Uuid newRandomUuid() {
    // Seeded from the operating system once per thread rather than a system call per uuid.
    static const bool watching = pthread_atfork(nullptr, nullptr, [] { ++forks; }) == 0;
    (void)watching;
    thread_local std::unique_ptr<boost::uuids::random_generator_mt19937> generator;
    thread_local unsigned seededAt = 0;
    if (!generator || seededAt != forks.load(std::memory_order_relaxed)) {
        generator = std::make_unique<boost::uuids::random_generator_mt19937>();
        seededAt = forks.load(std::memory_order_relaxed);
    }
    return (*generator)();
}

Uuid nameUuid(const Uuid& nameSpace, std::string_view bytes) {
    boost::uuids::name_generator_sha1 generator(nameSpace);
    return generator(bytes.data(), bytes.size());
}

} // namespace rk::ixo
