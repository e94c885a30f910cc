#pragma once

#include <vesk/Item.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// A file (with a storage) or an element inside a file (with the file as its parent).
class ArtifactImpl : public ItemImpl {
public:
    explicit ArtifactImpl(const rk::ixo::meta::MetaClass& mc) : ItemImpl(mc) {}

    const std::u16string& getAddress() const { return address_; }
    void setAddress(const std::u16string& address);
    ArtifactStorage getStorage() const;
    void setStorage(const ArtifactStorage& storage);
    Artifact getParentArtifact() const;
    bool getIsFile() const { return isFile_; }
    bool getIsElement() const { return !isFile_; }
    // The file-path slots whose parent address names this file: the first file of the model with
    // that address. Found from the addresses each time, so that a slot made before its file, or
    // not loaded yet, counts too.
    std::vector<Slot> getSlots() const;

    // Takes over the source's type, address, custom data, by-name properties, status word and
    // derivation flag; identity, storage and parent stay.
    void update(const Artifact& source);

    Artifact copyFileInto(const rk::ixo::Model& model, const ArtifactStorage& storage) const;
    Artifact copyElementInto(const rk::ixo::Model& model, const Artifact& parent) const;

    // 0: healthy. Read as a field; the artifact model has no accessor for it.
    std::uint32_t statusWord = 0;
    // Whether a task evidence derived the file; read as a field.
    bool derivationFlag = false;
    // Writers of the two fields that keep a store informed.
    void setStatusWord(std::uint32_t status);
    void setDerivationFlag(bool derived);

protected:
    void onDestroy() override;
    void onDestroyed() override;

private:
    friend class Artifact::Builder;
    friend class MetaPackageVesk;
    void setParentArtifact(const Artifact& parent);
    void setIsFile(bool isFile);

    std::u16string address_;
    rk::ixo::ModelElement storage_;
    Artifact parent_;
    bool isFile_ = true;
};

class Artifact::Builder {
public:
    explicit Builder(const rk::ixo::Model& model) : model_(model) {}
    Builder& doSetId(const Uuid& id) {
        id_ = id;
        return *this;
    }
    Builder& doSetType(const std::string& type) {
        type_ = type;
        return *this;
    }
    Builder& doSetAddress(const std::u16string& address) {
        address_ = address;
        return *this;
    }
    Builder& doSetStorage(const ArtifactStorage& storage);
    // An artifact with a parent is an element of that file; one without is a file.
    Builder& doSetParentArtifact(const Artifact& parent) {
        parent_ = parent;
        return *this;
    }
    Builder& doSetCustomData(const std::u16string& key, const std::u16string& value) {
        customData_[key] = value;
        return *this;
    }
    Builder& doSetProperty(const std::u16string& name, const std::u16string& value) {
        namedProperties_[name] = value;
        return *this;
    }
    Artifact create();

private:
    rk::ixo::Model model_;
    Uuid id_{};
    std::string type_;
    std::u16string address_;
    rk::ixo::ModelElement storage_;
    Artifact parent_;
    rk::ixo::TextMap customData_;
    rk::ixo::TextMap namedProperties_;
};

} // namespace vesk
