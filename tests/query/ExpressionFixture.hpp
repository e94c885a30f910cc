/*
 * Sets up a small graph that the expression tests share, with helpers to write constraint lists
 * and compare results. GoogleTest makes a new fixture object per test, so a test may add elements
 * without affecting another. The elements are built by member initializers, which run in the order
 * of declaration: the graph comes first, then its model, then each element after those it refers
 * to. Moving a member above one it uses would read an object that is not yet made.
 */
#pragma once

#include <vesk/qrv/ExpressionConstraint.hpp>
#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/IExpression.hpp>

#include <vesk/ArtifactModel.hpp>

#include <rk/ixo/Model.hpp>
#include <rk/ixo/ModelElement.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vesk::qrv::test {

using rk::ixo::ModelElement;
using Expression = std::shared_ptr<const IExpression>;

// Turns a list of typed handles into plain element handles, keeping the order, so that results can
// be compared with a list that mixes classes.
template <class H> std::vector<ModelElement> elements(const std::vector<H>& handles) {
    return std::vector<ModelElement>(handles.begin(), handles.end());
}

// One constraint list of one constraint.
inline ExpressionConstraints on(const std::u16string& name, const std::vector<std::u16string>& values = {}) {
    // Without values the constraint carries just the name, which is how tests ask for a key or a
    // shared property whatever its text.
    return {ExpressionConstraint(name, values)};
}

// Two files with elements, a task evidence and a slot of the same and other types, relationships of
// the four types, a shared property linked to one element, and destroyed elements of each class.
struct EveryKind : testing::Test {
    // Chosen before the file is built, so that tests can write the file's uuid as text in a
    // constraint.
    const boost::uuids::uuid fileId = rk::ixo::newRandomUuid();
    Graph graph{u"", false};
    // Refers to the model inside the graph, so the graph has to be declared above it.
    const rk::ixo::Model& model = graph.getModel();
    ArtifactStorage storage = ArtifactStorage::Builder(model).doSetCustomId("ws").create();
    Artifact file = Artifact::Builder(model)
                        .doSetId(fileId)
                        .doSetType("kf_model_file")
                        .doSetAddress(u"/p/a.mdl")
                        .doSetStorage(storage)
                        .doSetCustomData(u"LinkType", u"Implement")
                        .create();
    // Its LinkType differs from the file's in the case of one letter, for the tests that compare
    // text exactly.
    Artifact diagram = Artifact::Builder(model)
                           .doSetType("kf_block_diagram")
                           .doSetAddress(u"a")
                           .doSetParentArtifact(file)
                           .doSetCustomData(u"LinkType", u"implement")
                           .create();
    // Has the same type text as the diagrams but another class, so a test can tell a match on
    // class from a match on type.
    TaskEvidence task =
        TaskEvidence::Builder(model).doSetType("kf_block_diagram").doSetCustomId("run").create();
    Artifact subsystem = Artifact::Builder(model)
                             .doSetType("kf_subsystem")
                             .doSetAddress(u"a/s")
                             .doSetParentArtifact(file)
                             .create();
    Artifact otherFile = Artifact::Builder(model)
                             .doSetType("kf_data_file")
                             .doSetAddress(u"/p/b.sldd")
                             .doSetStorage(storage)
                             .create();
    Artifact otherDiagram = Artifact::Builder(model)
                                .doSetType("kf_block_diagram")
                                .doSetAddress(u"b")
                                .doSetParentArtifact(otherFile)
                                .create();
    Slot slot =
        Slot::Builder(model).doSetType("kf_slot").doSetParentAddress(u"/p/c.mdl").doSetAddress(u"x").create();
    // The one relationship here whose destination is the owner; the others pass false.
    Relationship requirement = relationship(RelationshipType::REQUIRES, diagram, task, true);
    Relationship containment = relationship(RelationshipType::CONTAINS, file, diagram, false);
    Relationship derivation = relationship(RelationshipType::DERIVES, task, otherFile, false);
    Relationship trace = relationship(RelationshipType::TRACES, diagram, slot, false);
    SharedProperty owner = SharedProperty::Builder(model).doSetName("owner").doSetValue(u"me").create();
    SharedProperty unlinked =
        SharedProperty::Builder(model).doSetName("reviewer").doSetValue(u"you").create();
    // The handles of destroyed elements are kept so that tests can still pass them to an
    // expression. This one looks like a live diagram in type and parent, so it must be left out
    // for being destroyed and for no other reason.
    Artifact deadDiagram = destroyed(Artifact::Builder(model)
                                         .doSetType("kf_block_diagram")
                                         .doSetAddress(u"d")
                                         .doSetParentArtifact(file)
                                         .create());
    Relationship deadContains = destroyed(relationship(RelationshipType::CONTAINS, file, subsystem, false));
    // Shares the name owner with the live property, but has another value.
    SharedProperty deadProperty =
        destroyed(SharedProperty::Builder(model).doSetName("owner").doSetValue(u"gone").create());

    // Done in the constructor's body, when both the property and the diagram exist.
    EveryKind() { graph.linkSharedProperty(owner, diagram); }

    // Used by the initializers above while the object is still being built. That works because it
    // reads no member but the model, which is initialized before them.
    Relationship relationship(RelationshipType type, const Item& source, const Item& destination,
                              bool destinationIsOwner) const {
        return Relationship::Builder(model)
            .doSetType(type)
            .doSetSourceItem(source)
            .doSetDestinationItem(destination)
            .doSetDestinationIsOwner(destinationIsOwner)
            .create();
    }
    // Returns the handle after destroying its element, which lets a member be initialized with a
    // dead element in one expression.
    template <class H> static H destroyed(H handle) {
        handle->destroy();
        return handle;
    }
};

} // namespace vesk::qrv::test
