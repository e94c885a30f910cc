/*
 * Keeps a process-wide list of the packages that exist and defines the framework's own package. A
 * Package enters its address on construction and removes it on destruction, and both lookups scan
 * the list under the same mutex. The metaClass functions of ModelElement and Model go through
 * FrameworkPackage::getInstance, so the first call of either one builds and registers that
 * package.
 */
#include <rk/ixo/Model.hpp>
#include <rk/ixo/meta/Package.hpp>

#include <algorithm>
#include <mutex>

namespace rk::ixo::meta {
namespace {

// Packages add their classes while they are made, on first use and before any model holds an
// element of them, so the lock guards the list of packages only.
struct Registry {
    std::mutex mutex;
    std::vector<const Package*> packages;
};

// The Package constructor calls this, so the registry is complete before a static package is, and
// is therefore destroyed after it. The package's destructor can still remove itself.
Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

Package::Package(std::string name, std::string version)
    : name_(std::move(name)), version_(std::move(version)) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.packages.push_back(this);
}

Package::~Package() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.packages.erase(std::remove(r.packages.begin(), r.packages.end(), this), r.packages.end());
}

const Package* Package::findByName(const std::string& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Names are not checked for duplicates: the package registered first wins.
    for (const Package* p : r.packages)
        if (p->name_ == name)
            return p;
    return nullptr;
}

const Package* Package::findOwner(const MetaClass& metaClass) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Classes are matched by address, so an equal name in another package does not count.
    for (const Package* p : r.packages)
        if (std::find(p->classes_.begin(), p->classes_.end(), &metaClass) != p->classes_.end())
            return p;
    return nullptr;
}

FrameworkPackage::FrameworkPackage()
    : Package("rk.ixo", "1.0"), modelElement_("rk.ixo.ModelElement", "rk.ixo.ModelElement", nullptr, nullptr),
      model_("rk.ixo.Model", "rk.ixo.Model", nullptr, nullptr) {
    addClass(modelElement_);
    addClass(model_);
}

const FrameworkPackage& FrameworkPackage::getInstance() {
    static const FrameworkPackage instance;
    return instance;
}

} // namespace rk::ixo::meta

namespace rk::ixo {

const meta::MetaClass& ModelElement::metaClass() {
    return meta::FrameworkPackage::getInstance().modelElement();
}
const meta::MetaClass& Model::metaClass() {
    return meta::FrameworkPackage::getInstance().model();
}

} // namespace rk::ixo
