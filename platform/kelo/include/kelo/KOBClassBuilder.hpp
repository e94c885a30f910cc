#pragma once

#include <kelo/Interned.hpp>

namespace kelo {

class KOBClass;
class KOBMethodInfo;
class KOBPropertyInfo;

// What a class record's definition adds its class's members through. Records handed over belong
// to the class from then on, also when the definition fails later.
class KOBClassBuilder {
public:
    explicit KOBClassBuilder(KOBClass& cls) noexcept : class_(&cls) {}
    KOBClassBuilder(const KOBClassBuilder&) = delete;
    KOBClassBuilder& operator=(const KOBClassBuilder&) = delete;
    virtual ~KOBClassBuilder();

    // The name constructor records carry: the class's short name.
    virtual const char* getConstructorName() const;
    // The two words and the flag are kept for the host's introspection; this host reads the id only.
    virtual void addSuperclass(const KOBInternedBase& superclass, int mode, int flags, bool inherit);
    virtual void addProperty(KOBPropertyInfo* property);
    // Methods and constructors alike, in the order the class lists them.
    virtual void addMethod(KOBMethodInfo* method);

private:
    KOBClass* class_;
};

} // namespace kelo
