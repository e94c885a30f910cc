/*
 * Keeps the tree of packages that module classes are registered under. Root packages live in a
 * process-wide map and sub-packages in their parent; both are made on first request, and asking
 * again for the name gives the same package. Adding a record registers a Handle class in the class
 * table.
 */
#include "HostState.hpp"

#include <kelo/HostError.hpp>
#include <kelo/KOBClassInfo.hpp>
#include <kelo/KOBPackage.hpp>

#include <mutex>

namespace kelo {
namespace {

struct Packages {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<KOBPackage>> roots;
};

Packages& packages() {
    static Packages instance;
    return instance;
}

} // namespace

KOBPackage::KOBPackage(std::string name, KOBPackage* parent) : name_(std::move(name)), parent_(parent) {}

KOBPackage::~KOBPackage() {
    subPackages_.clear();
    for (KOBClassInfo* record : owned_)
        delete record;
}

void KOBPackage::addClass(KOBClassInfo* record, int flags) {
    if (record == nullptr)
        throw HostError("kelo:badRecord", "Package '" + name_ + "' was given no class record.");
    // Owned before the checks below, so that a record they refuse is still deleted with the
    // package. Without the flag the caller keeps ownership and must keep the record alive while
    // its class exists.
    if ((flags & kOwnsRecord) != 0)
        owned_.push_back(record);
    const std::string shortName = record->getShortName() == nullptr ? "" : record->getShortName();
    if (shortName.empty())
        throw HostError("kelo:badClassName", "A class record in package '" + name_ + "' has no name.");
    // Package 'a.b' and short name 'C' give the class 'a.b.C'. A taken name throws, and the record
    // is then not listed in records_.
    internal::registerClass(internal::makeInterned(name_ + "." + shortName), KOBClass::Kind::Handle, record,
                            this);
    records_.push_back(record);
}

KOBPackage* KOBPackage::getSubPackage(const std::string& name) {
    if (name.empty())
        throw HostError("kelo:badPackageName", "A package needs a name.");
    auto& slot = subPackages_[name];
    if (!slot)
        slot = std::make_unique<KOBPackage>(name_ + "." + name, this);
    return slot.get();
}

KOBPackage* hqGetGlobalPackage(const char* name) {
    if (name == nullptr || *name == '\0')
        throw HostError("kelo:badPackageName", "A package needs a name.");
    Packages& p = packages();
    std::lock_guard lock(p.mutex);
    auto& slot = p.roots[name];
    if (!slot)
        slot = std::make_unique<KOBPackage>(name, nullptr);
    return slot.get();
}

KOBPackage* hqGetSubPackage(KOBPackage* package, const char* name) {
    if (package == nullptr)
        throw HostError("kelo:badPackage", "No package to take a sub-package of.");
    return package->getSubPackage(name == nullptr ? "" : name);
}

namespace internal {

void resetModules() {
    // Classes first: they refer to the records that the packages own.
    forgetModuleClasses();
    // Package pointers handed out earlier dangle once this map is destroyed, which happens after
    // the lock is released.
    std::map<std::string, std::unique_ptr<KOBPackage>> gone;
    {
        Packages& p = packages();
        std::lock_guard lock(p.mutex);
        gone.swap(p.roots);
    }
}

} // namespace internal

} // namespace kelo
