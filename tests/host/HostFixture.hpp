#pragma once

#include <kelo/HostError.hpp>
#include <kelo/factory/BindingRegistry.hpp>
#include <kelo/testhost/TestHost.hpp>
#include <kelo/testhost/Value.hpp>

#include <vesk/ArtifactModel.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

// A fresh host with the module loaded, as a host script starts; every host value a test made
// must be gone at its end, so that no binding outlives it.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<kelo::testhost::TestHost>(VESK_QRV_MODULE, "vesk_qrv");
        bindingsAtStart = kelo::factory::basic::BindingRegistry::size();
    }
    void TearDown() override {
        EXPECT_EQ(kelo::factory::basic::BindingRegistry::size(), bindingsAtStart)
            << "host objects left behind";
        host.reset();
    }

    kelo::testhost::Value relationshipType(vesk::RelationshipType type) const {
        return kelo::testhost::enumValue("vesk.RelationshipType", static_cast<std::int32_t>(type));
    }

    // What a host script reports for a call that fails: the host error's identifier.
    template <class F> static std::string hostErrorOf(F&& call) {
        try {
            call();
        } catch (const kelo::HostError& e) {
            return e.identifier();
        }
        return "";
    }

    std::unique_ptr<kelo::testhost::TestHost> host;
    std::size_t bindingsAtStart = 0;
};

// A small project made through the host: a storage, a file with one element, a task evidence
// deriving the file, the file containing its element.
struct HostProject {
    explicit HostProject(kelo::testhost::TestHost& h, kelo::testhost::Value graphValue)
        : host(h), graph(std::move(graphValue)) {
        using namespace kelo::testhost;
        vesk::ArtifactStorage outside =
            vesk::ArtifactStorage::Builder(elsewhere).doSetCustomId("ws").create();
        storage = host.call(graph, "addStorage", {element(outside)});
        file = host.call(graph, "try_createArtifact", {text(u"/p/model.mdl"), storage});
        block = host.call(graph, "try_createArtifact", {text(u"controller"), file});
        evidence = host.call(graph, "try_createTaskEvidence", {text("review"), text("r-1")});
        contains = host.call(graph, "addRelationship", {file, kind(vesk::RelationshipType::CONTAINS), block});
        derives =
            host.call(graph, "addRelationship", {evidence, kind(vesk::RelationshipType::DERIVES), file});
    }

    static kelo::testhost::Value kind(vesk::RelationshipType type) {
        return kelo::testhost::enumValue("vesk.RelationshipType", static_cast<std::int32_t>(type));
    }
    // The id (not the element uuid) of an item's host object, as text.
    static std::u16string idOf(const kelo::testhost::Value& item) {
        return vesk::qrv::uuidToUString(vesk::handle_cast<vesk::Item>(item.modelElement())->getId());
    }
    static std::u16string uuidOf(const kelo::testhost::Value& element) {
        return vesk::qrv::uuidToUString(element.modelElement().get()->getUuid());
    }

    kelo::testhost::TestHost& host;
    rk::ixo::Model elsewhere = rk::ixo::Model::create();
    kelo::testhost::Value graph;
    kelo::testhost::Value storage, file, block, evidence, contains, derives;
};
