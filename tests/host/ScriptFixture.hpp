#pragma once

#include "HostFixture.hpp"

#include <vesk/qrv/Graph.hpp>

#include <vesk/ArtifactModel.hpp>

#include <corvel/core/except/IMsgIDException.hpp>
#include <kelo/HostError.hpp>
#include <kelo/factory/BindingRegistry.hpp>
#include <kelo/factory/StdShareable.hpp>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk::hx::test {

using kelo::testhost::Value;
using Texts = std::vector<std::u16string>;

// What a call raised, as one text: a host error's identifier, a message's error id, the standard
// exception's kind (with the text of a runtime error), or empty when the call returned.
template <class F> std::string raised(F&& call) {
    try {
        call();
    } catch (const kelo::HostError& e) {
        return e.identifier();
    } catch (const corvel::core::except::IMsgIDException& e) {
        return e.get_error_id();
    } catch (const std::invalid_argument&) {
        return "invalid_argument";
    } catch (const std::bad_weak_ptr&) {
        return "bad_weak_ptr";
    } catch (const std::runtime_error& e) {
        return std::string("runtime_error: ") + e.what();
    }
    return "";
}

// The native object behind a host value.
template <class T> T* nativeOf(const Value& value) {
    return dynamic_cast<T*>(value.object()->getShareable(value.object()->getClassId()));
}

inline std::weak_ptr<kelo::factory::full::StdShareable> watch(const Value& value) {
    return value.object()->getShareable(value.object()->getClassId())->weak_from_this();
}

// A script's session: a graph made through the host with one storage. Tests keep native handles as locals, so
// that they are gone before the graph is.
class ScriptTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        graph = host->construct("vesk.Graph");
        native = nativeOf<vesk::qrv::Graph>(graph);
        storage = native->addStorage(vesk::ArtifactStorage::Builder(scratch).doSetCustomId("ws").create());
    }
    void TearDown() override {
        storage = {};
        native = nullptr;
        graph.reset();
        HostTest::TearDown();
    }

    vesk::Artifact file(const std::u16string& address, const std::string& type = "kf_model_file") const {
        vesk::Artifact made = native->try_createArtifact(address, storage).first;
        made->setType(type);
        return made;
    }
    vesk::Artifact child(const vesk::Artifact& parent, const std::u16string& address,
                         const std::string& type = "kf_subsystem") const {
        vesk::Artifact made = native->try_createArtifact(address, parent).first;
        made->setType(type);
        return made;
    }
    vesk::Relationship relate(const vesk::Item& source, const vesk::Item& destination,
                              vesk::RelationshipType type = vesk::RelationshipType::REQUIRES) const {
        return native->addRelationship(source, type, destination, false);
    }

    Value factory(const std::string& method, const std::vector<Value>& args = {}) const {
        return host->callStatic("vesk.qrv.ExpressionFactory", method, args);
    }
    Value constraint(const std::u16string& name, const Texts& values) const {
        return host->construct("vesk.qrv.ExpressionConstraint",
                               {kelo::testhost::text(name), kelo::testhost::cellOfTexts(values)});
    }
    // A 1xN array of constraint objects, as a list argument.
    static Value list(const std::vector<Value>& constraints) {
        return constraints.empty() ? kelo::testhost::emptyOf("vesk.qrv.ExpressionConstraint")
                                   : kelo::testhost::objects(constraints);
    }

    // The model elements of a host array of objects, in order.
    static std::vector<rk::ixo::ModelElement> elementsOf(const Value& array) {
        std::vector<rk::ixo::ModelElement> out;
        for (std::size_t i = 0; i < array.size(); ++i)
            out.push_back(array.element(i).modelElement());
        return out;
    }
    // The class of each object of a host array, in order.
    static std::vector<std::string> classesOf(const Value& array) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < array.size(); ++i)
            out.push_back(array.element(i).className());
        return out;
    }

    Value graph;
    vesk::qrv::Graph* native = nullptr;
    rk::ixo::Model scratch = rk::ixo::Model::create();
    vesk::ArtifactStorage storage;
};

} // namespace vesk::hx::test
