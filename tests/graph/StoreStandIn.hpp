#pragma once

#include "support/DataSourceDouble.hpp"

#include <rk/ixo/Model.hpp>
#include <rk/ixo/Value.hpp>
#include <rk/ixo/meta/Property.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk::qrv::test {

// A lazily loading store that holds elements by id: it counts what it is asked and makes what it
// holds in the asking model, as a real store materialises its rows.
class StoreStandIn : public DataSourceDouble {
public:
    using Maker = std::function<rk::ixo::ModelElement(const rk::ixo::Model&)>;

    struct Ask {
        rk::ixo::meta::Property property;
        rk::ixo::Value value;
    };

    // Attached as the graph's store would be: loading lazily, writing nothing back.
    static std::shared_ptr<StoreStandIn> attachTo(const rk::ixo::Model& model) {
        auto store = std::make_shared<StoreStandIn>();
        model->attachDataSource(store, 2, 0, 0);
        return store;
    }

    void hold(const rk::ixo::Uuid& id, Maker maker) { held[id] = std::move(maker); }

    std::map<rk::ixo::Uuid, Maker> held;
    std::vector<Ask> asks;
    bool failing = false;
    bool detached = false;

    // Answers lookups by id; everything else it holds nothing for.
    void loadByKey(rk::ixo::ModelImpl& model, const std::vector<const rk::ixo::meta::MetaClass*>&,
                   const rk::ixo::meta::Property& property, const rk::ixo::Value& value) override {
        const auto* id = std::get_if<rk::ixo::Uuid>(&value.payload());
        if (id == nullptr)
            return;
        asks.push_back({property, value});
        if (failing)
            throw std::runtime_error("store unreachable");
        auto found = held.find(*id);
        if (found != held.end())
            found->second(rk::ixo::Model(&model));
    }

    void detach() override { detached = true; }
};

// A store that can no longer write: it refuses to destroy the elements it is told of, and to change
// the property of that name on any element, as a full disk refuses the next write.
class RefusingStore : public StoreStandIn {
public:
    void elementDestroyed(const rk::ixo::ModelElementImpl& e) override {
        if (refusedDestruction.count(&e) != 0)
            throw std::runtime_error("store refuses");
    }
    void elementChanged(const rk::ixo::ModelElementImpl&, const rk::ixo::meta::Property& p) override {
        if (p.getName() == refusedChange)
            throw std::runtime_error("store refuses");
    }
    std::set<const rk::ixo::ModelElementImpl*> refusedDestruction;
    std::u16string refusedChange;
};

} // namespace vesk::qrv::test
