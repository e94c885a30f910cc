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

// The host's own classes: the mixin, the enumerations and the model framework's two classes.
std::vector<BuiltinClass> makeBuiltinClasses();
// Classes that are the host's own without a module: those of model packages.
void addBuiltinClasses(std::vector<BuiltinClass> classes);

// Adds a module's class; throws HostError when the name is taken.
KOBClass& registerClass(const KOBInternedBase& id, KOBClass::Kind kind, KOBClassInfo* record,
                        KOBPackage* package);
void forgetModuleClasses();

} // namespace kelo::internal
