/*
 * Keeps one process-wide registry, guarded by one mutex, that ties the address of a native object
 * to the host object standing for it. Announcing an address returns an array around its live host
 * object, or makes and records a new one; forgetting it unbinds the host object and drops the
 * entry. Host objects are held weakly, so a binding does not keep them alive. A second map holds
 * the strong references taken by acquireReference until they are released. The class lookup in
 * announceNative and the final drop in releaseReference stay outside the lock, since both can call
 * back in here.
 */
#include "ArrayImpl.hpp"

#include <kelo/HostError.hpp>
#include <kelo/KOBClass.hpp>
#include <kelo/ObjectManager.hpp>
#include <kelo/factory/BindingRegistry.hpp>
#include <kelo/factory/References.hpp>
#include <kelo/factory/StdShareable.hpp>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kelo::factory::basic {
namespace {

using Kind = KOBInterface::NativeKind;

// Still readable after the registry is gone, as it has no destructor to run. It is also false
// before first use, which lets forget return without building a registry.
std::atomic<bool> registryAlive{false};

struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, std::weak_ptr<KOBInterface>> bindings;
    std::unordered_map<const full::StdShareable*, std::vector<std::shared_ptr<full::StdShareable>>>
        references;

    Registry() { registryAlive = true; }
    ~Registry() {
        // Cleared before the maps go, so that a late forget or releaseReference returns at once
        // instead of locking a destroyed mutex.
        registryAlive = false;
        // References never given back stay taken, so that leak checks see them.
        std::size_t count = 0;
        // Each reference moves into a heap shared_ptr that is not deleted, so its count cannot
        // reach zero during teardown.
        for (auto& [object, refs] : references)
            for (auto& ref : refs) {
                // NOLINTNEXTLINE(bugprone-unhandled-exception-at-new): out of memory at exit ends the program
                new std::shared_ptr<full::StdShareable>(std::move(ref));
                ++count;
            }
        if (count != 0)
            std::fprintf(stderr, "kelo: %zu host references were never released\n", count);
    }
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Kinds other than Shareable and Element map to Model, Kind::None included.
KOBClass::Kind classKindFor(Kind kind) {
    switch (kind) {
    case Kind::Shareable:
        return KOBClass::Kind::Handle;
    case Kind::Element:
        return KOBClass::Kind::Element;
    default:
        return KOBClass::Kind::Model;
    }
}

// The array takes the object's own class, which can differ from the class asked for when the
// object was bound earlier.
evArray_tag* arrayOf(const KOBInterfacePtr& object) {
    evArray_tag* a = hqCreateKELOMatrix(1, 1, object->getClassId());
    hqSetArrayElement(a, 0, object);
    return a;
}

// A null native object still needs a value: a 0-by-0 object array if the class is known, else a
// 0-by-0 double matrix, so an unknown class is no error here.
evArray_tag* emptyOf(const KOBInternedBase& classId) {
    if (KOBClass::getClass(classId) != nullptr)
        return hqCreateKELOEmpty(classId);
    return evCreateNumericMatrix(0, 0, evDOUBLE_CLASS, evREAL);
}

// The caller must hold r.mutex. An entry whose host object has died counts as not found, though it
// stays in the map.
KOBInterfacePtr find(Registry& r, const void* key) {
    auto it = r.bindings.find(key);
    return it == r.bindings.end() ? nullptr : it->second.lock();
}

} // namespace

// Returns the host object for key in a 1-by-1 array; created is true only when that object was
// made by this call. An existing binding wins: classId is then neither looked up nor compared.
evArray_tag* BindingRegistry::announceNative(const void* key, void* native, Kind kind,
                                             const KOBInternedBase& classId, bool& created) {
    created = false;
    if (key == nullptr)
        return emptyOf(classId);
    Registry& r = registry();
    KOBInterfacePtr existing;
    {
        std::lock_guard lock(r.mutex);
        existing = find(r, key);
    }
    if (existing)
        return arrayOf(existing);

    // Outside the lock: finding the class may run its definition.
    const KOBClass* cls = KOBClass::getClass(classId);
    if (cls == nullptr)
        throw HostError("kelo:unknownClass", "No host class '" + classId.str() + "' to bind an object to.");
    if (cls->getKind() != classKindFor(kind))
        throw HostError("kelo:classKindMismatch",
                        "Class '" + cls->getName() + "' does not hold objects of this kind.");
    auto object = std::make_shared<KOBInterface>(*cls);
    object->native_ = native;
    object->kind_ = kind;
    {
        std::lock_guard lock(r.mutex);
        // Overwrites an entry left by a host object that has died, so such an entry needs no
        // clean-up first.
        r.bindings[key] = object;
    }
    created = true;
    return arrayOf(object);
}

void BindingRegistry::forget(const void* key) {
    if (key == nullptr || !registryAlive)
        return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.bindings.find(key);
    if (it == r.bindings.end())
        return;
    // A host object that outlives its native one turns unbound, and getNativeObject gives null
    // from then on. When the host object's own destructor led here, lock() yields null and just
    // the entry goes.
    if (KOBInterfacePtr object = it->second.lock()) {
        object->native_ = nullptr;
        object->kind_ = Kind::None;
    }
    r.bindings.erase(it);
}

namespace {

const void* keyOf(const full::StdShareable* object) {
    return object;
}
void* nativeOf(const void* object) {
    return const_cast<void*>(object);
}

} // namespace

