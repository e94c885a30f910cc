#include <rk/ixo/Uuid.hpp>

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/random_generator.hpp>

namespace rk::ixo {

Uuid newRandomUuid() {
    thread_local boost::uuids::random_generator generator;
    return generator();
}

Uuid nameUuid(const Uuid& nameSpace, std::string_view bytes) {
    boost::uuids::name_generator_sha1 generator(nameSpace);
    return generator(bytes.data(), bytes.size());
}

} // namespace rk::ixo
