#include <rk/ixo/Model.hpp>
#include <rk/ixo/meta/Package.hpp>

namespace rk::ixo::meta {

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

const meta::MetaClass& ModelElement::metaClass() { return meta::FrameworkPackage::getInstance().modelElement(); }
const meta::MetaClass& Model::metaClass() { return meta::FrameworkPackage::getInstance().model(); }

} // namespace rk::ixo
