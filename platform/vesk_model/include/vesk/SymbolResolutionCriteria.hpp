/*
 * Holds the settings for finding a slot's parent by symbol: whether case counts, a custom text and
 * a list of file extensions. The element answers the resolution type query with a fixed value, so
 * code that holds only the base type can still tell which kind of criteria it has. The builder
 * gathers the same settings in fields of its own until create is called.
 */
#pragma once

#include <vesk/ResolutionCriteria.hpp>

#include <string>
#include <vector>

namespace vesk {

// Resolution of a parent address as a symbol, among files of the given extensions.
class SymbolResolutionCriteriaImpl : public ResolutionCriteriaImpl {
public:
    explicit SymbolResolutionCriteriaImpl(const rk::ixo::meta::MetaClass& mc) : ResolutionCriteriaImpl(mc) {}

    // Ignores the type stored in the base, so a value given to setResolutionType does not change
    // this answer.
    ResolutionType getResolutionType() const override { return ResolutionType::SYMBOL_RESOLUTION; }

    bool getCaseSensitive() const { return caseSensitive_; }
    void setCaseSensitive(bool caseSensitive);
    const std::u16string& getCustomCriteria() const { return customCriteria_; }
    void setCustomCriteria(const std::u16string& customCriteria);
    // In the order added; repeats are kept.
    const std::vector<std::u16string>& getFileExtensions() const { return fileExtensions_; }
    void addFileExtension(const std::u16string& extension);
    void setFileExtensions(std::vector<std::u16string> extensions);

private:
    bool caseSensitive_ = false;
    std::u16string customCriteria_;
    std::vector<std::u16string> fileExtensions_;
};

class SymbolResolutionCriteria::Builder {
public:
    explicit Builder(const rk::ixo::Model& model) : model_(model) {}
    Builder& doSetCaseSensitive(bool flag) {
        caseSensitive_ = flag;
        return *this;
    }
    Builder& doSetCustomCriteria(const std::u16string& text) {
        customCriteria_ = text;
        return *this;
    }
    // Appends without looking for repeats: u"c", u"h", u"c" leaves three entries in that order.
    Builder& doAddFileExtension(const std::u16string& extension) {
        fileExtensions_.push_back(extension);
        return *this;
    }
    SymbolResolutionCriteria create();

private:
    rk::ixo::Model model_;
    bool caseSensitive_ = false;
    std::u16string customCriteria_;
    std::vector<std::u16string> fileExtensions_;
};

} // namespace vesk
