#pragma once

#include <vesk/Item.hpp>

#include <string>

namespace vesk {

// The open end of a relationship whose target is known only by address: the parent (file) address,
// how to resolve it, and the address inside it.
class SlotImpl : public ItemImpl {
public:
    explicit SlotImpl(const rk::ixo::meta::MetaClass& mc) : ItemImpl(mc) {}

    const std::u16string& getParentAddress() const { return parentAddress_; }
    void setParentAddress(const std::u16string& parentAddress);
    ResolutionType getParentAddressResolutionStrategy() const { return strategy_; }
    void setParentAddressResolutionStrategy(ResolutionType strategy);
    // The slot owns its criteria: replacing or destroying the slot destroys them.
    ResolutionCriteria getParentAddressResolutionCriteria() const;
    void setParentAddressResolutionCriteria(const ResolutionCriteria& criteria);
    const std::u16string& getAddress() const { return address_; }
    void setAddress(const std::u16string& address);
    Artifact getHandlingArtifact() const;
    void setHandlingArtifact(const Artifact& artifact);

    // A slot of the file-path strategy belongs to the slots of the file its parent address names,
    // found from the addresses whenever they are asked for; nothing is kept to refresh.
    void refresh() {}
    // The file whose slots hold this slot, or null; a slot resolved by symbol belongs to no file.
    Artifact getParentFile() const;

    // The first file of the model, in model order, at that address.
    static Artifact fileAt(const rk::ixo::Model& model, const std::u16string& address);
    // The query descriptor of the parent address.
    static rk::ixo::meta::Property parentAddress();

protected:
    void onDestroy() override;

private:
    friend class MetaPackageVesk;

    std::u16string parentAddress_;
    ResolutionType strategy_ = ResolutionType::FILE_PATH;
    rk::ixo::ModelElement criteria_;
    std::u16string address_;
    Artifact handlingArtifact_;
};

class Slot::Builder {
public:
    explicit Builder(const rk::ixo::Model& model) : model_(model) {}
    Builder& doSetParentAddress(const std::u16string& a) {
        parentAddress_ = a;
        return *this;
    }
    Builder& doSetParentAddressResolutionStrategy(ResolutionType s) {
        strategy_ = s;
        return *this;
    }
    Builder& doSetAddress(const std::u16string& a) {
        address_ = a;
        return *this;
    }
    Builder& doSetType(const std::string& type) {
        type_ = type;
        return *this;
    }
    Slot create();

private:
    rk::ixo::Model model_;
    std::u16string parentAddress_;
    ResolutionType strategy_ = ResolutionType::FILE_PATH;
    std::u16string address_;
    std::string type_;
};

} // namespace vesk
