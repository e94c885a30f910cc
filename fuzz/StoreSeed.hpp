/*
 * Builds one storage with a model file, a diagram inside it, a requirement file and a piece of
 * task evidence, then ties them together with relationships and a shared property. build() creates
 * the elements under the same constants that the store target searches for, so after changing one
 * the seeds must be generated again, or the lookups miss in them.
 */
#pragma once

// The small project in the store seeds (MakeStoreSeeds.cpp) and the names the store target looks
// up in whatever store its input is.

#include <vesk/qrv/Graph.hpp>

#include <vesk/ArtifactModel.hpp>

namespace vesk::fuzz::seed {

inline constexpr const char* kStorage = "ws";
inline constexpr const char16_t* kModel = u"/p/model.mdl";
inline constexpr const char16_t* kDiagram = u"diagram";
inline constexpr const char16_t* kRequirement = u"/p/req.txt";
inline constexpr const char* kEvidenceType = "sim";
inline constexpr const char* kEvidence = "run1";

inline void build(qrv::Graph& g) {
    const rk::ixo::Model elsewhere = rk::ixo::Model::create();
    const auto storage =
        g.addStorage(vesk::ArtifactStorage::Builder(elsewhere).doSetCustomId(kStorage).create());
    // Containers come first, because each creation takes the handle of what holds it.
    const vesk::Artifact model = g.try_createArtifact(kModel, storage).first;
    const vesk::Artifact diagram = g.try_createArtifact(kDiagram, model).first;
    const vesk::Artifact requirement = g.try_createArtifact(kRequirement, storage).first;
    const vesk::TaskEvidence run = g.try_createTaskEvidence(kEvidenceType, kEvidence).first;
    model->setType("model");
    // These form one chain: run to model, model to diagram, diagram to requirement.
    g.addRelationship(model, vesk::RelationshipType::CONTAINS, diagram, false);
    g.addRelationship(diagram, vesk::RelationshipType::REQUIRES, requirement, false);
    g.addRelationship(run, vesk::RelationshipType::DERIVES, model, false);
    const auto unit = g.addSharedProperty(
        vesk::SharedProperty::Builder(elsewhere).doSetName("unit").doSetValue(u"u1").create());
    g.linkSharedProperty(unit, model);
}

} // namespace vesk::fuzz::seed
