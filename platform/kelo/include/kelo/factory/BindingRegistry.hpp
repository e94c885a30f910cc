#pragma once

#include <kelo/Interned.hpp>
#include <kelo/KOBInterface.hpp>

#include <cstddef>

struct evArray_tag;

namespace kelo::factory::full {
class StdShareable;
}

namespace kelo::factory::basic {

// The host's map from native objects to the host objects bound to them: one host object per
// native pointer while the host holds it. The registry does not keep host objects alive.
class BindingRegistry {
public:
    // A 1x1 array whose element is the host object bound to the pointer, made (of that class) if
    // there is none; `created` tells which. A null pointer gives an empty array of the class.
    // Throws HostError when a host object is to be made for an unknown class.
    static evArray_tag* announce(const full::StdShareable* object, const KOBInternedBase& classId);
    static evArray_tag* announce(const full::StdShareable* object, const KOBInternedBase& classId,
                                 bool& created);
    static evArray_tag* announce(const rk::ixo::ModelElementImpl* element, const KOBInternedBase& classId);
    static evArray_tag* announce(const rk::ixo::ModelElementImpl* element, const KOBInternedBase& classId,
                                 bool& created);
    static evArray_tag* announce(const rk::ixo::ModelImpl* model, const KOBInternedBase& classId);
    static evArray_tag* announce(const rk::ixo::ModelImpl* model, const KOBInternedBase& classId,
                                 bool& created);

    // Binds the object to the host object under construction (element 0 of the constructor's
    // output array). With `rebind` a binding the pointer already has moves over; without, it is
    // refused. A non-null class id of a class derived from the object's class narrows its class.
    static void announceForConstructor(const full::StdShareable* object, const KOBInternedBase& classId,
                                       evArray_tag* output, bool rebind);

    // Forgets the binding of a host object that the host drops.
    static void remove(const full::StdShareable* object);
    static void remove(const void* object);
    // Withdraws an object while it is destroyed: its host object, if any, is left without native.
    static void retract(const full::StdShareable* object);
    static void retract(const void* object);

    // The host object bound to the pointer; null when none is.
    static KOBInterfacePtr lookup(const full::StdShareable* object);
    static KOBInterfacePtr lookup(const void* object);
    // Bindings held, including those of host objects that died without being removed.
    static std::size_t size();

private:
    static evArray_tag* announceNative(const void* key, void* native, KOBInterface::NativeKind kind,
                                       const KOBInternedBase& classId, bool& created);
    static void forget(const void* key);
};

} // namespace kelo::factory::basic
