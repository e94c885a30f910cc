#pragma once

#include <string>

namespace vesk::detail {

// Armed by the test hooks; each call uses up one armed failure.
bool consumeIdFailure();
bool consumeBuildFailure();
void throwIfBuildFails(const char* what);

// Length-prefixed encoding of identity inputs: no two input tuples share an encoding.
class IdentityEncoder {
public:
    IdentityEncoder& text(const std::string& s);
    IdentityEncoder& text(const std::u16string& s);
    IdentityEncoder& bytes(const unsigned char* data, std::size_t n);
    const std::string& str() const { return out_; }

private:
    void length(std::size_t n);
    std::string out_;
};

} // namespace vesk::detail

#include <rk/ixo/Model.hpp>
#include <rk/ixo/meta/MetaClass.hpp>

#include <stdexcept>

namespace vesk::detail {

// The one way elements of this library come to be: in the given model, filled by `init` before they
// join the model's indexes.
template <class H, class F> H createIn(const rk::ixo::Model& model, const char* what, F&& init) {
    if (!model)
        throw std::invalid_argument(std::string("no model to build ") + what + " in");
    throwIfBuildFails(what);
    rk::ixo::ModelElementImpl* e =
        model->createElement(H::metaClass(), nullptr,
                             [&](rk::ixo::ModelElementImpl& x) { init(static_cast<typename H::Impl&>(x)); });
    return H(static_cast<typename H::Impl*>(e));
}

// A copy of an element of the same class and plain content in another model.
template <class H> H copyPlain(const rk::ixo::ModelElementImpl& source, const rk::ixo::Model& model) {
    if (!model)
        throw std::invalid_argument("no model to copy into");
    rk::ixo::ModelElementImpl* e =
        model->createElement(source.metaClass(), nullptr,
                             [&](rk::ixo::ModelElementImpl& x) { x.copyPlainPropertiesFrom(source); });
    return H(static_cast<typename H::Impl*>(e));
}

// A referenced element as callers see it: a proxy is loaded from the store first, and ends as a
// destroyed element when the store holds nothing for it.
template <class H> const H& loaded(const H& handle) {
    if (handle && handle.get()->isProxy())
        handle.get()->resolve();
    return handle;
}

// Looks a property of a class up once.
inline rk::ixo::meta::Property property(const rk::ixo::meta::MetaClass& c, const char16_t* name) {
    return c.findProperty(name);
}

} // namespace vesk::detail
