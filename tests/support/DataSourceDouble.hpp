#pragma once

#include <rk/ixo/datasource/DataSource.hpp>

namespace vesk::qrv::test {

// The base of the tests' stand-in stores: holds nothing and takes every change without a word, so
// that a double overrides only what it is there for.
class DataSourceDouble : public rk::ixo::datasource::DataSource {
public:
    void elementCreated(const rk::ixo::ModelElementImpl&) override {}
    void elementChanged(const rk::ixo::ModelElementImpl&, const rk::ixo::meta::Property&) override {}
    void elementDestroyed(const rk::ixo::ModelElementImpl&) override {}
    void allElementsDestroyed() override {}
    void beginTransaction() override {}
    void commitTransaction() override {}
    rk::ixo::ModelElementImpl* loadByUuid(rk::ixo::ModelImpl&, const rk::ixo::Uuid&) override {
        return nullptr;
    }
    void loadByKey(rk::ixo::ModelImpl&, const std::vector<const rk::ixo::meta::MetaClass*>&,
                   const rk::ixo::meta::Property&, const rk::ixo::Value&) override {}
    void resolve(rk::ixo::ModelImpl&, rk::ixo::ModelElementImpl&) override {}
    void detach() override {}
};

} // namespace vesk::qrv::test
