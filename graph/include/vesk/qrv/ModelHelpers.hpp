#pragma once

#include <vesk/qrv/Export.hpp>

#include <vesk/Handles.hpp>

#include <rk/ixo/Model.hpp>
#include <rk/ixo/ModelElement.hpp>

#include <boost/uuid/uuid.hpp>

#include <string>
#include <vector>

// Class tests, casts, lookups by element uuid, collections and uuid text over the artifact model.
// None of the tests, casts or lookups throws for a null handle, a destroyed element, a missing
// element or an element of another class: they answer false or a null handle.
namespace vesk::qrv {

// A live element whose class is the one asked for or derived from it.
VESK_QRV_EXPORT bool isItem(const rk::ixo::ModelElement& element);
VESK_QRV_EXPORT bool isArtifact(const rk::ixo::ModelElement& element);
VESK_QRV_EXPORT bool isTaskEvidence(const rk::ixo::ModelElement& element);
VESK_QRV_EXPORT bool isSlot(const rk::ixo::ModelElement& element);
VESK_QRV_EXPORT bool isRelationship(const rk::ixo::ModelElement& element);
// Any code compares: one outside 1 to 4 simply never matches.
VESK_QRV_EXPORT bool isRelationshipOfType(const rk::ixo::ModelElement& element, vesk::RelationshipType type);

// The same element under the target handle when the class test holds, else null.
VESK_QRV_EXPORT vesk::Item toItem(const rk::ixo::ModelElement& element);
VESK_QRV_EXPORT vesk::Artifact toArtifact(const rk::ixo::ModelElement& element);
VESK_QRV_EXPORT vesk::TaskEvidence toTaskEvidence(const rk::ixo::ModelElement& element);
VESK_QRV_EXPORT vesk::Slot toSlot(const rk::ixo::ModelElement& element);
VESK_QRV_EXPORT vesk::Relationship toRelationship(const rk::ixo::ModelElement& element);
VESK_QRV_EXPORT vesk::SharedProperty toSharedProperty(const rk::ixo::ModelElement& element);
VESK_QRV_EXPORT vesk::ArtifactStorage toArtifactStorage(const rk::ixo::ModelElement& element);
VESK_QRV_EXPORT vesk::CustomDataHolder toCustomDataHolder(const rk::ixo::ModelElement& element);

// By element uuid, the model's own identity, never by item id.
VESK_QRV_EXPORT vesk::Item findItemByUuid(const rk::ixo::Model& model, const boost::uuids::uuid& uuid);
VESK_QRV_EXPORT vesk::Artifact findArtifactByUuid(const rk::ixo::Model& model,
                                                  const boost::uuids::uuid& uuid);
VESK_QRV_EXPORT vesk::TaskEvidence findTaskEvidenceByUuid(const rk::ixo::Model& model,
                                                          const boost::uuids::uuid& uuid);
VESK_QRV_EXPORT vesk::Relationship findRelationshipByUuid(const rk::ixo::Model& model,
                                                          const boost::uuids::uuid& uuid);
VESK_QRV_EXPORT vesk::SharedProperty findSharedPropertyByUuid(const rk::ixo::Model& model,
                                                              const boost::uuids::uuid& uuid);
VESK_QRV_EXPORT vesk::ArtifactStorage findArtifactStorageByUuid(const rk::ixo::Model& model,
                                                                const boost::uuids::uuid& uuid);

// Every element of the kind and its subkinds, in the order the model's query gives them.
VESK_QRV_EXPORT std::vector<vesk::Item> collectAllItems(const rk::ixo::Model& model);
VESK_QRV_EXPORT std::vector<vesk::Artifact> collectAllArtifacts(const rk::ixo::Model& model);
VESK_QRV_EXPORT std::vector<vesk::TaskEvidence> collectAllTaskEvidences(const rk::ixo::Model& model);
VESK_QRV_EXPORT std::vector<vesk::Slot> collectAllSlots(const rk::ixo::Model& model);

// 36 lowercase hexadecimal characters in groups 8-4-4-4-12.
VESK_QRV_EXPORT std::u16string uuidToUString(const boost::uuids::uuid& uuid);
// 32 digits, or 8-4-4-4-12 with dashes, either optionally in braces, digits in either case.
// Anything else throws std::runtime_error("invalid uuid string").
VESK_QRV_EXPORT boost::uuids::uuid uuidFromUString(const std::u16string& text);

} // namespace vesk::qrv
