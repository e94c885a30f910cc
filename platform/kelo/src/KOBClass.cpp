/*
 * Holds the process-wide table of host classes and answers questions about their methods,
 * properties and superclasses. Built-in classes go in on the first use of the table, before
 * anything is looked up or registered. A class starts as a name, a kind and a record; getClass
 * runs the record's defineClass once, with a KOBClassBuilder that fills in the class. Superclasses
 * are kept as ids and resolved through the table at each query. The mutex is not held while a
 * definition runs, since a definition may look up other classes.
 */
#include "HostState.hpp"

#include <kelo/HostError.hpp>
#include <kelo/KOBClass.hpp>
#include <kelo/KOBClassBuilder.hpp>
#include <kelo/KOBClassInfo.hpp>
#include <kelo/KOBMethodInfo.hpp>

#include <mutex>
#include <unordered_map>

namespace kelo {
namespace {

// Classes refer to their records by raw pointer. builtinRecords owns the records of classes
// without a package; a module's records are owned outside this table.
struct ClassTable {
    std::mutex mutex;
    std::unordered_map<KOBInternedBase, std::unique_ptr<KOBClass>> classes;
    std::vector<std::unique_ptr<KOBClassInfo>> builtinRecords;
    bool builtinsInstalled = false;
};

ClassTable& table() {
    static ClassTable instance;
    return instance;
}

// Called with the table locked.
void install(ClassTable& t, std::vector<internal::BuiltinClass> classes) {
    for (internal::BuiltinClass& b : classes) {
        const KOBInternedBase id = internal::makeInterned(b.name);
        // The first class of a name wins, and the record of a skipped one dies with the classes
        // vector.
        if (!id || t.classes.count(id) != 0)
            continue;
        t.classes.emplace(id, std::make_unique<KOBClass>(id, b.kind, b.record.get(), nullptr));
        if (b.record)
            t.builtinRecords.push_back(std::move(b.record));
    }
}

// Called with the table locked.
void installBuiltins(ClassTable& t) {
    if (t.builtinsInstalled)
        return;
    t.builtinsInstalled = true;
    install(t, internal::makeBuiltinClasses());
}

// The pointer outlasts the lock because the map holds classes through unique_ptr, but a module's
// class lasts only until forgetModuleClasses.
KOBClass* find(const KOBInternedBase& id) {
    ClassTable& t = table();
    std::lock_guard lock(t.mutex);
    installBuiltins(t);
    auto it = t.classes.find(id);
    return it == t.classes.end() ? nullptr : it->second.get();
}

} // namespace

namespace internal {

void addBuiltinClasses(std::vector<BuiltinClass> classes) {
    ClassTable& t = table();
    std::lock_guard lock(t.mutex);
    installBuiltins(t);
    install(t, std::move(classes));
}

// Unlike install, a taken name is an error here. Built-ins go in first, so a module cannot claim
// one of their names.
KOBClass& registerClass(const KOBInternedBase& id, KOBClass::Kind kind, KOBClassInfo* record,
                        KOBPackage* package) {
    ClassTable& t = table();
    std::lock_guard lock(t.mutex);
    installBuiltins(t);
    if (!id)
        throw HostError("kelo:badClassName", "A class needs a name.");
    if (t.classes.count(id) != 0)
        throw HostError("kelo:duplicateClass", "The class '" + id.str() + "' is registered already.");
    return *t.classes.emplace(id, std::make_unique<KOBClass>(id, kind, record, package)).first->second;
}

// Classes without a package are built in and stay. A KOBInterface reads its class through a plain
// pointer in its destructor, so host objects of module classes have to be gone before this runs.
void forgetModuleClasses() {
    ClassTable& t = table();
    std::vector<std::unique_ptr<KOBClass>> gone;
    {
        std::lock_guard lock(t.mutex);
        for (auto it = t.classes.begin(); it != t.classes.end();) {
            if (it->second->getPackage() != nullptr) {
                gone.push_back(std::move(it->second));
                it = t.classes.erase(it);
            } else {
                ++it;
            }
        }
    }
}

} // namespace internal

KOBClass* KOBClass::getClass(const KOBInternedBase& id) {
    if (!id)
        return nullptr;
    KOBClass* cls = find(id);
    if (cls != nullptr)
        cls->ensureDefined();
    return cls;
}

KOBClass* KOBClass::getClass(const std::string& name) {
    return getClass(internal::makeInterned(name));
}

KOBClass::KOBClass(KOBInternedBase id, Kind kind, KOBClassInfo* record, KOBPackage* package)
    : id_(id), kind_(kind), record_(record), package_(package) {
    const std::string& name = id_.str();
    const auto dot = name.rfind('.');
    shortName_ = dot == std::string::npos ? name : name.substr(dot + 1);
}

KOBClass::~KOBClass() = default;

void KOBClass::ensureDefined() {
    // Checking defining_ stops recursion: a definition that looks up its own class gets it back
    // half filled instead of starting again.
    if (defined_ || defining_)
        return;
    if (record_ == nullptr) {
        defined_ = true;
        return;
    }
    defining_ = true;
    KOBClassBuilder builder(*this);
    try {
        record_->defineClass(builder);
    } catch (...) {
        // What the definition added stays; it is not run a second time.
        defining_ = false;
        defined_ = true;
        throw;
    }
    defining_ = false;
    defined_ = true;
}

// Walks the superclasses depth first. One that is missing from the table is still matched by its
// id: if B names an unregistered A, B counts as derived from A.
bool KOBClass::isSameOrDerivedFrom(const KOBInternedBase& other) const {
    if (!other)
        return false;
    if (other == id_)
        return true;
    const_cast<KOBClass*>(this)->ensureDefined();
    for (const Superclass& s : superclasses_) {
        const KOBClass* super = getClass(s.id);
        if (super != nullptr ? super->isSameOrDerivedFrom(other) : s.id == other)
            return true;
    }
    return false;
}

// Lists this class's own constructors, not inherited ones, and runs no definition itself, so the
// class has to be defined by now, as getClass does.
std::vector<const KOBMethodInfo*> KOBClass::getConstructors() const {
    std::vector<const KOBMethodInfo*> out;
    for (const auto& m : methods_)
        if (m->isConstructor())
            out.push_back(m.get());
    return out;
}

// Own methods come first, then those of each superclass in the order added. Nothing is hidden or
// merged, so a base reached by two paths is listed twice.
std::vector<const KOBMethodInfo*> KOBClass::findMethods(const std::string& name) const {
    const_cast<KOBClass*>(this)->ensureDefined();
    std::vector<const KOBMethodInfo*> out;
    for (const auto& m : methods_)
        if (!m->isConstructor() && name == m->getName())
            out.push_back(m.get());
    for (const Superclass& s : superclasses_)
        if (const KOBClass* super = getClass(s.id))
            for (const KOBMethodInfo* m : super->findMethods(name))
                out.push_back(m);
    return out;
}

// The first match wins, so an own property hides an inherited one of the same name.
const KOBPropertyInfo* KOBClass::findProperty(const std::string& name) const {
    const_cast<KOBClass*>(this)->ensureDefined();
    for (const auto& p : properties_)
        if (name == p->getName())
            return p.get();
    for (const Superclass& s : superclasses_)
        if (const KOBClass* super = getClass(s.id))
            if (const KOBPropertyInfo* p = super->findProperty(name))
                return p;
    return nullptr;
}

KOBClassBuilder::~KOBClassBuilder() = default;

const char* KOBClassBuilder::getConstructorName() const {
    return class_->shortName_.c_str();
}

void KOBClassBuilder::addSuperclass(const KOBInternedBase& superclass, int mode, int flags, bool inherit) {
    if (!superclass)
        throw HostError("kelo:badSuperclass",
                        "Class '" + class_->getName() + "' names a superclass without a name.");
    class_->superclasses_.push_back({superclass, mode, flags, inherit});
}

void KOBClassBuilder::addProperty(KOBPropertyInfo* property) {
    if (property == nullptr)
        throw HostError("kelo:badRecord", "Class '" + class_->getName() + "' adds no property record.");
    class_->properties_.emplace_back(property);
}

void KOBClassBuilder::addMethod(KOBMethodInfo* method) {
    if (method == nullptr)
        throw HostError("kelo:badRecord", "Class '" + class_->getName() + "' adds no method record.");
    // Ownership passes before the signature check, so that a refused method is still freed with
    // its class.
    class_->methods_.emplace_back(method);
    if (method->getSignature() == nullptr)
        throw HostError("kelo:noSignature", "Method '" + std::string(method->getName()) + "' of class '" +
                                                class_->getName() + "' has no signature.");
}

} // namespace kelo
