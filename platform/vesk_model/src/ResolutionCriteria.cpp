/*
 * Stores how something is to be resolved: a resolution type, and for symbols also case
 * sensitivity, custom criteria and file extensions. The setters assign first and then report the
 * matching property through changed(), so whoever is told already finds the new value. Both
 * builders run these same setters inside the createIn() initialiser.
 */
#include "Hooks.hpp"

#include <vesk/ResolutionCriteria.hpp>
#include <vesk/SymbolResolutionCriteria.hpp>

namespace vesk {

namespace {
// Looked up on the base metaclass, while the three symbol properties below come from the metaclass
// of SymbolResolutionCriteria.
const rk::ixo::meta::Property& typeProperty() {
    static const auto p = detail::property(ResolutionCriteria::metaClass(), u"ResolutionType");
    return p;
}
#define VESK_SYMBOL_PROPERTY(fn, name)                                                                       \
    const rk::ixo::meta::Property& fn() {                                                                    \
        static const auto p = detail::property(SymbolResolutionCriteria::metaClass(), name);                 \
        return p;                                                                                            \
    }
VESK_SYMBOL_PROPERTY(caseProperty, u"CaseSensitive")
VESK_SYMBOL_PROPERTY(customProperty, u"CustomCriteria")
VESK_SYMBOL_PROPERTY(extensionsProperty, u"FileExtensions")
#undef VESK_SYMBOL_PROPERTY
} // namespace

void ResolutionCriteriaImpl::setResolutionType(ResolutionType type) {
    type_ = type;
    changed(typeProperty());
}

ResolutionCriteria ResolutionCriteriaImpl::copyInto(const rk::ixo::Model& model) const {
    return detail::copyPlain<ResolutionCriteria>(*this, model);
}

ResolutionCriteria ResolutionCriteria::Builder::create() {
    return detail::createIn<ResolutionCriteria>(
        model_, "resolution criteria", [&](ResolutionCriteriaImpl& e) { e.setResolutionType(type_); });
}

void SymbolResolutionCriteriaImpl::setCaseSensitive(bool caseSensitive) {
    caseSensitive_ = caseSensitive;
    changed(caseProperty());
}

void SymbolResolutionCriteriaImpl::setCustomCriteria(const std::u16string& customCriteria) {
    customCriteria_ = customCriteria;
    changed(customProperty());
}

// Appends without looking for duplicates: adding the same extension twice leaves two entries, in
// the order added.
void SymbolResolutionCriteriaImpl::addFileExtension(const std::u16string& extension) {
    fileExtensions_.push_back(extension);
    changed(extensionsProperty());
}

// Discards the earlier list, including extensions added one at a time. The parameter is taken by
// value so that it can be moved into place.
void SymbolResolutionCriteriaImpl::setFileExtensions(std::vector<std::u16string> extensions) {
    fileExtensions_ = std::move(extensions);
    changed(extensionsProperty());
}

SymbolResolutionCriteria SymbolResolutionCriteria::Builder::create() {
    return detail::createIn<SymbolResolutionCriteria>(model_, "symbol resolution criteria",
                                                      [&](SymbolResolutionCriteriaImpl& e) {
                                                          // Only the symbol properties are set here; the
                                                          // resolution type stays as the new object has it.
                                                          // The extensions are copied, so the builder keeps
                                                          // its own list.
                                                          e.setCaseSensitive(caseSensitive_);
                                                          e.setCustomCriteria(customCriteria_);
                                                          e.setFileExtensions(fileExtensions_);
                                                      });
}

} // namespace vesk
