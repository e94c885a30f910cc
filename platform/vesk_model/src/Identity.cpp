// Deterministic identities: each kind of item has a namespace uuid of its own, and its id is the
// name-based (SHA-1) uuid of that namespace and an encoding of what identifies it, each text and
// byte run preceded by its length as eight little-endian bytes, UTF-16 texts as little-endian
// code units. Stored files and stores rely on these values: the namespaces and the encoding never
// change.
#include "Hooks.hpp"

#include <vesk/ArtifactStorage.hpp>
#include <vesk/SharedProperty.hpp>
#include <vesk/TaskEvidence.hpp>

#include <atomic>
#include <stdexcept>

namespace vesk {
namespace {

constexpr Uuid kStorageNamespace = {
    {0xe9, 0xcb, 0xc5, 0xd8, 0x39, 0xd3, 0x46, 0x73, 0xac, 0xcf, 0x02, 0x41, 0x4f, 0x64, 0x79, 0xf1}};
constexpr Uuid kFileNamespace = {
    {0x6c, 0x72, 0x37, 0xef, 0x44, 0x13, 0x4e, 0x22, 0xac, 0xaa, 0x7a, 0x89, 0xa7, 0x50, 0xc3, 0x73}};
constexpr Uuid kElementNamespace = {
    {0x14, 0x84, 0x23, 0x0d, 0xf3, 0xb3, 0x45, 0xc7, 0xad, 0x52, 0x25, 0x04, 0x99, 0xac, 0x87, 0x50}};
constexpr Uuid kTaskEvidenceNamespace = {
    {0xab, 0x71, 0x6a, 0xa5, 0x21, 0x3c, 0x49, 0x4b, 0xb1, 0xa8, 0xbe, 0x42, 0x4c, 0x7c, 0xad, 0x0e}};
constexpr Uuid kSharedPropertyNamespace = {
    {0xd4, 0x12, 0x48, 0x4a, 0x21, 0xb3, 0x47, 0x52, 0xb6, 0x1a, 0x58, 0x80, 0x28, 0x0f, 0x61, 0x5f}};

std::atomic<int> idFailures{0};
std::atomic<int> buildFailures{0};

bool consume(std::atomic<int>& counter) {
    int n = counter.load();
    while (n > 0)
        if (counter.compare_exchange_weak(n, n - 1))
            return true;
    return false;
}

Uuid identity(const Uuid& nameSpace, const detail::IdentityEncoder& e) {
    if (detail::consumeIdFailure())
        throw std::runtime_error("identity function failed");
    return rk::ixo::nameUuid(nameSpace, e.str());
}

} // namespace

namespace detail {

bool consumeIdFailure() {
    return consume(idFailures);
}
bool consumeBuildFailure() {
    return consume(buildFailures);
}
void throwIfBuildFails(const char* what) {
    if (consumeBuildFailure())
        throw std::runtime_error(std::string("building failed: ") + what);
}

void IdentityEncoder::length(std::size_t n) {
    for (int i = 0; i < 8; ++i)
        out_.push_back(static_cast<char>((static_cast<std::uint64_t>(n) >> (8 * i)) & 0xff));
}
IdentityEncoder& IdentityEncoder::text(const std::string& s) {
    length(s.size());
    out_ += s;
    return *this;
}
IdentityEncoder& IdentityEncoder::text(const std::u16string& s) {
    length(s.size());
    for (char16_t c : s) {
        out_.push_back(static_cast<char>(c & 0xff));
        out_.push_back(static_cast<char>(c >> 8));
    }
    return *this;
}
IdentityEncoder& IdentityEncoder::bytes(const unsigned char* data, std::size_t n) {
    length(n);
    out_.append(reinterpret_cast<const char*>(data), n);
    return *this;
}

} // namespace detail

namespace testhooks {
void failIdFunctions(int count) {
    idFailures = count;
}
void failBuilders(int count) {
    buildFailures = count;
}
} // namespace testhooks

Uuid ArtifactStorage::createId(const std::string& customId) {
    return identity(kStorageNamespace, detail::IdentityEncoder().text(customId));
}

Uuid Artifact::createFileId(const std::u16string& address, const Uuid& storageId) {
    return identity(kFileNamespace,
                    detail::IdentityEncoder().text(address).bytes(storageId.data, storageId.size()));
}

Uuid Artifact::createElementId(const std::u16string& address, const Uuid& parentFileId) {
    return identity(kElementNamespace,
                    detail::IdentityEncoder().text(address).bytes(parentFileId.data, parentFileId.size()));
}

Uuid TaskEvidence::createId(const std::string& type, const std::string& customId) {
    return identity(kTaskEvidenceNamespace, detail::IdentityEncoder().text(type).text(customId));
}

Uuid SharedProperty::createId(const std::string& name, const std::u16string& value) {
    return identity(kSharedPropertyNamespace, detail::IdentityEncoder().text(name).text(value));
}

} // namespace vesk
