#pragma once

#include <kelo/Interned.hpp>

#include <memory>
#include <string>
#include <vector>

namespace kelo {

class KOBClassInfo;
class KOBMethodInfo;
class KOBPackage;
class KOBPropertyInfo;
class KOBClassBuilder;

// A host class: its name, kind, record, superclasses and, once defined, its members. Classes live
// in one process-wide table; the host's own (the heterogeneous mixin, the two enumerations and
// the model element classes) are there from the first lookup on.
class KOBClass {
public:
    enum class Kind {
        Handle,      // registered by a module; natives are shareable objects
        Element,     // model elements; natives are element implementations
        Model,       // models; natives are model implementations
        Enumeration, // values over int32 codes
        Mixin,
    };

    struct Superclass {
        KOBInternedBase id;
        int mode = 0;
        int flags = 0;
        bool inherit = true;
    };

    // The class of that id, defined on first use; null when no such class is known.
    static KOBClass* getClass(const KOBInternedBase& id);
    static KOBClass* getClass(const std::string& name);

    KOBClass(KOBInternedBase id, Kind kind, KOBClassInfo* record, KOBPackage* package);
    KOBClass(const KOBClass&) = delete;
    KOBClass& operator=(const KOBClass&) = delete;
    ~KOBClass();

    const KOBInternedBase& getId() const noexcept { return id_; }
    const std::string& getName() const noexcept { return id_.str(); }
    Kind getKind() const noexcept { return kind_; }
    KOBClassInfo* getRecord() const noexcept { return record_; }
    KOBPackage* getPackage() const noexcept { return package_; }
    // The name without its package.
    const std::string& getShortName() const noexcept { return shortName_; }

    bool isDefined() const noexcept { return defined_; }
    // Runs the record's definition once; a failure passes on and what was added stays.
    void ensureDefined();

    const std::vector<Superclass>& getSuperclasses() const noexcept { return superclasses_; }
    bool isSameOrDerivedFrom(const KOBInternedBase& other) const;

    // Constructors and methods in the order they were added.
    const std::vector<std::unique_ptr<KOBMethodInfo>>& getMethods() const noexcept { return methods_; }
    const std::vector<std::unique_ptr<KOBPropertyInfo>>& getProperties() const noexcept {
        return properties_;
    }
    std::vector<const KOBMethodInfo*> getConstructors() const;
    // Methods of that name, this class's first, then those of its superclasses.
    std::vector<const KOBMethodInfo*> findMethods(const std::string& name) const;
    const KOBPropertyInfo* findProperty(const std::string& name) const;

private:
    friend class KOBClassBuilder;

    KOBInternedBase id_;
    Kind kind_;
    KOBClassInfo* record_;
    KOBPackage* package_;
    std::string shortName_;
    bool defined_ = false;
    bool defining_ = false;
    std::vector<Superclass> superclasses_;
    std::vector<std::unique_ptr<KOBMethodInfo>> methods_;
    std::vector<std::unique_ptr<KOBPropertyInfo>> properties_;
};

// Names of the host's own classes.
inline constexpr const char* kHeterogeneousMixinName = "pevrix.mixin.Heterogeneous";
inline constexpr const char* kRelationshipTypeName = "vesk.RelationshipType";
inline constexpr const char* kResolutionTypeName = "vesk.ResolutionType";

} // namespace kelo
