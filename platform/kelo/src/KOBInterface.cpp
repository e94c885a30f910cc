/*
 * Ties a host object to its class and to an untyped native pointer. The binding registry sets
 * native_ and kind_ and clears both when the native object is forgotten; the typed getters check
 * them before handing the pointer out, and the destructor passes it to the class record's release.
 */
#include <kelo/KOBClass.hpp>
#include <kelo/KOBClassInfo.hpp>
#include <kelo/KOBInterface.hpp>
#include <kelo/KOBPackage.hpp>
#include <kelo/factory/StdShareable.hpp>

#include <atomic>
#include <cstdio>
#include <exception>

namespace kelo {
namespace {

std::atomic<std::size_t> liveObjects{0};

} // namespace

KOBInterface::KOBInterface(const KOBClass& cls) : class_(&cls) {
    ++liveObjects;
}

KOBInterface::~KOBInterface() {
    --liveObjects;
    KOBClassInfo* record = class_->getRecord();
    if (record == nullptr)
        return;
    // An exception leaving a destructor would end the program. The pointer is null if the object
    // was never bound or was detached, so release has to accept null.
    try {
        record->release(native_);
    } catch (const std::exception& e) {
        // A host cannot fail dropping an object; it reports and goes on.
        std::fprintf(stderr, "kelo: releasing an object of class %s failed: %s\n", class_->getName().c_str(),
                     e.what());
    } catch (...) {
        std::fprintf(stderr, "kelo: releasing an object of class %s failed\n", class_->getName().c_str());
    }
}

KOBInternedBase KOBInterface::getClassId() const noexcept {
    return class_->getId();
}

bool KOBInterface::isA(const KOBInternedBase& classId) const {
    return class_->isSameOrDerivedFrom(classId);
}

void* KOBInterface::getNativeObject(const KOBInternedBase& classId) const {
    if (native_ == nullptr || !isA(classId))
        return nullptr;
    return native_;
}

// The stored pointer is a void pointer, so kind_ must confirm its type before the cast; an object
// of another kind gives null.
factory::full::StdShareable* KOBInterface::getShareable(const KOBInternedBase& classId) const {
    return kind_ == NativeKind::Shareable
               ? static_cast<factory::full::StdShareable*>(getNativeObject(classId))
               : nullptr;
}

rk::ixo::ModelElementImpl* KOBInterface::getElement(const KOBInternedBase& classId) const {
    return kind_ == NativeKind::Element ? static_cast<rk::ixo::ModelElementImpl*>(getNativeObject(classId))
                                        : nullptr;
}

rk::ixo::ModelImpl* KOBInterface::getModel(const KOBInternedBase& classId) const {
    return kind_ == NativeKind::Model ? static_cast<rk::ixo::ModelImpl*>(getNativeObject(classId)) : nullptr;
}

std::size_t internal::liveHostObjects() {
    return liveObjects.load();
}

} // namespace kelo
