#pragma once

#include <kelo/Interned.hpp>

#include <memory>

namespace rk::ixo {
class ModelElementImpl;
class ModelImpl;
} // namespace rk::ixo

namespace kelo {

namespace factory::full {
class StdShareable;
}
namespace factory::basic {
class BindingRegistry;
}

class KOBClass;

// A host object: its class and the native object bound to it. When the host drops its last
// reference, the class record releases the native object.
class KOBInterface {
public:
    enum class NativeKind { None, Shareable, Element, Model };

    // A host object of that class with nothing bound to it yet (the host makes one per construction).
    explicit KOBInterface(const KOBClass& cls);
    KOBInterface(const KOBInterface&) = delete;
    KOBInterface& operator=(const KOBInterface&) = delete;
    ~KOBInterface();

    const KOBClass& getClass() const noexcept { return *class_; }
    KOBInternedBase getClassId() const noexcept;
    // Whether the object's class is that class or derived from it.
    bool isA(const KOBInternedBase& classId) const;

    // The bound native object when the object's class is the class asked for or derived from it;
    // null otherwise. Shareable objects come as StdShareable*, model elements as ModelElementImpl*,
    // models as ModelImpl*, each converted to void*.
    void* getNativeObject(const KOBInternedBase& classId) const;
    factory::full::StdShareable* getShareable(const KOBInternedBase& classId) const;
    rk::ixo::ModelElementImpl* getElement(const KOBInternedBase& classId) const;
    rk::ixo::ModelImpl* getModel(const KOBInternedBase& classId) const;

    void* getBoundObject() const noexcept { return native_; }
    NativeKind getNativeKind() const noexcept { return kind_; }

private:
    friend class factory::basic::BindingRegistry;

    const KOBClass* class_;
    void* native_ = nullptr;
    NativeKind kind_ = NativeKind::None;
};

using KOBInterfacePtr = std::shared_ptr<KOBInterface>;

} // namespace kelo
