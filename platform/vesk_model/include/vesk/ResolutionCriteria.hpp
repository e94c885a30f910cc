#pragma once

#include <vesk/Handles.hpp>

namespace vesk {

// How a slot's parent address is to be resolved; every criteria element reports its own type.
class ResolutionCriteriaImpl : public rk::ixo::ModelElementImpl {
public:
    explicit ResolutionCriteriaImpl(const rk::ixo::meta::MetaClass& mc) : ModelElementImpl(mc) {}

    virtual ResolutionType getResolutionType() const { return type_; }
    void setResolutionType(ResolutionType type);

    // A copy of the same class and content in another model.
    ResolutionCriteria copyInto(const rk::ixo::Model& model) const;

private:
    ResolutionType type_ = ResolutionType::FILE_PATH;
};

class ResolutionCriteria::Builder {
public:
    explicit Builder(const rk::ixo::Model& model) : model_(model) {}
    Builder& doSetResolutionType(ResolutionType type) {
        type_ = type;
        return *this;
    }
    ResolutionCriteria create();

private:
    rk::ixo::Model model_;
    ResolutionType type_ = ResolutionType::FILE_PATH;
};

} // namespace vesk
