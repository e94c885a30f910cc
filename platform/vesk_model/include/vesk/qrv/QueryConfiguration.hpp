#pragma once

#include <vesk/Handles.hpp>

#include <rk/ixo/Value.hpp>

#include <string>

namespace vesk {
class MetaPackageVesk;
}

namespace vesk::qrv {

// Describes a query: its type, the name of a named query and named text parameters.
class QueryConfigurationImpl : public rk::ixo::ModelElementImpl {
public:
    explicit QueryConfigurationImpl(const rk::ixo::meta::MetaClass& mc) : ModelElementImpl(mc) {}

    QueryType getQueryType() const { return queryType_; }
    void setQueryType(QueryType type);
    const std::u16string& getName() const { return name_; }
    void setName(const std::u16string& name);
    // The text of a parameter; empty when the configuration has none of that name.
    std::u16string getParameter(const std::u16string& name) const;
    void setParameter(const std::u16string& name, const std::u16string& value);
    // All parameters at once: those not given are gone.
    void replaceParameters(rk::ixo::TextMap parameters);
    const rk::ixo::TextMap& getParameters() const { return parameters_; }

    // Named queries: derived from the current type, name and parameters, so that equal content
    // gives an equal uuid. Other queries: a random uuid drawn at creation that copies keep.
    Uuid getConfigurationUuid() const;

    QueryConfiguration copyInto(const rk::ixo::Model& model) const;

private:
    friend class QueryConfiguration::Builder;
    friend class vesk::MetaPackageVesk;

    QueryType queryType_ = QueryType::NAMED;
    std::u16string name_;
    rk::ixo::TextMap parameters_;
    Uuid instanceUuid_{};
    // The derived uuid, kept until the content changes: a cache lookup asks for it every time.
    mutable Uuid derivedUuid_{};
    mutable bool derivedUuidValid_ = false;
};

class QueryConfiguration::Builder {
public:
    explicit Builder(const rk::ixo::Model& model) : model_(model) {}
    Builder& doSetQueryType(QueryType type) {
        type_ = type;
        return *this;
    }
    Builder& doSetName(const std::u16string& name) {
        name_ = name;
        return *this;
    }
    Builder& doSetParameter(const std::u16string& name, const std::u16string& value) {
        parameters_[name] = value;
        return *this;
    }
    QueryConfiguration create();

private:
    rk::ixo::Model model_;
    QueryType type_ = QueryType::NAMED;
    std::u16string name_;
    rk::ixo::TextMap parameters_;
};

} // namespace vesk::qrv
