/*
 * Declares the element for a place that holds files, and the builder that gathers its values
 * before create() makes it. The storage keeps no list of its files: each file artifact refers to
 * its storage instead.
 */
#pragma once

#include <vesk/Artifact.hpp>

#include <string>
#include <vector>

namespace vesk {

// A place that holds file artifacts.
class ArtifactStorageImpl : public rk::ixo::ModelElementImpl {
public:
    explicit ArtifactStorageImpl(const rk::ixo::meta::MetaClass& mc);

    const Uuid& getId() const { return id_; }
    void setId(const Uuid& id);
    const std::string& getCustomId() const { return customId_; }
    void setCustomId(const std::string& customId);
    // The file artifacts stored here, in model order: those whose storage this is.
    std::vector<Artifact> getArtifacts() const;
    std::size_t getNumberOfArtifacts() const;

    ArtifactStorage copyInto(const rk::ixo::Model& model) const;

protected:
    void onDestroy() override;

private:
    // Value-initialised, so it is not left indeterminate before setId().
    Uuid id_{};
    std::string customId_;
};

// The setters return the builder for chaining, and a repeated call replaces the earlier value.
class ArtifactStorage::Builder {
public:
    explicit Builder(const rk::ixo::Model& model) : model_(model) {}
    Builder& doSetId(const Uuid& id) {
        id_ = id;
        return *this;
    }
    Builder& doSetCustomId(const std::string& customId) {
        customId_ = customId;
        return *this;
    }
    ArtifactStorage create();

private:
    rk::ixo::Model model_;
    Uuid id_{};
    std::string customId_;
};

} // namespace vesk
