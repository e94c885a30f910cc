/*
 * Turns the model framework's meta classes into entries for the host's class table. An entry pairs
 * a host name and a class kind with an optional record, which supplies the superclass on
 * definition and gives back the native reference when a host object dies. The class table pulls
 * the built-in entries on its first use, while those of a model package are pushed in through
 * registerElementClasses.
 */
#include "HostState.hpp"

#include <kelo/ElementClasses.hpp>

#include <kelo/KOBClassBuilder.hpp>
#include <kelo/factory/BindingRegistry.hpp>
#include <kelo/factory/KeloFactoryClassInfo.hpp>

#include <rk/ixo/Model.hpp>
#include <rk/ixo/ModelElement.hpp>
#include <rk/ixo/meta/Package.hpp>

namespace kelo::internal {
namespace {

// Records of the model's classes: a host object keeps one reference on its element (or model),
// which release gives back.
template <class ImplT> class ElementClassInfo : public factory::HandleClassInfo<ImplT, false> {
public:
    ElementClassInfo(std::string shortName, std::string description, KOBInternedBase superclass)
        : factory::HandleClassInfo<ImplT, false>(std::move(shortName), std::move(description)),
          superclass_(superclass) {}

    void defineClass(KOBClassBuilder& builder) override {
        // A root class has a null id here, which addSuperclass would refuse.
        if (superclass_)
            builder.addSuperclass(superclass_, 0, 0, true);
    }

    void release(void* nativeObject) override {
        // The binding goes first, while the address still belongs to this object.
        // BindingRegistry::announce takes no reference, so the code that binds an element has to
        // provide the one that removeRef gives back.
        factory::basic::BindingRegistry::remove(static_cast<const void*>(nativeObject));
        if (nativeObject != nullptr)
            static_cast<const ImplT*>(nativeObject)->removeRef();
    }

private:
    KOBInternedBase superclass_;
};

std::string shortNameOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

template <class ImplT>
void addElementClass(std::vector<BuiltinClass>& out, const rk::ixo::meta::MetaClass& mc,
                     KOBClass::Kind kind) {
    const std::string& name = mc.getHostClassName();
    if (name.empty())
        return;
    // Kept as an id only, so the superclass need not be registered yet.
    const KOBInternedBase super =
        mc.getBase() == nullptr ? KOBInternedBase() : makeInterned(mc.getBase()->getHostClassName());
    out.push_back({name, kind,
                   std::unique_ptr<KOBClassInfo>(new ElementClassInfo<ImplT>(
                       shortNameOf(name), "Model element class " + name + ".", super))});
}

} // namespace

// Runs with the class table locked, so nothing here may call KOBClass::getClass, which takes the
// same mutex.
std::vector<BuiltinClass> makeBuiltinClasses() {
    std::vector<BuiltinClass> out;
    out.push_back({kHeterogeneousMixinName, KOBClass::Kind::Mixin, nullptr});
    out.push_back({kRelationshipTypeName, KOBClass::Kind::Enumeration, nullptr});
    out.push_back({kResolutionTypeName, KOBClass::Kind::Enumeration, nullptr});

    const auto& framework = rk::ixo::meta::FrameworkPackage::getInstance();
    addElementClass<rk::ixo::ModelElementImpl>(out, framework.modelElement(), KOBClass::Kind::Element);
    addElementClass<rk::ixo::ModelImpl>(out, framework.model(), KOBClass::Kind::Model);
    return out;
}

} // namespace kelo::internal

namespace kelo {

// Names already in the table are skipped, so registering a package again adds nothing.
void registerElementClasses(const rk::ixo::meta::Package& package) {
    std::vector<internal::BuiltinClass> classes;
    for (const rk::ixo::meta::MetaClass* mc : package.getClasses())
        internal::addElementClass<rk::ixo::ModelElementImpl>(classes, *mc, KOBClass::Kind::Element);
    internal::addBuiltinClasses(std::move(classes));
}

} // namespace kelo
