#pragma once

#include <vesk/Handles.hpp>

#include <rk/ixo/meta/Package.hpp>

#include <memory>

namespace vesk {

// The artifact model's meta classes and their properties. Made once, on first use, together, so
// that every class knows its subclasses before anything queries it.
class MetaPackageVesk : public rk::ixo::meta::Package {
public:
    static const MetaPackageVesk& getInstance();
    static constexpr const char* kVersion = "1.0";

    const rk::ixo::meta::MetaClass& customDataHolder() const { return *customDataHolder_; }
    const rk::ixo::meta::MetaClass& item() const { return *item_; }
    const rk::ixo::meta::MetaClass& artifact() const { return *artifact_; }
    const rk::ixo::meta::MetaClass& taskEvidence() const { return *taskEvidence_; }
    const rk::ixo::meta::MetaClass& slot() const { return *slot_; }
    const rk::ixo::meta::MetaClass& relationship() const { return *relationship_; }
    const rk::ixo::meta::MetaClass& sharedProperty() const { return *sharedProperty_; }
    const rk::ixo::meta::MetaClass& artifactStorage() const { return *artifactStorage_; }
    const rk::ixo::meta::MetaClass& resolutionCriteria() const { return *resolutionCriteria_; }
    const rk::ixo::meta::MetaClass& symbolResolutionCriteria() const { return *symbolResolutionCriteria_; }
    const rk::ixo::meta::MetaClass& queryConfiguration() const { return *queryConfiguration_; }

    // Descriptors of the indexed properties.
    rk::ixo::meta::Property itemId, itemType, artifactAddress, artifactParent, artifactStorageReference,
        sharedPropertyId, storageId;

private:
    MetaPackageVesk();
    // Each class is made after its base has declared its properties, since a class takes its
    // base's properties when it is made.
    rk::ixo::meta::MetaClass& make(std::unique_ptr<rk::ixo::meta::MetaClass>& slot, const char* name,
                                   const rk::ixo::meta::MetaClass* base,
                                   rk::ixo::meta::MetaClass::Factory factory);

    std::unique_ptr<rk::ixo::meta::MetaClass> customDataHolder_;
    std::unique_ptr<rk::ixo::meta::MetaClass> item_;
    std::unique_ptr<rk::ixo::meta::MetaClass> artifact_;
    std::unique_ptr<rk::ixo::meta::MetaClass> taskEvidence_;
    std::unique_ptr<rk::ixo::meta::MetaClass> slot_;
    std::unique_ptr<rk::ixo::meta::MetaClass> relationship_;
    std::unique_ptr<rk::ixo::meta::MetaClass> sharedProperty_;
    std::unique_ptr<rk::ixo::meta::MetaClass> artifactStorage_;
    std::unique_ptr<rk::ixo::meta::MetaClass> resolutionCriteria_;
    std::unique_ptr<rk::ixo::meta::MetaClass> symbolResolutionCriteria_;
    std::unique_ptr<rk::ixo::meta::MetaClass> queryConfiguration_;
};

} // namespace vesk