evArray_tag* BindingRegistry::announce(const full::StdShareable* object, const KOBInternedBase& classId) {
    bool created = false;
    return announce(object, classId, created);
}

evArray_tag* BindingRegistry::announce(const full::StdShareable* object, const KOBInternedBase& classId,
                                       bool& created) {
    // Set before the binding is attempted, so it stays set even when announceNative throws.
    if (object != nullptr)
        object->announced_.store(true, std::memory_order_relaxed);
    return announceNative(keyOf(object), nativeOf(keyOf(object)), Kind::Shareable, classId, created);
}

evArray_tag* BindingRegistry::announce(const rk::ixo::ModelElementImpl* element,
                                       const KOBInternedBase& classId) {
    bool created = false;
    return announce(element, classId, created);
}

evArray_tag* BindingRegistry::announce(const rk::ixo::ModelElementImpl* element,
                                       const KOBInternedBase& classId, bool& created) {
    return announceNative(element, nativeOf(element), Kind::Element, classId, created);
}

evArray_tag* BindingRegistry::announce(const rk::ixo::ModelImpl* model, const KOBInternedBase& classId) {
    bool created = false;
    return announce(model, classId, created);
}

evArray_tag* BindingRegistry::announce(const rk::ixo::ModelImpl* model, const KOBInternedBase& classId,
                                       bool& created) {
    return announceNative(model, nativeOf(model), Kind::Model, classId, created);
}

// Binds object to the host object already in element 0 of output instead of making a new one. The
// target is checked first, so a missing or bound target throws even for a null object; otherwise
// null leaves it unbound.
void BindingRegistry::announceForConstructor(const full::StdShareable* object, const KOBInternedBase& classId,
                                             evArray_tag* output, bool rebind) {
    KOBInterfacePtr target = kobiGetArrayElement(output, 0);
    if (!target)
        throw HostError("kelo:noObjectUnderConstruction",
                        "The constructor's output holds no object to bind.");
    if (target->native_ != nullptr)
        throw HostError("kelo:alreadyBound", "The object under construction is bound already.");
    if (object == nullptr)
        return;
    if (target->getClass().getKind() != KOBClass::Kind::Handle)
        throw HostError("kelo:classKindMismatch",
                        "Class '" + target->getClass().getName() + "' does not hold shareable objects.");
    // With a target of class A and a classId B derived from A, the object and its array both
    // become B. An unknown, unrelated or non-Handle class is passed over and the target keeps its
    // own.
    if (classId && !(classId == target->getClassId())) {
        const KOBClass* narrower = KOBClass::getClass(classId);
        if (narrower != nullptr && narrower->getKind() == KOBClass::Kind::Handle &&
            narrower->isSameOrDerivedFrom(target->getClassId())) {
            target->class_ = narrower;
            output->objectClass = narrower->getId();
        }
    }
    object->announced_.store(true, std::memory_order_relaxed);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // With rebind, the older host object is detached, so that its destructor later passes null to
    // release and does not give up a native object that now belongs to target.
    if (KOBInterfacePtr existing = find(r, keyOf(object)); existing && existing != target) {
        if (!rebind)
            throw HostError("kelo:alreadyBound", "The object is bound to another host object.");
        existing->native_ = nullptr;
        existing->kind_ = Kind::None;
    }
    target->native_ = nativeOf(keyOf(object));
    target->kind_ = Kind::Shareable;
    r.bindings[keyOf(object)] = target;
}

void BindingRegistry::remove(const full::StdShareable* object) {
    forget(keyOf(object));
}
void BindingRegistry::remove(const void* object) {
    forget(object);
}
void BindingRegistry::retract(const full::StdShareable* object) {
    forget(keyOf(object));
}
void BindingRegistry::retract(const void* object) {
    forget(object);
}

KOBInterfacePtr BindingRegistry::lookup(const full::StdShareable* object) {
    return lookup(keyOf(object));
}

// Gives null for an unknown key and for one whose host object has died.
KOBInterfacePtr BindingRegistry::lookup(const void* object) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return find(r, object);
}

// Counts entries of dead host objects too, until they are forgotten or overwritten.
std::size_t BindingRegistry::size() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.bindings.size();
}

} // namespace kelo::factory::basic

namespace kelo::factory::full {

void acquireReference(std::shared_ptr<StdShareable> object) {
    if (!object)
        return;
    auto& r = basic::registry();
    std::lock_guard lock(r.mutex);
    r.references[object.get()].push_back(std::move(object));
}

// Gives back all references held for object at once: after three acquireReference calls, one call
// here takes heldReferences from 3 to 0.
void releaseReference(const StdShareable* object) {
    if (object == nullptr || !basic::registryAlive)
        return;
    std::vector<std::shared_ptr<StdShareable>> given;
    {
        auto& r = basic::registry();
        std::lock_guard lock(r.mutex);
        auto it = r.references.find(object);
        if (it == r.references.end())
            return;
        given.swap(it->second);
        r.references.erase(it);
    }
    // The last owner may go here, and its destructor retracts it: the lock is free by now.
    given.clear();
}

std::size_t heldReferences(const StdShareable* object) {
    auto& r = basic::registry();
    std::lock_guard lock(r.mutex);
    auto it = r.references.find(object);
    return it == r.references.end() ? 0 : it->second.size();
}

} // namespace kelo::factory::full
