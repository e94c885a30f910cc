/*
 * Declares the count and list functions that the graph binding uses to answer questions about its
 * model. They are free functions over a const model and keep no state between calls, so each call
 * runs its query anew. Lists are returned by value in the order the query yields them.
 */
#pragma once

#include <rk/ixo/Model.hpp>
#include <vesk/ArtifactModel.hpp>

#include <cstdint>
#include <string>
#include <vector>

// What a graph's model holds, counted or listed through the model framework's queries; counts
// never materialise the elements.
namespace vesk::hx {

std::uint64_t countItems(const rk::ixo::Model& model);
std::uint64_t countArtifacts(const rk::ixo::Model& model);
std::uint64_t countTaskEvidences(const rk::ixo::Model& model);
std::uint64_t countSlots(const rk::ixo::Model& model);
std::uint64_t countRelationships(const rk::ixo::Model& model);
std::uint64_t countSharedProperties(const rk::ixo::Model& model);

// The type is compared for equality as text, and the class still limits the match: an artifact and
// a slot sharing a type text are both counted here, but only the artifact is in
// countArtifactsOfType.
std::uint64_t countItemsOfType(const rk::ixo::Model& model, const std::string& type);
std::uint64_t countArtifactsOfType(const rk::ixo::Model& model, const std::string& type);
std::uint64_t countTaskEvidencesOfType(const rk::ixo::Model& model, const std::string& type);
std::uint64_t countSlotsOfType(const rk::ixo::Model& model, const std::string& type);

std::vector<vesk::Item> collectItemsOfType(const rk::ixo::Model& model, const std::string& type);
std::vector<vesk::Artifact> collectArtifactsOfType(const rk::ixo::Model& model, const std::string& type);
std::vector<vesk::TaskEvidence> collectTaskEvidencesOfType(const rk::ixo::Model& model,
                                                           const std::string& type);
std::vector<vesk::Slot> collectSlotsOfType(const rk::ixo::Model& model, const std::string& type);

std::vector<vesk::Relationship> collectRelationships(const rk::ixo::Model& model);
// Relationship types are enumerators of vesk::RelationshipType rather than text, and the filter
// runs after listing every relationship.
std::vector<vesk::Relationship> collectRelationshipsOfType(const rk::ixo::Model& model,
                                                           vesk::RelationshipType type);
std::vector<vesk::SharedProperty> collectSharedProperties(const rk::ixo::Model& model);

} // namespace vesk::hx
