/*
 * Keeps a query configuration's type, name and parameters, and works out the UUID that identifies
 * it. Each setter stores its value, marks the derived UUID stale and then reports the property
 * through changed(). getConfigurationUuid() rebuilds the derived UUID on demand for a NAMED
 * configuration and answers with the random instance UUID for other types. The factory makes a
 * model of its own and creates named configurations in it through the builder.
 */
#include "Hooks.hpp"

#include <vesk/qrv/QueryConfiguration.hpp>
#include <vesk/qrv/QueryConfigurationFactory.hpp>

namespace vesk::qrv {

namespace {
// Seeds the name-based UUIDs below; with other bytes the same content would get a different UUID.
constexpr Uuid kConfigurationNamespace = {
    {0x2d, 0xc5, 0x16, 0x3b, 0x10, 0xaa, 0x42, 0x0f, 0x82, 0x08, 0xe9, 0xef, 0xeb, 0xf0, 0x14, 0xd9}};

// The static local defers the metaclass lookup to the first call and keeps its result for later
// ones.
#define VESK_CONFIGURATION_PROPERTY(fn, name)                                                                \
    const rk::ixo::meta::Property& fn() {                                                                    \
        static const auto p = detail::property(QueryConfiguration::metaClass(), name);                       \
        return p;                                                                                            \
    }
VESK_CONFIGURATION_PROPERTY(typeProperty, u"QueryType")
VESK_CONFIGURATION_PROPERTY(nameProperty, u"Name")
VESK_CONFIGURATION_PROPERTY(parametersProperty, u"Parameters")
#undef VESK_CONFIGURATION_PROPERTY
} // namespace

void QueryConfigurationImpl::setQueryType(QueryType type) {
    queryType_ = type;
    derivedUuidValid_ = false;
    changed(typeProperty());
}

void QueryConfigurationImpl::setName(const std::u16string& name) {
    name_ = name;
    derivedUuidValid_ = false;
    changed(nameProperty());
}

// An unknown name gives an empty string, just as a parameter stored with an empty value does.
// find() is used because operator[] would insert the missing name.
std::u16string QueryConfigurationImpl::getParameter(const std::u16string& name) const {
    auto it = parameters_.find(name);
    return it == parameters_.end() ? std::u16string() : it->second;
}

void QueryConfigurationImpl::setParameter(const std::u16string& name, const std::u16string& value) {
    parameters_[name] = value;
    derivedUuidValid_ = false;
    changed(parametersProperty());
}

// Replaces the whole map, so names absent from the new one are gone, whereas setParameter()
// touches a single entry.
void QueryConfigurationImpl::replaceParameters(rk::ixo::TextMap parameters) {
    parameters_ = std::move(parameters);
    derivedUuidValid_ = false;
    changed(parametersProperty());
}

Uuid QueryConfigurationImpl::getConfigurationUuid() const {
    if (queryType_ != QueryType::NAMED)
        return instanceUuid_;
    // The cached value holds only until the next setter call clears the flag.
    if (derivedUuidValid_)
        return derivedUuid_;
    const auto type = static_cast<std::uint32_t>(queryType_);
    // Low byte first, whatever the host's byte order, so that machines agree on the UUID: a value
    // of 0x0102 becomes 02 01 00 00.
    const unsigned char typeBytes[4] = {
        static_cast<unsigned char>(type), static_cast<unsigned char>(type >> 8),
        static_cast<unsigned char>(type >> 16), static_cast<unsigned char>(type >> 24)};
    detail::IdentityEncoder e;
    e.bytes(typeBytes, 4).text(name_);
    // The map keeps its parameters sorted, so equal content always encodes alike.
    for (const auto& [key, value] : parameters_)
        e.text(key).text(value);
    derivedUuid_ = rk::ixo::nameUuid(kConfigurationNamespace, e.str());
    derivedUuidValid_ = true;
    return derivedUuid_;
}

QueryConfiguration QueryConfigurationImpl::copyInto(const rk::ixo::Model& model) const {
    return detail::copyPlain<QueryConfiguration>(*this, model);
}

QueryConfiguration QueryConfiguration::Builder::create() {
    return detail::createIn<QueryConfiguration>(model_, "query configuration",
                                                [&](QueryConfigurationImpl& e) {
                                                    // Fields are written directly, so changed() is not
                                                    // called from here. The instance UUID is drawn for
                                                    // NAMED configurations too, which gives
                                                    // getConfigurationUuid() an answer if the type is
                                                    // changed later.
                                                    e.queryType_ = type_;
                                                    e.name_ = name_;
                                                    e.parameters_ = parameters_;
                                                    e.instanceUuid_ = rk::ixo::newRandomUuid();
                                                });
}

QueryConfigurationFactory::QueryConfigurationFactory() : model_(rk::ixo::Model::create()) {}

QueryConfiguration
QueryConfigurationFactory::createNamedQueryConfiguration(const std::u16string& name) const {
    return QueryConfiguration::Builder(model_).doSetQueryType(QueryType::NAMED).doSetName(name).create();
}

} // namespace vesk::qrv
