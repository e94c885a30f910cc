#pragma once

#include <cstddef>

// Frees what the host class system allocated with calloc (class and member records).
void nqFree(void* memory) noexcept;

namespace kelo {

class KOBClassBuilder;

// The host's interface of a class record. Records are zero-filled on allocation and freed with
// nqFree, whether the module placed them in calloc'd memory or made them with new.
class KOBClassInfo {
public:
    // Zero-filled; throws corvel::core::except::bad_alloc when memory runs out.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* memory) noexcept;
    static void operator delete(void*, void*) noexcept {}

    KOBClassInfo() = default;
    KOBClassInfo(const KOBClassInfo&) = delete;
    KOBClassInfo& operator=(const KOBClassInfo&) = delete;

    virtual ~KOBClassInfo();
    virtual const char* getShortName() const;
    virtual const char* getDescription() const;
    virtual const char* getDetailedDescription() const;
    // Called by the host once, when it first needs the class.
    virtual void defineClass(KOBClassBuilder& builder);
    virtual bool hasValueSemantics() const;
    // Called by the host with the native object of a host object it drops (null when none is bound).
    virtual void release(void* nativeObject);
    virtual bool isFactoryClass() const;
    virtual bool isHandleClass() const;
    virtual bool isSealed() const;
    virtual bool isAbstract() const;
    virtual bool isHidden() const;
};

} // namespace kelo
