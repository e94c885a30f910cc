#pragma once

#include <kelo/KOBClass.hpp>
#include <kelo/KOBClassInfo.hpp>

#include <memory>
#include <string>
#include <vector>

namespace kelo::internal {

struct BuiltinClass {
    std::string name;
    KOBClass::Kind kind;
    std::unique_ptr<KOBClassInfo> record;
};

// The host's own classes: the mixin, the enumerations and one per model element meta class.
std::vector<BuiltinClass> makeBuiltinClasses();

// Adds a module's class; throws HostError when the name is taken.
KOBClass& registerClass(const KOBInternedBase& id, KOBClass::Kind kind, KOBClassInfo* record,
                        KOBPackage* package);
void forgetModuleClasses();

} // namespace kelo::internal
