/*
 * Holds the parts of the class definition that need no template parameters. The property templates
 * in the header build a getter and perhaps a setter, and both kinds end in addProperty here, where
 * a null setter passes through unchanged.
 */
#include "ClassDefinition.hpp"

#include <kelo/KOBClass.hpp>
#include <kelo/factory/Strings.hpp>

namespace vesk::hx {

ClassDefinition::ClassDefinition(kelo::KOBClassBuilder& builder, std::string hostName,
                                 std::string constructorDescription)
    : builder_(builder), hostName_(std::move(hostName)),
      constructorDescription_(std::move(constructorDescription)) {
    kelo::factory::detail::initStringDataTypes();
}

void ClassDefinition::heterogeneousSuperclass() {
    builder_.addSuperclass(internedClass(kelo::kHeterogeneousMixinName), 0, 0, true);
}

void ClassDefinition::addProperty(const char* name, std::uint32_t word,
                                  std::unique_ptr<kelo::KOBPropertyGetter> getter,
                                  std::unique_ptr<kelo::KOBPropertySetter> setter) {
    // The record owns both from its first member on, and nothing after that can throw.
    auto* record = new kelo::factory::impl::PropertyImpl(name, "", word, getter.get(), setter.get());
    (void)getter.release();
    (void)setter.release();
    // The builder gets a raw pointer and nothing here deletes the record afterwards.
    builder_.addProperty(record);
}

} // namespace vesk::hx
