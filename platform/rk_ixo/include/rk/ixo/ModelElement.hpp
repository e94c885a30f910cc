#pragma once

#include <rk/ixo/Uuid.hpp>
#include <rk/ixo/detail/CountedHandle.hpp>
#include <rk/ixo/detail/MemberList.hpp>

#include <array>
#include <cassert>
#include <cstdint>
#include <utility>

namespace rk::ixo {

class Model;
class ModelImpl;
class Value;

namespace meta {
class MetaClass;
class Property;
} // namespace meta

class ModelElementImpl;

// Generic handle of an element: one counted pointer, null-able. Copying takes a reference.
class ModelElement : public detail::CountedHandle<ModelElementImpl> {
public:
    using Impl = ModelElementImpl;
    using CountedHandle::CountedHandle;

    // The implementation without resolving a proxy.
    Impl* get() const noexcept { return p_; }
    // The implementation; a proxy is loaded first.
    Impl* operator->() const;

    static const meta::MetaClass& metaClass();

    // Identity: the same element.
    friend bool operator==(const ModelElement& a, const ModelElement& b) noexcept { return a.p_ == b.p_; }
};

// Base of every element implementation: identity, live flag, class, model and an intrusive count.
class ModelElementImpl {
public:
    // The access tag of reflective reads.
    struct ReflectionPrivateTag {
        enum Access { PUBLIC_ACCESS };
    };

    ModelElementImpl(const ModelElementImpl&) = delete;
    ModelElementImpl& operator=(const ModelElementImpl&) = delete;
    virtual ~ModelElementImpl();

    const Uuid& getUuid() const noexcept { return uuid_; }
    bool isLive() const noexcept { return live_; }
    bool isProxy() const noexcept { return proxy_; }
    const meta::MetaClass& metaClass() const noexcept { return *metaClass_; }
    // The model of a live element; a null handle once it is destroyed.
    Model getModel() const;
    ModelImpl* modelImpl() const noexcept { return model_; }
    std::uint64_t sequence() const noexcept { return seq_; }

    void addRef() const noexcept { ++refs_; }
    void removeRef() const noexcept;
    std::uint32_t referenceCount() const noexcept { return refs_; }
    // Where the count lives, for a pass over many elements to ask for its line ahead of time.
    const void* referenceCountAddress() const noexcept { return &refs_; }

    // Destroys the element and what it owns; handles stay valid but refer to a dead element.
    void destroy();

    // Loads a proxy's content from the model's data source; nothing for a loaded element. A proxy
    // whose element the store does not hold ends as a destroyed element.
    void resolve();
    // Loads an inverse collection (entry i of the class's getInverses) that the store holds members
    // of; every reader and writer of the collection calls it first, so that stored members come
    // before new ones. resolveCollections loads all of them.
    void resolveInverse(std::size_t i) const;
    void resolveCollections() const;

    Value getValue(const meta::Property& property,
                   ReflectionPrivateTag::Access access = ReflectionPrivateTag::PUBLIC_ACCESS) const;
    void setValue(const meta::Property& property, const Value& value);

    // Copies every plain (non-reference) persistent property from an element of the same class.
    void copyPlainPropertiesFrom(const ModelElementImpl& source);

    static constexpr std::size_t kLinkCount = 6;

protected:
    explicit ModelElementImpl(const meta::MetaClass& metaClass) noexcept : metaClass_(&metaClass) {}

    // Called before the element leaves its model: drop what refers to it, destroy what it owns.
    virtual void onDestroy() {}
    // Called once it has left: drop what it still refers to by indexed properties, which the model
    // needed to unlink it.
    virtual void onDestroyed() {}

    // Property change protocol: an indexed property is taken out of the model's index before the
    // change and put back after it; every change is then reported to the data source.
    void beginIndexedChange(const meta::Property& property);
    void endIndexedChange(const meta::Property& property);
    void changed(const meta::Property& property);
    bool attached() const noexcept { return model_ != nullptr && live_; }

private:
    friend class ModelImpl;
    friend class detail::ListAccess;

    Uuid uuid_{};
    ModelImpl* model_ = nullptr;
    const meta::MetaClass* metaClass_;
    std::uint64_t seq_ = 0;
    mutable std::uint32_t refs_ = 0;
    bool live_ = false;
    bool proxy_ = false;
    // Set while the model destroys the element, so that the store hears of it once even when a
    // cascade destroys it again from within.
    bool destroying_ = false;
    // Bit i: inverse collection i still has members in the store only.
    mutable std::uint8_t pendingInverses_ = 0;
    // The element's place in its class extent (slot 0) and in the lists of its property indexes.
    std::array<std::uint32_t, kLinkCount> places_{};
};

inline std::uint64_t detail::ListAccess::sequence(const ModelElementImpl& e) {
    return e.seq_;
}

inline ModelElement::Impl* ModelElement::operator->() const {
    if (p_ != nullptr && p_->isProxy())
        p_->resolve();
    return p_;
}
inline void ModelElementImpl::removeRef() const noexcept {
    assert(refs_ > 0 && "an element's count never goes below zero");
    if (--refs_ == 0)
        delete this;
}

// Typed handle over a base handle: the same counted pointer, seen as ImplT.
template <class ImplT, class BaseHandle> class Handle : public BaseHandle {
public:
    using Impl = ImplT;

    Handle() noexcept = default;
    explicit Handle(ImplT* impl) noexcept : BaseHandle(impl) {}
    Handle(ImplT* impl, detail::AdoptReference adopt) noexcept : BaseHandle(impl, adopt) {}

    ImplT* get() const noexcept { return static_cast<ImplT*>(this->p_); }
    ImplT* operator->() const { return static_cast<ImplT*>(BaseHandle::operator->()); }
};

} // namespace rk::ixo

template <> struct std::hash<rk::ixo::ModelElement> {
    std::size_t operator()(const rk::ixo::ModelElement& e) const noexcept {
        return e ? rk::ixo::UuidHash()(e.get()->getUuid()) : 0;
    }
};
